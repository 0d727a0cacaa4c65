// Backups of the data folder: staging, MakeBackupFile, OpenBackupFile, RestoreBackup and its recovery.
#pragma once

#include "Archive.h"

#include <QString>
#include <QStringList>

#include <functional>

class AppContext;

// What an operation shows while it works: phase(caption) when a stage begins ("Pregatesc
// datele...", "Salvez datele...", "Desfac baza de date..."), step as entries pass.
struct BackupProgress {
    std::function<void(const QString& caption)> phase;
    ArchiveProgress step;
};

// A failure as the message box shows it.
struct SafetyMessage {
    QString title;
    QString text;   // with its "\r" line breaks
    QString detail; // what the system said, for the tool and the log of a test
};

// The non-empty regular files directly in folder, by name; engine side files left out.
QStringList ListDataFiles(const QString& folder);
// Deletes every file directly in folder; true when none is left.
[[nodiscard]] bool ClearFolderFiles(const QString& folder);
// The register check: Cereri, Oameni and Log (any letter case) are dBASE tables with the
// register's columns. False with the reason.
[[nodiscard]] bool CheckRegisterFolder(const QString& folder, QString* error = nullptr);

// A fresh NewTempDir("SaveRA") of the context's temporary folder holding a copy of the listed
// files of its data folder (tables the context's database has with a left-over journal are read
// first, which rolls the journal back). The tables are
// copied while this process holds the shared lock of each (all at once), so a commit another
// workstation is making is never copied half-written; a table with a writer's unfinished journal
// is refused. Empty (with the reason) when the folder lists no file, a table stays locked by a
// writer (busy, when given, is then true) or a copy fails; a staging folder made is then removed.
[[nodiscard]] QString StageDataFolder(AppContext& context, QString* error = nullptr, bool* busy = nullptr);

// Archives the context's data folder into target: staging, DetachIndex on every table copy, the
// archive written beside target and renamed over it (an existing target stays whole until then).
// The staging folder is always removed. On failure target is as it was and failure says why
// (title "Salvare").
[[nodiscard]] bool MakeBackupFile(AppContext& context, const QString& target,
                                  SafetyMessage* failure = nullptr, const BackupProgress& progress = {});

// Unpacks an archive into folder (created when missing), as the start-up does for a .G21 given
// on the command line. False with the reason when the archive cannot be unpacked whole.
[[nodiscard]] bool OpenBackupFile(const QString& archive, const QString& folder, QString* error = nullptr,
                                  const BackupProgress& progress = {});

// Restores an archive over the context's data folder. Before anything changes: the archive is
// unpacked into NewTempDir("GMT") and must hold a register (CheckRegisterFolder); the context's
// database is closed and the data-folder lock taken exclusively (refused while another program
// works on the folder). Then, inside the data folder's work folder "Restaurare.tmp": the new
// files are staged and synced, the current ones renamed aside, the new ones renamed into place,
// each stage recorded first, so an interrupted restore is put back by RecoverInterruptedRestore.
// Finally DataBAK (program folder) receives the replaced files. On failure the data folder is as
// it was, the database reopened, and failure says why.
[[nodiscard]] bool RestoreBackup(AppContext& context, const QString& archive,
                                 SafetyMessage* failure = nullptr, const BackupProgress& progress = {});

// The data folder's work folder of a restore.
QString RestoreWorkFolder(const QString& dataFolder);
// Puts back the data folder after a restore that was cut short (the old files return; a restore
// that had already put every new file in place is finished instead), and removes the work
// folder. The caller holds the folder lock exclusively. True when nothing was left to do or the
// folder is whole again.
[[nodiscard]] bool RecoverInterruptedRestore(const QString& dataFolder, const QString& backupFolder,
                                             QString* error = nullptr);

// What every program does before it works on a data folder: puts back an interrupted restore
// (taking the folder lock exclusively for that), then holds DataFolderLock::process() shared.
// False with a message when another program is restoring the folder.
[[nodiscard]] bool EnterDataFolder(const QString& dataFolder, const QString& backupFolder,
                                   QString* error = nullptr, int timeoutMs = 10000);
