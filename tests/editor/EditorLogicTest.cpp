// The editor's logic without widgets: household recount, member rows, the store's transaction, searches.
#include "ApplicationChecks.h"
#include "ApplicationStore.h"
#include "EditorFixture.h"
#include "Members.h"

#include "Counters.h"

#include <QFile>
#include <QProcess>

namespace {

// Checks the editor's rules by calling the logic functions directly, with no dialog open. The
// household tests need no database, while the EditorLogic tests add applications and members
// through the fixture and then search, insert, update or check them. Member rows being edited sit
// in a Work table under the provisional number -2, and they move to Oameni when an application is
// stored. Several tests break a table on purpose, by a value too wide or by detaching it, to see
// that the failure is reported and what was there before stays.
constexpr int kJan2022 = 24264;
// A month code is the year times 12 plus the month counted from 0: 2022 * 12 + 1 = 24265 for
// February, so consecutive months differ by 1 even across a year's end.
constexpr int kFeb2022 = 24265;

class EditorLogic : public EditorFixture {};

// Gives each member the same income of 100 lei, so a household's expected income is simply 100
// times its size.
QList<Member> peopleBorn(const QList<QString>& cnps) {
    QList<Member> list;
    for (const QString& c : cnps) {
        Member m;
        m.cnp = c;
        m.venit = Money::fromLei(100);
        list << m;
    }
    return list;
}

} // namespace

TEST(Household, AgeBandsByCalendarMonths) {
    // The bands depend on the day of the count, so it is fixed here and the birth dates below sit
    // on or one day beside its 14 and 18 year limits.
    const QDate d(2026, 12, 20);
    struct Case {
        QString cnp;
        int upTo14, over14; // what this one member counts as
    } cases[] = {
        {MakeCnp(QDate(1986, 12, 20)), 0, 0}, // 40 years: adult
        {MakeCnp(QDate(2008, 12, 19)), 0, 0}, // a day more than 18 years: adult
        {MakeCnp(QDate(2008, 12, 20)), 0, 1}, // exactly 18 years: still a child over 14
        {MakeCnp(QDate(2012, 12, 20)), 0, 1}, // exactly 14 years: over 14
        {MakeCnp(QDate(2012, 12, 21)), 1, 0}, // a day less than 14 years
        {MakeCnp(QDate(2021, 12, 20)), 1, 0}, // 5 years
        {QStringLiteral("123"), 0, 0},        // no birth date: adult
    };
    // A household of one shows the band of that single member. Adults appear in neither child
    // count, so both zeros mean adult and the member total must still be 1.
    for (const Case& c : cases) {
        const HouseholdCount h = CountHousehold(peopleBorn({c.cnp}), d);
        EXPECT_EQ(h.members, 1) << c.cnp.toStdString();
        EXPECT_EQ(h.upTo14, c.upTo14) << c.cnp.toStdString();
        EXPECT_EQ(h.over14, c.over14) << c.cnp.toStdString();
    }
    // 216 months before 28.02.2026 is 28.02.2008: someone born 29.02.2008 is not yet an adult.
    const HouseholdCount leap = CountHousehold(peopleBorn({MakeCnp(QDate(2008, 2, 29))}), QDate(2026, 2, 28));
    EXPECT_EQ(leap.over14, 1);
    // On the reference day these four are 40, 20, 15 and 5 years old: two adults, one child over
    // 14 and one up to 14.
    const HouseholdCount family =
        CountHousehold(peopleBorn({MakeCnp(QDate(1986, 12, 20)), MakeCnp(QDate(2006, 12, 20)),
                                   MakeCnp(QDate(2011, 12, 20)), MakeCnp(QDate(2021, 12, 20))}),
                       d);
    EXPECT_EQ(family.members, 4);
    EXPECT_EQ(family.income, Money::fromLei(400));
    EXPECT_EQ(family.upTo14, 1);
    EXPECT_EQ(family.over14, 1);
}

TEST(Household, FamilyNamePrefix) {
    // The prefix is the first word plus one space, ready for a given name to be typed after it.
    // Leading blanks are skipped, and a name of a single word gives an empty prefix rather than
    // that word.
    EXPECT_EQ(FamilyNamePrefix(QStringLiteral("POPESCU ION")), "POPESCU ");
    EXPECT_EQ(FamilyNamePrefix(QStringLiteral("  POP   \"ION\" ")), "POP ");
    EXPECT_EQ(FamilyNamePrefix(QStringLiteral("POPESCU")), "");
}

TEST_F(EditorLogic, InsertCopiesMembersAndFailsAsAWhole) {
    const QString work = ctx.tempFolder + QStringLiteral("/Work.dbf");
    // NROM wider than Oameni's, so the second member cannot be copied.
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE TABLE \"%1\" (NROM DECIMAL(12,0), NRCRT DECIMAL(12,0), "
                                         "TITULAR CHAR(32), CNP CHAR(13), VENIT DECIMAL(10,2), "
                                         "CALITATE CHAR(12))")
                              .arg(work)));
    // The new table may already be known by its name after the CREATE, so it is attached only when
    // it is not.
    ASSERT_TRUE(db().hasTable(QStringLiteral("Work")) || db().attach(QStringLiteral("Work"), work));
    // This row can be copied and the next cannot, so a copy that stopped halfway would leave
    // traces in the counts checked below.
    ASSERT_TRUE(
        db().exec(QStringLiteral("INSERT INTO Work VALUES (7, -2, 'POP ION', '1', 10.5, 'beneficiar')")));
    ASSERT_TRUE(
        db().exec(QStringLiteral("INSERT INTO Work VALUES (123456789012, -2, 'POP ANA', '2', 0, 'copil')")));

    Application a;
    a.nrcrt = 40;
    a.lunacrt = kFeb2022;
    a.subsemn = QStringLiteral("POP ION");
    a.tvenit = Money::fromLei(900);
    a.datacere = QDate(2022, 2, 3);
    QString error;
    EXPECT_FALSE(InsertApplication(db(), a, QStringLiteral("Work"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Both counts must be zero: neither the application row nor the member that did fit may
    // outlive the failed insert.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 0);

    // Removes the row that cannot be copied. The same application number 40 is then used again,
    // which works only if the first attempt left nothing behind.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM Work WHERE NROM>1000")));
    ASSERT_TRUE(InsertApplication(db(), a, QStringLiteral("Work"), &error)) << error.toStdString();
    // The Work row carried the number -2, and finding it under 40 shows that the copy takes the
    // application's number while NROM stays 7.
    const QList<Member> copied = MemberRows(db(), QStringLiteral("Oameni"), 40);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied[0].nrom, 7);
    // Money units are ten-thousandths of a leu: 10.5 lei is 105000 units.
    EXPECT_EQ(copied[0].venit, Money::fromUnits(105000));
    const auto back = LoadApplication(db(), 40);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->datacere, QDate(2022, 2, 3));
    // The decision was never filled in above, so it must come back as a null date and an empty
    // number, not as some default value.
    EXPECT_TRUE(back->datadisp.isNull());
    EXPECT_EQ(back->nrDisp, "");
    // A name other than a plain table name never reaches the statement.
    EXPECT_FALSE(InsertApplication(db(), a, QStringLiteral("Work; DROP TABLE Cereri"), &error));
}

TEST_F(EditorLogic, UpdateKeepsIdentityMonthAndDecision) {
    const qint64 id = addApplication(
        kJan2022, {{"NR_DISP", "15"}, {"DATADISP", QDate(2022, 1, 9)}, {"SUBSEMN", "POP ION"}});
    // Dereferenced without a check because the row was added just above. The test edits a loaded
    // copy, as a blank Application would also overwrite the other columns with empty values.
    Application a = *LoadApplication(db(), id);
    a.subsemn = QStringLiteral("POP IOANA");
    a.lunacrt = kFeb2022;            // not written
    a.nrDisp = QStringLiteral("99"); // not written
    // Clearing the date must have no effect either: the stored 9 January 2022 is expected back
    // below.
    a.datadisp = QDate();
    a.cuantum = Money::fromLei(225);
    QString error;
    ASSERT_TRUE(UpdateApplication(db(), a, &error)) << error.toStdString();
    const Application b = *LoadApplication(db(), id);
    EXPECT_EQ(b.subsemn, "POP IOANA");
    // Month, decision number and decision date keep their stored values although the copy held
    // others, while the name and the amount around them do change.
    EXPECT_EQ(b.lunacrt, kJan2022);
    EXPECT_EQ(b.nrDisp, "15");
    EXPECT_EQ(b.datadisp, QDate(2022, 1, 9));
    EXPECT_EQ(b.cuantum, Money::fromLei(225));
    // No application was added under this number. An update that matches no row has to report
    // failure, or the editor would take lost changes for saved ones.
    a.nrcrt = 999;
    EXPECT_FALSE(UpdateApplication(db(), a, &error));
}

TEST_F(EditorLogic, MemberDuplicateSearchOfTheMonth) {
    const QString cnp = MakeCnp(QDate(1980, 5, 6));
    // Same person, earlier month. The search is limited to one month, so the text below must name
    // application 12 and not this one, number 3.
    const qint64 jan = addApplication(kJan2022, {{"NR_CERE", 3}});
    addMember(jan, "POP ION", cnp, 0, "beneficiar");
    const qint64 feb = addApplication(kFeb2022, {{"NR_CERE", 12}, {"DATACERE", QDate(2022, 2, 1)}});
    const qint64 nrom = addMember(feb, "POP ION", cnp, 0, "beneficiar");

    // The last argument is the member row to leave out, and 0 leaves out none, as for a member not
    // stored yet.
    const auto found = FindMemberDuplicate(db(), kFeb2022, cnp, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(MemberDuplicateText(*found), "CNP existent la Membru, cererea nr.12/01.02.2022");
    EXPECT_FALSE(FindMemberDuplicate(db(), kFeb2022, cnp, nrom)); // the member being modified
    EXPECT_FALSE(FindMemberDuplicate(db(), kFeb2022, MakeCnp(QDate(1981, 1, 1)), 0));
}

TEST_F(EditorLogic, ContractDuplicateNeedsTheSameSupplierAndACode) {
    // One application holds both an electricity and a thermal contract, so the cases can show that
    // the kind letter decides which supplier and code columns are compared: E reads FURNE, CODCLE
    // and PODE, T reads FURNT and CODCLT.
    addApplication(kFeb2022, {{"NR_CERE", 5},
                              {"DATACERE", QDate(2022, 2, 2)},
                              {"SUBSEMN", "POP ION"},
                              {"FURNE", "ENEL"},
                              {"CODCLE", "C100"},
                              {"PODE", ""},
                              {"FURNT", "TERMO"},
                              {"CODCLT", "7"}});
    struct Case {
        QChar kind;
        const char *supplier, *client, *pod;
        bool found, client_, pod_;
    } cases[] = {
        {u'E', "ENEL", "C100", "", true, true, false},
        {u'E', "ENEL", "C999", "", false, false, false}, // empty PODs are no match
        {u'E', "EON", "C100", "", false, false, false},
        {u'T', "TERMO", "7", "", true, true, false},
        {u'T', "TERMO", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        const auto d = FindContractDuplicate(db(), c.kind, kFeb2022, -2, c.supplier, c.client, c.pod);
        // Must stop the test on a mismatch, because the flags are read from the result and an
        // empty one has none.
        ASSERT_EQ(bool(d), c.found) << c.supplier << " " << c.client;
        if (d) {
            EXPECT_EQ(d->sameClient, c.client_);
            EXPECT_EQ(d->samePod, c.pod_);
        }
    }
    // A second application in which client code and POD both match, so the message has to name
    // both of them.
    addApplication(kFeb2022, {{"NR_CERE", 6},
                              {"DATACERE", QDate(2022, 2, 3)},
                              {"SUBSEMN", "RUS ANA"},
                              {"FURNE", "EON"},
                              {"CODCLE", "X1"},
                              {"PODE", "RO005E"}});
    const auto both = FindContractDuplicate(db(), u'E', kFeb2022, -2, "EON", "X1", "RO005E");
    ASSERT_TRUE(both);
    EXPECT_EQ(ContractDuplicateText(*both),
              "Mai exista acelasi Cod de client si acelasi CLC (POD)\rla Cererea 6/03.02.2022 - RUS "
              "ANA!\rContinuam asa?");
    // Passing the application's own number leaves it out, so saving an existing application again
    // does not report it as its own duplicate.
    EXPECT_FALSE(FindContractDuplicate(db(), u'E', kFeb2022, lastNrcrt, "EON", "X1", "RO005E"));
}

TEST_F(EditorLogic, ReasonsFileIsCodePage1250ReadByAnotherReader) {
    const QString path = dir.path() + QStringLiteral("/Motive.lst");
    // The second reason uses the comma-below letters, which code page 1250 does not have, so
    // writing it needs a substitution.
    const QStringList reasons{QStringLiteral("Venit peste limita"),
                              QString::fromUtf8("Locuin\u021B\u0103 nelocuit\u0103 \u0219i goal\u0103")};
    ASSERT_TRUE(WriteReasons(path, reasons));
    QProcess py;
    // Python reads the raw bytes, so the check does not depend on the program's own reader. It
    // prints the number of CRLF pairs and the second line as hex of its UTF-8 form; hex holds no
    // blanks, so splitting the output on a space gives exactly two parts.
    py.start(QStringLiteral(TERMIVA_PYTHON),
             {QStringLiteral("-c"),
              QStringLiteral(
                  "import sys; d=open(sys.argv[1],'rb').read(); "
                  "print(d.count(b'\\r\\n'), d.decode('cp1250').splitlines()[1].encode('utf-8').hex())"),
              path});
    ASSERT_TRUE(py.waitForFinished(20000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(u' ');
    ASSERT_EQ(out.size(), 2) << py.readAllStandardError().toStdString();
    // Two pairs for two reasons: the last line is terminated as well.
    EXPECT_EQ(out[0], "2");
    // The comma-below letters are kept as the code page's cedilla letters.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(out[1].toLatin1())),
              QString::fromUtf8("Locuin\u0163\u0103 nelocuit\u0103 \u015Fi goal\u0103"));
    EXPECT_EQ(ReadReasons(path).value(0), "Venit peste limita");
}

TEST_F(EditorLogic, FailedSearchesAreNeverTakenForNoMatch) {
    const QString cnp = MakeCnp(QDate(1980, 5, 6));
    const qint64 jan = addApplication(kJan2022, {{"CNP", cnp}, {"NR_CERE", 3}});
    addMember(jan, "POP ION", cnp, 0, "beneficiar");
    const QString work = ctx.tempFolder + QStringLiteral("/Work.dbf");
    // Unlike the hand-made Work table of the insert test, this one is built by the program's own
    // function, so its columns are the ones the recall expects.
    ASSERT_TRUE(CreateMembersTable(ctx.db(), work));
    ASSERT_TRUE(db().hasTable(QStringLiteral("Work")) || db().attach(QStringLiteral("Work"), work));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO Work VALUES (7, -2, 'TYPED', '1', 0, 'copil')")));

    // Filled in far enough to pass the checks, so that a later refusal can come only from the
    // tables.
    ApplicationDraft d;
    d.monthCode = kFeb2022;
    d.statut = QStringLiteral("APROBAT");
    d.cnpSol = d.cnpG = cnp;
    d.nrCere = 5;
    d.anulDec = 2022;
    d.cuAjut = d.supG = true;
    d.nrLuni = 5;
    d.furnizor = QStringLiteral("ENGIE");
    d.codClient = QStringLiteral("C123");
    d.subSemn = d.titG = QStringLiteral("POP ION");
    d.localit = QStringLiteral("BACAU");
    d.nrMembri = 3;
    d.venitTotal = Money::fromLei(900);
    // Answers no to any question, so a check that asks before going on would end as a refusal.
    const AskContinue never = [](const QString&, const QString&) { return false; };
    ASSERT_FALSE(CheckApplication(db(), d, never)); // the draft passes while the tables answer

    // From here on a query on Oameni fails instead of returning no rows, which is the difference
    // this test is about.
    db().detach(QStringLiteral("Oameni"));
    QString error;
    // The recall keeps what the operator typed when the earlier members cannot be read.
    EXPECT_FALSE(RefillMembersFrom(db(), ctx.settingsFiles(), QStringLiteral("Work"), jan, -2, &error));
    EXPECT_FALSE(error.isEmpty());
    // The typed row is still there, so the recall may not empty Work before the earlier members
    // have been read.
    EXPECT_EQ(MemberRows(db(), QStringLiteral("Work"), -2).size(), 1);
    // Cleared so that a text found after the next call was set by that call.
    error.clear();
    EXPECT_FALSE(FindMemberDuplicate(db(), kJan2022, cnp, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    // The applicant-among-members search fails: the save stops with an error box.
    const auto failure = CheckApplication(db(), d, never);
    ASSERT_TRUE(failure);
    // No field is to blame when the tables cannot be read, so the result carries a title and a
    // text instead of pointing at a control.
    EXPECT_EQ(failure->field, ApplicationField::None);
    EXPECT_EQ(failure->errorTitle, "Memorare Cerere");
    EXPECT_TRUE(failure->errorText.startsWith("\rVerificarea cererii in luna de lucru nu s-a putut face.\r"));

    // Detached only now, so that the failures above come from Oameni alone.
    db().detach(QStringLiteral("Cereri"));
    error.clear();
    EXPECT_FALSE(FindContractDuplicate(db(), u'E', kFeb2022, -2, "ENEL", "C100", "", &error));
    EXPECT_FALSE(error.isEmpty());
}
