// The start and the end of a run with backups: opening a .G21 given on the command line, the folder lock, the
// end-of-run backup.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

class AppContext;

// Step 9 of the start-up for an existing .G21 argument: the program folder becomes a fresh
// Temp/SAVn, the data folder its Data, the archive unpacked there with the progress window
// "Deschid baza de date..." and checked to hold a register; the program folder becomes the
// current folder. A backup that cannot be opened is reported ("Deschidere salvare") and false
// returned: the run ends rather than work on a partial copy.
bool OpenStartupBackup(AppContext& context, const QString& archive);

// Once the data folder is chosen: an interrupted restore is put back and the data-folder lock
// held shared for the run. False, reported, when another program is restoring the folder.
bool EnterRunDataFolder(AppContext& context);

// The end-of-run question. unlocked: "Perioada" is shown (the login succeeded and no restore
// ran). Returns the target to save into: the opened backup after Da to "Salvare modificari", or
// a new CaleSalvari/ddMMyyyy_n.G21 after Da to "Salvare Automata" when working locally; empty
// for no save.
QString AskEndOfRunBackup(AppContext& context, bool unlocked);

// Writes the backup into target (beside it, then renamed over it). A failure shows "Eroare la
// salvare!"; when a backup was open its unpacked copy is then moved out of the temporary folder
// (program folder/Nesalvate/...) and the message says where. After a save the remote-server
// question is asked when a remote sender is set (SetEndOfRunRemoteSend).
bool SaveEndOfRunBackup(AppContext& context, const QString& target);
// The remote-backup client's upload of a file just saved; none: the question is not asked.
void SetEndOfRunRemoteSend(std::function<void(const QString& file)> send);

// The name of the next automatic backup in folder for the day: ddMMyyyy_n.G21, n from 0.
QString NextAutomaticBackupName(const QString& folder, const QDate& day);
