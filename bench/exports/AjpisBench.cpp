// The monthly AJPIS report over a season of 10,000 applications a month (5 months), against the
// same workbook fills done from rows already in memory (the workbook engine alone).
#include "AjpisReport.h"
#include "AppContext.h"
#include "Database.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "Months.h"
#include "Tables.h"
#include "TemplateStore.h"

#include "../common/BenchContext.h"
#include "../common/RatioReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int kPerMonth = 10000;
// November 2022 to March 2023 is five months, both ends included. Generate spreads its rows over
// five consecutive codes from kFrom, so a change to either end must be matched by the factor 5
// there.
const int kFrom = MonthCode(QStringLiteral("11.2022")), kTo = MonthCode(QStringLiteral("03.2023"));

AppContext* g = nullptr;
reports::AjpisInputs gIn;
QString gOut;
QString gTemp; // the run's temporary folder, for the work files

// 50,000 rows with spread incomes, households, months of aid, supplements and five suppliers.
bool Generate() {
    QString error;
    // The recursion counts i from 0 to 49,999 and the columns are worked out from i alone, so each
    // run gets the same data. The integer division i/?1 gives the month, 0 to 4 after kFrom. For i
    // = 24 the income is 24 × 37 = 888, the aid (10 - 888/200) × 25 = 150, the months 1 + 24%5 = 5
    // and the total 750. Incomes from 2,000 up give an aid of 0, and the TOTAL>0 filter in
    // Prefetch leaves those rows out. A row divisible by both 23 and 7, such as 161, is RESPINS
    // because that case comes first.
    const QString text = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < ?1*5-1) "
        "INSERT INTO Cereri (NRCRT, LUNACRT, STATUT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, "
        "NR_LUNI, "
        "CUANTUM, TOTAL, CODCLG, PODG, FURNG, SUMAG, CODCLE, PODE, FURNE, SUMAE, CODCLT, FURNT, SUMAT, "
        "SUMAL, CUAJUT, "
        "NR_DISP, DATADISP) "
        "SELECT i+1, ?2 + i/?1, CASE WHEN i%23=0 THEN 'RESPINS' WHEN i%7=0 THEN 'MODIFICAT' ELSE 'APROBAT' "
        "END, "
        "'TITULAR '||(i%?1), printf('18%011d', i), 'SAT NOU', 'Str. Principala, nr. '||(i%500), 1+(i%7), "
        "(i*37)%2100, 1+(i%5), (10-(((i*37)%2100)/200))*25, (10-(((i*37)%2100)/200))*25*(1+(i%5)), "
        "'CL'||i, 'POD'||i, 'FURNIZOR GAZ '||(i%3), CASE WHEN i%4=0 THEN 20+(i%30) ELSE 0 END, "
        "'CE'||i, 'PE'||i, 'FURNIZOR E '||(i%2), CASE WHEN i%5=1 THEN 10+(i%20) ELSE 0 END, "
        "'CT'||i, 'TERMO', CASE WHEN i%9=2 THEN 15 ELSE 0 END, CASE WHEN i%6=3 THEN 40 ELSE 0 END, "
        "CASE WHEN i%2=0 THEN 'X' ELSE '' END, ''||(i%?1), '2022-11-05' FROM n");
    if (!g->db().exec(text, {kPerMonth, kFrom}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Times the whole path from the database to the finished files, for comparison with FillsOnly.
// Both write to gOut.
void Report(benchmark::State& state) {
    for (auto _ : state) {
        const reports::ReportResult r = reports::BuildAjpisReport(g->db(), gIn, kFrom, kTo, gOut);
        if (!r.ok) {
            // The error ends the benchmark, so the loop is left at once and no more rounds are
            // tried.
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        state.counters["files"] = r.files.size();
    }
}

// The rows of a query, read once before the timing, as the fills' sources.
std::unique_ptr<TVectorRows> Rows(const QString& text, const QVariantList& params = {}) {
    // Copies the whole result into memory. The parameters are bound from 1 in list order. A
    // failing query ends the program, since a reference with missing rows would make the
    // comparison meaningless.
    sql::Query q(g->db(), text);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    QString error;
    if (!q.exec(&error)) {
        std::fprintf(stderr, "query failed: %s\n", qPrintable(error));
        std::exit(1);
    }
    std::vector<TVectorRows::Column> columns;
    // Each column starts as text and turns into a number below as soon as one row holds an integer
    // or a real in it. Nulls and texts leave the kind as it is, so a column that is empty
    // throughout, or a result without rows, stays text.
    for (int i = 0; i < q.columnCount(); ++i)
        columns.push_back({q.columnName(i), TRowSource::Kind::Text});
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.columnCount(); ++i) {
            row << q.value(i);
            if (q.value(i).typeId() == QMetaType::Double || q.value(i).typeId() == QMetaType::LongLong)
                columns[size_t(i)].kind = TRowSource::Kind::Number;
        }
        rows.push_back(row);
    }
    return std::make_unique<TVectorRows>(columns, rows);
}

// FillsOnly finds the sources by position: lists[0] goes to sheet 1, and the supplements follow
// the order of its file names. Reordering one side without the other would put rows in the wrong
// workbook.
struct Prefetched {
    std::vector<std::unique_ptr<TVectorRows>> lists;       // annex 2, sheets 1-5
    std::vector<std::unique_ptr<TVectorRows>> supplements; // annexes 14, 17, 16, 15
    std::vector<std::unique_ptr<TVectorRows>> suppliers;   // annex 25
} gRows;

// Needs the generated rows and an open database, and must run once before the benchmarks, so that
// reading the rows stays out of the fills' time.
void Prefetch() {
    const QString active = QStringLiteral("STATUT NOT IN ('RESPINS','INCETAT')");
    // Sheets run from the longest aid to the shortest: 6 - s gives 5 months for sheet 1 and 1
    // month for sheet 5.
    for (int s = 1; s <= 5; ++s)
        gRows.lists.push_back(
            Rows(QStringLiteral("SELECT SUBSEMN, CNP, LOCALIT||' '||ADRESA AS ADRESA, NR_DISP, "
                                "NR_MEMBRI, VENITM, NR_LUNI, CODCLG, PODG, CUANTUM FROM Cereri "
                                "WHERE %1 AND TOTAL>0 AND LUNACRT>=?1 AND LUNACRT<=?2 AND NR_LUNI=?3 "
                                "ORDER BY SUBSEMN")
                     .arg(active),
                 {kFrom, kTo, 6 - s}));
    for (const char* cols :
         {"VENITM, CODCLT, SUMAT", "NR_MEMBRI, VENITM, SUMAL",
          "NR_MEMBRI, VENITM, FURNE, CODCLE, PODE, SUMAE", "NR_MEMBRI, VENITM, FURNG, CODCLG, PODG, SUMAG"}) {
        // The last name in the list is the supplement's amount, which also serves as the filter:
        // "VENITM, CODCLT, SUMAT" gives SUMAT, so only rows with SUMAT>0 are taken. The amount
        // must therefore stay last in each list.
        const QString amount = QString::fromLatin1(cols).section(u',', -1).trimmed();
        gRows.supplements.push_back(
            Rows(QStringLiteral("SELECT SUBSEMN AS TITULAR, CNP, ADRESA, NR_DISP, %1 FROM Cereri "
                                "WHERE LUNACRT=?1 AND %2 AND %3>0 ORDER BY TITULAR")
                     .arg(QLatin1String(cols), active, amount),
                 {kTo}));
    }
    // The name is compared with both the gas and the electricity supplier through the same ?2, so
    // one bound value serves both tests.
    for (const char* s :
         {"FURNIZOR GAZ 0", "FURNIZOR GAZ 1", "FURNIZOR GAZ 2", "FURNIZOR E 0", "FURNIZOR E 1", "TERMO"})
        gRows.suppliers.push_back(
            Rows(QStringLiteral("SELECT SUBSEMN, CNP, CUANTUM AS SUMAT FROM Cereri WHERE LUNACRT=?1 "
                                "AND (FURNG=?2 OR FURNE=?2) ORDER BY SUBSEMN"),
                 {kTo, QString::fromLatin1(s)}));
}

// The copy is made only once the workbook has been finished. QFile::copy refuses to replace an
// existing file, so names must differ within a round and the output folder has to be emptied
// between rounds.
bool Save(TExpXLSOLE& book, const QString& name) {
    return book.FinishWorkbook(false) && QFile::copy(book.workFile(), QDir(gOut).filePath(name));
}

// The same workbooks, cells and rows, with every source already in memory.
void FillsOnly(benchmark::State& state) {
    auto fn = [](const QString& stem, const QString& ext) { return WorkFileName(gTemp, stem, ext); };
    for (auto _ : state) {
        // A folder left from the last round that cannot go is written over.
        (void)DeleteFolder(gOut);
        QDir().mkpath(gOut);
        // Results are gathered with &=, which still runs the call on its right after an earlier
        // failure. The round goes through to its end and is judged once at the bottom.
        bool ok = true;
        {
            // Each workbook lives in its own block, so it is destroyed before the next one is
            // opened.
            TExpXLSOLE book(fn);
            ok &= book.OpenTemplate(WriteTemplateWorkFile(gTemp, QStringLiteral("AJPIS")), false);
            for (int s = 1; s <= 5; ++s) {
                book.SelectSheet(s);
                ok &= book.FillRows(*gRows.lists[size_t(s - 1)]);
            }
            book.SelectSheet(6);
            // 55 rows by 6 columns, 330 cells set one at a time. The values only have to be
            // numbers: row 8, column 5 gets 40 % 7 = 5.
            for (int r = 7; r <= 61; ++r)
                for (int c = 5; c <= 10; ++c)
                    ok &= book.SetCell(r, c, r * c % 7);
            ok &= Save(book, QStringLiteral("Anexa2_21.xls"));
        }
        {
            TExpXLSOLE book(fn);
            ok &= book.OpenTemplate(WriteTemplateWorkFile(gTemp, QStringLiteral("ANEXA22")), false);
            // Another 55 rows, now by 10 columns, makes 550 single cells.
            for (int r = 8; r <= 62; ++r)
                for (int c = 5; c <= 14; ++c)
                    ok &= book.SetCell(r, c, r * c);
            ok &= Save(book, QStringLiteral("Anexa22.xls"));
        }
        const char* files[] = {"Anexa14.xls", "Anexa17.xls", "Anexa16.xls", "Anexa15.xls"};
        for (int a = 0; a < 4; ++a) {
            TExpXLSOLE book(fn);
            ok &= book.OpenTemplate(FileInFolder(g->dataFolder, QLatin1String(files[a])), false);
            // The first two files get their rows on sheet 1 only; the last two, a = 2 and 3, get
            // the same rows on each sheet the template has.
            for (int s = 1; s <= (a >= 2 ? book.SheetCount() : 1); ++s) {
                book.SelectSheet(s);
                ok &= book.FillRows(*gRows.supplements[size_t(a)]);
            }
            ok &= Save(book, QLatin1String(files[a]));
        }
        // Two templates by four kinds make eight workbooks of 24 × 11 = 264 cells. The kind goes
        // into the file name only, which keeps the eight copies apart.
        for (const char* key : {"ANEXA23", "ANEXA24"})
            for (int kind = 0; kind < 4; ++kind) {
                TExpXLSOLE book(fn);
                ok &= book.OpenTemplate(WriteTemplateWorkFile(gTemp, QLatin1String(key)), false);
                for (int r = 9; r <= 32; ++r)
                    for (int c = 4; c <= 14; ++c)
                        ok &= book.SetCell(r, c, r + c);
                ok &= Save(book, QStringLiteral("%1_%2.xls").arg(QLatin1String(key)).arg(kind));
            }
        for (size_t s = 0; s < gRows.suppliers.size(); ++s) {
            TExpXLSOLE book(fn);
            ok &= book.OpenTemplate(WriteTemplateWorkFile(gTemp, QStringLiteral("ANEXA25")), false);
            ok &= book.FillRows(*gRows.suppliers[s]);
            ok &= Save(book, QStringLiteral("Anexa25_%1.xls").arg(s));
        }
        if (!ok) {
            state.SkipWithError("a fill failed");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Must outlive the context, so it is declared first: destruction runs backwards and the folder
    // is removed last.
    QTemporaryDir dir;
    AppContext ctx;
    QString error;
    if (!OpenBenchContext(ctx, dir.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g = &ctx;
    InitTemplateResources();
    if (!ExtractMissingFiles(ctx.programFolder, ctx.dataFolder) || !Generate()) return 1;
    // The inputs are complete before the benchmarks run, and each round of the report reads the
    // same ones.
    gIn.identity.primaria = QStringLiteral("SAT NOU");
    gIn.identity.judet = QStringLiteral("CLUJ");
    gIn.identity.sirues = QStringLiteral("4305857");
    gIn.table = EntitlementTable::defaults();
    gIn.monthLabel = MonthLabel(kTo);
    gIn.dataFolder = ctx.dataFolder;
    gIn.tempFolder = ctx.tempFolder;
    gTemp = ctx.tempFolder;
    // FillsOnly deletes this whole folder at the start of each round, so it must hold nothing but
    // output. It lies inside the temporary folder and goes with it at the end.
    gOut = QDir(dir.path()).filePath(QStringLiteral("iesire/GAZ_AJPIS"));
    Prefetch();
    std::printf("Generated %d applications (%d a month, 5 months)\n", kPerMonth * 5, kPerMonth);

    // Fixing the iterations at 3 adds a suffix to the full reported name. RatioReporter keeps
    // times by function name, without that suffix, which is why the plain names are found below.
    benchmark::RegisterBenchmark("AjpisReport/full", Report)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("AjpisReport/fillsOnly", FillsOnly)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double f = reporter.ms["AjpisReport/full"], e = reporter.ms["AjpisReport/fillsOnly"];
    // When the fills were filtered out or failed to give a time, e is 0 and the ratio is printed
    // as 0. With 1,500 ms for the report and 1,000 ms for the fills it would be 1.50, so about a
    // third of the time goes on work other than the fills.
    std::printf("\nmonthly AJPIS report over %d applications: full %.0f ms, workbook fills alone %.0f ms, "
                "full/fills %.2f (target: full under 2000 ms)\n",
                kPerMonth * 5, f, e, e > 0 ? f / e : 0);
    AppContext::setInstance(nullptr);
    return 0;
}
