// PickFolder, the folder-browsing dialog over the program's windows, and two folder helpers.
#include "FolderPicker.h"

#include "Seams.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

bool FolderExists(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

bool ForceFolder(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    if (!FolderExists(path)) QDir().mkpath(path);
    return FolderExists(path);
}

bool PickFolder(const QString& title, QString& path, QWidget* parent) {
    if (!FolderExists(path)) path.clear();
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    QString chosen = Seams::GetExistingDirectory(owner, title, path);
    if (chosen.isEmpty()) return false;
    while (chosen.size() > 1 && (chosen.endsWith(u'/') || chosen.endsWith(u'\\')) &&
           !chosen.endsWith(QLatin1String(":/")) && !chosen.endsWith(QLatin1String(":\\")))
        chosen.chop(1);
    path = chosen;
    return true;
}
