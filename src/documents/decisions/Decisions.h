// The documents printed from the applications list: decisions, the collective decision, referrals, forms.
#pragma once

#include "AdminSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace sql {
class Database;
}

// What a listing produced. On failure `title` and `message` are the message box's title and
// text; nothing was left behind.
struct DocumentResult {
    bool ok = false;
    QString path; // the document written
    int records = 0;
    QString title;
    QString message;
};

// ---- the four separate decisions ----
enum class DecisionKind { Award, Change, Ending, Rejection };
struct DecisionKindInfo {
    DecisionKind kind;
    const char* status;   // STATUT of the listed applications
    const char* templ;    // template file in the data folder
    const char* cliName;  // name on the command line
    const char* menuText; // the list's pop-up item
};
const DecisionKindInfo& DecisionInfo(DecisionKind kind);
// The kind of a command-line name ("stabilire", "modificare", "incetare", "respingere"); false
// when there is none.
[[nodiscard]] bool DecisionKindFromName(const QString& name, DecisionKind* kind);

struct DecisionRequest {
    DecisionKind kind = DecisionKind::Award;
    int monthCode = 0;
    qint64 first = 1; // both 0: the decisions without a number
    qint64 last = 1;
    QDate aidFrom; // "Ajutorul se acorda incepand cu"
};
// One filled template per application, one per page, written to the first free
// destBase + n + ".rtf". Identity values of the town hall come from `identity`.
[[nodiscard]] DocumentResult ListDecisions(sql::Database& db, const QString& dataFolder,
                                           const AdminIdentity& identity, const DecisionRequest& request,
                                           const QString& destBase);

// ---- the single collective decision ----
inline constexpr const char* kAllLocalities = "* TOATE *";
struct CollectiveRequest {
    int monthCode = 0;
    QString number; // decision number as typed
    QDate start;    // "se stabileste incepand cu"
    QString period; // "pentru perioada"
    QString paymentDate;
    QString court;
    QString locality; // kAllLocalities or one LOCALIT
};
// The distinct localities of the month's applications, sorted.
[[nodiscard]] QStringList MonthLocalities(sql::Database& db, int monthCode);
// Fills StabilireU.xls of the data folder into destPath (an .xls).
[[nodiscard]] DocumentResult ListCollectiveDecision(sql::Database& db, const QString& dataFolder,
                                                    const AdminIdentity& identity,
                                                    const CollectiveRequest& request,
                                                    const QString& destPath);

// ---- referrals ----
struct ReferralRequest {
    int monthCode = 0;
    qint64 first = 0; // application numbers NR_CERE
    qint64 last = 0;
    bool newNumbers = false; // "Numere incepand cu"
    qint64 firstNumber = 1;
    QDate today;
};
[[nodiscard]] DocumentResult ListReferrals(sql::Database& db, const QString& dataFolder,
                                           const AdminIdentity& identity, const ReferralRequest& request,
                                           const QString& destPath);

// ---- the per-application documents ----
enum class ApplicationDocument { Complete, Short, Inquiry };
// "ModCerere.rtf", "ModCerereS.rtf", "ModelAncheta2.rtf".
QString ApplicationDocumentTemplate(ApplicationDocument which);
// dataFolder + "/C" (or "CS", "A") + NRCRT + ".rtf".
QString ApplicationDocumentPath(const QString& dataFolder, ApplicationDocument which, qint64 nrcrt);

struct ApplicationDocumentResult {
    bool ok = false;
    bool created = false; // false: the existing file was kept
    QString path;
    QString message; // why it failed
};
// The document of one application: the existing file when there is one; otherwise the template
// filled into a work file beside it, moved into place only when complete and only when no other
// workstation made the file meanwhile. warn receives the warnings about too many members.
[[nodiscard]] ApplicationDocumentResult
MakeApplicationDocument(sql::Database& db, const QString& dataFolder, const AdminIdentity& identity,
                        ApplicationDocument which, qint64 nrcrt, const QDate& today,
                        const std::function<void(const QString&)>& warn = {});

enum class InquiryDeletion { Deleted, Missing, InUse };
[[nodiscard]] InquiryDeletion DeleteInquiry(const QString& dataFolder, qint64 nrcrt);

// ---- small rules shared by the documents ----
[[nodiscard]] bool IsManCnp(const QString& cnp); // first character "1" or "5"
QString LocalityArticle(int localityType);       // "comunei ", "orasului ", "municipiului ", ""
// ADRESA trimmed, then ", " and LOCALIT trimmed when LOCALIT is not blank.
QString DomicileText(const QString& address, const QString& locality);
// Surname (before the first blank) and given names (after it).
std::pair<QString, QString> SplitName(const QString& name);
