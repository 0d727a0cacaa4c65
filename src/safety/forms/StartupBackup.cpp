// The start and the end of a run with backups: the .G21 argument, the folder lock and the end-of-run backup.
#include "StartupBackup.h"

#include "AppContext.h"
#include "Backup.h"
#include "ErrorUnit.h"
#include "FileRoutines.h"
#include "HttpDownload.h"
#include "NetFolder.h"
#include "Seams.h"
#include "Settings.h"
#include "Unit6.h"
#include "Unit7.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace {

// Lets a run work on an unpacked backup instead of the station's own data, and makes the backup at
// its end. OpenStartupBackup redirects the folders in ctx, so it has to come before
// EnterRunDataFolder, which uses them. At the end AskEndOfRunBackup picks the target, and an empty
// answer means no backup; SaveEndOfRunBackup then writes it. This variable keeps the first program
// folder, where changes are rescued if that writing fails.
QString g_originalProgramFolder; // the program folder before an opened backup replaced it

} // namespace

bool OpenStartupBackup(AppContext& ctx, const QString& archive) {
    g_originalProgramFolder = ctx.programFolder;
    const QString folder = NewTempDir(ctx.tempFolder, QStringLiteral("SAV"));
    QString why;
    bool ok = !folder.isEmpty();
    if (ok) {
        // The whole run is turned to the temporary folder before unpacking, and the paths stay so
        // even if the opening fails. A false result therefore does not leave ctx as it was.
        ctx.programFolder = folder;
        ctx.localDataFolder = ctx.dataFolder = folder + QStringLiteral("/Data");
        ctx.openedBackup = archive;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = OpenBackupFile(archive, ctx.dataFolder, &why, BackupProgressWindow());
        TContor::instance()->HideProgress();
        QApplication::restoreOverrideCursor();
        // An archive that unpacks well must still pass the check of the register folder before the
        // run may use it.
        if (ok && !CheckRegisterFolder(ctx.dataFolder, &why)) ok = false;
        QDir::setCurrent(ctx.programFolder);
    } else {
        why = QStringLiteral("Nu pot crea dosarul temporar.");
    }
    if (!ok) {
        TErori::Mesaj(QStringLiteral("Deschidere salvare"),
                      QStringLiteral("\rSalvarea ") + QFileInfo(archive).fileName() +
                          QStringLiteral("\rnu poate fi deschisa!"),
                      kMsgError, kBtnOk);
    }
    return ok;
}

// Enters the data folder that ctx names now. DataBAK is looked for under the program folder, which
// for an opened backup is the temporary one.
bool EnterRunDataFolder(AppContext& ctx) {
    QString why;
    if (EnterDataFolder(ctx.dataFolder, QDir(ctx.programFolder).filePath(QStringLiteral("DataBAK")), &why))
        return true;
    TErori::Mesaj(QStringLiteral("Pornire program"),
                  QStringLiteral("\rBaza de date este in curs de\rrestaurare pe alt calculator!"), kMsgError,
                  kBtnOk);
    return false;
}

// Gives the first free name of the day. For 5 March 2024 it tries 05032024_0.G21, then
// 05032024_1.G21 and so on, so an existing backup is not overwritten. The name is not reserved;
// the file appears only when the backup is written.
QString NextAutomaticBackupName(const QString& folder, const QDate& day) {
    const QString stem = day.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_');
    for (int n = 0;; ++n) {
        const QString path = QDir(folder).filePath(stem + QString::number(n) + QStringLiteral(".G21"));
        if (!QFileInfo::exists(path)) return path;
    }
}

QString AskEndOfRunBackup(AppContext& ctx, bool unlocked) {
    if (!unlocked) return {};
    // An opened backup is saved back into its own archive, and the automatic backup folder plays
    // no part.
    if (!ctx.openedBackup.isEmpty()) {
        if (TErori::Mesaj(QStringLiteral("Salvare modificari"),
                          QStringLiteral("\rDoriti sa salvati modificarile ?"), kMsgConfirm,
                          kBtnDa | kBtnNu) == kResDa)
            return ctx.openedBackup;
        return {};
    }
    const QString folder = settings::BackupFolder.read(ctx.settingsFiles());
    // The automatic backup is offered only where the data folder is the local one and a folder is
    // set; "-" counts as not set.
    if (!SameFolder(ctx.dataFolder, ctx.localDataFolder) || folder.isEmpty() || folder == QLatin1String("-"))
        return {};
    if (TErori::Mesaj(QStringLiteral("Salvare Automata"),
                      QStringLiteral("\rDoriti sa facem o copie la datele de azi?"), kMsgConfirm,
                      kBtnDa | kBtnNu) != kResDa)
        return {};
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    QDir().mkpath(clean);
    return NextAutomaticBackupName(clean, Seams::Today());
}

namespace {
std::function<void(const QString&)> g_remoteSend;
} // namespace

// Stores how a finished backup is sent to the server. While nothing is stored, SaveEndOfRunBackup
// does not ask about sending.
void SetEndOfRunRemoteSend(std::function<void(const QString& file)> send) {
    g_remoteSend = std::move(send);
}

bool SaveEndOfRunBackup(AppContext& ctx, const QString& target) {
    SafetyMessage failure;
    const bool ok = MakeBackupFile(ctx, target, &failure, BackupProgressWindow());
    TContor::instance()->HideProgress();
    if (ok) {
        // The order matters: the question comes last, so it appears only when there is a sender
        // and a web server address.
        if (g_remoteSend && !net::StationWebConfig(ctx.settingsFiles()).baseUrl.isEmpty() &&
            TErori::Mesaj(QStringLiteral("Copie la Distanta"),
                          QStringLiteral("\rDoriti sa transmiteti salvarea si pe Server?"), kMsgConfirm,
                          kBtnDa | kBtnNu) == kResDa)
            g_remoteSend(target);
        // True means that the local backup is written, whatever the user answered about the
        // server.
        return true;
    }
    QString text = QStringLiteral("\rEroare la salvare!");
    if (!ctx.openedBackup.isEmpty() && !g_originalProgramFolder.isEmpty()) {
        // The changes live only in the unpacked copy, which the temporary folder would take along.
        const QString kept =
            QDir(g_originalProgramFolder)
                .filePath(QStringLiteral("Nesalvate/") + QFileInfo(ctx.openedBackup).completeBaseName() +
                          Seams::Now().toString(QStringLiteral("_yyyyMMdd_HHmmss")));
        // rename does not create parent folders, so Nesalvate must exist first. Mar.G21 failing on
        // 5 March 2024 at 14:30:00 gives Nesalvate/Mar_20240305_143000.
        QDir().mkpath(QFileInfo(kept).absolutePath());
        bool moved = QDir().rename(ctx.dataFolder, kept);
        // A folder often cannot be renamed onto another drive; its files are then copied one by
        // one. copy stands before && so that one failure does not stop the rest, yet the message
        // about Nesalvate appears only if all were copied.
        if (!moved && QDir().mkpath(kept)) {
            moved = true;
            for (const QString& name : QDir(ctx.dataFolder).entryList(QDir::Files | QDir::Hidden))
                moved = QFile::copy(QDir(ctx.dataFolder).filePath(name), QDir(kept).filePath(name)) && moved;
        }
        if (moved) text += QStringLiteral("\rModificarile sunt in dosarul Nesalvate.");
    }
    TErori::Mesaj(QStringLiteral("Salvare automata"), text, kMsgError, kBtnOk);
    return false;
}
