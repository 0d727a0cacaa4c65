// The monthly AJPIS report read back by outside readers: lists, the bracket grids, payments, suppliers.
#include "AjpisFixture.h"
#include "ReportKit.h"

#include <QDir>
#include <QFileInfo>

using namespace reports;

TEST(ReportBracket, FollowsTheLimitsFamiliesAndSinglePersons) {
    const EntitlementTable t =
        EntitlementTable::defaults(); // 200 320 440 560 680 920 1040 1160 1280 1386 2053
    const struct {
        double venitm;
        bool single;
        int bracket;
    } cases[] = {
        {0, false, 1},       {0, true, 1},       {200, false, 1},   {200.01, false, 2},  {1280, true, 9},
        {1280.5, false, 10}, {1280.5, true, 11}, {1386, false, 10}, {1386.01, false, 0}, {1500, true, 11},
        {2053, true, 11},    {2053.01, true, 0}, {-1, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportBracket(t, c.venitm, c.single), c.bracket) << c.venitm << " " << c.single;
}

class AjpisReportTest : public AjpisFixture {};

TEST_F(AjpisReportTest, WritesEveryAnnexAsTheCountyReadsIt) {
    in.monthLabel = QStringLiteral("01.2023");
    const qint64 single1500 = add("11.2022", {{"SUBSEMN", "B SINGUR"},
                                              {"VENITM", 1500},
                                              {"CUANTUM", 25},
                                              {"NR_DISP", "12"},
                                              {"DATADISP", QDate(2022, 11, 5)},
                                              {"LOCALIT", "SAT NOU"},
                                              {"ADRESA", "Str. Lalelelor, nr. 5"}});
    Q_UNUSED(single1500);
    add("11.2022", {{"SUBSEMN", "A FAMILIE"}, {"NR_MEMBRI", 2}, {"VENITM", 1500}, {"CUANTUM", 25}});
    add("12.2022",
        {{"SUBSEMN", "C ZERO"}, {"NR_MEMBRI", 3}, {"VENITM", 0}, {"NR_LUNI", 4}, {"CUANTUM", 250}});
    add("11.2022",
        {{"SUBSEMN", "D CINCI"}, {"NR_MEMBRI", 5}, {"VENITM", 300}, {"NR_LUNI", 3}, {"CUANTUM", 225}});
    add("11.2022",
        {{"SUBSEMN", "E SASE"}, {"NR_MEMBRI", 6}, {"VENITM", 300}, {"NR_LUNI", 3}, {"CUANTUM", 225}});
    add("11.2022",
        {{"SUBSEMN", "F VECHI"}, {"NR_MEMBRI", 2}, {"VENITM", 150}, {"NR_LUNI", 2}, {"CUANTUM", 240}});
    add("11.2022",
        {{"SUBSEMN", "G SASE LUNI"}, {"NR_MEMBRI", 2}, {"VENITM", 150}, {"NR_LUNI", 6}, {"CUANTUM", 250}});
    add("11.2022", {{"SUBSEMN", "H RESPINS"}, {"STATUT", "RESPINS"}, {"CUANTUM", 250}});
    add("10.2022", {{"SUBSEMN", "I INAINTE"}, {"CUANTUM", 250}}); // before the period
    // Gas supplements: December and January of the season.
    add("12.2022", {{"SUBSEMN", "J GAZ DEC"}, {"VENITM", 100}, {"SUMAG", 40}, {"FURNG", "A/B"}});
    add("01.2023",
        {{"SUBSEMN", "K GAZ IAN"}, {"NR_MEMBRI", 3}, {"VENITM", 250}, {"SUMAG", 60}, {"FURNG", "A/B"}});
    // Aid and gas supplement from one supplier, and an electricity supplier with an apostrophe.
    add("01.2023", {{"SUBSEMN", "L POP"},
                    {"CUAJUT", "X"},
                    {"CUANTUM", 200},
                    {"NR_LUNI", 1},
                    {"SUMAG", 50},
                    {"FURNG", "A/B"},
                    {"SUMAE", 30},
                    {"FURNE", "O'ENERG"},
                    {"NR_DISP", "7"}});

    QStringList captions;
    int steps = 0;
    const ReportResult r = BuildAjpisReport(db(), in, MonthCode("11.2022"), MonthCode("03.2023"), out,
                                            [&](const QString& c, bool step) {
                                                captions << c;
                                                steps += step;
                                            });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(captions.first(), QStringLiteral(" Generez Anexa 22..."));
    QStringList expected{"Anexa2_21.xls",         "Anexa22.xls",           "Anexa14.xls",
                         "Anexa17.xls",           "Anexa16.xls",           "Anexa15.xls",
                         "Anexa23_Gaz.xls",       "Anexa23_Electrica.xls", "Anexa24_Gaz.xls",
                         "Anexa24_Electrica.xls", "Anexa25_A_B.xls",       "Anexa25_O'ENERG.xls"};
    expected.insert(1, QStringLiteral("Anexa22_neincluse.txt")); // the rows annex 22 has no cell for
    EXPECT_EQ(r.files, expected);
    QStringList onDisk = QDir(out).entryList(QDir::Files);
    onDisk.sort();
    expected.sort();
    EXPECT_EQ(onDisk, expected);
    EXPECT_EQ(
        QDir(out + QStringLiteral("/..")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("GAZ_AJPIS")});

    // Annexes 2 and 21.
    const QJsonArray a2 = read(out + QStringLiteral("/Anexa2_21.xls"));
    ASSERT_EQ(a2.size(), 6);
    EXPECT_EQ(a2[5].toObject()["name"].toString(), QStringLiteral("RapStat"));
    EXPECT_EQ(text(a2, 1, 2, 2), QStringLiteral("CLUJ"));
    EXPECT_EQ(text(a2, 1, 5, 4), QStringLiteral("SAT NOU"));
    EXPECT_EQ(text(a2, 1, 12, 2), QStringLiteral("A FAMILIE"));
    EXPECT_EQ(text(a2, 1, 13, 2), QStringLiteral("B SINGUR"));
    EXPECT_EQ(text(a2, 1, 13, 4), QStringLiteral("SAT NOU Str. Lalelelor, nr. 5"));
    EXPECT_EQ(text(a2, 1, 13, 9), QStringLiteral("12/05.11.2022"));
    EXPECT_EQ(text(a2, 1, 14, 2), QStringLiteral("TOTAL"));
    EXPECT_EQ(text(a2, 2, 12, 2), QStringLiteral("C ZERO"));  // 4 months
    EXPECT_EQ(text(a2, 3, 12, 2), QStringLiteral("D CINCI")); // 3 months
    EXPECT_EQ(text(a2, 4, 12, 2), QStringLiteral("F VECHI")); // 2 months
    EXPECT_EQ(text(a2, 5, 12, 2), QStringLiteral("L POP"));   // 1 month
    EXPECT_EQ(text(a2, 6, 76, 7), QStringLiteral("ANA INTOCMITU"));
    // The grid: single 1500 in bracket 11 (J57); the family with 1500 nowhere; income 0 in
    // bracket 1; 5 members in H and 6 in I.
    EXPECT_EQ(number(a2, 6, 57, 10), 1);
    EXPECT_EQ(number(a2, 6, 8, 6), 1);   // bracket 1, 4 months, 3 members
    EXPECT_EQ(number(a2, 6, 14, 8), 1);  // bracket 2, 3 months, 5 members
    EXPECT_EQ(number(a2, 6, 14, 9), 1);  // bracket 2, 3 months, more than 5
    EXPECT_EQ(number(a2, 6, 10, 5), 1);  // bracket 1, 2 months, 2 members
    EXPECT_EQ(number(a2, 6, 11, 10), 1); // bracket 1, 1 month, single (L POP)
    double placed = 0;
    for (int row = 7; row <= 61; ++row)
        for (int col = 5; col <= 10; ++col)
            placed += number(a2, 6, row, col);
    EXPECT_EQ(placed, 6);

    // Annex 22: by amount, the earlier table's row by its income, the six-month row in the note.
    const QJsonArray a22 = read(out + QStringLiteral("/Anexa22.xls"));
    EXPECT_EQ(text(a22, 1, 1, 2), QStringLiteral("COMUNA SAT NOU"));
    EXPECT_EQ(number(a22, 1, 58, 6), 25);   // single 25, bracket 11, 5 months
    EXPECT_EQ(number(a22, 1, 53, 5), 25);   // family priced 25: bracket 10 by its amount
    EXPECT_EQ(number(a22, 1, 9, 7), 250);   // bracket 1, 4 months
    EXPECT_EQ(number(a22, 1, 15, 9), 450);  // bracket 2, 3 months, two families
    EXPECT_EQ(number(a22, 1, 11, 11), 240); // 240 lei is no bracket's amount: income 150 -> bracket 1
    ASSERT_EQ(r.notes.size(), 2);
    EXPECT_TRUE(r.notes[0].contains(QStringLiteral("1 cereri"))) << r.notes[0].toStdString();
    EXPECT_TRUE(r.notes[1].contains(QStringLiteral("Anexa22_neincluse.txt"))) << r.notes[1].toStdString();
    ASSERT_EQ(r.details.size(), 1);
    EXPECT_EQ(r.details[0], QStringLiteral("G SASE LUNI (11.2022, 6 luni, 250.00 lei)"));
    QFile list(out + QStringLiteral("/Anexa22_neincluse.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().endsWith("\r\nG SASE LUNI (11.2022, 6 luni, 250.00 lei)\r\n"));

    // Supplement lists of the working month; annex 15 on both sheets, the second with suppliers.
    const QJsonArray a15 = read(out + QStringLiteral("/Anexa15.xls"));
    ASSERT_EQ(a15.size(), 2);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_EQ(text(a15, s, 2, 1), QStringLiteral("Judetul 12   CLUJ")) << s;
        EXPECT_EQ(text(a15, s, 7, 1), QStringLiteral("luna 01 / anul 2023")) << s;
        EXPECT_EQ(text(a15, s, 10, 2), QStringLiteral("K GAZ IAN")) << s;
        EXPECT_EQ(text(a15, s, 11, 2), QStringLiteral("L POP")) << s;
    }
    const QJsonArray a14 = read(out + QStringLiteral("/Anexa14.xls"));
    EXPECT_EQ(text(a14, 1, 10, 2), QString()); // no district heating this month: the list is empty

    // Annex 23 counts by month; annex 24 puts each month's amounts on the next month's rows.
    const QJsonArray a23 = read(out + QStringLiteral("/Anexa23_Gaz.xls"));
    EXPECT_EQ(text(a23, 1, 4, 1), QStringLiteral("Gaze naturale"));
    EXPECT_EQ(number(a23, 1, 32, 4), 1); // December, single, bracket 1
    EXPECT_EQ(number(a23, 1, 9, 5), 1);  // January, families, bracket 2
    EXPECT_EQ(number(a23, 1, 10, 4), 1); // January, single, bracket 1 (L POP)
    const QJsonArray a24 = read(out + QStringLiteral("/Anexa24_Gaz.xls"));
    EXPECT_EQ(number(a24, 1, 10, 4), 40); // December's amounts on January's single row
    EXPECT_EQ(number(a24, 1, 11, 5), 60); // January's on February's families row
    EXPECT_EQ(number(a24, 1, 12, 4), 50); // L POP, single, bracket 1
    EXPECT_FALSE(text(a24, 1, 1, 1).contains(QStringLiteral("adunate")));

    // Annex 25: aid and supplement of one person from one supplier on one row.
    const QJsonArray a25 = read(out + QStringLiteral("/Anexa25_A_B.xls"));
    EXPECT_EQ(text(a25, 1, 6, 1), QStringLiteral("Furnizor: A/B"));
    EXPECT_EQ(text(a25, 1, 7, 1), QStringLiteral("Luna: 01.2023"));
    EXPECT_EQ(text(a25, 1, 12, 2), QStringLiteral("K GAZ IAN"));
    EXPECT_EQ(number(a25, 1, 12, 4), 60);
    EXPECT_EQ(text(a25, 1, 13, 2), QStringLiteral("L POP"));
    EXPECT_EQ(number(a25, 1, 13, 4), 250);
    EXPECT_EQ(text(a25, 1, 14, 2), QStringLiteral("TOTAL"));
    const QJsonArray e25 = read(out + QStringLiteral("/Anexa25_O'ENERG.xls"));
    EXPECT_EQ(text(e25, 1, 6, 1), QStringLiteral("Furnizor: O'ENERG"));
    EXPECT_EQ(number(e25, 1, 12, 4), 30);

    // Recalculated by LibreOffice, the totals are the sums of the rows.
    const QJsonArray c2 = read(out + QStringLiteral("/Anexa2_21.xls"), QStringLiteral("recalc"));
    EXPECT_EQ(number(c2, 1, 14, 11), 50);  // 25 + 25 monthly
    EXPECT_EQ(number(c2, 1, 14, 12), 250); // 5 months each
    EXPECT_EQ(number(c2, 6, 67, 4), 6);    // the grid's grand total
    const QJsonArray c25 = read(out + QStringLiteral("/Anexa25_A_B.xls"), QStringLiteral("recalc"));
    EXPECT_EQ(number(c25, 1, 14, 4), 310);
}

TEST_F(AjpisReportTest, APeriodOverAYearAddsMonthsOfTheSameNameAndSaysSo) {
    in.monthLabel = QStringLiteral("01.2023");
    add("01.2022", {{"SUBSEMN", "A"}, {"VENITM", 100}, {"SUMAT", 40}});
    add("01.2023", {{"SUBSEMN", "B"}, {"VENITM", 100}, {"SUMAT", 35}});
    const ReportResult r = BuildAjpisReport(db(), in, MonthCode("01.2022"), MonthCode("01.2023"), out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonArray a23 = read(out + QStringLiteral("/Anexa23_Termica.xls"));
    EXPECT_EQ(number(a23, 1, 10, 4), 2); // both Januaries, single, bracket 1
    EXPECT_TRUE(text(a23, 1, 1, 1).contains(QStringLiteral("SAT NOU")));
    EXPECT_TRUE(text(a23, 1, 1, 1).contains(QStringLiteral("01.2022 - 01.2023")))
        << text(a23, 1, 1, 1).toStdString();
    const QJsonArray a24 = read(out + QStringLiteral("/Anexa24_Termica.xls"));
    EXPECT_EQ(number(a24, 1, 12, 4), 75); // both on February's row
}

TEST_F(AjpisReportTest, AReversedPeriodLeavesThePeriodAnnexesEmptyAndTheMonthFilled) {
    in.monthLabel = QStringLiteral("01.2023");
    add("01.2023", {{"SUBSEMN", "B"}, {"VENITM", 100}, {"CUANTUM", 250}, {"SUMAL", 35}});
    const ReportResult r = BuildAjpisReport(db(), in, MonthCode("03.2023"), MonthCode("11.2022"), out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonArray a2 = read(out + QStringLiteral("/Anexa2_21.xls"));
    EXPECT_EQ(text(a2, 1, 12, 2), QString());
    EXPECT_EQ(number(a2, 6, 7, 10), 0);
    const QJsonArray a17 = read(out + QStringLiteral("/Anexa17.xls"));
    EXPECT_EQ(text(a17, 1, 10, 2), QStringLiteral("B"));
    EXPECT_EQ(number(a17, 1, 10, 8), 35);
    EXPECT_TRUE(r.files.contains(QStringLiteral("Anexa23_Lemne.xls"))); // data outside the period: zeros
    EXPECT_TRUE(r.notes.isEmpty());
}

TEST_F(AjpisReportTest, AMissingTemplateStopsTheRunAndKeepsTheOldFolder) {
    in.monthLabel = QStringLiteral("01.2023");
    QDir().mkpath(out);
    ASSERT_TRUE(WriteFileAtomically(out + QStringLiteral("/vechi.xls"), "x", nullptr));
    ASSERT_TRUE(QFile::remove(ctx.dataFolder + QStringLiteral("/Anexa16.xls")));
    const ReportResult r = BuildAjpisReport(db(), in, MonthCode("11.2022"), MonthCode("03.2023"), out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("Anexa16.xls"))) << r.error.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("vechi.xls")});
    EXPECT_EQ(
        QDir(out + QStringLiteral("/..")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("GAZ_AJPIS")});
    for (const QString& t : db().tableNames())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Snap")) || t.startsWith(QStringLiteral("NrData")))
            << t.toStdString();
}
