// OpenDocumentOrSay: the desktop opens the document, or the clerk is told that nothing could.
#include "DocumentOpener.h"

#include "ErrorUnit.h"
#include "Seams.h"

#include <QDir>
#include <QFileInfo>

QString NoProgramText(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("\rNu exista niciun program care sa deschida dosarul!\rFisierele au fost "
                              "scrise in\r") +
               QDir::toNativeSeparators(path);
    const QString suffix = info.suffix().toUpper();
    const QString kind =
        suffix.isEmpty() ? QStringLiteral("acest tip de fisier") : QStringLiteral("fisierele ") + suffix;
    return QStringLiteral("\rNu exista niciun program care sa deschida ") + kind +
           QStringLiteral("!\rDocumentul a fost scris in\r") + QDir::toNativeSeparators(path);
}

bool OpenDocumentOrSay(const QString& path, const QString& title) {
    if (Seams::OpenDocument(path)) return true;
    TErori::Mesaj(title, NoProgramText(path), kMsgWarning, kBtnOk);
    return false;
}
