// The start-up steps: formats, folders, settings files, the data folder, tables and counters.
#include "Startup.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "Clock.h"
#include "Counters.h"
#include "NetFolder.h"
#include "Settings.h"
#include "Tables.h"
#include "Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// Size and modification time of the three tables: any row added or changed alters them.
QString tablesFingerprint(const QString& folder) {
    QString print;
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files);
    for (const char* table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        for (const QString& f : files) {
            if (f.compare(QLatin1String(table), Qt::CaseInsensitive) != 0) continue;
            const QFileInfo fi(dir.filePath(f));
            print +=
                QStringLiteral("%1:%2:%3;").arg(f).arg(fi.size()).arg(fi.lastModified().toMSecsSinceEpoch());
        }
    }
    return print;
}

} // namespace

StartupSequence::StartupSequence(AppContext& context, StartupHooks hooks, StartupProgress progress)
    : ctx_(context), hooks_(std::move(hooks)), progress_(std::move(progress)),
      version_(QString::fromLatin1(kProgramVersionText)) {}

void StartupSequence::status(const QString& text) const {
    if (progress_.status) progress_.status(text);
}

void StartupSequence::bar(int value, int maximum) const {
    if (progress_.bar) progress_.bar(value, maximum);
}

bool StartupSequence::run(StartupFailure* failure) {
    StepFormats();
    StepStationUser();
    if (!StepFolders(failure)) return false;
    StepStationFile();
    if (!StepUpdateHandOver()) return false;
    StepCommandLine();
    if (!StepOpenBackup()) return false;
    if (!backupOpened_) StepNetworkFolder();
    if (!StepEnterDataFolder()) return false;
    StepAdministration();
    if (!StepTables(failure)) return false;
    // 13. The working mode, as the main window's second status panel shows it.
    workingMode_ = backupOpened_ ? QStringLiteral("Lucru in salvarea: ") +
                                       QFileInfo(backupArgument_).fileName().toUpper() + u'.'
                                 : QStringLiteral("Lucru local.");
    StepCounters();
    StepNetworkMode();
    StepMissingFiles();
    // 17, the caption, is the main window's own.
    StepStartUpdater();
    StepCountersAgain();
    return true;
}

// 1. Number and date formats fixed for the run, whatever the computer's regional settings.
void StartupSequence::StepFormats() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);
}

// 2. Station user.
void StartupSequence::StepStationUser() {
    ctx_.stationUser = AppContext::computeStationUser();
    bar(0, 100);
}

// 3.-5. Folders: program, data, temporary, engine private folder.
bool StartupSequence::StepFolders(StartupFailure* failure) {
    ctx_.setProgramFolder(programFolder_.isEmpty() ? AppContext::defaultProgramFolder() : programFolder_);
    QString error;
    if (!ctx_.createFolders(&error)) {
        if (failure) *failure = {QStringLiteral("Nu pot crea folderele programului!"), error};
        return false;
    }
    // Without a private folder the engine works in the temporary folder; nothing is lost.
    ctx_.makeEnginePrivateFolder();
    return true;
}

// 6. Workstation settings file, and the version in the local data folder's settings.
void StartupSequence::StepStationFile() {
    ctx_.chooseStationFolder();
    // These three only tell other programs (the updater) where this one lives and what version
    // it is; the run does not read them back, so a file that cannot be written is no reason to
    // stop the start-up. A value already in place is not written again (each write is a
    // locked, durable rewrite).
    const settings::Files files = ctx_.settingsFiles();
    const std::pair<const settings::Text*, QString> notes[] = {
        {&settings::ProgramFolder, QDir::toNativeSeparators(ctx_.programFolder)},
        {&settings::StationVersion, version_},
        {&settings::SharedVersion, version_},
    };
    for (const auto& [key, value] : notes) {
        QString ignored;
        if (key->read(files) != value) (void)key->write(files, value, &ignored);
    }
}

// 7. Hand-over to a downloaded update package (the updater's library, bound at the entry).
bool StartupSequence::StepUpdateHandOver() {
    return !hooks_.updateHandOver || hooks_.updateHandOver();
}

// 8. Command line: an existing file is a backup to open; else register the backup type.
void StartupSequence::StepCommandLine() {
    const QString argument = arguments_.isEmpty() ? QString() : arguments_.first();
    if (!argument.isEmpty() && QFileInfo(argument).isFile()) {
        backupArgument_ = QFileInfo(argument).absoluteFilePath();
    } else if (hooks_.registerBackupType) {
        const QString exe = executable_.isEmpty() ? QCoreApplication::applicationFilePath() : executable_;
        hooks_.registerBackupType(exe, QDir(ctx_.programFolder).filePath(QStringLiteral("ico1.ico")));
    }
}

// 9. A .G21 argument is opened in place of the data folder; another one is forgotten. A backup
// that cannot be opened ends the run: it does not go on over a partial copy.
bool StartupSequence::StepOpenBackup() {
    if (!backupArgument_.isEmpty() &&
        QFileInfo(backupArgument_).suffix().compare(QLatin1String(kBackupExtension), Qt::CaseInsensitive) !=
            0)
        backupArgument_.clear();
    if (backupArgument_.isEmpty() || !hooks_.openBackup) return true;
    if (!hooks_.openBackup(ctx_, backupArgument_)) return false;
    backupOpened_ = true;
    return true;
}

// After 10: the data folder chosen is entered (the backups' restore and folder lock).
bool StartupSequence::StepEnterDataFolder() {
    return !hooks_.enterDataFolder || hooks_.enterDataFolder(ctx_);
}

// 10. Network data folder.
void StartupSequence::StepNetworkFolder() {
    const QString server = settings::ServerFolder.read(ctx_.settingsFiles());
    if (server.isEmpty()) return;
    if (IsDataFolder(server)) {
        ctx_.dataFolder = QDir::cleanPath(QDir::fromNativeSeparators(server));
        return;
    }
    if (progress_.problem)
        progress_.problem(QStringLiteral("Conectare server"),
                          QStringLiteral("Baza de date ") + server + QStringLiteral("\r") +
                              QStringLiteral("NU este accesibila sau este incompleta!") +
                              QStringLiteral("\r") +
                              QStringLiteral("Verificati conexiunea si baza si reporniti programul!"));
}

// 11. Administration settings.
void StartupSequence::StepAdministration() {
    if (hooks_.loadAdministration) hooks_.loadAdministration();
}

// 12. Tables: creation, log trimming, upgrade, weekly pack.
bool StartupSequence::StepTables(StartupFailure* failure) {
    status(QStringLiteral("Verific baza de date ..."));
    bar(0, barMaximum_);
    QString error;
    if (!ctx_.openDatabase(&error) || !EnsureTables(ctx_, &error)) {
        if (failure) *failure = {QStringLiteral("Baza de date nu poate fi deschisa!"), error};
        return false;
    }
    // Uncounted records are counted (a copy kept); a table busy now is mended at the next start,
    // and until then writes to it are refused with the reason.
    (void)RepairTableCounts(ctx_, ctx_.dataFolder, nullptr, &error);
    // A log that cannot be trimmed now only stays longer; it is trimmed at the next start.
    (void)TrimLog(ctx_.db(), &error);
    ExtractMissingFilesFn extract;
    if (hooks_.extractMissingFiles) extract = [this] { hooks_.extractMissingFiles(ctx_); };
    if (!UpgradeDataFolder(ctx_, extract, nullptr, &error)) {
        if (failure) *failure = {QStringLiteral("Baza de date nu poate fi actualizata!"), error};
        return false;
    }
    barValue_ = 0;
    barMaximum_ = 6;
    bar(barValue_, barMaximum_);
    // The pack is best effort: a table held by another workstation is packed another week,
    // and a table not packed holds the same rows (the deleted ones are only skipped).
    (void)WeeklyPack(ctx_, Clock::now(), [this] { bar(++barValue_, barMaximum_); });
    return true;
}

// 14. Row counters from the tables. A failure leaves every counter where it was, and a counter
// never moves back, so no identifier in use is handed out again: a table that could not be
// read keeps its counter, and a settings file that cannot be written stops every later save
// with its own message.
void StartupSequence::StepCounters() {
    QString ignored;
    (void)ResetCounters(ctx_, &ignored);
    tablesAtReset_ = tablesFingerprint(ctx_.dataFolder);
}

// 15. Network mode.
void StartupSequence::StepNetworkMode() {
    if (SameFolder(ctx_.dataFolder, ctx_.localDataFolder)) return;
    if (hooks_.showServerFolder) hooks_.showServerFolder(ctx_.dataFolder);
    workingMode_ = QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(ctx_.dataFolder);
}

// 16. Missing embedded files.
void StartupSequence::StepMissingFiles() {
    if (hooks_.extractMissingFiles) hooks_.extractMissingFiles(ctx_);
}

// 18. Writing out and starting the updater (bound at the program entry, like the hand-over).
void StartupSequence::StepStartUpdater() {
    if (hooks_.startUpdater) hooks_.startUpdater();
}

// 19. The counters again, for rows another workstation added meanwhile; with the tables
// unchanged since step 14 the second pass would find the same maxima, so it is spared.
void StartupSequence::StepCountersAgain() {
    if (tablesFingerprint(ctx_.dataFolder) == tablesAtReset_) return;
    QString ignored;
    (void)ResetCounters(ctx_, &ignored); // as in step 14
}
