// The payment statement, the lists drawn from the register, the persons table and the bank report.
#include "PaymentReports.h"

#include "Database.h"
#include "DbfFormat.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "Months.h"
#include "ReportKit.h"
#include "TemplateStore.h"
#include "TextRoutines.h"
#include "Validators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace reports {

namespace {

using K = TRowSource::Kind;
using Rows = std::vector<QVariantList>;

// Returns false in each case, so a caller can set the message and leave in one statement; a null
// error pointer just drops the message.
bool Fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Runs a SELECT with its values bound and keeps every row.
bool ReadRows(sql::Database& db, const QString& text, const QVariantList& params, Rows* out, QString* error) {
    // Values are bound by position: params[0] becomes ?1, params[1] becomes ?2, so the list order
    // must follow the numbers in the SQL text.
    sql::Query q(db, text);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(error)) return false;
    const int n = q.columnCount();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        out->push_back(std::move(row));
    }
    // next() returns false both at the end of the data and on a failure, so the error text decides
    // which it was. On failure, out may already hold the rows read so far.
    if (!q.lastError().isEmpty()) return Fail(error, q.lastError());
    return true;
}

// Orders rows by the name sort key of one column, keeping the query's order among equals.
void SortByName(Rows& rows, int column) {
    // Pairs each row's sort key with its index, so a key is computed once per row and not again at
    // each comparison. The column must exist in each row and hold the name as text.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(NameSortKey(rows[i][column].toString()), i);
    // Only the keys are compared; the index plays no part, and the stable sort is what leaves
    // equal names in their incoming order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each index occurs once in keys, so each row can be moved out of the old vector without being
    // read again afterwards.
    Rows sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

// Reads a NULL amount as 0, so sums and "greater than zero" tests work on rows where a column was
// never filled.
double Num(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

bool OpenOrFail(TExpXLSOLE& xls, const QString& templatePath, QString* error) {
    if (xls.OpenTemplate(templatePath, false)) return true;
    return Fail(error, QStringLiteral("\rNu pot deschide modelul ") + QDir::toNativeSeparators(templatePath) +
                           QStringLiteral("!\r") + xls.lastError());
}

// Last step of each workbook: returns to the first sheet, reads the sheet count while the workbook
// is still open, then saves. It fills only file and sheets, and only on success; rows and total
// are left to the builder that called it.
bool FinishOrFail(TExpXLSOLE& xls, bool show, WorkbookOutcome* outcome, QString* error) {
    xls.SelectSheet(1);
    const int sheets = xls.SheetCount();
    if (!xls.FinishWorkbook(show))
        return Fail(error, QStringLiteral("\rNu pot salva raportul!\r") + xls.lastError());
    if (outcome) {
        outcome->file = xls.workFile();
        outcome->sheets = sheets;
    }
    return true;
}

bool FillOrFail(TExpXLSOLE& xls, TRowSource& rows, QString* error) {
    if (xls.FillRows(rows)) return true;
    return Fail(error, QStringLiteral("\rNu pot completa raportul!\r") + xls.lastError());
}

// A per-use template written to its work file; the message when it cannot be.
QString WorkTemplate(sql::Database& db, const char* key, QString* error) {
    // An empty path means failure, with the message already set, so callers test only isEmpty().
    // On success the file belongs to the caller, who removes it once the workbook is finished.
    const QString path = WriteTemplateWorkFile(db.scratchFolder(), QString::fromLatin1(key));
    if (path.isEmpty())
        Fail(error, QStringLiteral("\rNu pot scrie modelul %1 in dosarul temporar!").arg(QLatin1String(key)));
    return path;
}

} // namespace

// ---- payment statement ----

bool BuildPaymentStatement(sql::Database& db, TExpXLSOLE& xls, const QString& templatePath,
                           const ReportIdentity& id, const StatementRequest& request, bool show,
                           WorkbookOutcome* outcome, QString* error) {
    // The month code must be the first entry, because the statement below refers to it as ?1. The
    // same list is handed to SelectionCondition, whose condition text goes into the WHERE clause
    // through %1.
    QVariantList params{request.monthCode};
    const QString where =
        SelectionCondition(request.selection, QStringLiteral("SUBSEMN"), QStringLiteral("LOCALIT"), params);
    Rows all;
    if (!ReadRows(
            db,
            QStringLiteral("SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, NR_DISP || '/' AS NRDISP, DATADISP, "
                           "ADRESA, LOCALIT, CUANTUM, NR_LUNI, TOTAL, SUMAL, SUMAG, SUMAT, SUMAE "
                           "FROM Cereri WHERE LUNACRT=?1 AND STATUT NOT IN ('INCETAT','RESPINS') AND %1")
                .arg(where),
            params, &all, error))
        return false;
    // The SELECT has no ORDER BY; the name order on the sheets comes from here. Column 1 is
    // TITULAR.
    SortByName(all, 1);
    // The template is opened only after the rows have been read, so a database error ends the run
    // before the workbook is touched.
    if (!OpenOrFail(xls, templatePath, error)) return false;

    // Rows are plain value lists without names, so this list must keep the order and number of the
    // SELECT's columns. The fixed positions used below, 9 for TOTAL and 10 to 13 for the four
    // supplements, depend on the same order.
    const std::vector<TVectorRows::Column> columns = {
        {QStringLiteral("NR_CERE"), K::Number}, {QStringLiteral("TITULAR"), K::Text},
        {QStringLiteral("CNP"), K::Text},       {QStringLiteral("NRDISP"), K::Text},
        {QStringLiteral("DATADISP"), K::Date},  {QStringLiteral("ADRESA"), K::Text},
        {QStringLiteral("LOCALIT"), K::Text},   {QStringLiteral("CUANTUM"), K::Number},
        {QStringLiteral("NR_LUNI"), K::Number}, {QStringLiteral("TOTAL"), K::Number},
        {QStringLiteral("SUMAL"), K::Number},   {QStringLiteral("SUMAG"), K::Number},
        {QStringLiteral("SUMAT"), K::Number},   {QStringLiteral("SUMAE"), K::Number}};
    auto supplements = [](const QVariantList& r) {
        return Num(r[10]) + Num(r[11]) + Num(r[12]) + Num(r[13]);
    };

    // A field holding only blanks counts as missing. Without a director the mayor's title and name
    // are printed instead; without an accountant or a preparer both of their placeholders are
    // replaced by a blank, so no "#" marker stays on the sheet.
    const bool director = !id.director.trimmed().isEmpty();
    const bool contabil = !id.contabil.trimmed().isEmpty();
    const bool intocmit = !id.intocmit.trimmed().isEmpty();
    // A template with more than three sheets has the extra ones left alone; one with fewer gets
    // only the sheets it has.
    const int sheets = std::min(3, xls.SheetCount());
    int firstRows = 0;
    double total = 0;
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        xls.SelectSheet(sheet);
        // The chain stops at the first replacement that fails. "#PRIMARIA" has to come before
        // "#PRIMAR": the shorter marker is the start of the longer one, and replacing it first
        // inside a text would leave a stray "IA" and lose the town hall line.
        const bool headed =
            xls.ReplaceText(QStringLiteral("#JUDET"),
                            QStringLiteral("Judet   ") + id.codJud + QStringLiteral(" - ") + id.judet) &&
            xls.ReplaceText(QStringLiteral("#PRIMARIA"), QStringLiteral("Primaria   ") + id.codFiscal +
                                                             QStringLiteral(" - ") + id.localit) &&
            xls.ReplaceText(QStringLiteral("#LUNA"), request.period) &&
            xls.ReplaceText(QStringLiteral("#C1"),
                            contabil ? QStringLiteral("Contabil,") : QStringLiteral(" ")) &&
            xls.ReplaceText(QStringLiteral("#C2"), contabil ? id.contabil : QStringLiteral(" ")) &&
            xls.ReplaceText(QStringLiteral("#P1"),
                            director ? QStringLiteral("DIRECTOR,") : QStringLiteral("PRIMAR,")) &&
            xls.ReplaceText(QStringLiteral("#PRIMAR"), director ? id.director : id.primar) &&
            xls.ReplaceText(QStringLiteral("#I1"),
                            intocmit ? QStringLiteral("Intocmit,") : QStringLiteral(" ")) &&
            xls.ReplaceText(QStringLiteral("#I2"), intocmit ? id.intocmit : QStringLiteral(" "));
        if (!headed) return Fail(error, QStringLiteral("\rNu pot completa raportul!\r") + xls.lastError());
        TVectorRows rows(columns);
        // Each sheet filters the same sorted list, so one application can stand on several sheets.
        // With TOTAL 200, SUMAL 50 and the other supplements NULL, a row appears on all three.
        // With TOTAL NULL and SUMAL 50 it appears on sheets 1 and 3 only.
        for (const QVariantList& r : all) {
            if ((sheet == 2 && !(Num(r[9]) > 0)) || (sheet == 3 && !(supplements(r) > 0))) continue;
            rows.append(r);
            // Summed on sheet 1 alone, since the other two repeat rows from it and would count
            // them twice. The row with 200 and 50 adds 250 once.
            if (sheet == 1) total += Num(r[9]) + supplements(r);
        }
        if (sheet == 1) firstRows = rows.rowCount();
        if (!FillOrFail(xls, rows, error)) return false;
    }
    if (!FinishOrFail(xls, show, outcome, error)) return false;
    // FinishOrFail has already set file and sheets; the row count and the sum are known only here.
    if (outcome) {
        outcome->rows = firstRows;
        outcome->total = total;
    }
    return true;
}

// ---- lists ----

QDate PersonBirthDate(const QString& cnp) {
    // Digits 2 to 7 of the code are year, month and day. "991332" is no date and gives an invalid
    // QDate, while "000101" really means the first of January and is kept. The trim matters
    // because the digits are taken by position.
    const QString code = cnp.trimmed();
    const QDate d = CnpBirthDate(code);
    if (d == ZeroDate()) return {};
    // The routine answers 1 January 1900 for digits that are no date.
    if (d == QDate(1900, 1, 1) && code.mid(1, 6) != QLatin1String("000101")) return {};
    return d;
}

bool BuildPersonsList(sql::Database& db, TExpXLSOLE& xls, int monthCode, bool show, WorkbookOutcome* outcome,
                      QString* error) {
    // The rows are read before the template is written, so a failed query leaves no temporary
    // template behind.
    Rows rows;
    if (!ReadRows(
            db,
            QStringLiteral("SELECT A.TITULAR, A.CNP, A.VENIT, A.CALITATE, A.NROM, B.NRCRT FROM Oameni A "
                           "JOIN Cereri B ON A.NRCRT=B.NRCRT WHERE B.LUNACRT=?1 AND "
                           "B.STATUT NOT IN ('RESPINS','INCETAT') AND B.CUAJUT='X' ORDER BY B.NRCRT, A.NROM"),
            {monthCode}, &rows, error))
        return false;
    const QString model = WorkTemplate(db, "LISTAPERS", error);
    if (model.isEmpty()) return false;
    // The first six columns follow the SELECT; DATAN is not in the query and is appended to each
    // row below, so it has to stay last.
    TVectorRows source({{QStringLiteral("TITULAR"), K::Text},
                        {QStringLiteral("CNP"), K::Text},
                        {QStringLiteral("VENIT"), K::Number},
                        {QStringLiteral("CALITATE"), K::Text},
                        {QStringLiteral("NROM"), K::Number},
                        {QStringLiteral("NRCRT"), K::Number},
                        {QStringLiteral("DATAN"), K::Date}});
    // r[1] is the CNP. A code without a usable birth date gets a null value, so the row still has
    // its seventh column and the person stays in the list.
    for (QVariantList& r : rows) {
        const QDate born = PersonBirthDate(r[1].toString());
        r.append(born.isValid() ? QVariant(born) : QVariant());
        source.append(std::move(r));
    }
    // Each step runs only if the one before it succeeded, and the first failure sets the message.
    // The result is kept in ok so that the template can be removed before returning.
    const bool ok = OpenOrFail(xls, model, error) && FillOrFail(xls, source, error) &&
                    FinishOrFail(xls, show, outcome, error);
    // Removed on success and on failure alike: the template was written for this run only, and the
    // report itself is the engine's own work file.
    QFile::remove(model);
    if (ok && outcome) outcome->rows = source.rowCount();
    return ok;
}

void SplitName(const QString& name, QString* surname, QString* givenNames) {
    // Trimming first keeps a leading blank from being taken as the end of an empty surname. Only a
    // blank divides the name, so a hyphenated surname stays whole: "POP-RUS ANA" gives "POP-RUS"
    // and "ANA".
    const QString n = name.trimmed();
    const int blank = n.indexOf(QLatin1Char(' '));
    // An empty name also ends here and leaves both parts empty. Both output pointers must be
    // valid.
    if (blank < 0) {
        surname->clear();
        *givenNames = n;
        return;
    }
    *surname = n.left(blank);
    *givenNames = n.mid(blank + 1).trimmed().left(100);
}

bool BuildMembersList(sql::Database& db, TExpXLSOLE& xls, int monthCode, bool show, WorkbookOutcome* outcome,
                      QString* error) {
    // The right join keeps households that have no row in Oameni, and the WHERE clause tests only
    // columns of Cereri, so it does not drop them again. For such a household the member's name
    // and code are NULL and become empty text below.
    Rows rows;
    if (!ReadRows(
            db,
            QStringLiteral("SELECT A.TITULAR AS NUMEM, A.CNP AS CNPM, B.LOCALIT, B.SUBSEMN AS TITULAR, B.CNP "
                           "FROM Oameni A RIGHT JOIN Cereri B ON A.NRCRT=B.NRCRT WHERE B.LUNACRT=?1 AND "
                           "B.STATUT NOT IN ('RESPINS','INCETAT')"),
            {monthCode}, &rows, error))
        return false;
    // NUMET, PRENUMET, CNPT, NUMEM, PRENUMEM, CNPM, LOC, as the work table of the list holds them.
    Rows split;
    split.reserve(rows.size());
    // Turns the query's order (member, member's code, locality, applicant, applicant's code) into
    // the sheet's order, with the applicant first. The texts are cut to 32, 13 and 60 characters,
    // and the sort below works on the cut values.
    for (const QVariantList& r : rows) {
        QString numet, prenumet, numem, prenumem;
        SplitName(r[3].toString(), &numet, &prenumet);
        SplitName(r[0].toString(), &numem, &prenumem);
        split.push_back({numet.left(32), prenumet.left(32), r[4].toString().left(13), numem.left(32),
                         prenumem.left(32), r[1].toString().left(13), r[2].toString().left(60)});
    }
    // One key joins applicant surname, given names, code, then member surname and given names, so
    // the members of one applicant stand together. The character 2 between the parts sorts below
    // letters and blanks, which puts a short surname before a longer one that begins with it:
    // "POP" and "ION" come before "POPA" and "ANA".
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(split.size());
    for (size_t i = 0; i < split.size(); ++i) {
        const QVariantList& r = split[i];
        keys.emplace_back(NameSortKey(r[0].toString()) + QChar(2) + NameSortKey(r[1].toString()) + QChar(2) +
                              r[2].toString() + QChar(2) + NameSortKey(r[3].toString()) + QChar(2) +
                              NameSortKey(r[4].toString()),
                          i);
    }
    // Rows equal in all five parts, such as two members of one household with the same name, keep
    // the order of the query.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TVectorRows source({{QStringLiteral("NUMET"), K::Text},
                        {QStringLiteral("PRENUMET"), K::Text},
                        {QStringLiteral("CNPT"), K::Text},
                        {QStringLiteral("NUMEM"), K::Text},
                        {QStringLiteral("PRENUMEM"), K::Text},
                        {QStringLiteral("CNPM"), K::Text},
                        {QStringLiteral("LOC"), K::Text}});
    for (const auto& k : keys)
        source.append(std::move(split[k.second]));
    // Written only now, after reading and sorting, so the early return on a failed query has no
    // file to clean up.
    const QString model = WorkTemplate(db, "SITMEM", error);
    if (model.isEmpty()) return false;
    const bool ok = OpenOrFail(xls, model, error) && FillOrFail(xls, source, error) &&
                    FinishOrFail(xls, show, outcome, error);
    QFile::remove(model);
    if (ok && outcome) outcome->rows = source.rowCount();
    return ok;
}

bool BuildRiskControl(sql::Database& db, TExpXLSOLE& xls, const ReportIdentity& id,
                      const RiskControlRequest& request, bool show, WorkbookOutcome* outcome,
                      QString* error) {
    // Checked before the database is read: the abbreviation fills the JUD column of each row, so
    // the list cannot be made without it.
    if (id.countyAbbreviation.trimmed().isEmpty())
        return Fail(error, QStringLiteral("\rNu ati ales la Administrare Judetul!"));
    // The identity and the period are bound as ?2 to ?6 and come back as columns, repeated on each
    // row. ?2 is the county name that ends the address, ?3 the abbreviation for JUD. The year is
    // bound as text because the AN column is declared as text.
    Rows rows;
    if (!ReadRows(db,
                  QStringLiteral(
                      "SELECT NR_CERE, SUBSEMN AS TITULAR, CNP, ADRESA || ' ' || LOCALIT || ' JUD ' || ?2 "
                      "AS ADRESA, '' AS CODTIT, NR_MEMBRI, VENITM, NR_DISP, CUANTUM, ?3 AS JUD, "
                      "?4 AS PRIMARIE, ?5 AS LUNA, ?6 AS AN, STCIV, SITSCOL, TVENIT, NRCAM FROM Cereri "
                      "WHERE LUNACRT=?1 AND STATUT NOT IN ('RESPINS','INCETAT') ORDER BY NR_CERE"),
                  {request.monthCode, id.judet, id.countyAbbreviation, CleanText(id.localit), request.month,
                   QString::number(request.year)},
                  &rows, error))
        return false;
    const QString model = WorkTemplate(db, "CONTROL", error);
    if (model.isEmpty()) return false;
    // The seventeen columns match the SELECT one for one, so the rows are moved in as they were
    // read, with no reshaping. A column added to one list must be added at the same place in the
    // other.
    TVectorRows source({{QStringLiteral("NR_CERE"), K::Number},
                        {QStringLiteral("TITULAR"), K::Text},
                        {QStringLiteral("CNP"), K::Text},
                        {QStringLiteral("ADRESA"), K::Text},
                        {QStringLiteral("CODTIT"), K::Text},
                        {QStringLiteral("NR_MEMBRI"), K::Number},
                        {QStringLiteral("VENITM"), K::Number},
                        {QStringLiteral("NR_DISP"), K::Text},
                        {QStringLiteral("CUANTUM"), K::Number},
                        {QStringLiteral("JUD"), K::Text},
                        {QStringLiteral("PRIMARIE"), K::Text},
                        {QStringLiteral("LUNA"), K::Text},
                        {QStringLiteral("AN"), K::Text},
                        {QStringLiteral("STCIV"), K::Text},
                        {QStringLiteral("SITSCOL"), K::Text},
                        {QStringLiteral("TVENIT"), K::Number},
                        {QStringLiteral("NRCAM"), K::Number}},
                       std::move(rows));
    const bool ok = OpenOrFail(xls, model, error) && FillOrFail(xls, source, error) &&
                    FinishOrFail(xls, show, outcome, error);
    // Runs whatever ok says, so a failed report leaves no template in the scratch folder.
    QFile::remove(model);
    if (ok && outcome) outcome->rows = source.rowCount();
    return ok;
}

// ---- persons table ----

namespace {
// The folder a path really lies in (links resolved as far as they exist), for comparison.
QString RealFolderOf(const QString& path) {
    // Resolves the folder that holds the path, not the path itself. canonicalFilePath() is empty
    // for a folder that does not exist; the cleaned absolute path then stands in, with links
    // unresolved.
    const QFileInfo fi(path);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : folder;
}
QString RealFolder(const QString& folder) {
    // The counterpart for a path that is itself a folder, with the same fallback, so both sides of
    // the comparison have the same form.
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}
// True for the folder itself and for anything below it. The added slash keeps neighbours apart:
// with parent "/data", "/data/x" is inside and "/database" is not. An empty parent is turned away
// first, since "/" alone would match any path that starts at the root.
bool Inside(const QString& folder, const QString& parent) {
    if (parent.isEmpty()) return false;
    return folder.compare(parent, Qt::CaseInsensitive) == 0 ||
           folder.startsWith(parent + QLatin1Char('/'), Qt::CaseInsensitive);
}
} // namespace

bool PersonsTableRefused(const QString& target, const QStringList& protectedFolders) {
    // Collects the folders the target may stand for: where it lies and, for a link, where it
    // leads. With "/data" protected, "/home/out.dbf" linking to "/data/a.dbf" is refused because
    // of the second, though its own folder is allowed.
    QStringList places{RealFolderOf(target)};
    const QFileInfo fi(target);
    // exists() follows links and is false for a link whose end is missing, so isSymLink() has to
    // be asked as well.
    if (fi.isSymLink() || fi.exists()) {
        // Where the link (chain) leads, even when its end does not exist yet.
        const QString canonical = fi.canonicalFilePath();
        if (!canonical.isEmpty()) places << RealFolderOf(canonical);
        if (fi.isSymLink()) places << RealFolderOf(QFileInfo(fi.symLinkTarget()).absoluteFilePath());
    }
    // One match between any place and any protected folder is enough to refuse. Blank entries name
    // no folder and are skipped.
    for (const QString& p : protectedFolders) {
        if (p.trimmed().isEmpty()) continue;
        const QString real = RealFolder(p);
        for (const QString& place : places)
            if (Inside(place, real)) return true;
    }
    return false;
}

bool BuildPersonsTable(sql::Database& db, int monthCode, const QString& target,
                       const QStringList& protectedFolders, int* rows, QString* error) {
    // Must come before the first write, because the work file is created in the target's own
    // folder.
    if (PersonsTableRefused(target, protectedFolders))
        return Fail(error, QStringLiteral("\rFisierul ales este in dosarul de date al programului!\r"
                                          "Alegeti un fisier in alt dosar."));
    const QFileInfo fi(target);
    // Something that exists but is no regular file, such as a folder of that name, cannot be
    // replaced by the table.
    if (fi.exists() && !fi.isFile()) return Fail(error, QStringLiteral("\rFisierul ales este in utilizare!"));
    const QString folder = fi.absolutePath();
    // Looks for a free name beside the target: "lista.dbf" gives ".lista.0.tmp.dbf", then
    // ".lista.1.tmp.dbf", up to 999. Staying in the same folder keeps the final rename within one
    // file system. Links are tested separately, since a dangling one does not count as existing.
    QString work;
    for (int n = 0; n < 1000 && work.isEmpty(); ++n) {
        const QString candidate =
            QDir(folder).filePath(QStringLiteral(".%1.%2.tmp.dbf").arg(fi.completeBaseName()).arg(n));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) work = candidate;
    }
    if (work.isEmpty())
        return Fail(error, QStringLiteral("\rNu pot scrie in dosarul ") + QDir::toNativeSeparators(folder));
    QList<dbf::FieldSpec> specs;
    QString why;
    // The column widths here set the limits for the INSERT below; TIPC, at 24, is the one the
    // query cuts to fit.
    if (!dbf::parseColumnSpecs(
            QStringLiteral("NUME CHAR(32), CNP CHAR(13), NR_CERE DECIMAL(10,0), TIPC CHAR(24)"), &specs,
            &why) ||
        !dbf::createTable(work, specs, &why)) {
        QFile::remove(work);
        return Fail(error, QStringLiteral("\rNu pot crea fisierul ") + QDir::toNativeSeparators(target) +
                               QStringLiteral("\r") + why);
    }
    // The new table file is attached to the open database under this name, so a single INSERT ...
    // SELECT can fill it without the rows passing through the program.
    const QString name = QStringLiteral("PersoaneDbfLucru");
    bool ok = db.attach(name, work, &why);
    if (ok) {
        // Grouping by name, code and application number leaves one row where a person is listed
        // twice in an application. MAX works on text: kinds "A" and "B" give "Gaz - B". The prefix
        // takes 6 of the 24 characters, so 18 remain for CALITATE.
        ok = db.exec(
            QStringLiteral("INSERT INTO %1 (NUME, CNP, NR_CERE, TIPC) SELECT A.TITULAR, A.CNP, B.NR_CERE, "
                           "MAX(substr('Gaz - ' || A.CALITATE, 1, 24)) FROM Oameni A JOIN Cereri B "
                           "ON A.NRCRT=B.NRCRT WHERE B.LUNACRT=?1 GROUP BY A.TITULAR, A.CNP, B.NR_CERE "
                           "ORDER BY B.NR_CERE, A.TITULAR COLLATE RO, A.CNP")
                .arg(name),
            {monthCode}, &why);
        // Read straight after the INSERT, before another statement can change the count. It is set
        // before the file is put in place, so it means something only when the function returns
        // true.
        if (ok && rows) *rows = int(db.changes());
        // Detached whether or not the INSERT worked, and before the file is renamed or removed:
        // Windows does not normally let go of a file that is still open.
        db.detach(name);
    }
    QFile::remove(dbf::journalPathFor(work));
    if (ok) {
        QFile::remove(target); // the rename below takes its place; a link is replaced, never followed
        ok = QFile::rename(work, target);
        if (!ok) why = QStringLiteral("Fisierul ales este in utilizare!");
    }
    if (!ok) {
        QFile::remove(work);
        return Fail(error, QStringLiteral("\r") + why);
    }
    return true;
}

// ---- bank report ----

bool BuildBankReport(sql::Database& db, TExpXLSOLE& xls, const QString& templatePath,
                     const ReportIdentity& id, const QString& monthLabel, bool show, WorkbookOutcome* outcome,
                     QString* error) {
    Rows all;
    if (!ReadRows(db,
                  QStringLiteral("SELECT SUBSEMN, CNP, LOCALIT, ADRESA, SUMAL, CONT, BANCA FROM Cereri WHERE "
                                 "LUNACRT=?1 AND STATUT IN ('APROBAT','MODIFICAT') AND SUMAL>0"),
                  {MonthCode(monthLabel)}, &all, error))
        return false;
    // Sorted once, before the split by bank, so each bank's sheet gets its rows already in name
    // order.
    SortByName(all, 0);
    // Banks are told apart by their exact text, so spellings that differ in letter case or blanks
    // get sheets of their own. A NULL bank reads as empty text and forms one group with the empty
    // ones.
    QStringList banks;
    for (const QVariantList& r : all)
        if (!banks.contains(r[6].toString())) banks << r[6].toString();
    std::sort(banks.begin(), banks.end());

    if (!OpenOrFail(xls, templatePath, error)) return false;
    xls.SelectSheet(1);
    // Filled before the sheet is copied, so the copies carry the finished heading; "[BANCA]" is
    // left for later because it differs per sheet. The label has the month in its first two
    // characters and the year from the fourth: "11.2024" gives "11" and "2024".
    if (!xls.ReplaceText(QStringLiteral("[UAT]"), QStringLiteral("U.A.T. ") + id.localit) ||
        !xls.ReplaceText(QStringLiteral("[LUNA]"), monthLabel.left(2)) ||
        !xls.ReplaceText(QStringLiteral("[ANUL]"), monthLabel.mid(3, 4)))
        return Fail(error, QStringLiteral("\rNu pot completa raportul!\r") + xls.lastError());
    // The first sheet serves the first bank, so three banks need two copies. They must be made
    // while the sheet is still without rows, or each copy would repeat the first bank's list.
    if (banks.size() > 1 && !xls.InsertSheetCopies(1, int(banks.size()) - 1))
        return Fail(error, QStringLiteral("\rNu pot copia foaia raportului!\r") + xls.lastError());
    const std::vector<TVectorRows::Column> columns = {
        {QStringLiteral("SUBSEMN"), K::Text}, {QStringLiteral("CNP"), K::Text},
        {QStringLiteral("LOCALIT"), K::Text}, {QStringLiteral("ADRESA"), K::Text},
        {QStringLiteral("SUMAL"), K::Number}, {QStringLiteral("CONT"), K::Text},
        {QStringLiteral("BANCA"), K::Text}};
    // No banks means no rows at all. The marker is cleared and an empty row source is still passed
    // through the fill step, so the template's row area is handled as in a normal run.
    if (banks.isEmpty()) {
        if (!xls.ReplaceText(QStringLiteral("[BANCA]"), QString()))
            return Fail(error, QStringLiteral("\rNu pot completa raportul!\r") + xls.lastError());
        TVectorRows none(columns);
        if (!FillOrFail(xls, none, error)) return false;
    }
    SheetNames names;
    // Bank k in sorted order goes to sheet k + 1, as sheets are numbered from 1.
    for (int k = 0; k < banks.size(); ++k) {
        xls.SelectSheet(k + 1);
        const QString shown =
            banks[k].trimmed().isEmpty() ? QStringLiteral("nespecificata") : banks[k].trimmed();
        if (!xls.SetSheetName(names.take(banks[k])))
            return Fail(error, QStringLiteral("\rNu pot numi foaia bancii ") + shown + QStringLiteral("!\r") +
                                   xls.lastError());
        if (!xls.ReplaceText(QStringLiteral("[BANCA]"), shown))
            return Fail(error, QStringLiteral("\rNu pot completa raportul!\r") + xls.lastError());
        // The comparison uses the same untrimmed text that built the bank list, so each
        // application lands on exactly one sheet.
        TVectorRows rows(columns);
        for (const QVariantList& r : all)
            if (r[6].toString() == banks[k]) rows.append(r);
        if (!FillOrFail(xls, rows, error)) return false;
    }
    if (!FinishOrFail(xls, show, outcome, error)) return false;
    // Here rows and total cover the sheets of all banks together. The total adds up SUMAL, which
    // is column 4 of the query.
    if (outcome) {
        outcome->rows = int(all.size());
        double total = 0;
        for (const QVariantList& r : all)
            total += Num(r[4]);
        outcome->total = total;
    }
    return true;
}

} // namespace reports
