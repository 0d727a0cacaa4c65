// The network data folder and the automatic-backup folder of a workstation: checks and defaults.
#include "NetFolder.h"

#include "Settings.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString comparable(const QString& path) {
    QString s = QDir::cleanPath(QDir::fromNativeSeparators(path.trimmed()));
    while (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    return s.toUpper();
}

} // namespace

bool SameFolder(const QString& a, const QString& b) {
    return comparable(a) == comparable(b);
}

ServerFolderCheck CheckServerFolder(const QString& chosen, const QString& dataFolder,
                                    const QString& localDataFolder) {
    if (SameFolder(chosen, dataFolder) || SameFolder(chosen, localDataFolder))
        return ServerFolderCheck::OwnFolder;
    if (!IsDataFolder(chosen)) return ServerFolderCheck::NotDataFolder;
    return ServerFolderCheck::Ok;
}

QStringList DefaultBackupCandidates() {
#ifdef Q_OS_WIN
    return {"D:/Salvari_Date", "E:/Salvari_Date", "F:/Salvari_Date", "G:/Salvari_Date"};
#else
    return {QDir::homePath() + QStringLiteral("/Salvari_Date")};
#endif
}

QString FindDefaultBackupFolder(const QStringList& candidates) {
    for (const QString& folder : candidates) {
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
        if (QFileInfo(folder).isDir()) return folder;
    }
    return {};
}

bool CanWriteInFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    // A file of that name the user keeps there is neither emptied nor removed: another name is tried.
    for (int n = 0; n < 100; ++n) {
        QFile test(folder + (n == 0 ? QStringLiteral("/test.txt") : QStringLiteral("/test%1.txt").arg(n)));
        if (test.exists()) continue;
        if (!test.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
        test.close();
        test.remove();
        return true;
    }
    return false;
}

QString ServerFolderLabel(const settings::Files& files) {
    const QString server = settings::ServerFolder.read(files);
    return server.isEmpty() ? QStringLiteral("-") : server;
}

QString BackupFolderLabel(const settings::Files& files, const QStringList& candidates) {
    const QString stored = settings::BackupFolder.read(files);
    if (!stored.isEmpty()) return stored;
    const QString found = FindDefaultBackupFolder(candidates);
    if (found.isEmpty()) return QStringLiteral("-"); // not stored: the search runs again at the next start
    // Remembering the folder found is a convenience: when the file cannot be written the search
    // simply runs again at the next start, so the label is shown either way.
    QString ignored;
    (void)settings::BackupFolder.write(files, found, &ignored);
    return found;
}

bool IsServerWorkstation(const QString& dataFolder, const QString& localDataFolder) {
    return SameFolder(dataFolder, localDataFolder);
}
