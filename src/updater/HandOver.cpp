// The update hand-over at start-up and the start of the updater, as the main program runs them.
#include "HandOver.h"

#include "PackageSignature.h"
#include "UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace updater {

bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder) {
    return QProcess::startDetached(program, arguments, folder);
}

bool PackageIsRunning(const QString& file) {
#ifdef Q_OS_WIN
    QFile f(file);
    return !f.open(QIODevice::ReadWrite); // a running program's file cannot be opened for writing
#else
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ETXTBSY; // a running binary; a missing or unreadable file is not running
    // A package that is a script holds this lock on its own file for as long as it runs.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases our lock, if we took it
    return held;
#endif
}

namespace {
void removePackage(const QString& package, const QString& signature) {
    QFile::remove(package);
    QFile::remove(signature);
}
} // namespace

HandOver RunUpdateHandOver(const HandOverContext& c, QString* message) {
    message->clear();
    const QDir folder(c.programFolder);
    const QString package = folder.filePath(PackageFileName());
    const QString signature = folder.filePath(PackageSignatureFileName());
    const bool launched = c.readLaunched().trimmed().compare(QLatin1String("DA"), Qt::CaseInsensitive) == 0;

    if (!QFileInfo(package).isFile()) {
        if (launched && !c.writeLaunched(QStringLiteral("NU")))
            *message = QStringLiteral("Starea actualizarii nu poate fi scrisa in fisierul de setari.");
        return HandOver::Continue;
    }
    if (PackageIsRunning(package)) return HandOver::Continue; // the package is installing: leave it alone
    if (launched) {
        removePackage(package, signature); // it ran at an earlier start
        return HandOver::Continue;
    }
    // Downloaded code runs only with a valid signature, checked again right before it starts.
    QFile sigFile(signature);
    const QByteArray sig = sigFile.open(QIODevice::ReadOnly) ? sigFile.readAll().trimmed() : QByteArray();
    sigFile.close();
    QString why;
    if (!VerifyFile(package, sig, c.publicKey, &why)) {
        removePackage(package, signature);
        *message = QStringLiteral("Pachetul de actualizare a fost sters: ") + why;
        return HandOver::Continue;
    }
    // The flag is set first, so that the package never runs twice.
    if (!c.writeLaunched(QStringLiteral("DA"))) {
        *message = QStringLiteral("Actualizarea nu poate fi pornita: fisierul de setari nu poate fi scris.");
        return HandOver::Continue;
    }
    QFile::setPermissions(package, QFile::permissions(package) | QFile::ExeOwner);
    if (!c.start(package, {QDir::toNativeSeparators(c.mainProgram)}, c.programFolder)) {
        if (!c.writeLaunched(QStringLiteral("NU"))) why = QStringLiteral(" (starea nu a putut fi refacuta)");
        removePackage(package, signature);
        *message = QStringLiteral("Pachetul de actualizare nu a putut fi pornit si a fost sters.") + why;
        return HandOver::Continue;
    }
    return HandOver::EndRun;
}

QString UpdaterInstanceKey() {
    const QByteArray home = QDir::homePath().toUtf8();
    return QStringLiteral("Termiva-Actualizare-") +
           QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12));
}

bool UpdaterIsRunning() {
    QLocalSocket socket;
    socket.connectToServer(UpdaterInstanceKey());
    const bool running = socket.waitForConnected(500);
    socket.abort();
    return running;
}

QStringList UpdaterArguments(const QString& version, int countyPosition, const QString& townHall) {
    const QString name = townHall.trimmed();
    return {QStringLiteral("93"),
            version,
            QString::number(countyPosition),
            name.isEmpty() ? QStringLiteral("nespecificata") : name,
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0")};
}

UpdaterStart StartUpdater(const UpdaterStartContext& c) {
    const QString path = QDir(c.programFolder).filePath(UpdaterFileName());
    // A running updater holds its instance socket; its file may be deletable all the same.
    if (c.updaterRunning && c.updaterRunning()) return UpdaterStart::StillRunning;
    if (QFileInfo::exists(path)) QFile::remove(path);
    if (QFileInfo::exists(path)) return UpdaterStart::StillRunning;
    if (c.baseUrl.trimmed().isEmpty()) return UpdaterStart::NoServer;
    if (!c.writeUpdater(path)) return UpdaterStart::NotWritten;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return c.start(path, c.arguments, c.programFolder) ? UpdaterStart::Started : UpdaterStart::NotStarted;
}

} // namespace updater
