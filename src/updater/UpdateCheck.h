// The update check's pure rules: the updater's arguments, versions, the query and the version list.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace updater {

// The seven arguments the main program passes, in their order.
struct UpdaterArgs {
    QString program;    // 93: query key pr and the version list's section
    QString version;    // installed version, "1.0065"
    QString county;     // position of the county on the administration form
    QString townHall;   // "nespecificata" when the name is empty
    QString x1, x2, x3; // forwarded unchanged as zile, idx, codc
};
// False (nothing to do) with fewer than seven arguments; extra ones are ignored.
[[nodiscard]] bool ParseUpdaterArgs(const QStringList& arguments, UpdaterArgs* out);

// A version as fixed point with four decimals (1.0065 -> 10065); text that is not a number is 0.
qint64 VersionValue(const QString& text);
// "0.0000" form of a fixed-point version, as the dialog shows it.
QString VersionText(qint64 value);
// The shortest decimal form, as the query sends it: 10070 -> "1.007", 10000 -> "1".
QString ShortVersion(qint64 value);

// Percent-encoding of one query value: the bytes a URL cannot carry as they are (controls,
// blank, bytes above 127, the delimiters & = + # % and the characters URLs exclude) become %XX;
// everything else stays, so the server decodes exactly the argument's text.
QByteArray EncodeQueryValue(const QByteArray& bytes);
// "pr=..&nj=..&lc=..&ver=..&zile=..&idx=..&codc=.." with the town-hall name in CP1250.
QByteArray UpdateQuery(const UpdaterArgs& args);
// The request path with its query: "/demo/UpList.php?" + UpdateQuery.
QByteArray UpdateRequestPath(const UpdaterArgs& args);

// What the version list says for one program and one installed version.
struct VersionList {
    bool html = false;        // the reply is an HTML page: a connection error
    bool hasSection = false;  // "[program]" was found
    qint64 newest = 0;        // the first VER= of the section
    QStringList notes;        // the "//" lines of every version newer than the installed one
    QString fileUrl;          // the last FILE= read before reading stopped
    QByteArray signature;     // the last SIG= read before reading stopped (Base64)
    int sizeKb = 0;           // SIZE=, 10000 when not a number, 0 when absent
    bool newerListed = false; // at least one listed version is newer than the installed one
    [[nodiscard]] bool updateAvailable() const { return !html && newerListed && !fileUrl.isEmpty(); }
};
// The reply is in CP1250, one item per line.
[[nodiscard]] VersionList ParseVersionList(const QByteArray& reply, const QString& program, qint64 installed);

enum class CheckStatus { UpdateAvailable, UpToDate, ConnectionError, Stopped, WriteError };
// The notification window's text for a status.
QString StatusText(CheckStatus status);

// The package's fixed name in the program folder, and the file beside it holding its signature.
QString PackageFileName();
QString PackageSignatureFileName();
// The updater program's file name in the program folder.
QString UpdaterFileName();

} // namespace updater
