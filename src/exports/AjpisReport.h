// The AJPIS reports: the monthly annexes (2, 21, 22, 14-17, 23, 24, 25) for a period and the
// county's own set (annexes 2 and 14-17 as workbooks and CSV files) for the working month.
#pragma once

#include "AdminSettings.h"
#include "Entitlement.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace sql {
class Database;
}

namespace reports {

// What both reports read besides the register: the town hall, the entitlement table, the month.
struct AjpisInputs {
    AdminIdentity identity; // judet (county), codjud, primaria (U.A.T.), tiploc, sirues, primar, intocmit
    EntitlementTable table;
    QString monthLabel; // the working month, MM.YYYY
    QString dataFolder; // where Anexa14.xls ... Anexa17.xls live
    QString tempFolder; // the run's temporary folder (the snapshot goes there)
};

// The income bracket (1 ... 11) the reports count an income per member in, 0 for none: brackets
// 1-9 for everyone, 10 for families only, 11 (from Lim9 to Lim11) for single persons only.
int ReportBracket(const EntitlementTable& table, double venitm, bool single);
// The bracket's bounds: lower excluded (-1 for bracket 1; Lim9 for bracket 11), upper included.
double BracketLower(const EntitlementTable& table, int bracket);
double BracketUpper(const EntitlementTable& table, int bracket);

// The eleven brackets' bounds read once from the table's texts (the reports classify every row).
class ReportBrackets {
public:
    explicit ReportBrackets(const EntitlementTable& table);
    int of(double venitm, bool single) const;                             // as ReportBracket
    double amount(int bracket) const { return amount_[size_t(bracket)]; } // Cu(bracket) as a number

private:
    std::array<double, 12> lower_{}, upper_{}, amount_{};
};

// Progress of a run: the caption to show (empty: keep it) and whether the bar steps.
using ReportProgress = std::function<void(const QString& caption, bool step)>;

struct ReportResult {
    bool ok = false;
    QString error;       // the message that ended the run
    QString folder;      // the output folder, in place
    QStringList files;   // every file written, relative to folder, in the order written
    QStringList notes;   // what the clerk should know, one short line each (the closing message)
    QStringList details; // the rows behind the notes, one line each
};

// The monthly report for the months fromCode ... toCode (working-month codes, both included)
// into outputFolder (the GAZ_AJPIS folder itself). The folder is built beside its place and
// swapped in when whole; an existing one is replaced (ask before calling).
[[nodiscard]] ReportResult BuildAjpisReport(sql::Database& db, const AjpisInputs& inputs, int fromCode,
                                            int toCode, const QString& outputFolder,
                                            const ReportProgress& progress = {});

// The county report for the working month into outputFolder (GAZ_AJPIS), its CSV files in the
// subfolder U.A.T. + " AJUTOARE INCALZIRE " + M + " " + Y. paymentMonth is 1 ... 12, paymentYear
// as typed; they only name the files.
[[nodiscard]] ReportResult BuildAjpisCountyReport(sql::Database& db, const AjpisInputs& inputs,
                                                  int paymentMonth, int paymentYear,
                                                  const QString& outputFolder,
                                                  const ReportProgress& progress = {});

// The names of the county report: "ANEXA_" + k + "_" + U + "_" + M + "_" + Y with U the
// U.A.T. name in capitals keeping only A-Z, 0-9 and "_", M the month's name in capitals.
QString CountyAnnexName(int annex, const QString& uatName, int paymentMonth, int paymentYear);
QString CountyCsvFolderName(const QString& uatName, int paymentMonth, int paymentYear);
// One CSV field as the county reads it: capitals (a-z only), everything but ".", digits and A-Z
// as a blank, blanks trimmed and collapsed.
QString CountyCsvField(const QString& text);
// The compensation level of a monthly amount: round half to even, / 250 * 100, "0.00".
QString CompensationLevel(double cuantum);

// Month names as the reports write them, 1 ... 12.
QString MonthName(int month);

} // namespace reports
