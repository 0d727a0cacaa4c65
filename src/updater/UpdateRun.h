// One update check and one package download, as the updater runs them (no windows here).
#pragma once

#include "HttpDownload.h"
#include "UpdateCheck.h"

namespace updater {

struct CheckResult {
    CheckStatus status = CheckStatus::ConnectionError;
    VersionList list;
    QString error; // why, for the connection and write errors
};
// Asks the server for the version list into folder/info.txt, reads it and deletes it.
[[nodiscard]] CheckResult CheckForUpdate(net::Download& download, const UpdaterArgs& args,
                                         const QString& folder);

// Downloads the listed package into folder/<package>.part, checks its signature against the
// public key, writes the signature beside it and renames it to the package's fixed name. The
// target never comes from the URL. False with a reason: nothing of the package is left then.
[[nodiscard]] bool DownloadPackage(net::Download& download, const VersionList& list, const QString& folder,
                                   const QByteArray& publicKey, QString* error, bool* stopped = nullptr);

} // namespace updater
