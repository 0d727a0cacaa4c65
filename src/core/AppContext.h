// The run's context: its folders, the station user and the database opened on the data folder.
#pragma once

#include "Settings.h"

#include <QString>

#include <memory>

namespace sql {
class Database;
}

// One object per run. The start-up fills the folders (setProgramFolder, then the data folder may
// move to a network share or an unpacked backup), chooses the workstation settings folder and
// opens the database. The program entries and the forms reach it through AppContext::instance()
// and hand it (or the folders, settings files and database they take from it) to the services,
// which never look it up themselves. Tests make their own on a QTemporaryDir; they install it
// only for the forms.
class AppContext final {
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The installed context of this run (nullptr before the start-up installs one).
    static AppContext* instance();
    static void setInstance(AppContext* context);

    // Folder of the executable when it can be written (portable install, build tree), else
    // $XDG_DATA_HOME/Termiva (created when missing).
    static QString defaultProgramFolder();
    // Computer name + " - " + user name; the user name is "Necunoscut" when it cannot be read.
    static QString computeStationUser();

    // Sets the program folder and derives from it: local data folder = data folder =
    // program/Data, temporary folder = program/Temp. Creates nothing.
    void setProgramFolder(const QString& folder);
    // Creates the temporary folder and the data folder when missing; false when one cannot be made.
    [[nodiscard]] bool createFolders(QString* error = nullptr);
    // The workstation settings file test: writes TESTUS/Test=0 into GMT.dII of
    // $XDG_CONFIG_HOME/Termiva (created when missing) and erases the section again; when that
    // fails the file lives in the program folder for the rest of the run.
    void chooseStationFolder();
    // The engine private folder: the first program/TMPn (n < 100) that is free or can be
    // emptied, created; empty when none could be made.
    QString makeEnginePrivateFolder();

    QString programFolder;       // folder of the executable (or of an unpacked backup)
    QString localDataFolder;     // program/Data
    QString dataFolder;          // local data folder, network folder or unpacked backup's Data
    QString tempFolder;          // program/Temp, deleted at the end of the run
    QString enginePrivateFolder; // program/TMPn, or empty
    QString stationFolder;       // folder of the workstation settings file GMT.dII
    QString stationUser;         // computer name + " - " + user name (for the log), set on creation
    QString openedBackup;        // backup file given on the command line, or empty

    QString settingsFile() const;          // dataFolder/Termiva.set
    QString stationSettingsFile() const;   // stationFolder/GMT.dII
    QString localSettingsFile() const;     // programFolder/Local.set
    QString localDataSettingsFile() const; // localDataFolder/Termiva.set (section "93", VER)
    settings::Files settingsFiles() const; // the four above

    // Opens (or reopens) the database on the data folder; every *.dbf there is attached.
    [[nodiscard]] bool openDatabase(QString* error = nullptr);
    sql::Database& db();

private:
    std::unique_ptr<sql::Database> db_;
};
