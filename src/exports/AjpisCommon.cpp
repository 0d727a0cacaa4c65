// The AJPIS builders' shared steps: bracket bounds, snapshot columns, workbook opening and saving.
#include "AjpisCommon.h"

#include "Database.h"
#include "FileRoutines.h"
#include "ReportKit.h"
#include "SqlRowSource.h"

#include <QDir>
#include <QFile>

namespace reports {

// Sorts incomes into aid brackets and carries the workbook and query steps that both report
// builders call. ReportBrackets turns an entitlement table into bounds and amounts per bracket
// once, so that its lookup can then serve row after row. A report opens a book through OpenBook,
// fills it from a query or from rows already read, and ends with SaveBookAs, which finishes the
// work file before moving it. The workbook, file and query steps return false on failure and put
// the reason in *error.
double BracketLower(const EntitlementTable& table, int bracket) {
    // -1 and not 0: the lower bound is exclusive, and an income of exactly 0 has to fall in
    // bracket 1.
    if (bracket <= 1) return -1;
    // Brackets 10 and 11 both start above limit(9), one for families and one for single persons,
    // so 11 does not begin where 10 ends.
    if (bracket == 11) return table.limit(9);
    return table.limit(bracket - 1);
}

double BracketUpper(const EntitlementTable& table, int bracket) {
    return table.limit(bracket);
}

int ReportBracket(const EntitlementTable& table, double venitm, bool single) {
    return ReportBrackets(table).of(venitm, single);
}

// Slots are numbered from 1 like the brackets, while table.cu counts from 0, hence the b - 1 for
// the amounts.
ReportBrackets::ReportBrackets(const EntitlementTable& table) {
    for (int b = 1; b <= EntitlementTable::kBrackets; ++b) {
        lower_[size_t(b)] = BracketLower(table, b);
        upper_[size_t(b)] = BracketUpper(table, b);
        amount_[size_t(b)] = NumericTextValue(table.cu[size_t(b - 1)]);
    }
}

// An income equal to limit(3) is in bracket 3, one just above it in bracket 4. Returns 0 when no
// bracket takes the income, so callers test for 0 before they count or add anything.
int ReportBrackets::of(double venitm, bool single) const {
    for (int b = 1; b <= EntitlementTable::kBrackets; ++b) {
        if ((b == 10 && single) || (b == 11 && !single)) continue;
        if (venitm > lower_[size_t(b)] && venitm <= upper_[size_t(b)]) return b;
    }
    return 0;
}

QString MonthName(int month) {
    static const char* const names[] = {"Ianuarie",   "Februarie", "Martie",    "Aprilie",
                                        "Mai",        "Iunie",     "Iulie",     "August",
                                        "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

namespace detail {

QString SnapshotColumns() {
    return QStringLiteral(
        "NRCRT, LUNACRT, STATUT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, NR_LUNI, "
        "CUANTUM, TOTAL, CODCLG, PODG, FURNG, SUMAG, CODCLE, PODE, FURNE, SUMAE, CODCLT, FURNT, "
        "SUMAT, SUMAL, CUAJUT, NR_DISP, DATADISP");
}

TExpXLSOLE::WorkFileNameFn WorkFiles(const QString& tempFolder) {
    // The folder is captured by value, so the returned function stays usable after the caller's
    // string is gone.
    return
        [tempFolder](const QString& stem, const QString& ext) { return WorkFileName(tempFolder, stem, ext); };
}

bool OpenBook(TExpXLSOLE& book, const QString& templatePath, QString* error) {
    // An empty path means that the template's work file could not be written beforehand, so the
    // message speaks of the work folder and not of a template.
    if (templatePath.isEmpty()) {
        if (error) *error = QStringLiteral("\rNu pot scrie modelul in dosarul de lucru.");
        return false;
    }
    if (!book.OpenTemplate(templatePath, false)) {
        if (error) *error = QStringLiteral("\r") + book.lastError();
        return false;
    }
    return true;
}

bool SaveBookAs(TExpXLSOLE& book, const QString& target, QString* error) {
    if (!book.FinishWorkbook(false)) {
        if (error)
            *error = QStringLiteral("\rNu pot salva ") + QDir::toNativeSeparators(target) +
                     QStringLiteral(": ") + book.lastError();
        return false;
    }
    // The target lies in an output folder that is swapped into place only when whole, so the
    // work file is simply moved there (copied when the folders are on different disks).
    QFile::remove(target);
    // Neither rename nor copy replaces an existing file, which is why the target is removed first.
    if (QFile::rename(book.workFile(), target) || QFile::copy(book.workFile(), target)) return true;
    if (error) *error = QStringLiteral("\rNu pot scrie fisierul ") + QDir::toNativeSeparators(target);
    return false;
}

bool WriteInBuild(const QString& target, const QByteArray& bytes, QString* error) {
    QFile f(target);
    // The flush is part of the test: written bytes may still sit in the buffer, and a full disk
    // can show only when they go out.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    if (error) *error = QStringLiteral("\rNu pot scrie fisierul ") + QDir::toNativeSeparators(target);
    return false;
}

bool FillFromQuery(TExpXLSOLE& book, sql::Database& db, const QString& text, const QVariantList& params,
                   QString* error, int* rows) {
    sql::Query q(db, text);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(error)) return false;
    TSqlRowSource source(q);
    if (!source.rewind()) { // reads the rows
        if (error) *error = source.readError();
        return false;
    }
    // Set before the sheet is filled, so the count is known even when FillRows then fails.
    if (rows) *rows = source.rowCount();
    if (!book.FillRows(source)) {
        if (error) *error = QStringLiteral("\r") + book.lastError();
        return false;
    }
    return true;
}

bool ReadRows(sql::Database& db, const QString& text, const QVariantList& params,
              std::vector<QVariantList>* rows, QString* error) {
    sql::Query q(db, text);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(error)) return false;
    // Rows are appended to what *rows already holds. next() also returns false on a read error, so
    // the error text is checked after the loop to tell a broken read from the end of the data.
    while (q.next()) {
        QVariantList row;
        row.reserve(q.columnCount());
        for (int i = 0; i < q.columnCount(); ++i)
            row.append(q.value(i));
        rows->push_back(std::move(row));
    }
    if (!q.lastError().isEmpty()) {
        if (error) *error = q.lastError();
        return false;
    }
    return true;
}

QString CountyLine(const AdminIdentity& identity) {
    return identity.codjud + QStringLiteral("   ") + identity.judet;
}

} // namespace detail
} // namespace reports
