// The editor's values turned into the stored row: arithmetic, cleaning, the status rules, a new
// application, a recall, and the row read back into the editor.
#include "ApplicationEntry.h"
#include "Entitlement.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const EntitlementTable kTable = EntitlementTable::defaults(); // IndL 20, IndG 10, IndE 30

// An approved application of 3 members and 900 lei (225 lei a month by the default table).
ApplicationEntry approved() {
    ApplicationEntry e;
    e.cnpSol = e.cnpG = QStringLiteral("1800506040019");
    e.subSemn = e.titG = QStringLiteral("POPESCU ION");
    e.nrCere = QStringLiteral("57");
    e.dataCere = QDate(2022, 2, 3);
    // A zero-based month index, so 1 is February. With the year it becomes the month code year *
    // 12 + index: 2022 * 12 + 1 = 24265.
    e.lunaDec = 1;
    e.anulDec = QStringLiteral("2022");
    e.nrLuni = QStringLiteral("5");
    e.localit = QStringLiteral("BACAU");
    // The counts and the income are text, as typed. 900 / 3 = 300 lei a member gives 225 a month,
    // and 225 * 5 months = 1125, the figures of the unchanged case.
    e.nrMembri = QStringLiteral("3");
    e.venitTotal = QStringLiteral("900");
    e.statut = QStringLiteral("APROBAT");
    e.cuAjut = true;
    return e;
}

// A stored row with every column set, its computed columns as the builder gives them.
Application storedRow() {
    Application a;
    a.nrcrt = 41;
    a.lunacrt = 24265;
    // December 2022: 2022 * 12 + 11 = 24275. It differs from lunacrt, so a mix-up of the two
    // months would show in the round trip.
    a.lunadec = 24275;
    a.subsemn = "POPESCU ION";
    a.cnp = "1800506040019";
    a.localit = "BACAU";
    a.adresa = "STR. MARE NR. 1";
    a.nrMembri = 3;
    // Money counts in units of a ten-thousandth of a leu. The last decimals are non-zero on
    // purpose: an entry text cut to two decimals would not give the same row back.
    a.tvenit = Money::fromUnits(10000055); // 1000.0055
    a.venitm = a.tvenit / 3;
    a.l416 = a.asf = a.cuajut = true;
    // These equal the default table's IndL, IndG and IndE, so rebuilding the row with kTable can
    // give the same supplements. Other values here could break the round trip without any column
    // being lost.
    a.sumal = Money::fromLei(20);
    a.sumag = Money::fromLei(10);
    a.sumae = Money::fromLei(30);
    a.sumat = Money::fromLei(10);
    a.titg = "POPESCU MARIA";
    a.cnpg = "2820910040012";
    a.furng = "ENGIE";
    a.codclg = "C1";
    a.podg = "RO5G";
    a.tite = "POPESCU ANA";
    a.cnpe = "6120304040011";
    a.furne = "ENEL";
    a.codcle = "E7";
    a.pode = "RO5E";
    a.titt = "POP DAN";
    a.cnpt = "1900101040010";
    a.furnt = "TERMO";
    a.codclt = "T9";
    a.statut = "APROBAT";
    a.cuantum = Money::fromLei(200); // 333.34 a member
    a.nrLuni = 4;
    // 200 lei * 4 months. BuildApplication works out the amount and the total itself, so cuantum,
    // nrLuni, tvenit and nrMembri must stay in step when one of them is edited.
    a.total = Money::fromLei(800);
    a.nrCere = 12;
    a.datacere = QDate(2022, 2, 3);
    a.cumodif = true;
    a.stciv = "UC";
    a.sitscol = "M";
    a.nrcam = 2;
    a.asig = true;
    a.copii14 = 1;
    a.copii18 = 1;
    a.sitprof = "salariat";
    a.cont = "RO49AAAA1B31007593840000";
    a.banca = "BANCA";
    return a;
}

} // namespace

// A text that is not wholly a number counts as 0, with no partial reading: "1,5" gives 0 and not
// 1. A point with digits on only one side is accepted.
TEST(ApplicationEntry, NumbersReadAsTheNumberEditsDo) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12}, {".5", 0.5},      {"-.5", -0.5},          {"7.", 7}, {"", 0}, {"abc", 0},
        {"1,5", 0}, {"-3.25", -3.25}, {"1234.567", 1234.567},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EntryNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // Whole numbers are cut towards zero and not rounded, so 4.99 gives 4 and -4.99 gives -4
    // rather than -5.
    EXPECT_EQ(EntryWhole(QStringLiteral("4.99")), 4);
    EXPECT_EQ(EntryWhole(QStringLiteral("-4.99")), -4);
}

TEST(ApplicationEntry, BuiltRowArithmeticAndStatusRules) {
    // Each case names one change to the approved entry and the computed columns expected after it.
    // cuantum and total are whole lei, while venitm is Money because it keeps four decimals.
    struct Case {
        const char* name;
        std::function<void(ApplicationEntry&)> change;
        qint64 lunadec, members;
        Money venitm;
        int cuantum, total;
        bool cumodif;
        QString motivr;
    };
    const Case cases[] = {
        {"approved", [](ApplicationEntry&) {}, 24265, 3, Money::fromLei(300), 225, 1125, false, ""},
        {"start in December", [](ApplicationEntry& e) { e.lunaDec = 11; }, 24275, 3, Money::fromLei(300), 225,
         1125, false, ""},
        {"zero members: no income per member, no amount", [](ApplicationEntry& e) { e.nrMembri = "0"; },
         24265, 0, Money(), 0, 0, false, ""},
        {"members and months truncated, income per member to four decimals",
         [](ApplicationEntry& e) {
             // Traced: 3.9 members count as 3, and 1000 / 3 = 333.3333 lei, stored as 3333333
             // units. That income gives 200 a month, and 2.7 months count as 2, so the total is
             // 400. In the ".5" case below, 0.5 / 3 = 0.16667 is rounded to 0.1667, or 1667 units.
             e.nrMembri = "3.9";
             e.venitTotal = "1000";
             e.nrLuni = "2.7";
         },
         24265, 3, Money::fromUnits(3333333), 200, 400, false, ""},
        {"odd money text counts as 0", [](ApplicationEntry& e) { e.venitTotal = "9OO"; }, 24265, 3, Money(),
         250, 1250, false, ""},
        {"income typed as .5", [](ApplicationEntry& e) { e.venitTotal = ".5"; }, 24265, 3,
         Money::fromUnits(1667), 250, 1250, false, ""},
        {"no heating aid: no amount", [](ApplicationEntry& e) { e.cuAjut = false; }, 24265, 3,
         Money::fromLei(300), 0, 0, false, ""},
        {"modification kept for APROBAT", [](ApplicationEntry& e) { e.cuModif = true; }, 24265, 3,
         Money::fromLei(300), 225, 1125, true, ""},
        {"modification dropped for MODIFICAT, reason not stored",
         [](ApplicationEntry& e) {
             // MODIFICAT still earns the amount, 225 * 5 = 1125, but the row keeps neither the
             // modification tick nor the reason left over in the entry.
             e.statut = "MODIFICAT";
             e.cuModif = true;
             e.motiv = "VECHI";
         },
         24265, 3, Money::fromLei(300), 225, 1125, false, ""},
        {"rejected with the aid ticked: no amount, reason stored",
         [](ApplicationEntry& e) {
             // The income per member is still worked out, and only the amount and the total fall
             // to 0. The aid stays ticked in this entry, so the zero comes from the status and not
             // from cuAjut.
             e.statut = "RESPINS";
             e.motiv = "VENIT PESTE LIMITA";
         },
         24265, 3, Money::fromLei(300), 0, 0, false, "VENIT PESTE LIMITA"},
    };
    for (const Case& c : cases) {
        // A fresh entry for each case, so that one change cannot leak into the next.
        ApplicationEntry e = approved();
        c.change(e);
        const Application a = BuildApplication(e, kTable, 41, 24265);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.nrcrt, 41);
        EXPECT_EQ(a.lunacrt, 24265);
        EXPECT_EQ(a.lunadec, c.lunadec);
        EXPECT_EQ(a.nrMembri, c.members);
        EXPECT_EQ(a.venitm, c.venitm);
        EXPECT_EQ(a.cuantum, Money::fromLei(c.cuantum));
        EXPECT_EQ(a.total, Money::fromLei(c.total));
        EXPECT_EQ(a.cumodif, c.cumodif);
        EXPECT_EQ(a.motivr, c.motivr);
        // The row repeats the tick as entered even where the amount is 0, as for zero members or a
        // rejected application.
        EXPECT_EQ(a.cuajut, e.cuAjut);
    }
}

TEST(ApplicationEntry, StoredRowComesBackUnchanged) {
    // Every column through the editor's values and back: a column missed in either direction shows.
    const Application a = storedRow();
    // The month code is split back into index and year: 24275 / 12 = 2022, remainder 11.
    const ApplicationEntry e = EntryOf(a);
    EXPECT_EQ(e.lunaDec, 11);
    EXPECT_EQ(e.anulDec, "2022");
    EXPECT_EQ(e.venitTotal, "1000.0055");
    EXPECT_TRUE(e.supL);
    EXPECT_TRUE(e.supG);
    // The row number and the current month are passed beside the entry, so they are taken from the
    // row again here. Without them the comparison could not hold.
    EXPECT_EQ(BuildApplication(e, kTable, a.nrcrt, int(a.lunacrt)), a);

    // The supplement ticks are derived from the stored amounts: zero money reads back as unticked,
    // although the rest of the row is the same.
    Application noSupplements = a;
    noSupplements.sumal = noSupplements.sumag = Money();
    const ApplicationEntry unticked = EntryOf(noSupplements);
    EXPECT_FALSE(unticked.supL);
    EXPECT_FALSE(unticked.supG);
}

TEST(ApplicationEntry, NormalisedBeforeTheChecks) {
    ApplicationEntry e = approved();
    // Counts are cut to whole numbers and written back as text: "2.8" becomes "2" and "1." becomes
    // "1", while an empty text or a lone point becomes "0". The income keeps its decimals but
    // loses the trailing zero.
    e.nrCam = "2.8";
    e.nrMembri = "";
    e.copii14 = "1.";
    e.copii18 = ".";
    e.venitTotal = "1250.50";
    // Free text loses its outer spaces and its double quotes, and runs of inner spaces shrink to
    // one.
    e.localit = "  SAT  \"NOU\" ";
    e.adresa = "STR.  MARE   NR. 1";
    e.sitProf = " lucrator  agricol";
    e.subSemn = "POP  ION"; // the checks clean the names, not this step
    NormaliseEntry(e);
    EXPECT_EQ(e.nrCam, "2");
    EXPECT_EQ(e.nrMembri, "0");
    EXPECT_EQ(e.copii14, "1");
    EXPECT_EQ(e.copii18, "0");
    EXPECT_EQ(e.venitTotal, "1250.5");
    EXPECT_EQ(e.localit, "SAT NOU");
    EXPECT_EQ(e.adresa, "STR. MARE NR. 1");
    EXPECT_EQ(e.sitProf, "lucrator agricol");
    EXPECT_EQ(e.subSemn, "POP  ION");

    // The draft carries typed values in place of the editor's texts: "57" becomes 57, and "1250.5"
    // becomes 1250.5 * 10000 = 12505000 units.
    const ApplicationDraft d = DraftOf(e, true, 41, 24265);
    EXPECT_TRUE(d.modifying);
    EXPECT_EQ(d.nrcrt, 41);
    EXPECT_EQ(d.monthCode, 24265);
    EXPECT_EQ(d.nrCere, 57);
    EXPECT_EQ(d.anulDec, 2022);
    EXPECT_EQ(d.venitTotal, Money::fromUnits(12505000));
    EXPECT_FALSE(d.motivShown);
    e.statut = "INCETAT";
    // The reason counts as shown by status alone: hidden for APROBAT above, shown for INCETAT,
    // with nothing else in the entry changed.
    EXPECT_TRUE(DraftOf(e, false, -2, 24265).motivShown);
}

TEST(ApplicationEntry, EndedApplicationLosesItsAmountsAndContractCodes) {
    for (const char* status : {"INCETAT", "RESPINS", "APROBAT", "MODIFICAT"}) {
        // Starts from the full stored row, so the supplements, suppliers and client codes are
        // there to be cleared. An empty entry would pass without any clearing.
        ApplicationEntry e = EntryOf(storedRow());
        e.statut = QString::fromLatin1(status);
        const ApplicationEntry before = e;
        ClearEndedAid(e);
        SCOPED_TRACE(status);
        // A status that takes no reason must leave the entry exactly as it was, which the
        // comparison with the copy checks over the whole entry.
        if (!StatusTakesReason(e.statut)) {
            EXPECT_EQ(e, before);
            continue;
        }
        EXPECT_EQ(e.sumaL, Money());
        EXPECT_EQ(e.sumaG, Money());
        EXPECT_EQ(e.electric.suma, Money());
        EXPECT_EQ(e.thermal.suma, Money());
        EXPECT_FALSE(e.supL || e.supG);
        EXPECT_EQ(e.electric.furnizor + e.electric.codClient + e.electric.pod, "");
        EXPECT_EQ(e.thermal.furnizor + e.thermal.codClient, "");
        EXPECT_EQ(e.electric.titular, "POPESCU ANA"); // the holders stay
        EXPECT_EQ(e.thermal.cnp, "1900101040010");
        // Stored, the row keeps no supplement and no amount.
        const Application a = BuildApplication(e, kTable, 41, 24265);
        // The cleared entry must also build a row without amounts. cuantum is in the sum because
        // the table would still grant 200 for this income if the status did not stop it.
        EXPECT_EQ(a.sumal + a.sumag + a.sumae + a.sumat + a.cuantum, Money());
        EXPECT_EQ(a.furne, "");
    }
}

TEST(ApplicationEntry, NewApplicationKeepsOnlyStatusListsAndDate) {
    ApplicationEntry previous = EntryOf(storedRow());
    // The previous entry is full of values that must not carry over, such as names, codes and
    // amounts. The expected entry below starts empty, so a field copied by mistake breaks the
    // comparison.
    previous.statut = "RESPINS";
    EntryDefaults d;
    d.nrCere = "58";
    d.storedMonth = 3;
    d.storedYear = "2023";
    d.months = "5";
    d.currentYear = 2026;
    const ApplicationEntry e = NewApplicationEntry(previous, d);

    ApplicationEntry expected;
    expected.statut = "RESPINS";
    expected.stCiv = "UC";
    expected.sitScol = "M";
    expected.dataCere = QDate(2022, 2, 3);
    expected.nrCere = "58";
    expected.lunaDec = 3;
    expected.anulDec = "2023";
    expected.nrLuni = "5";
    // The number fields start as "0" rather than empty, and the heating aid and the gas supplement
    // start ticked.
    expected.nrMembri = expected.venitTotal = expected.nrCam = expected.copii14 = expected.copii18 = "0";
    expected.cuAjut = expected.supG = true;
    EXPECT_EQ(e, expected);

    // Stored defaults that cannot be used: the month "11" and this year.
    d.storedMonth = 12;
    // Usable month indexes run from 0 to 11. Both 12 and -1 fall back to 10, which is November in
    // the zero-based list, and an empty year falls back to currentYear.
    d.storedYear.clear();
    EXPECT_EQ(NewApplicationEntry(previous, d).lunaDec, 10);
    EXPECT_EQ(NewApplicationEntry(previous, d).anulDec, "2026");
    d.storedMonth = -1;
    EXPECT_EQ(NewApplicationEntry(previous, d).lunaDec, 10);
}

TEST(ApplicationEntry, RecallTakesTheEarlierApplication) {
    const Application earlier = storedRow();
    for (const bool adding : {true, false}) {
        for (const bool takeNumber : {true, false}) {
            ApplicationEntry e = approved();
            e.sumaG = Money::fromLei(10);
            // Differs from the account in the stored row, so a recall that overwrote it would be
            // seen.
            e.cont = "RO00";
            // The table pointer also says whether an application is being added. With a table, the
            // supplements and the electricity data come along; with nullptr they stay as they were
            // in the entry. The request number has its own switch, hence the four combinations.
            TakeRecalled(e, earlier, takeNumber, adding ? &kTable : nullptr);
            SCOPED_TRACE(testing::Message() << "adding " << adding << " number " << takeNumber);
            EXPECT_EQ(e.cnpSol, "1800506040019"); // the typed CNP
            EXPECT_EQ(e.titG, "POPESCU MARIA");
            EXPECT_EQ(e.cnpG, "2820910040012");
            EXPECT_EQ(e.adresa, "STR. MARE NR. 1");
            EXPECT_EQ(e.furnizor + e.codClient + e.pod, "ENGIEC1RO5G");
            EXPECT_EQ(e.nrMembri, "3");
            EXPECT_EQ(e.venitTotal, "1000.0055");
            EXPECT_TRUE(e.l416 && e.asf);
            EXPECT_EQ(e.nrCere, takeNumber ? "12" : "57");
            EXPECT_EQ(e.cont, "RO00"); // not part of the recall
            EXPECT_EQ(e.supL, adding);
            EXPECT_EQ(e.sumaL, adding ? Money::fromLei(20) : Money());
            EXPECT_EQ(e.electric.furnizor, adding ? "ENEL" : "");
            EXPECT_EQ(e.electric.suma, adding ? Money::fromLei(30) : Money());
            EXPECT_EQ(e.thermal.furnizor, ""); // never copied
        }
    }
}
