// The main program's side of an update: handing over to a downloaded package at start-up, and
// writing out and starting the updater.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace updater {

// Starts a program detached with its arguments and working folder; false when it cannot start.
using StartProgram =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;
[[nodiscard]] bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder);

// Whether the package's file is in use by a running package: it cannot be opened for reading
// and writing, or another process holds the lock a running package keeps on its own file.
[[nodiscard]] bool PackageIsRunning(const QString& file);

struct HandOverContext {
    QString programFolder;
    QString mainProgram;  // full path of the running main program, the package's one argument
    QByteArray publicKey; // BuiltInPublicKey() in the program
    std::function<QString()> readLaunched; // CONST/Lansat
    std::function<bool(const QString& value)> writeLaunched;
    StartProgram start = StartDetached;
};
enum class HandOver {
    Continue, // go on with the start-up (message, when set, is shown first)
    EndRun,   // the package was started: end at once, before any table is opened
};
// The package, when present and free, is verified and started once; a later start deletes it.
[[nodiscard]] HandOver RunUpdateHandOver(const HandOverContext& context, QString* message);

// The single-instance name of the updater; a running updater listens on it.
QString UpdaterInstanceKey();
[[nodiscard]] bool UpdaterIsRunning();

// The seven arguments: program number, version with four decimals, county position, town-hall
// name (trimmed, "nespecificata" when empty) and the three forwarded values.
QStringList UpdaterArguments(const QString& version, int countyPosition, const QString& townHall);

struct UpdaterStartContext {
    QString programFolder;
    QString baseUrl; // empty: no update check in this installation, nothing started
    QStringList arguments;
    std::function<bool(const QString& path)> writeUpdater; // writes the embedded updater there
    std::function<bool()> updaterRunning = UpdaterIsRunning;
    StartProgram start = StartDetached;
};
enum class UpdaterStart { Started, NoServer, StillRunning, NotWritten, NotStarted };
[[nodiscard]] UpdaterStart StartUpdater(const UpdaterStartContext& context);

} // namespace updater
