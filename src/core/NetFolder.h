// The network data folder and the automatic-backup folder of a workstation: checks and defaults.
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

// IsDataFolder (the three table files are there) lives with the tables, in Tables.h.

// Two folder paths name the same folder (compared in capitals, without trailing separators).
[[nodiscard]] bool SameFolder(const QString& a, const QString& b);

// The checks of choosing a network data folder.
enum class ServerFolderCheck { Ok, OwnFolder, NotDataFolder };
ServerFolderCheck CheckServerFolder(const QString& chosen, const QString& dataFolder,
                                    const QString& localDataFolder);

// The folders tried in turn for the default automatic-backup folder: the "Salvari_Date" folder on
// the drives D to G on Windows; elsewhere the user's home folder stands in for those drives.
QStringList DefaultBackupCandidates();
// The first candidate that exists or can be created, or empty.
QString FindDefaultBackupFolder(const QStringList& candidates);

// Whether a file can be created in folder (test.txt, removed again; an existing file of that
// name is left as it is).
[[nodiscard]] bool CanWriteInFolder(const QString& folder);

// What the administration form shows for the workstation's two folders, as the settings files
// hold them. The backup folder gets its default (and stores it) when the setting is absent or
// empty; "-" when there is none.
QString ServerFolderLabel(const settings::Files& files);
QString BackupFolderLabel(const settings::Files& files,
                          const QStringList& candidates = DefaultBackupCandidates());

// The data folder is the local data folder: this workstation is the server.
[[nodiscard]] bool IsServerWorkstation(const QString& dataFolder, const QString& localDataFolder);
