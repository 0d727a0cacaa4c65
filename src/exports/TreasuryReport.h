// The treasury report of the solid-fuel supplement: payments table, annex 2, annex 3 and text statement.
#pragma once

#include "ReportSelection.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace sql {
class Database;
}

namespace reports {

// The aid's code and the two fixed texts the documents print.
inline constexpr const char* kTreasuryAidCode = "074";
QString TreasuryAidText(); // "074 - Supliment combustibili solizi/petrolieri"
QString TreasuryLawText(); // "- Legea nr.226/2021, art. 25 alin.(1) lit.d) " (trailing blank)

struct TreasuryRequest {
    int monthCode = 0;
    QDate transferDate;
    NameSelection selection;
};

// One payment, as the register holds it.
struct TreasuryPayment {
    qint64 applicationNumber = 0; // NR_CERE
    QString name;                 // SUBSEMN
    QString cnp;
    qint64 members = 0; // NR_MEMBRI
    double amount = 0;  // SUMAL
};

struct TreasuryResult {
    QString folder;        // the finished Gaz_Trezorerie
    QString tableFile;     // e.g. 014321_05-12-2021.dbf
    QString statementFile; // e.g. StatTo_014321_05-12-2021.txt
    int payments = 0;
    double total = 0;
};

// "Gaz_Trezorerie", the folder the report makes under the chosen one.
inline constexpr const char* kTreasuryFolder = "Gaz_Trezorerie";
// J + F + "_" + DD-MM-YYYY + ".dbf": J the county code with a "0" in front when shorter than 2,
// F the fiscal code without "RO" and blanks.
QString TreasuryTableName(const ReportIdentity& id, const QDate& transferDate);
QString TreasuryStatementName(const QString& tableName);

// The payments of the month for the selection, ordered by name as a clerk reads it.
[[nodiscard]] bool ReadTreasuryPayments(sql::Database& db, const TreasuryRequest& request,
                                        std::vector<TreasuryPayment>* out, QString* error);
// The first payment whose values do not fit the table's columns, as a message naming the
// application; empty when all fit.
QString TreasuryPaymentProblem(const std::vector<TreasuryPayment>& payments);

// The payments table: the shipped empty layout with its header kept byte for byte (record count
// and last-update date set), one record per payment, the names folded to plain ASCII.
[[nodiscard]] bool TreasuryTableBytes(const ReportIdentity& id, const std::vector<TreasuryPayment>& payments,
                                      const QDate& transferDate, const QDate& today, QByteArray* out,
                                      QString* error);
// The fixed-width text statement (CR LF lines, the register's code page).
QByteArray TreasuryStatementText(const ReportIdentity& id, const QDate& transferDate, int count,
                                 double total);

// The whole report into parent/Gaz_Trezorerie, built beside it and swapped in when whole (an
// existing folder is replaced only then). Nothing is written when a payment does not fit.
[[nodiscard]] bool BuildTreasuryReport(sql::Database& db, const ReportIdentity& id,
                                       const TreasuryRequest& request, const QString& parentFolder,
                                       const QDate& today, TreasuryResult* result, QString* error);

} // namespace reports
