// AskExportFile: the save dialog in the kind's last folder, with the program's own replace question.
#include "ExportFileDialog.h"

#include "AppContext.h"
#include "ErrorUnit.h"
#include "RunContext.h"
#include "Seams.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const settings::Text& FolderSetting(ExportKind kind) {
    switch (kind) {
    case ExportKind::GridTable:
        break;
    }
    return settings::GridExportFolder;
}

} // namespace

QString LastExportFolder(ExportKind kind) {
    const QString stored = FolderSetting(kind).read(RunSettingsFiles());
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) return stored;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AskExportFile(QWidget* parent, ExportKind kind, const QString& caption, const QString& fileName,
                      const QString& filter, const QString& extension) {
    QString start = QDir(LastExportFolder(kind)).filePath(fileName);
    for (;;) {
        QString path = Seams::GetSaveFileName(parent, caption, start, filter);
        if (path.isEmpty()) return {};
        if (QFileInfo(path).suffix().isEmpty() && !extension.isEmpty()) path += u'.' + extension;
        const QFileInfo chosen(path);
        if (chosen.exists()) {
            const QString question = QStringLiteral("\rFisierul ") + chosen.fileName() +
                                     QStringLiteral(" exista deja.\rIl inlocuiti?");
            if (TErori::Mesaj(caption, question, kMsgConfirm, kBtnDa | kBtnNu) != kResDa) {
                start = path; // the dialog again, on the same name
                continue;
            }
        }
        // Remembering the folder is a convenience: a settings file that cannot be written does
        // not stop the export.
        (void)FolderSetting(kind).write(RunSettingsFiles(), QDir::toNativeSeparators(chosen.absolutePath()));
        return path;
    }
}
