// The update check and the signed package download of the updater.
#include "UpdateRun.h"

#include "PackageSignature.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace updater {

using net::Download;
using net::FetchResult;

// Runs the two network steps of an update. The check fetches the version list into a temporary
// file, reads it back, deletes it and turns the parsed list into a status. That list is then the
// input of the download, which takes the package address and signature from it. The package stays
// under a .part name until its signature has been verified, so a failed step never puts unverified
// bytes under the fixed name.
CheckResult CheckForUpdate(net::Download& download, const UpdaterArgs& args, const QString& folder) {
    CheckResult result;
    const QUrl url = download.urlFor(UpdateRequestPath(args));
    // Returning here reports a connection error, because that is the status a new CheckResult
    // starts with.
    if (!url.isValid()) {
        result.error = QStringLiteral("Adresa serverului de actualizari lipseste sau nu este https.");
        return result;
    }
    const QString info = QDir(folder).filePath(QStringLiteral("info.txt"));
    download.clearStop();
    switch (download.fetch(url, info, &result.error)) {
    case FetchResult::Ok:
        break;
    case FetchResult::WriteError:
        result.status = CheckStatus::WriteError;
        return result;
    case FetchResult::Stopped:
        result.status = CheckStatus::Stopped;
        return result;
    default:
        return result; // a connection error
    }
    QFile file(info);
    QByteArray reply;
    if (file.open(QIODevice::ReadOnly)) reply = file.readAll();
    file.close();
    QFile::remove(info);
    result.list = ParseVersionList(reply, args.program, VersionValue(args.version));
    if (result.list.html) {
        result.error = QStringLiteral("Serverul a trimis o pagina in locul listei de versiuni.");
        return result;
    }
    // A newer version listed without a file address counts as up to date, since there is nothing
    // to download.
    result.status = result.list.updateAvailable() ? CheckStatus::UpdateAvailable : CheckStatus::UpToDate;
    return result;
}

namespace {
// On Windows rename fails when the target exists, so the old file is removed first; elsewhere
// rename replaces it in one step.
bool replaceFile(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    QFile::remove(to);
#endif
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

bool DownloadPackage(net::Download& download, const VersionList& list, const QString& folder,
                     const QByteArray& publicKey, QString* error, bool* stopped) {
    if (stopped) *stopped = false;
    const QDir dir(folder);
    const QString package = dir.filePath(PackageFileName());
    const QString part = package + QStringLiteral(".part");
    const QString signature = dir.filePath(PackageSignatureFileName());
    if (list.signature.isEmpty()) {
        *error = QStringLiteral("Lista de versiuni nu da semnatura pachetului.");
        return false;
    }
    // StrictMode makes an address with illegal characters invalid instead of letting Qt correct
    // it.
    const FetchResult fetched = download.fetch(QUrl(list.fileUrl, QUrl::StrictMode), part, error);
    if (fetched != FetchResult::Ok) {
        // Lets the caller tell a user's stop from a failure, as both return false.
        if (stopped) *stopped = fetched == FetchResult::Stopped;
        return false;
    }
    if (!VerifyFile(part, list.signature, publicKey, error)) {
        QFile::remove(part);
        return false;
    }
    // The signature is in place before the package gets its final name, so a new package does not
    // appear without it.
    QSaveFile sig(signature);
    if (!sig.open(QIODevice::WriteOnly) || sig.write(list.signature + '\n') < 0 || !sig.commit()) {
        QFile::remove(part);
        *error = QStringLiteral("Fisierul %1 nu poate fi scris.").arg(signature);
        return false;
    }
    // Set while the file is still .part, so the package is already executable when it appears
    // under its fixed name.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!replaceFile(part, package)) {
        QFile::remove(part);
        QFile::remove(signature);
        *error = QStringLiteral("Pachetul nu poate fi pus in %1.").arg(package);
        return false;
    }
    return true;
}

} // namespace updater
