// The monthly AJPIS report: annexes 2 and 21, 22, 14-17, 23 and 24 per energy kind, 25 per supplier.
#include "AjpisCommon.h"
#include "Database.h"
#include "DecisionRef.h"
#include "FileRoutines.h"
#include "Months.h"
#include "ReportKit.h"
#include "TemplateStore.h"

#include <QDir>
#include <QSet>
#include <QStringEncoder>

#include <array>
#include <cmath>
#include <map>

namespace reports {

namespace {

using namespace detail;

// Builds the monthly set of annexes as workbooks, from one snapshot of the requests, into an
// OutputFolder build that is committed only when the last annex is done. MonthlyBuild runs its
// steps in a fixed order: prepare() makes the snapshot the others query, and annex2and21() reads
// the period's rows that annex22() uses again. Annexes 2 and 21 to 24 cover the period from one
// month code to another, while 14 to 17 and 25 cover the working month. The first step that fails
// ends the run with its message.
struct EnergyKind {
    const char* column;
    const char* suffix;
    const char* text;
};
// The order is tied to annexes23and24(), which finds the amount of kind k at index 3 + k of its
// rows: SUMAL, SUMAG, SUMAE, SUMAT. Reordering one without the other would put amounts in the
// wrong files.
constexpr std::array<EnergyKind, 4> kKinds{{
    {"SUMAL", "_Lemne", "Combustibili solizi/petrolieri"},
    {"SUMAG", "_Gaz", "Gaze naturale"},
    {"SUMAE", "_Electrica", "Energie electrica"},
    {"SUMAT", "_Termica", "Energie termica"},
}};

// The supplement lists of the working month.
struct SupplementAnnex {
    int number;
    // Names both the template in the data folder and the finished file in the report.
    const char* file;
    const char* columns; // after TITULAR, CNP, ADRESA, NR_DISP
    const char* amount;
    // True: the sheets of the template are each filled with the same records. False: the first
    // sheet alone.
    bool everySheet;
};
constexpr std::array<SupplementAnnex, 4> kSupplementAnnexes{{
    {14, "Anexa14.xls", "S.VENITM, S.CODCLT, S.SUMAT", "SUMAT", false},
    {17, "Anexa17.xls", "S.NR_MEMBRI, S.VENITM, S.SUMAL", "SUMAL", false},
    {16, "Anexa16.xls", "S.NR_MEMBRI, S.VENITM, S.FURNE, S.CODCLE, S.PODE, S.SUMAE", "SUMAE", true},
    {15, "Anexa15.xls", "S.NR_MEMBRI, S.VENITM, S.FURNG, S.CODCLG, S.PODG, S.SUMAG", "SUMAG", true},
}};

// Half of the second decimal: 250.004 equals 250, 250.01 does not. An exact comparison could fail
// on the binary noise of values read from text.
bool sameAmount(double a, double b) {
    return std::fabs(a - b) < 0.005;
}

// Holds the state of one run. The inputs and the progress callback are references and must outlive
// it; the period and the working month are independent, so the month may lie outside the period.
class MonthlyBuild {
public:
    MonthlyBuild(sql::Database& db, const AjpisInputs& in, int from, int to, const ReportProgress& progress)
        : db_(db), in_(in), from_(from), to_(to), progress_(progress), month_(MonthCode(in.monthLabel)),
          snap_(db, in.tempFolder), brackets_(in.table) {}

    bool run(const QString& target, ReportResult& r) {
        OutputFolder out(target);
        if (!out.begin(&r.error)) return false;
        dir_ = out.path();
        if (!prepare(&r.error) || !annex2and21(r, &r.error) || !annex22(r, &r.error) ||
            !supplementLists(r, &r.error) || !annexes23and24(r, &r.error) || !annex25(r, &r.error))
            return false;
        if (!out.commit(&r.error)) return false;
        r.folder = out.path();
        return true;
    }

private:
    // The callback may be empty, in which case steps pass silently.
    void step(const QString& caption, bool bar = true) {
        if (progress_) progress_(caption, bar);
    }
    QString S() const { return snap_.table(); }
    // The blank at each end lets callers put the SELECT list before it and WHERE behind it.
    QString join() const {
        // The decision reference is computed from the copy's own number and date, by the rule
        // of the decision reference table.
        return QStringLiteral(" FROM %1 S ").arg(snap_.table());
    }
    bool save(TExpXLSOLE& book, const QString& name, ReportResult& r, QString* error) {
        if (!SaveBookAs(book, dir_ + u'/' + name, error)) return false;
        r.files << name;
        return true;
    }

    bool prepare(QString* error) {
        // One copy of every row the annexes read: the period, the working month, and for each
        // energy kind one row anywhere that tells whether the kind has data at all.
        QStringList any;
        // min(rowid) is null when a kind has no active row with an amount; a null in the IN list
        // matches nothing, so such a kind adds no row.
        for (const EnergyKind& k : kKinds)
            any << QStringLiteral("SELECT min(rowid) FROM Cereri WHERE %1 AND %2>0")
                       .arg(QLatin1String(kActive), QLatin1String(k.column));
        const QString text =
            QStringLiteral("SELECT %1 FROM Cereri WHERE (LUNACRT>=?1 AND LUNACRT<=?2) OR LUNACRT=?3 "
                           "OR rowid IN (%4)")
                .arg(SnapshotColumns(), any.join(QStringLiteral(" UNION ALL ")));
        // The copy can hold rows from outside the period and the working month, so queries on it
        // must name their months again. annexes23and24() leaves the months open on purpose, to see
        // the extra rows.
        return snap_.copy(text, {from_, to_, month_}, error);
    }

    // ---- annexes 2 and 21 ----
    bool annex2and21(ReportResult& r, QString* error) {
        TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
        if (!OpenBook(book, WriteTemplateWorkFile(db_.scratchFolder(), QStringLiteral("AJPIS")), error))
            return false;
        const AdminIdentity& id = in_.identity;
        book.SelectSheet(1);
        if (!book.ReplaceText(QStringLiteral("[JUDET]"), id.judet)) return bookError(book, error);
        if (!book.ReplaceText(QStringLiteral("[UAT]"), id.primaria)) return bookError(book, error);
        if (!book.ReplaceText(QStringLiteral("[CIF]"), id.sirues)) return bookError(book, error);
        if (!book.ReplaceText(QStringLiteral("[PRIMAR]"), id.primar)) return bookError(book, error);
        // One reading of the period's rows serves the five lists, the grid and annex 22.
        const QString list =
            QStringLiteral("SELECT S.SUBSEMN, S.CNP, trim(S.LOCALIT||' '||S.ADRESA) AS ADRESA, ") +
            DecisionRefSql(QStringLiteral("S.NR_DISP"), QStringLiteral("S.DATADISP")) +
            QStringLiteral(" AS NR_DISP, S.NR_MEMBRI, S.VENITM, S.NR_LUNI, S.CODCLG, "
                           "S.PODG, S.CUANTUM, S.STATUT, S.LUNACRT") +
            join() +
            QStringLiteral("WHERE S.%1 AND S.TOTAL>0 AND S.LUNACRT>=?1 AND S.LUNACRT<=?2 "
                           "ORDER BY S.NR_LUNI, S.SUBSEMN")
                .arg(QLatin1String(kActive));
        // The SELECT list must keep the order of the enum at the end of the class, because both
        // this method and annex22() pick values by those indexes.
        if (!ReadRows(db_, list, {from_, to_}, &periodRows_, error)) return false;
        using K = TRowSource::Kind;
        const std::vector<TVectorRows::Column> columns{{QStringLiteral("SUBSEMN")},
                                                       {QStringLiteral("CNP")},
                                                       {QStringLiteral("ADRESA")},
                                                       {QStringLiteral("NR_DISP")},
                                                       {QStringLiteral("NR_MEMBRI"), K::Number},
                                                       {QStringLiteral("VENITM"), K::Number},
                                                       {QStringLiteral("NR_LUNI"), K::Number},
                                                       {QStringLiteral("CODCLG")},
                                                       {QStringLiteral("PODG")},
                                                       {QStringLiteral("CUANTUM"), K::Number}};
        // Sheet 1 takes the rows with 5 months, sheet 2 those with 4, down to sheet 5 with 1. Rows
        // with no number of months, or one outside 1 to 5, appear on none of these sheets. mid(0,
        // 10) cuts off STATUT and LUNACRT, which are not among the ten columns.
        for (int s = 1; s <= 5; ++s) {
            TVectorRows sheet(columns);
            for (const QVariantList& row : periodRows_)
                if (!row[NrLuni].isNull() && row[NrLuni].toLongLong() == 6 - s) sheet.append(row.mid(0, 10));
            book.SelectSheet(s);
            if (!book.FillRows(sheet)) return bookError(book, error);
        }
        book.SelectSheet(6);
        if (!book.ReplaceText(QStringLiteral("[INTOCMIT]"), id.intocmit)) return bookError(book, error);
        // counts[bracket][months][column]
        int counts[12][6][7] = {};
        for (const QVariantList& row : periodRows_) {
            // A null would convert to 0 and look like a real value, above all for the income,
            // where 0 belongs to bracket 1.
            if (row[NrLuni].isNull() || row[NrMembri].isNull() || row[Venitm].isNull()) continue;
            const qint64 months = row[NrLuni].toLongLong(), members = row[NrMembri].toLongLong();
            // These limits also keep the indexes inside counts, so they must come before the
            // increment.
            if (months < 1 || months > 5 || members < 1) continue;
            // Columns 1 to 4 are families of 2 to 5 persons, column 5 larger families, column 6
            // single persons: 3 members give 2, 8 members give 5.
            const int c = members == 1 ? 6 : members > 5 ? 5 : int(members) - 1;
            const int b = brackets_.of(row[Venitm].toDouble(), members == 1);
            // Bracket 0 means that the income fits nowhere; such a row is left out of the grid
            // although the lists have it.
            if (b > 0) ++counts[b][months][c];
        }
        for (int m = 5; m >= 1; --m)
            for (int b = 1; b <= 11; ++b)
                for (int c = 1; c <= 6; ++c) {
                    // Bracket 10 has no cell for single persons and bracket 11 none for families,
                    // so what the template has there stays.
                    if ((b == 10 && c == 6) || (b == 11 && c < 6)) continue;
                    // Each bracket takes five rows, 5 months on top. Bracket 1 starts at row 7 and
                    // bracket 2 at row 12; bracket 2 with 3 months is row 14. The six columns go
                    // to sheet columns 5 to 10.
                    if (!book.SetCell(5 * b + 7 - m, c + 4, counts[b][m][c])) {
                        *error = book.lastError();
                        return false;
                    }
                }
        book.SelectSheet(1);
        return save(book, QStringLiteral("Anexa2_21.xls"), r, error);
    }

    // ---- annex 22 ----
    bool annex22(ReportResult& r, QString* error) {
        step(QStringLiteral(" Generez Anexa 22..."));
        TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
        if (!OpenBook(book, WriteTemplateWorkFile(db_.scratchFolder(), QStringLiteral("ANEXA22")), error))
            return false;
        const AdminIdentity& id = in_.identity;
        if (!book.ReplaceText(QStringLiteral("[INTOCMIT]"), id.intocmit)) return bookError(book, error);
        const QStringList types = LocalityTypes();
        // A locality type outside the list gives an empty text, and trimmed() then removes the
        // blank left before the name.
        const QString type = id.tiploc >= 0 && id.tiploc < types.size() ? types[id.tiploc] : QString();
        if (!book.ReplaceText(QStringLiteral("[UAT]"), (type + u' ' + id.primaria).trimmed()))
            return bookError(book, error);
        // The approved rows of the period (annex 2 also has the modified ones).
        std::vector<QVariantList> rows;
        // Rebuilt as amount, months, members, income, name and month code, which row[0] to row[5]
        // mean below. periodRows_ must already be filled by annex2and21(); were it empty, the
        // annex would come out with zeros.
        for (const QVariantList& p : periodRows_)
            if (p[Statut].toString() == QLatin1String("APROBAT"))
                rows.push_back({p[Cuantum], p[NrLuni], p[NrMembri], p[Venitm], p[Subsemn], p[Lunacrt]});
        double sums[12][6][2] = {}; // [bracket][months][0 families, 1 single persons]
        int byIncome = 0;
        QStringList unplaced;
        for (const QVariantList& row : rows) {
            const double amount = row[0].toDouble();
            const qint64 months = row[1].toLongLong(), members = row[2].toLongLong();
            const bool single = members == 1;
            int b = 0;
            // Null months or members read as 0 and fail this test, so the row ends up among the
            // unplaced ones. The test also keeps months inside the bounds of sums.
            if (months >= 1 && months <= 5 && members >= 1) {
                // The bracket whose amount the row carries; a row priced by an earlier table
                // (no bracket pays its amount) goes where its income puts it.
                for (int k = 1; k <= 11 && !b; ++k)
                    if (!((k == 10 && single) || (k == 11 && !single)) &&
                        sameAmount(amount, brackets_.amount(k)))
                        b = k;
                // Without an income there is nothing to fall back on, and the row stays unplaced.
                // Where two brackets pay the same amount, the loop above has already taken the
                // lower one.
                if (!b && !row[3].isNull()) {
                    b = brackets_.of(row[3].toDouble(), single);
                    if (b) ++byIncome;
                }
            }
            if (b)
                sums[b][months][single ? 1 : 0] += amount;
            else
                unplaced << QStringLiteral("%1 (%2, %3 luni, %4 lei)")
                                .arg(row[4].toString(), MonthLabel(row[5].toInt()), QString::number(months),
                                     QString::number(amount, 'f', 2));
        }
        for (int b = 1; b <= 11; ++b)
            for (int m = 5; m >= 1; --m) {
                // Each number of months has its own row and its own pair of columns, families left
                // and single persons right, so the cells of a bracket run diagonally. Bracket 2
                // with 3 months is row 15, columns 9 and 10. Rows lie one lower than in the grid
                // of annex 21.
                const int rowNo = 5 * b + 8 - m;
                if (b != 11 && !book.SetCell(rowNo, 2 * (5 - m) + 5, sums[b][m][0]))
                    return bookError(book, error);
                if (b != 10 && !book.SetCell(rowNo, 2 * (5 - m) + 6, sums[b][m][1]))
                    return bookError(book, error);
            }
        // Tells the clerk how many rows were placed by income, since their amounts do not match
        // the table in use.
        if (byIncome > 0)
            r.notes << QStringLiteral("Anexa 22: %1 cereri cu alt cuantum, dupa venit.").arg(byIncome);
        if (!unplaced.isEmpty()) {
            // The rows the annex has no cell for, listed for the clerk to check.
            const QString list = QStringLiteral("Anexa22_neincluse.txt");
            const QString text =
                QStringLiteral("Cereri aprobate din perioada %1 - %2 care nu au loc in Anexa 22 "
                               "(numar de luni, membri sau venit in afara transelor):\r\n")
                    .arg(MonthLabel(from_), MonthLabel(to_)) +
                unplaced.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            QStringEncoder cp1250("windows-1250");
            if (!WriteInBuild(dir_ + u'/' + list, cp1250.encode(text), error)) return false;
            r.files << list;
            r.notes << QStringLiteral("Anexa 22: %1 cereri fara loc: %2").arg(unplaced.size()).arg(list);
            r.details << unplaced;
        }
        return save(book, QStringLiteral("Anexa22.xls"), r, error);
    }

    // Returns false so that a caller can fail and set the message in one statement.
    static bool bookError(const TExpXLSOLE& book, QString* error) {
        if (error) *error = QStringLiteral("\r") + book.lastError();
        return false;
    }

    // Stops at the first replacement that fails, which leaves its reason in lastError() for the
    // caller to report through bookError().
    bool replaceIdentity(TExpXLSOLE& book) {
        const AdminIdentity& id = in_.identity;
        return book.ReplaceText(QStringLiteral("[JUDET]"), CountyLine(id)) &&
               book.ReplaceText(QStringLiteral("[LOCALIT]"), id.primaria) &&
               book.ReplaceText(QStringLiteral("[PRIMAR]"), id.primar) &&
               book.ReplaceText(QStringLiteral("[LUNA]"), in_.monthLabel.mid(0, 2)) &&
               book.ReplaceText(QStringLiteral("[ANUL]"), in_.monthLabel.mid(3, 4));
    }

    // ---- annexes 14, 17, 16, 15 ----
    bool supplementLists(ReportResult& r, QString* error) {
        for (const SupplementAnnex& a : kSupplementAnnexes) {
            step(QStringLiteral("Fac Anexa %1...").arg(a.number));
            TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
            if (!OpenBook(book, FileInFolder(in_.dataFolder, QLatin1String(a.file)), error)) return false;
            const QString text =
                QStringLiteral(
                    "SELECT S.SUBSEMN AS TITULAR, S.CNP, trim(S.LOCALIT||' '||S.ADRESA) AS ADRESA, ") +
                DecisionRefSql(QStringLiteral("S.NR_DISP"), QStringLiteral("S.DATADISP")) +
                QStringLiteral(" AS NR_DISP, %1").arg(QLatin1String(a.columns)) + join() +
                QStringLiteral("WHERE S.LUNACRT=?1 AND S.%1 AND S.%2>0 ORDER BY TITULAR COLLATE RO")
                    .arg(QLatin1String(kActive), QLatin1String(a.amount));
            // With everySheet the query runs again for each sheet, so the sheets carry the same
            // records. A list without records is still saved here.
            const int sheets = a.everySheet ? book.SheetCount() : 1;
            for (int s = 1; s <= sheets; ++s) {
                book.SelectSheet(s);
                if (!replaceIdentity(book)) return bookError(book, error);
                // Filled after the replacements, so bracketed text in the data is not mistaken for
                // a mark of the template.
                if (!FillFromQuery(book, db_, text, {month_}, error)) return false;
            }
            book.SelectSheet(1);
            if (!save(book, QLatin1String(a.file), r, error)) return false;
        }
        return true;
    }

    // ---- annexes 23 and 24 ----
    bool annexes23and24(ReportResult& r, QString* error) {
        std::vector<QVariantList> monthRows;
        // The months of the period that have rows in the copy, whatever their status. They decide
        // which rows of the sheets are written.
        if (!ReadRows(
                db_,
                QStringLiteral("SELECT DISTINCT LUNACRT FROM %1 WHERE LUNACRT>=?1 AND LUNACRT<=?2 ORDER BY 1")
                    .arg(S()),
                {from_, to_}, &monthRows, error))
            return false;
        std::vector<int> months;
        for (const QVariantList& m : monthRows)
            if (!m[0].isNull()) months.push_back(m[0].toInt());
        // One reading of the supplement rows (every month) serves the eight files.
        std::vector<QVariantList> all;
        if (!ReadRows(db_,
                      QStringLiteral("SELECT LUNACRT, NR_MEMBRI, VENITM, SUMAL, SUMAG, SUMAE, SUMAT FROM %1 "
                                     "WHERE %2 AND (SUMAL>0 OR SUMAG>0 OR SUMAE>0 OR SUMAT>0)")
                          .arg(S(), QLatin1String(kActive)),
                      {}, &all, error))
            return false;
        for (int annex : {23, 24}) {
            step(QStringLiteral("Fac Anexa %1...").arg(annex));
            for (size_t k = 0; k < kKinds.size(); ++k) {
                std::vector<QVariantList> rows;
                // A request with amounts for two kinds is counted in the files of both. Each row
                // passed on carries just the amount of its kind, at index 3.
                for (const QVariantList& row : all)
                    if (row[3 + int(k)].toDouble() > 0)
                        rows.push_back({row[0], row[1], row[2], row[3 + int(k)]});
                if (!energyAnnex(annex, kKinds[k], months, rows, r, error)) return false;
            }
        }
        return true;
    }

    // rows: LUNACRT, NR_MEMBRI, VENITM and the kind's amount of the rows with an amount above 0.
    bool energyAnnex(int annex, const EnergyKind& kind, const std::vector<int>& months,
                     const std::vector<QVariantList>& rows, ReportResult& r, QString* error) {
        // The one row per kind that prepare() adds from outside the period matters here: it keeps
        // the list from being empty, so a kind with data elsewhere still gets a file, with zeros
        // for the months of the period.
        if (rows.empty()) return true; // no data for this kind in any month: no file
        TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
        if (!OpenBook(book,
                      WriteTemplateWorkFile(db_.scratchFolder(), annex == 23 ? QStringLiteral("ANEXA23")
                                                                             : QStringLiteral("ANEXA24")),
                      error))
            return false;
        if (!book.ReplaceText(QStringLiteral("[UAT]"), in_.identity.primaria)) return bookError(book, error);
        if (!book.ReplaceText(QStringLiteral("[INTOCMIT]"), in_.identity.intocmit))
            return bookError(book, error);
        if (!book.ReplaceText(QStringLiteral("[TIPS]"), QLatin1String(kind.text)))
            return bookError(book, error);
        // cells[month of the sheet 1..12][bracket][0 families, 1 single persons]
        double cells[13][12][2] = {};
        std::map<int, QSet<int>> yearsOfRow; // which month codes land on each sheet month
        // Drops the rows from outside the period, which were needed for the test above and must
        // not be counted.
        const QSet<int> wanted(months.begin(), months.end());
        for (const QVariantList& row : rows) {
            const int code = row[0].toInt();
            if (!wanted.contains(code) || row[1].isNull() || row[2].isNull()) continue;
            const qint64 members = row[1].toLongLong();
            if (members < 1) continue;
            const bool single = members == 1;
            const int b = brackets_.of(row[2].toDouble(), single);
            if (!b) continue;
            // Annex 24 places a month one row pair later than annex 23: code 24 gives 1 in annex
            // 23 and 2 in annex 24, and code 35 gives 12 and then 1. The same formula stands in
            // the two loops below and has to change with this one.
            const int M = annex == 23 ? (code % 12) + 1 : ((code + 1) % 12) + 1;
            // Annex 23 counts requests, annex 24 adds up their amounts.
            cells[M][b][single ? 1 : 0] += annex == 23 ? 1.0 : row[3].toDouble();
        }
        // Two codes twelve apart, such as 24 and 36, fall on the same sheet month; a set with more
        // than one code marks that case.
        for (int code : months)
            yearsOfRow[annex == 23 ? (code % 12) + 1 : ((code + 1) % 12) + 1].insert(code);
        // Months without rows in the copy keep what the template has. Two codes of one sheet month
        // write the same total twice, which does no harm because cells was summed beforehand.
        for (int code : months) {
            const int M = annex == 23 ? (code % 12) + 1 : ((code + 1) % 12) + 1;
            for (int b = 1; b <= 11; ++b) {
                // Each month has two rows, families above single persons: month 1 uses rows 9 and
                // 10, month 12 rows 31 and 32. Brackets 1 to 11 go to columns 4 to 14.
                if (b != 10 && !book.SetCell(2 * M + 8, b + 3, cells[M][b][1])) return bookError(book, error);
                if (b != 11 && !book.SetCell(2 * M + 7, b + 3, cells[M][b][0])) return bookError(book, error);
            }
        }
        bool added = false;
        for (const auto& [M, codes] : yearsOfRow)
            added = added || codes.size() > 1;
        if (added) {
            // A period longer than a year: months of the same name are added on one row.
            const QString title = book.CellText(1, 1);
            if (!book.SetCell(
                    1, 1,
                    title + QStringLiteral(" - perioada %1 - %2: lunile cu acelasi nume din ani diferiti "
                                           "sunt adunate pe acelasi rand")
                                .arg(MonthLabel(from_), MonthLabel(to_))))
                return bookError(book, error);
        }
        return save(book, QStringLiteral("Anexa%1%2.xls").arg(annex).arg(QLatin1String(kind.suffix)), r,
                    error);
    }

    // ---- annex 25 ----
    bool annex25(ReportResult& r, QString* error) {
        step(QStringLiteral("Fac Anexa 25..."));
        QStringList parts;
        // The basic aid of requests marked 'X' goes to the gas supplier's name in FURNG, with
        // CUANTUM as its amount.
        parts << QStringLiteral(
                     "SELECT FURNG AS FURN, SUBSEMN, CNP, CUANTUM AS SUMA FROM %1 WHERE LUNACRT=?1 AND %2 "
                     "AND CUAJUT='X'")
                     .arg(S(), QLatin1String(kActive));
        // One SELECT per supplement. ?1 is a numbered parameter, so the four parts share a single
        // bound month.
        for (const char* k : {"G", "E", "T"})
            parts
                << QStringLiteral(
                       "SELECT FURN%3 AS FURN, SUBSEMN, CNP, SUMA%3 AS SUMA FROM %1 WHERE LUNACRT=?1 AND %2 "
                       "AND SUMA%3>0")
                       .arg(S(), QLatin1String(kActive), QLatin1String(k));
        std::vector<QVariantList> rows;
        // UNION ALL keeps equal rows: an aid and a supplement of the same sum, for one person and
        // supplier, must both be added. UNION would merge them into one. The order by supplier is
        // what lets the loop below cut the rows into groups.
        if (!ReadRows(db_,
                      QStringLiteral(
                          "SELECT FURN, SUBSEMN, CNP, sum(SUMA) AS SUMAT FROM (%1) WHERE ifnull(SUMA,0)<>0 "
                          "GROUP BY FURN, SUBSEMN, CNP ORDER BY FURN COLLATE RO, SUBSEMN COLLATE RO")
                          .arg(parts.join(QStringLiteral(" UNION ALL "))),
                      {month_}, &rows, error))
            return false;
        QSet<QString> names;
        // The outer loop has no step of its own. The inner one moves i past the supplier's rows,
        // and takes at least one because the first row equals itself.
        for (size_t i = 0; i < rows.size();) {
            const QString supplier = rows[i][0].toString();
            TVectorRows list({{QStringLiteral("SUBSEMN")},
                              {QStringLiteral("CNP")},
                              {QStringLiteral("SUMAT"), TRowSource::Kind::Number}});
            for (; i < rows.size() && rows[i][0].toString() == supplier; ++i)
                list.append({rows[i][1], rows[i][2], std::round(rows[i][3].toDouble() * 100) / 100});
            TExpXLSOLE book(WorkFiles(db_.scratchFolder()));
            if (!OpenBook(book, WriteTemplateWorkFile(db_.scratchFolder(), QStringLiteral("ANEXA25")), error))
                return false;
            const AdminIdentity& id = in_.identity;
            if (!book.ReplaceText(QStringLiteral("[JUDET]"), CountyLine(id))) return bookError(book, error);
            if (!book.ReplaceText(QStringLiteral("[LOCALIT]"), id.primaria)) return bookError(book, error);
            if (!book.ReplaceText(QStringLiteral("[LUNA]"), in_.monthLabel)) return bookError(book, error);
            if (!book.ReplaceText(QStringLiteral("[FURNIZOR]"), supplier)) return bookError(book, error);
            if (!book.FillRows(list)) return bookError(book, error);
            // Two suppliers whose names differ only in characters a file name cannot hold
            // still get a file each.
            QString name = QStringLiteral("Anexa25_") + SafeFileName(supplier);
            // Names are compared case-folded, because a file system that ignores case would let
            // the second file replace the first. The second gets " (2)", the next " (3)".
            for (int n = 2; names.contains(name.toCaseFolded()); ++n)
                name = QStringLiteral("Anexa25_%1 (%2)").arg(SafeFileName(supplier)).arg(n);
            names.insert(name.toCaseFolded());
            if (!save(book, name + QStringLiteral(".xls"), r, error)) return false;
        }
        return true;
    }

    sql::Database& db_;
    const AjpisInputs& in_;
    int from_, to_;
    const ReportProgress& progress_;
    int month_;
    ReportSnapshot snap_;
    // Built once from the table of the inputs and used for annexes 21 to 24, so one income falls
    // in the same bracket in each of them.
    ReportBrackets brackets_;
    QString dir_;
    // Annex 2's rows of the period, in the order of its lists.
    enum { Subsemn, Cnp, Adresa, NrDisp, NrMembri, Venitm, NrLuni, Codclg, Podg, Cuantum, Statut, Lunacrt };
    // Filled by annex2and21() and read again by annex22(); values are taken by the enum above,
    // whose order is that of the query.
    std::vector<QVariantList> periodRows_;
};

} // namespace

// Both month codes are included in the period. The result is not ok as soon as one annex fails,
// and then has a message.
ReportResult BuildAjpisReport(sql::Database& db, const AjpisInputs& inputs, int fromCode, int toCode,
                              const QString& outputFolder, const ReportProgress& progress) {
    ReportResult r;
    MonthlyBuild build(db, inputs, fromCode, toCode, progress);
    r.ok = build.run(outputFolder, r);
    if (!r.ok && r.error.isEmpty()) r.error = QStringLiteral("\rRaportul nu a putut fi facut.");
    return r;
}

} // namespace reports
