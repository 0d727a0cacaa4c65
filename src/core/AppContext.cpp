// The run's context: folders, station user, workstation settings folder and database.
#include "AppContext.h"

#include "Database.h"
#include "FileRoutines.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
// Works out where the run keeps its files, builds the settings file paths and opens the database.
// The folder fields are the shared state: setProgramFolder fills them first, and the other steps
// read them. Settings paths are put together on each call, so they follow a later change of
// dataFolder at once, while the database stays where it was until openDatabase runs again. The
// installed instance is a plain pointer that owns nothing.
AppContext* g_instance = nullptr;
}

AppContext::AppContext() : stationUser(computeStationUser()), db_(std::make_unique<sql::Database>()) {}

// Defined here because the unique_ptr needs the complete sql::Database type to delete it. Only the
// installed context clears the pointer, so destroying another one leaves the installed one
// reachable.
AppContext::~AppContext() {
    if (g_instance == this) g_instance = nullptr;
}

AppContext* AppContext::instance() {
    return g_instance;
}

void AppContext::setInstance(AppContext* context) {
    g_instance = context;
}

QString AppContext::defaultProgramFolder() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) return QDir::cleanPath(exeDir);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir = QDir::cleanPath(base + QStringLiteral("/Termiva"));
    QDir().mkpath(dir);
    return dir;
}

QString AppContext::computeStationUser() {
    QString user;
#ifdef Q_OS_WIN
    user = qEnvironmentVariable("USERNAME");
#else
    user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        // USER can be unset, so the account database is asked next; it returns null for a user id
        // without an entry. The name is copied at once because getpwuid's result may be
        // overwritten by a later call.
        if (const passwd* pw = ::getpwuid(::getuid())) user = QString::fromLocal8Bit(pw->pw_name);
    }
#endif
    if (user.trimmed().isEmpty()) user = QStringLiteral("Necunoscut");
    return QSysInfo::machineHostName() + QStringLiteral(" - ") + user;
}

void AppContext::setProgramFolder(const QString& folder) {
    programFolder = QDir::cleanPath(folder);
    localDataFolder = programFolder + QStringLiteral("/Data");
    // Every call points the data folder back to the local one, so a network or backup folder has
    // to be assigned afterwards.
    dataFolder = localDataFolder;
    tempFolder = programFolder + QStringLiteral("/Temp");
    // Just a default: a station folder already chosen survives a second call.
    if (stationFolder.isEmpty()) stationFolder = programFolder;
}

bool AppContext::createFolders(QString* error) {
    for (const QString& dir : {tempFolder, dataFolder}) {
        // An empty path is refused before mkpath sees it. Folders that already exist count as
        // success.
        if (dir.isEmpty() || !QDir().mkpath(dir)) {
            if (error) *error = QStringLiteral("Nu pot crea folderul %1").arg(dir);
            return false;
        }
    }
    return true;
}

void AppContext::chooseStationFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) {
        const QString dir = QDir::cleanPath(config + QStringLiteral("/Termiva"));
        const QString file = dir + QStringLiteral("/GMT.dII");
        // The write test: writing TESTUS/Test=0 and erasing it again leaves the file as it was,
        // so opening it for appending (created when missing) answers the same question without
        // two synced rewrites at every start.
        QFile probe(file);
        // The folder comes first, since opening a file does not create its parent folders.
        const bool writable = QDir().mkpath(dir) && probe.open(QIODevice::WriteOnly | QIODevice::Append);
        probe.close();
        if (writable) {
            stationFolder = dir;
            return;
        }
    }
    // Reached when there is no configuration location or the probe failed. It replaces any earlier
    // choice, so the program folder must be set by then.
    stationFolder = programFolder;
}

QString AppContext::makeEnginePrivateFolder() {
    // NewNumberedFolder empties a leftover folder before reusing it, so a second call may delete
    // the folder the first one returned.
    enginePrivateFolder = NewNumberedFolder(programFolder, QStringLiteral("TMP"));
    return enginePrivateFolder;
}

QString AppContext::settingsFile() const {
    // An empty folder gives an empty path; joining the parts would otherwise point at the root of
    // the file system.
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/Termiva.set");
}

QString AppContext::stationSettingsFile() const {
    return stationFolder.isEmpty() ? QString() : stationFolder + QStringLiteral("/GMT.dII");
}

QString AppContext::localSettingsFile() const {
    return programFolder.isEmpty() ? QString() : programFolder + QStringLiteral("/Local.set");
}

settings::Files AppContext::settingsFiles() const {
    // A snapshot of the paths: a copy kept by a caller does not follow a later folder change.
    return {settingsFile(), stationSettingsFile(), localSettingsFile(), localDataSettingsFile()};
}

QString AppContext::localDataSettingsFile() const {
    return localDataFolder.isEmpty() ? QString() : localDataFolder + QStringLiteral("/Termiva.set");
}

bool AppContext::openDatabase(QString* error) {
    db_->setScratchFolder(tempFolder); // work tables of the run need no crash journal
    return db_->open(dataFolder, error);
}

// The object exists from construction, before openDatabase, and the reference is valid as long as
// the context lives.
sql::Database& AppContext::db() {
    return *db_;
}
