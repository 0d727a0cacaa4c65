// The payment statement, the lists of persons and members, the risk-control list, the persons table, the bank
// report.
#pragma once

#include "ReportSelection.h"

#include <QDate>
#include <QString>

class TExpXLSOLE;
namespace sql {
class Database;
}

namespace reports {

// What a workbook report left: the engine's work file and what it holds.
struct WorkbookOutcome {
    QString file; // the saved work file (shown to the user, or copied by the caller)
    int rows = 0; // data rows of the first sheet (the statement: of "Cumulat")
    int sheets = 0;
    double total = 0; // the statement: TOTAL plus the four supplements over "Cumulat"
};

// Payment statement on the three sheets "Cumulat", "Ajutoare", "Suplimente" of templatePath (the
// data folder's Stat.xls): every application of the month but the ended and rejected ones, for
// the selection; "Ajutoare" keeps those with a heating aid, "Suplimente" those with a supplement.
struct StatementRequest {
    int monthCode = 0;
    QString period; // "#LUNA"
    NameSelection selection;
};
[[nodiscard]] bool BuildPaymentStatement(sql::Database& db, TExpXLSOLE& xls, const QString& templatePath,
                                         const ReportIdentity& id, const StatementRequest& request, bool show,
                                         WorkbookOutcome* outcome, QString* error);

// Birth date of a personal numeric code by the shared routine; invalid when the code holds none.
QDate PersonBirthDate(const QString& cnp);

// List of persons and ages (LISTAPERS): the members of the supported households of the month.
[[nodiscard]] bool BuildPersonsList(sql::Database& db, TExpXLSOLE& xls, int monthCode, bool show,
                                    WorkbookOutcome* outcome, QString* error);
// Members' situation (SITMEM): every household of the month with each member on a row (a
// household without members on one row), names split into surname and given names.
[[nodiscard]] bool BuildMembersList(sql::Database& db, TExpXLSOLE& xls, int monthCode, bool show,
                                    WorkbookOutcome* outcome, QString* error);
// Splits "POP ION VASILE" into "POP" and "ION VASILE"; a single word goes into the given names.
void SplitName(const QString& name, QString* surname, QString* givenNames);

// Risk-profile control list (CONTROL) for the payment month (two-digit month) and year.
struct RiskControlRequest {
    int monthCode = 0;
    QString month; // "11"
    int year = 0;
};
// "Nu ati ales la Administrare Judetul!" when the identity has no county abbreviation.
[[nodiscard]] bool BuildRiskControl(sql::Database& db, TExpXLSOLE& xls, const ReportIdentity& id,
                                    const RiskControlRequest& request, bool show, WorkbookOutcome* outcome,
                                    QString* error);

// The persons table: one row per person and application of the month (any status), with the
// greatest kind. target may be no file of the data folder or of the local data folder (by any
// path, letter case or link); it is written beside target and renamed over it when whole.
[[nodiscard]] bool PersonsTableRefused(const QString& target, const QStringList& protectedFolders);
[[nodiscard]] bool BuildPersonsTable(sql::Database& db, int monthCode, const QString& target,
                                     const QStringList& protectedFolders, int* rows, QString* error);

// Bank report (RapBanci.xls of the data folder): one sheet per bank of the approved and modified
// applications with a solid-fuel supplement, named after the bank ("nespecificata" for a blank
// one); with no bank at all, the first sheet holds the empty list.
[[nodiscard]] bool BuildBankReport(sql::Database& db, TExpXLSOLE& xls, const QString& templatePath,
                                   const ReportIdentity& id, const QString& monthLabel, bool show,
                                   WorkbookOutcome* outcome, QString* error);

} // namespace reports
