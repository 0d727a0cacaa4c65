// Recalculating a working month and changing its months count, on real tables in a temporary folder.
#include "Recalculation.h"
#include "RegisterFixture.h"

#include <QProcess>

namespace {

// The value is year * 12 plus the month counted from 0: 2022 * 12 + 0 = 24264.
constexpr int kMonth = 24264; // 01.2022
// 2021 * 12 + 11, December 2021: the neighbouring month, so a month filter that is off by one
// would touch its rows.
constexpr int kOtherMonth = 24263;

// Supplement amounts of one row, written by Row to SUMAL, SUMAG, SUMAT and SUMAE in this order. An
// empty {} gives four zeros, not blanks.
struct Sums {
    double l = 0, g = 0, t = 0, e = 0;
};

// One row to recalculate and its expected result. The fields from status to before go into the
// table; flag, cuantum, total and after are compared with CUAJUT, CUANTUM, TOTAL and the
// supplement columns afterwards.
struct RecalcCase {
    const char* name;
    const char* status;
    int members;
    double income;
    int months;
    Sums before;
    const char* flag;
    double cuantum;
    double total;
    Sums after;
};

// Distinct supplement values, so each column shows which entry it took.
EntitlementTable TestTable() {
    EntitlementTable t = EntitlementTable::defaults();
    // SUMAL takes 21, SUMAG 11 and SUMAT 12. SUMAE takes 31 when another supplement is above 0 and
    // 71 when it is the only one.
    t.ind = {"21", "11", "12", "31", "71"};
    return t;
}

// The row starts with an "X" flag and 99 in both amounts, a figure that no case expects, so a
// column the recalculation skipped shows up. It has no CODCLG; the "X" is what lets an eligible
// row get aid.
QVariantMap Row(const char* status, int members, double income, int months, Sums s) {
    return {{"STATUT", status}, {"NR_MEMBRI", members}, {"TVENIT", income}, {"NR_LUNI", months},
            {"SUMAL", s.l},     {"SUMAG", s.g},         {"SUMAT", s.t},     {"SUMAE", s.e},
            {"CUAJUT", "X"},    {"CUANTUM", 99},        {"TOTAL", 99}};
}

} // namespace

using Recalculation = RegisterFixture;

TEST_F(Recalculation, EveryRowOfTheMonth) {
    // The bracket follows the income per member: 880 / 2 = 440 gives 200 lei, times 5 months =
    // 1000. Likewise 4000 / 4 = 1000 gives 100 lei, times 2 = 200. Without aid the flag is emptied
    // and both amounts become 0, yet supplements above 0 are still refreshed. Zero members must
    // end as no aid, not as a failed division.
    const RecalcCase cases[] = {
        {"approved, bracket 3", "APROBAT", 2, 880, 5, {}, "X", 200, 1000, {}},
        {"modified single above lim10", "MODIFICAT", 1, 1500, 3, {}, "X", 25, 75, {}},
        {"rejected: no aid, supplements refreshed",
         "RESPINS",
         1,
         100,
         5,
         {5, 3, 0, 0},
         "",
         0,
         0,
         {21, 11, 0, 0}},
        {"ceased", "INCETAT", 1, 100, 5, {0, 0, 4, 0}, "", 0, 0, {0, 0, 12, 0}},
        {"status with trailing text is not eligible", "APROBATX", 1, 100, 5, {}, "", 0, 0, {}},
        {"no months left", "APROBAT", 1, 100, 0, {}, "", 0, 0, {}},
        {"income above lim11", "APROBAT", 1, 3000, 5, {}, "", 0, 0, {}},
        {"zero members", "APROBAT", 0, 100, 5, {}, "", 0, 0, {}},
        {"electricity alone", "APROBAT", 1, 100, 5, {0, 0, 0, 12}, "X", 250, 1250, {0, 0, 0, 71}},
        {"electricity with gas", "APROBAT", 1, 100, 5, {0, 1, 0, 12}, "X", 250, 1250, {0, 11, 0, 31}},
        {"electricity 70 with thermal", "APROBAT", 4, 4000, 2, {0, 0, 10, 70}, "X", 100, 200, {0, 0, 12, 31}},
        {"all four supplements", "RESPINS", 1, 100, 5, {1, 1, 1, 1}, "", 0, 0, {21, 11, 12, 31}},
    };
    // Filled in the order of cases, so ids[i] is the row of cases[i] in the checks below.
    std::vector<qint64> ids;
    for (const auto& c : cases)
        ids.push_back(addApplication(kMonth, Row(c.status, c.members, c.income, c.months, c.before)));
    // An eligible row with a supplement above 0: if the month filter failed, its 99 and its 7
    // would both change.
    const qint64 other = addApplication(kOtherMonth, Row("APROBAT", 1, 100, 5, {0, 0, 0, 7}));

    const UpdateResult r = RecalculateMonth(db(), TestTable(), kMonth);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Rows that end without aid are counted too; the row of the other month is not.
    EXPECT_EQ(r.rows, qint64(std::size(cases)));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(column(ids[i], "CUAJUT").toString(), QString(c.flag));
        EXPECT_DOUBLE_EQ(column(ids[i], "CUANTUM").toDouble(), c.cuantum);
        EXPECT_DOUBLE_EQ(column(ids[i], "TOTAL").toDouble(), c.total);
        EXPECT_DOUBLE_EQ(column(ids[i], "SUMAL").toDouble(), c.after.l);
        EXPECT_DOUBLE_EQ(column(ids[i], "SUMAG").toDouble(), c.after.g);
        EXPECT_DOUBLE_EQ(column(ids[i], "SUMAT").toDouble(), c.after.t);
        EXPECT_DOUBLE_EQ(column(ids[i], "SUMAE").toDouble(), c.after.e);
        // Status and months count are inputs of the calculation and must come out as they went in,
        // also where the aid is refused.
        EXPECT_EQ(column(ids[i], "STATUT").toString(), QString(c.status));
        EXPECT_EQ(column(ids[i], "NR_LUNI").toInt(), c.months);
    }
    // Another month is not touched.
    EXPECT_EQ(column(other, "CUANTUM").toDouble(), 99);
    EXPECT_EQ(column(other, "SUMAE").toDouble(), 7);
}

// An amount of 1 leu counts as no aid, so the flag is emptied and 0 is stored. Income 100 falls in
// the first bracket (1 leu) and 300 in the second (2 lei), which is paid: 2 * 5 months = 10.
TEST_F(Recalculation, OneLeuIsNoAid) {
    EntitlementTable t = EntitlementTable::defaults();
    t.cu[0] = "1";
    t.cu[1] = "2";
    const qint64 one = addApplication(kMonth, Row("APROBAT", 1, 100, 5, {}));
    const qint64 two = addApplication(kMonth, Row("APROBAT", 1, 300, 5, {}));
    ASSERT_TRUE(RecalculateMonth(db(), t, kMonth).ok);
    EXPECT_EQ(column(one, "CUAJUT").toString(), "");
    EXPECT_EQ(column(one, "CUANTUM").toDouble(), 0);
    EXPECT_EQ(column(two, "CUAJUT").toString(), "X");
    EXPECT_EQ(column(two, "TOTAL").toDouble(), 10);
}

TEST_F(Recalculation, BlankSupplementsStayBlank) {
    // Only a supplement above 0 is refreshed; a blank one is left as it is, not turned into 0.
    const qint64 id = addApplication(
        kMonth, {{"STATUT", "APROBAT"}, {"NR_MEMBRI", 1}, {"TVENIT", 100}, {"NR_LUNI", 5}, {"SUMAE", 12}});
    ASSERT_TRUE(RecalculateMonth(db(), TestTable(), kMonth).ok);
    EXPECT_TRUE(column(id, "SUMAL").isNull());
    EXPECT_TRUE(column(id, "SUMAG").isNull());
    EXPECT_TRUE(column(id, "SUMAT").isNull());
    EXPECT_DOUBLE_EQ(column(id, "SUMAE").toDouble(), 71); // the only supplement: IndE2
}

// The two updates report progress differently: the recalculation once per full hundred rows, the
// change of months once per row.
TEST_F(Recalculation, ProgressStepsEveryHundredRows) {
    QString error;
    ASSERT_TRUE(db().begin(&error)) << error.toStdString();
    for (int i = 0; i < 250; ++i)
        addApplication(kMonth, Row("APROBAT", 1, 100, 5, {}));
    ASSERT_TRUE(db().commit(&error)) << error.toStdString();

    int maximum = -1, steps = 0;
    // The first callback receives the number of steps to expect, the second runs at each step.
    // Starting maximum at -1 shows whether the first one was called.
    UpdateProgress p{[&](int m) { maximum = m; }, [&] { ++steps; }};
    ASSERT_TRUE(RecalculateMonth(db(), TestTable(), kMonth, p).ok);
    // 250 / 100 = 2 in whole numbers: the last 50 rows bring no step, so the count of steps still
    // ends exactly at the maximum.
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(steps, 2);

    // Reset, because the same callbacks serve the second update and steps would otherwise go on
    // from 2.
    maximum = -1;
    steps = 0;
    ASSERT_TRUE(ChangeMonthCount(db(), kMonth, 2, p).ok);
    EXPECT_EQ(maximum, 250);
    EXPECT_EQ(steps, 250);
}

TEST_F(Recalculation, AFailedRowLeavesTheMonthAsItWas) {
    const qint64 first = addApplication(kMonth, Row("APROBAT", 1, 100, 5, {0, 0, 0, 5}));
    // 99999 months x 250 lei does not fit TOTAL's DECIMAL(10,2): the engine refuses the row.
    const qint64 second = addApplication(kMonth, Row("APROBAT", 1, 100, 99999, {}));
    const UpdateResult r = RecalculateMonth(db(), TestTable(), kMonth);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // The first row is valid by itself and would have become 250 lei with SUMAE 71. Its old values
    // show that one refused row undoes the whole month, not just its own change.
    EXPECT_EQ(column(first, "CUANTUM").toDouble(), 99);
    EXPECT_EQ(column(first, "SUMAE").toDouble(), 5);
    EXPECT_EQ(column(second, "CUANTUM").toDouble(), 99);
}

// An update must find each row it has read when it writes it back. The maximum callback is used as
// the hook, since it runs after the rows are read and before the first is written.
TEST_F(Recalculation, ARowGoneMeanwhileStopsTheUpdate) {
    const qint64 first = addApplication(kMonth, Row("APROBAT", 1, 100, 5, {}));
    const qint64 second = addApplication(kMonth, Row("APROBAT", 1, 100, 5, {}));
    // Between reading and writing, the first row disappears (as after another station's pack).
    UpdateProgress p{[&](int) { EXPECT_TRUE(db().exec("DELETE FROM Cereri WHERE NRCRT=?1", {first})); }, {}};
    const UpdateResult r = RecalculateMonth(db(), TestTable(), kMonth, p);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("alt calculator"));
    // The DELETE ran on the same connection, inside the update's transaction, so the rollback
    // brings the deleted row back as well.
    EXPECT_EQ(column(first, "CUANTUM").toDouble(), 99); // everything rolled back
    EXPECT_EQ(column(second, "CUANTUM").toDouble(), 99);
    // With the first row restored, the same callback can delete it again, now under the change of
    // months, which must fail and leave the 5 months in place.
    EXPECT_FALSE(ChangeMonthCount(db(), kMonth, 2, p).ok);
    EXPECT_EQ(column(second, "NR_LUNI").toInt(), 5);
}

// Changing the months count rewrites NR_LUNI and TOTAL from the stored CUANTUM, whatever the
// status. The flag is set or emptied for approved and modified rows only.
TEST_F(Recalculation, ChangeMonthCount) {
    auto row = [](const char* status, const char* flag, double cuantum) {
        return QVariantMap{{"STATUT", status},
                           {"CUAJUT", flag},
                           {"CUANTUM", cuantum},
                           {"NR_LUNI", 5},
                           {"TOTAL", 5 * cuantum}};
    };
    // The gas customer code makes a row with an empty flag eligible to get its "X" back; without
    // it the flag would stay empty.
    auto withGas = [](QVariantMap m) {
        m.insert("CODCLG", "GAZ-1");
        return m;
    };
    const qint64 approved = addApplication(kMonth, withGas(row("APROBAT", "", 200)));
    const qint64 approvedZero = addApplication(kMonth, withGas(row("APROBAT", "", 0)));
    const qint64 modified = addApplication(kMonth, row("MODIFICAT", "X", 12.5));
    const qint64 rejected = addApplication(kMonth, row("RESPINS", "X", 25));
    const qint64 ceased = addApplication(kMonth, row("INCETAT", "", 25));
    const qint64 other = addApplication(kOtherMonth, row("APROBAT", "", 200));

    UpdateResult r = ChangeMonthCount(db(), kMonth, 3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 5);
    // TOTAL is CUANTUM * 3: 200 gives 600, 12.5 gives 37.5, and a rejected or ceased row with 25
    // gives 75. The approved row with amount 0 still gets its "X", so the flag does not depend on
    // the amount.
    const std::tuple<qint64, const char*, double> three[] = {
        {approved, "X", 600}, {approvedZero, "X", 0}, {modified, "X", 37.5},
        {rejected, "X", 75},  {ceased, "", 75},
    };
    for (const auto& [id, flag, total] : three) {
        SCOPED_TRACE(id);
        EXPECT_EQ(column(id, "NR_LUNI").toInt(), 3);
        EXPECT_EQ(column(id, "CUAJUT").toString(), QString(flag));
        EXPECT_DOUBLE_EQ(column(id, "TOTAL").toDouble(), total);
    }
    EXPECT_EQ(column(other, "NR_LUNI").toInt(), 5);

    // With 0 months there is nothing to pay, so approved and modified rows lose the flag and TOTAL
    // becomes 0.
    ASSERT_TRUE(ChangeMonthCount(db(), kMonth, 0).ok);
    EXPECT_EQ(column(approved, "CUAJUT").toString(), "");
    EXPECT_EQ(column(modified, "CUAJUT").toString(), "");
    EXPECT_EQ(column(rejected, "CUAJUT").toString(), "X"); // other statuses keep their flag
    EXPECT_EQ(column(approved, "TOTAL").toDouble(), 0);
    EXPECT_EQ(column(approved, "CUANTUM").toDouble(), 200); // the amount is not recomputed
}

// A home saved with "Ajutor de incalzire cu Gaz" unticked (empty flag, no gas customer code)
// never gets the aid back from a recalculation or a change of months; an empty flag with a gas
// contract (cleared by an earlier calculation) and an import's "X" without one are recalculated.
TEST_F(Recalculation, AHomeWithoutGasGetsNoHeatingAid) {
    // Two members with 880 have 440 each, which is 200 lei a month and 1000 for 5 months. Only the
    // flag and the gas code differ between the rows, so they alone decide between 1000 and 0.
    auto row = [](const char* flag, const char* code) {
        return QVariantMap{{"STATUT", "APROBAT"}, {"NR_MEMBRI", 2}, {"TVENIT", 880},
                           {"NR_LUNI", 5},        {"CUAJUT", flag}, {"CODCLG", code},
                           {"SUMAE", 12},         {"CUANTUM", 0},   {"TOTAL", 0}};
    };
    const qint64 unticked = addApplication(kMonth, row("", ""));
    // A code made of blanks counts as no code.
    const qint64 blankCode = addApplication(kMonth, row("", "   "));
    const qint64 cleared = addApplication(kMonth, row("", "123456"));
    const qint64 imported = addApplication(kMonth, row("X", ""));
    ASSERT_TRUE(RecalculateMonth(db(), TestTable(), kMonth).ok);
    const std::tuple<const char*, qint64, const char*, double> cases[] = {
        {"unticked", unticked, "", 0},
        {"blank code", blankCode, "", 0},
        {"cleared by a calculation", cleared, "X", 1000},
        {"imported", imported, "X", 1000},
    };
    for (const auto& [name, id, flag, total] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(column(id, "CUAJUT").toString(), QString(flag));
        EXPECT_DOUBLE_EQ(column(id, "TOTAL").toDouble(), total);
        EXPECT_DOUBLE_EQ(column(id, "SUMAE").toDouble(), 71); // supplements are refreshed all the same
    }
    EXPECT_DOUBLE_EQ(column(unticked, "CUANTUM").toDouble(), 0);

    // Going through 0 months empties the flag of the row with a contract too. Back at 4 months
    // both rows have an empty flag, and only the gas code tells them apart.
    ASSERT_TRUE(ChangeMonthCount(db(), kMonth, 0).ok);
    ASSERT_TRUE(ChangeMonthCount(db(), kMonth, 4).ok);
    EXPECT_EQ(column(unticked, "CUAJUT").toString(), "");
    EXPECT_EQ(column(cleared, "CUAJUT").toString(), "X");
    ASSERT_TRUE(RecalculateMonth(db(), TestTable(), kMonth).ok);
    EXPECT_EQ(column(unticked, "CUAJUT").toString(), "");
    // 200 lei * 4 months, the count set just before.
    EXPECT_DOUBLE_EQ(column(cleared, "TOTAL").toDouble(), 800);
}

TEST_F(Recalculation, TheTableFileHoldsTheNewValues) {
    // Read back by an outside dBASE reader: the committed rows are in the file itself.
    const qint64 a = addApplication(kMonth, Row("APROBAT", 3, 1320, 4, {0, 5, 0, 5}));
    addApplication(kMonth, Row("RESPINS", 1, 100, 4, {}));
    ASSERT_TRUE(RecalculateMonth(db(), TestTable(), kMonth).ok);
    ASSERT_TRUE(ChangeMonthCount(db(), kMonth, 3).ok);
    // The values are printed with single spaces between them, so an empty CUAJUT leaves two spaces
    // in a row, as the second expected line has.
    const QString script =
        QStringLiteral("import sys, dbfread\n"
                       "for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):\n"
                       "    print(int(r['NRCRT']), r['CUAJUT'], r['CUANTUM'], r['NR_LUNI'], r['TOTAL'],"
                       " r['SUMAG'], r['SUMAE'])\n");
    QProcess py;
    py.start(TERMIVA_PYTHON, {"-c", script, db().tablePath("Cereri")});
    // Also false when the interpreter could not be started, so the exit code is read only after a
    // real run.
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
    // 1320 / 3 members = 440 gives 200 lei, and TOTAL is 600 because the change to 3 months came
    // last. SUMAE is 31, not 71, as gas is present. The second line relies on NRCRT being numbered
    // consecutively.
    EXPECT_EQ(lines, QStringList({QStringLiteral("%1 X 200.0 3 600.0 11.0 31.0").arg(a),
                                  QStringLiteral("%1  0.0 3 0.0 0.0 0.0").arg(a + 1)}));
}
