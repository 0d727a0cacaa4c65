// The exports of a month of 10,000 applications with 30,000 members, against the engine reading the same
// rows.
#include "../common/BenchContext.h"
#include "AnpisXml.h"
#include "AppContext.h"
#include "Database.h"
#include "ExportWork.h"
#include "F2201Xml.h"
#include "SupplierReports.h"
#include "Tables.h"
#include "TemplateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kMonth = 24264; // 01.2022
// The statement in Generate writes the household as literals: 3 members, income 1500 in all and
// 500 each. A different kMembersEach would need those changed as well, or the applications would
// disagree with their members.
constexpr int kApplications = 10000, kMembersEach = 3;

// Writes the applications and their members together in one transaction. Any failing insert
// returns false before the commit, and main then gives up.
bool Generate(sql::Database& db) {
    if (!db.begin()) return false;
    // Several columns share a parameter: ?1 is the record, request and decision number, ?3 and ?4
    // name the applicant as holder of both supply contracts, and ?11 fills all four client and
    // supply-point codes. LOCALIT takes ?12, out of sequence, so the list of values below follows
    // the parameter numbers and not the columns.
    sql::Query a(
        db,
        "INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, TVENIT, "
        "VENITM, CUAJUT, CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, DATADISP, NR_DISP, STATUT, TITG, "
        "CNPG, FURNG, CODCLG, PODG, SUMAG, TITE, CNPE, FURNE, CODCLE, PODE, SUMAE, SUMAL, STCIV, SITPROF, "
        "NRCAM, COPII14, COPII18) VALUES (?1, ?2, ?2, ?3, ?4, ?12, ?5, 3, 1500, 500, 'X', ?6, ?7, ?8, ?1, "
        "'2021-12-03', '2021-12-10', ?1, ?9, ?3, ?4, ?10, ?11, ?11, ?13, ?3, ?4, 'Electrica Furnizare', "
        "?11, ?11, 30, ?14, 'C', 'salariat', 3, 1, 0)");
    sql::Query m(
        db,
        "INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?1, ?2, ?3, ?4, 500, ?5)");
    // None of these is RESPINS or INCETAT, so all 10,000 applications pass the filter of the
    // exports' reference query. One in eight, where i % 8 is 2, is MODIFICAT.
    const char* statut[] = {"APROBAT", "APROBAT", "MODIFICAT", "APROBAT",
                            "APROBAT", "APROBAT", "APROBAT",   "APROBAT"};
    const char* furn[] = {"E-ON GAZ", "ENGIE ROMANIA", "DISTRIGAZ"};
    // Runs on across households, so the members are numbered 1 to 30,000 without repeats.
    qint64 nrom = 0;
    for (int i = 1; i <= kApplications; ++i) {
        const QString name = QStringLiteral("POPESCU ION %1").arg(i);
        const QString cnp = QString::number(1800101000000LL + i);
        // The same prepared statement serves every record, so it is reset before its values are
        // bound again.
        a.reset();
        // For i = 7 the aid is 107 over 1 + 7 % 5 = 3 months, so the total is 321, the gas
        // supplier is ENGIE ROMANIA, SUMAG is 10 and SUMAL 0. The total repeats the two
        // expressions above it and has to change along with them.
        const QVariantList v{i,
                             kMonth,
                             name,
                             cnp,
                             QStringLiteral("Str. Unirii nr. %1").arg(i % 200),
                             100 + i % 50,
                             1 + i % 5,
                             (100 + i % 50) * (1 + i % 5),
                             QString::fromLatin1(statut[i % 8]),
                             QString::fromLatin1(furn[i % 3]),
                             QStringLiteral("CL%1").arg(i),
                             QStringLiteral("Localitatea %1").arg(i % 12),
                             i % 2 ? 10 : 0,
                             i % 5 ? 0 : 20};
        for (int k = 0; k < v.size(); ++k)
            a.bind(k + 1, v[k]);
        if (!a.exec()) return false;
        for (int k = 0; k < kMembersEach; ++k) {
            m.reset();
            m.bind(1, ++nrom);
            m.bind(2, i);
            // The first member is the applicant: the people of a household are three.
            m.bind(3, k == 0 ? name : QStringLiteral("MEMBRU %1 %2").arg(i).arg(k));
            // The applicant keeps the code stored in the application, which ties the two tables
            // together. The others count from a different base by member number, so no two people
            // share a code.
            m.bind(4, k == 0 ? cnp : QString::number(1900101000000LL + nrom));
            m.bind(5, k == 0 ? "beneficiar" : "adult");
            if (!m.exec()) return false;
        }
    }
    return db.commit();
}

// The fastest of `runs` timings, in seconds.
double Fastest(int runs, const std::function<bool()>& work) {
    // Needs at least one run, because the front of an empty list is taken at the end. A failing
    // run ends the series at once with -1, which is lower than any real time and so survives the
    // minimum taken in main: a negative figure in the output marks a failure.
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) {
            std::fprintf(stderr, "a run failed\n");
            return -1;
        }
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(t.begin(), t.end());
    return t.front(); // the least disturbed run: the machine is shared
}

// The engine alone: the export's two statements, every value read.
bool ReadTwoQueries(sql::Database& db) {
    // Both statements use this one condition, so the members read are exactly those of the
    // applications read.
    const QString selected =
        QStringLiteral("FROM Cereri WHERE LUNACRT=?1 AND STATUT<>'RESPINS' AND STATUT<>'INCETAT'");
    sql::Query apps(
        db, QStringLiteral("SELECT NRCRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, "
                           "LOCALIT, ADRESA, NRCAM, TVENIT, VENITM, FURNG, PODG, CODCLG, CUANTUM, NR_DISP, "
                           "DATADISP, SUMAL, SUMAE, CNPE, FURNE, PODE, CODCLE, SUMAG, CNPG, SUMAT, CNPT, "
                           "FURNT, CODCLT, STCIV, SITPROF ") +
                selected + QStringLiteral(" ORDER BY NR_CERE, NRCRT"));
    apps.bind(1, kMonth);
    sql::Query mem(db,
                   QStringLiteral("SELECT NRCRT, TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT IN "
                                  "(SELECT NRCRT ") +
                       selected + QStringLiteral(") ORDER BY NRCRT, NROM"));
    mem.bind(1, kMonth);
    if (!apps.exec() || !mem.exec()) return false;
    qint64 n = 0;
    // Each value of each row is fetched and counted if it isn't null, so the reference pays for
    // reading the columns as well as stepping through the rows. An empty month leaves n at 0 and
    // counts as a failure instead of giving a very fast reference.
    for (sql::Query* q : {&apps, &mem})
        while (q->next())
            for (int i = 0; i < q->columnCount(); ++i)
                n += q->value(i).isValid();
    return n > 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Comes before the context so that it is destroyed after it, once nothing of the context is
    // left to use the folder.
    QTemporaryDir dir;
    AppContext ctx;
    QString error;
    if (!OpenBenchContext(ctx, dir.path(), &error) || !Generate(ctx.db())) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    InitTemplateResources();
    sql::Database& db = ctx.db();
    const QString out = dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    const int runs = 7;
    // Returns before any timing, so a profile shows the set-up and the export but none of the
    // reference queries.
    if (qEnvironmentVariableIsSet("BENCH_PROFILE_ANPIS")) { // a long loop of the export alone, for a profiler
        for (int i = 0; i < 20; ++i) {
            const anpis::Result r = anpis::Export(db,
                                                  {QStringLiteral("CLUJ"), QStringLiteral("1"),
                                                   QStringLiteral("X"), QStringLiteral("01.2022"), 250},
                                                  out);
            if (r.status != anpis::Status::Written) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(r.message));
                return 1;
            }
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet("BENCH_PROFILE_F2201")) { // the same for the F2201 files
        for (int i = 0; i < 20; ++i) {
            std::vector<f2201::Person> rows;
            QString e;
            if (!f2201::ReadPeople(db, ExportWorkFolder(ctx.tempFolder), kMonth, &rows, &e) ||
                !f2201::WriteDocuments(
                    out, f2201::BuildDocuments(rows, out, QStringLiteral("1"), QDateTime::currentDateTime()),
                    nullptr, &e)) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(e));
                return 1;
            }
        }
        return 0;
    }

    // The month has to name the same month as kMonth, under which Generate stored the rows.
    const anpis::Request request{QStringLiteral("CLUJ"), QStringLiteral("4305857"),
                                 QStringLiteral("Sancraiu"), QStringLiteral("01.2022"), 250};
    int written = 0;
    // The reference and the export take turns, so a busy moment of the machine hits both alike.
    double engine = 1e9, buildOnly = 1e9, anpisTime = 1e9;
    // Each round times one run of each of the three, and the smallest of 14 is kept. This gives
    // the same result as Fastest with 14 runs, except that the three are interleaved. The starting
    // 1e9 seconds is simply larger than any real time.
    for (int i = 0; i < 2 * runs; ++i) {
        engine = std::min(engine, Fastest(1, [&] { return ReadTwoQueries(db); }));
        // The same request without writing a file, so the gap between this time and the full
        // export shows roughly what the file costs.
        buildOnly =
            std::min(buildOnly, Fastest(1, [&] {
                         QByteArray xml;
                         int n = 0;
                         QString e;
                         return anpis::BuildDocument(db, request, &xml, &n, &e) == anpis::Status::Written;
                     }));
        anpisTime = std::min(anpisTime, Fastest(1, [&] {
                                 const anpis::Result r = anpis::Export(db, request, out);
                                 // Carried out of the lambda for the printout; the last round's
                                 // value stays.
                                 written = r.applications;
                                 return r.status == anpis::Status::Written;
                             }));
    }
    std::printf(
        "ANPIS XML built in memory, without the file: %.3f s (ratio %.2f; for comparison, no target)\n",
        buildOnly, buildOnly / engine);
    // A ratio of 1.5 means half as much time again as reading the rows: 0.27 s against 0.18 s, for
    // example. The applications are the number the export reported, while the members are worked
    // out from the constants.
    std::printf(
        "ANPIS XML, %d applications, %d members: %.3f s; the engine reading the same two queries: %.3f s; "
        "ratio %.2f (target <= 1.5, under 0.3 s)\n",
        written, kApplications * kMembersEach, anpisTime, engine, anpisTime / engine);

    size_t people = 0, files = 0;
    // Taken once, so each run builds its documents with the same date and time.
    const QDateTime now = QDateTime::currentDateTime();
    // Reading is timed by itself first. The next measurement repeats it and adds building and
    // writing, so the difference between the two is the cost of the documents.
    const double readOnly = Fastest(runs, [&] {
        std::vector<f2201::Person> rows;
        QString e;
        return f2201::ReadPeople(db, ExportWorkFolder(ctx.tempFolder), kMonth, &rows, &e);
    });
    std::printf("F2201 people read: %.3f s\n", readOnly);
    const double f2201Time = Fastest(runs, [&] {
        std::vector<f2201::Person> rows;
        QString e;
        if (!f2201::ReadPeople(db, ExportWorkFolder(ctx.tempFolder), kMonth, &rows, &e)) return false;
        const auto docs = f2201::BuildDocuments(rows, out, QStringLiteral("4305857"), now);
        // Set again in each run, so the counts printed below are those of the last one and not a
        // sum.
        people = rows.size();
        files = docs.size();
        return f2201::WriteDocuments(out, docs, nullptr, &e);
    });
    std::printf("F2201 XML, %zu people in %zu files: %.3f s (target under 0.3 s)\n", people, files,
                f2201Time);

    const suppliers::Identity id{QStringLiteral("CLUJ"),         QStringLiteral("13"),
                                 QStringLiteral("Sancraiu"),     QStringLiteral("4305857"),
                                 QStringLiteral("Ion Primarul"), QStringLiteral("Ana Referent"),
                                 QStringLiteral("01.2022")};
    // Shared by both supplier measurements and never set back. The first uses folders 0 to 6 and
    // the second goes on from 7, so each run writes to a folder of its own and meets no files of
    // an earlier one.
    int run = 0;
    QStringList annexes;
    const double ajpisTime = Fastest(runs, [&] {
        const QString folder = out + QStringLiteral("/GAZ_FURNIZORI%1").arg(run++);
        QDir().mkpath(folder);
        // Emptied in each run, so the number of workbooks printed is that of one run even if the
        // call adds to the list.
        annexes.clear();
        QString e;
        const bool ok =
            suppliers::MakeAjpisFormat(db, id, ExportWorkFolder(ctx.tempFolder), folder, {}, &annexes, &e);
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(e));
        return ok;
    });
    std::printf("Supplier reports, county-agency format: %lld workbooks, %.3f s (target under 1 s)\n",
                qlonglong(annexes.size()), ajpisTime);
    suppliers::PostalCodes codes;
    // Covers the twelve names Generate gives out through i % 12, Localitatea 0 to Localitatea 11,
    // with codes 400000 to 400011. If more localities are generated, this bound has to grow with
    // them or some will have no postal code.
    for (int i = 0; i < 12; ++i)
        codes.insert(suppliers::PostalKey(QStringLiteral("Localitatea %1").arg(i)),
                     QString::number(400000 + i));
    // Making the folder is part of the timed work here, as it is for the other supplier format.
    const double eonTime = Fastest(runs, [&] {
        const QString folder = out + QStringLiteral("/EON%1").arg(run++);
        QDir().mkpath(folder);
        QString e;
        const bool ok = suppliers::MakeEonFormat(db, id, QStringLiteral("E-ON GAZ"), codes,
                                                 ExportWorkFolder(ctx.tempFolder), folder, {}, nullptr, &e);
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(e));
        return ok;
    });
    std::printf("Supplier reports, gas supplier's .xlsx (3 files): %.3f s (target under 1 s)\n", eonTime);
    // Clears the global pointer while the context still exists, so nothing that runs during its
    // destruction can reach it through the instance.
    AppContext::setInstance(nullptr);
    return 0;
}
