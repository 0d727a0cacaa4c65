// The application editor driven offscreen: saves read back, the checks, recall, duplicates, supplements.
#include "AddCerereU.h"
#include "AddMembruU.h"
#include "ApplicationChecks.h"
#include "CereriSave.h"
#include "EditorDialogs.h"
#include "EditorFixture.h"
#include "Members.h"
#include "RawSettings.h"
#include "SelSuplimentU.h"

#include "ActionLog.h"
#include "CNPEdit.h"
#include "Counters.h"
#include "ErrorUnit.h"
#include "NumarF.h"
#include "Seams.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Months are held as one running number, 12 * year + (month - 1): January 2022 is 12 * 2022 + 0 =
// 24264 and February is 24265. Subtracting 1 therefore gives the month before, also across a new
// year.
constexpr int kJan2022 = 24264;
const QString kFeb = QStringLiteral("02.2022");
constexpr int kFeb2022 = 24265;

// These CNPs go through the editor's own validity check, so they are built from a birth date
// instead of being typed in. The birth dates also drive the counts of children, so moving one can
// change Copii14 and Copii18 in the first test.
const QString kApplicant = MakeCnp(QDate(1980, 5, 6), 11);
const QString kTeen = MakeCnp(QDate(2007, 3, 1), 12, false); // 15 at the application date
const QString kChild = MakeCnp(QDate(2017, 1, 15), 13);      // 5

using Fill = std::function<void(TAddCerereF*)>;

// Drives the editor with no operator. A test queues a handler for the next dialog with
// EditorModal::push, then calls code that opens the dialog; the handler fills the fields and
// presses buttons by calling their click methods. Questions take their answers from
// Seams::pushAnswer, and the balloons and message boxes shown are read back from Seams. A dialog
// opened from inside another one gets its handler pushed from the outer handler, just before the
// click that opens it.
class EditorForms : public EditorFixture {
protected:
    // The clock and the working month are both put in February 2022 before the editor is built,
    // since dates, month checks and stored months depend on them. Counters may still be set after
    // this: the first test sets NrCere to 57 later and the opened dialog shows 57, so they are
    // read at opening and not at construction.
    void SetUp() override {
        EditorFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        EditorModal::clear();
        Seams::setNow(QDateTime(QDate(2022, 2, 15), QTime(10, 0)));
        EXPECT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), kFeb));
        editor = std::make_unique<TAddCerereF>();
    }
    // The editor goes first, while the fixture it works on still exists. A handler still pending
    // means that a dialog the test expected did not open, which would otherwise pass unnoticed.
    // The queue is then emptied so that a leftover handler cannot run in the next test.
    void TearDown() override {
        editor.reset();
        EXPECT_EQ(EditorModal::pending(), 0);
        EditorModal::clear();
        Seams::reset();
        EditorFixture::TearDown();
    }

    // An application that passes every check: 3 members, 900 lei (225 lei of aid).
    static void fillValid(TAddCerereF* f) {
        f->StatutD->setCurrentIndex(0);
        // The CNP must be entered before the other fields: setting it can start a recall, which
        // overwrites the name, the address, the contract and the number with those of an older
        // application.
        f->CNPSol->setText(kApplicant);
        f->SubSemn->setText(QStringLiteral("POPESCU ION"));
        f->SubSemnChange();
        f->CNPG->setText(kApplicant);
        // The number is read from the counter without using it up. After a recall the field may
        // hold the old application's number, and leaving it would make the duplicate checks depend
        // on earlier rows.
        f->Nr_Cere->setText(PeekCounterText(AppContext::instance()->settingsFiles(),
                                            settings::NrCere)); // not the recalled one
        f->Localit->setEditText(QStringLiteral("BACAU"));
        f->Adresa->setText(QStringLiteral("STR. MARE  NR. 1"));
        f->NrMembri->setText(QStringLiteral("3"));
        f->VenitTotal->setText(QStringLiteral("900"));
        f->Furnizor->setEditText(QStringLiteral("ENGIE ROMANIA"));
        f->CodClient->setText(QStringLiteral("C123456"));
        f->POD->setText(QStringLiteral("RO005G1"));
        f->AnulDec->setText(QStringLiteral("2022"));
        f->Nr_Luni->setText(QStringLiteral("5"));
    }

    // Opens the editor for a new application, lets fill play the clerk, presses "&Memoreaza",
    // and saves through the list's path. The new NRCRT or 0.
    qint64 addThroughEditor(const Fill& fill, const QString& month = kFeb) {
        EditorModal::push([fill](QDialog* d) {
            auto* f = static_cast<TAddCerereF*>(d);
            fill(f);
            f->B11Click();
        });
        return AddCerereSave(*editor, month);
    }

    // A member dialog that stores these values (checking the prefill first when asked).
    static void pushMember(const QString& name, const QString& cnp, const QString& income, int role,
                           std::function<void(TAddMembru*)> check = {}) {
        EditorModal::push([=](QDialog* d) {
            auto* m = static_cast<TAddMembru*>(d);
            if (check) check(m);
            m->Titular->setText(name);
            m->CNP->setText(cnp);
            m->Venit->setText(income);
            m->Calitate->setCurrentIndex(role);
            m->BitBtn1Click();
        });
    }

    // With no balloon shown this gives an empty text, so a test that expects one fails on a plain
    // comparison instead of reading the last element of an empty list.
    QString lastBalloon() const {
        return Seams::balloons().isEmpty() ? QString() : Seams::balloons().constLast().text;
    }
    QString lastBalloonAt() const {
        return Seams::balloons().isEmpty() ? QString() : Seams::balloons().constLast().controlName;
    }

    // One editor serves all the openings in a test, as in the running program, so what it keeps
    // between two uses is tested too. The pointer lets TearDown destroy it at a chosen moment.
    std::unique_ptr<TAddCerereF> editor;
};

} // namespace

TEST_F(EditorForms, NewApplicationWithThreeMembersIsStoredRowByRow) {
    EXPECT_TRUE(SetCounter(ctx.settingsFiles(), settings::NrCere, 57));
    // With this box ticked, adding a member recounts the number of members, the income and the
    // children in the application. Unticked, the totals stay as typed, which the modification test
    // relies on.
    EXPECT_TRUE(SetCounter(ctx.settingsFiles(), settings::Actualizare, 2)); // "Actualizare in cerere" ticked
    const qint64 id = addThroughEditor([](TAddCerereF* f) {
        EXPECT_EQ(f->windowTitle(), "Adaugare Cerere");
        EXPECT_EQ(f->Nr_Cere->text(), "57");
        EXPECT_TRUE(f->Actualizare->isChecked());
        fillValid(f);
        // In spite of its text, "IGNORED" is used: it replaces the prefilled name and is found
        // later as the first member's stored name. This shows that the prefill is a proposal the
        // clerk can overwrite.
        pushMember("IGNORED", kApplicant, "600", 0, [](TAddMembru* m) {
            EXPECT_EQ(m->Titular->text(), "POPESCU ION"); // the applicant first
            EXPECT_EQ(m->CNP->text(), kApplicant);
            EXPECT_EQ(m->Calitate->currentText(), "beneficiar");
        });
        f->BitBtn3Click();
        pushMember("POPESCU ANA", kTeen, "250.5", 3, [](TAddMembru* m) {
            EXPECT_EQ(m->Titular->text(), "POPESCU "); // then the family name and a blank
            EXPECT_EQ(m->CNP->text(), "");
            // The caret after it, nothing selected: typing the given name keeps the family name.
            QCoreApplication::processEvents();
            EXPECT_FALSE(m->Titular->hasSelectedText());
            EXPECT_EQ(m->Titular->cursorPosition(), 8);
            QTest::keyClicks(m->Titular, "ANA");
            EXPECT_EQ(m->Titular->text(), "POPESCU ANA");
        });
        f->BitBtn3Click();
        // The doubled blank and the quotation marks are there to be cleaned: the row is expected
        // to hold POPESCU MIHAI. The zero income is valid and still counts the child as a member.
        pushMember("POPESCU  \"MIHAI\"", kChild, "0", 3);
        f->BitBtn3Click();
        // The recount from the members.
        EXPECT_EQ(f->NrMembri->text(), "3");
        EXPECT_EQ(f->VenitTotal->text(), "850.5");
        // The two child counts do not overlap: the younger child is in Copii14 and the older one
        // in Copii18, so each is 1. Were the second to include the first, it would show 2.
        EXPECT_EQ(f->Copii14->text(), "1");
        EXPECT_EQ(f->Copii18->text(), "1");
        f->StCiv->setCurrentIndex(3);
        f->SitScol->setCurrentIndex(0);
        f->SitProf->setEditText(QStringLiteral("salariat"));
        f->NrCam->setText(QStringLiteral("2"));
        f->Asig->setChecked(true);
        f->L416->setChecked(true);
        // Small letters and blanks are accepted when typing; the account is stored in capitals
        // with the blanks removed, as the later comparison shows.
        f->Cont->setText(QStringLiteral("ro49 aaaa 1b31 0075 9384 0000"));
        f->CuModif->setChecked(true);
    });
    // This stops the test on failure, because the next lines dereference the loaded application
    // and a refused save has no row to load.
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Seams::balloons().isEmpty()) << lastBalloon().toStdString();

    const Application a = *LoadApplication(db(), id);
    EXPECT_EQ(a.lunacrt, kFeb2022);
    EXPECT_EQ(a.lunadec, 10 + 12 * 2022); // "11" of the defaults
    EXPECT_EQ(a.subsemn, "POPESCU ION");
    EXPECT_EQ(a.cnp, kApplicant);
    EXPECT_EQ(a.localit, "BACAU");
    EXPECT_EQ(a.adresa, "STR. MARE NR. 1");
    EXPECT_EQ(a.nrMembri, 3);
    // Money counts in ten-thousandths of a leu, so 850.5 lei is 8505000 units. Amounts compare
    // exactly, with no floating-point tolerance.
    EXPECT_EQ(a.tvenit, Money::fromUnits(8505000));
    EXPECT_EQ(a.venitm, Money::fromUnits(2835000)); // 283.50
    EXPECT_TRUE(a.l416);
    EXPECT_FALSE(a.asf);
    EXPECT_TRUE(a.cuajut);
    // The gas supplement is on without anyone ticking it, at 10 lei, while the other three
    // supplements start at zero. The rejection test has to untick it by hand for the same reason.
    EXPECT_EQ(a.sumag, Money::fromLei(10));
    EXPECT_EQ(a.sumal, Money());
    EXPECT_EQ(a.sumae, Money());
    EXPECT_EQ(a.sumat, Money());
    EXPECT_EQ(a.titg, "POPESCU ION");
    EXPECT_EQ(a.cnpg, kApplicant);
    EXPECT_EQ(a.furng, "ENGIE ROMANIA");
    EXPECT_EQ(a.codclg, "C123456");
    EXPECT_EQ(a.podg, "RO005G1");
    EXPECT_EQ(a.cuantum, Money::fromLei(225));
    EXPECT_EQ(a.nrLuni, 5);
    EXPECT_EQ(a.total, Money::fromLei(1125));
    EXPECT_EQ(a.nrDisp, "");
    EXPECT_EQ(a.nrCere, 57);
    EXPECT_EQ(a.datacere, QDate(2022, 2, 15));
    // No disposition exists yet, so its number is empty and its date is invalid. The Python output
    // further down shows the same two fields as '' and None.
    EXPECT_FALSE(a.datadisp.isValid());
    EXPECT_EQ(a.statut, "APROBAT");
    EXPECT_TRUE(a.cumodif);
    EXPECT_EQ(a.motivr, "");
    EXPECT_EQ(a.stciv, "DF");
    EXPECT_EQ(a.sitscol, "FS");
    EXPECT_EQ(a.nrcam, 2);
    EXPECT_TRUE(a.asig);
    EXPECT_EQ(a.copii14, 1);
    EXPECT_EQ(a.copii18, 1);
    EXPECT_EQ(a.sitprof, "salariat");
    EXPECT_EQ(a.cont, "RO49AAAA1B31007593840000");
    EXPECT_EQ(a.banca, "");

    const QList<Member> m = MemberRows(db(), QStringLiteral("Oameni"), id);
    ASSERT_EQ(m.size(), 3);
    const struct {
        const char* name;
        QString cnp;
        qint64 units;
        const char* role;
    } expected[] = {{"IGNORED", kApplicant, 6000000, "beneficiar"},
                    {"POPESCU ANA", kTeen, 2505000, "copil"},
                    {"POPESCU MIHAI", kChild, 0, "copil"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i].nrcrt, id);
        EXPECT_EQ(m[i].titular, expected[i].name);
        EXPECT_EQ(m[i].cnp, expected[i].cnp);
        EXPECT_EQ(m[i].venit.units(), expected[i].units);
        EXPECT_EQ(m[i].calitate, expected[i].role);
    }
    // The members keep the order in which they were entered, because their NROM values rise. The
    // recall test depends on that order when it compares copied members by index.
    EXPECT_LT(m[0].nrom, m[1].nrom);
    // The editor's member file must not outlive the save. When there is no path at all, a name
    // that is not expected to exist stands in, so that case also counts as removed.
    EXPECT_FALSE(
        QFile::exists(editor->memberFile().isEmpty() ? QStringLiteral("/none") : editor->memberFile()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 3);
    EXPECT_EQ(logLines(), QStringList{"Adaugare Cerere 57 - POPESCU ION"});

    // The files as a reader nobody here wrote sees them.
    QProcess py;
    py.start(
        QStringLiteral(TERMIVA_PYTHON),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, dbfread\n"
                        "c=[r for r in dbfread.DBF(sys.argv[1]+'/Cereri.dbf')]\n"
                        "o=[r for r in dbfread.DBF(sys.argv[1]+'/Oameni.dbf')]\n"
                        "r=c[0]\n"
                        "print(len(c), r['SUBSEMN'], r['TVENIT'], r['VENITM'], r['DATACERE'], r['CUANTUM'], "
                        "r['TOTAL'], repr(r['NR_DISP']), r['DATADISP'], "
                        "'/'.join(m['TITULAR']+':'+m['CALITATE'] for m in o if m['NRCRT']==r['NRCRT']))"),
         ctx.dataFolder});
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "1 POPESCU ION 850.5 283.5 2022-02-15 225.0 1125.0 '' None "
              "IGNORED:beneficiar/POPESCU ANA:copil/POPESCU MIHAI:copil")
        << py.readAllStandardError().toStdString();
    // A successful save moves the counter past the number used, from 57 to 58. LunaI holds the
    // month counted from zero, so 10 stands for the "11" shown in the list, as in lunadec.
    EXPECT_EQ(PeekCounter(ctx.settingsFiles(), settings::NrCere), 58);
    EXPECT_EQ(ReadSetting(QStringLiteral("CONSTANTE"), QStringLiteral("LunaI")), "10");
}

// Each case starts from an application that passes, then spoils one thing, so the balloon that
// appears belongs to that one check. Since the same editor is reused, the cases count on each
// opening starting afresh: fillValid would not repair a bad account or child count left by an
// earlier case.
TEST_F(EditorForms, EveryCheckStopsAtItsControlWithItsMessage) {
    struct Case {
        const char* name;
        Fill change;
        QString balloon, control;
        QString box; // title of a message box shown (empty: none)
        QString month = kFeb;
        std::function<void(EditorForms*)> data = {};
    };
    const QString other = MakeCnp(QDate(1975, 1, 2), 21);
    // The order of the strings is the balloon, the control it points at, then the title of the
    // box. A case with data adds its own rows first; the one passing an empty month tests the
    // working month itself.
    const std::vector<Case> cases{
        {"account",
         [](TAddCerereF* f) {
             f->Cont->setText("   ");
             EXPECT_EQ(f->Banca->text(), ""); // the account is optional: no warning when empty
             // Only the last digit differs from the account that the first test saves, so the
             // length and form are right and it is the check digits that fail.
             f->Cont->setText("RO49AAAA1B31007593840001");
             EXPECT_EQ(f->Banca->text(), "Cont incorect !"); // while typing
         },
         "Cont incorect!", "Cont", ""},
        {"cnp", [](TAddCerereF* f) { f->CNPSol->setText("1800506"); }, "CNP incorect!", "CNPSol", ""},
        {"number", [](TAddCerereF* f) { f->Nr_Cere->setText("0"); }, "Numar de cerere incorect!", "Nr_Cere",
         ""},
        {"year", [](TAddCerereF* f) { f->AnulDec->setText("2020"); }, "Anul este incorect!", "AnulDec", ""},
        {"period", [](TAddCerereF* f) { f->Nr_Luni->setText("0"); }, "Perioada incorecta pentru Ajutor!",
         "Nr_Luni", ""},
        {"supplier", [](TAddCerereF* f) { f->Furnizor->setEditText(" EON "); }, "Lipseste Furnziorul!",
         "Furnizor", ""},
        {"client", [](TAddCerereF* f) { f->CodClient->setText("12"); }, "Lipseste Cod Client!", "CodClient",
         ""},
        {"applicant", [](TAddCerereF* f) { f->SubSemn->setText("  \" "); },
         "Lipseste numele si prenumele Subsemnatului!", "SubSemn", ""},
        {"holder", [](TAddCerereF* f) { f->TitG->clear(); }, "Lipseste numele si prenumele Titularului!",
         "TitG", ""},
        {"holderCnp", [](TAddCerereF* f) { f->CNPG->clear(); }, "CNP Titular incorect!", "CNPG", ""},
        {"locality", [](TAddCerereF* f) { f->Localit->setEditText("  "); },
         "Lipseste Localitatea titularului!", "Localit", ""},
        {"members", [](TAddCerereF* f) { f->NrMembri->setText("0"); }, "Numar de membri incorect!",
         "NrMembri", ""},
        {"reason",
         [](TAddCerereF* f) {
             f->StatutD->setCurrentText("RESPINS");
             f->MotivC->setEditText("  ");
         },
         "Nu ati scris motivul!", "MotivC", ""},
        {"children",
         [](TAddCerereF* f) {
             // Two and one children make 3, equal to the 3 members. That is refused already, so
             // the check leaves room for at least one adult.
             f->Copii14->setText("2");
             f->Copii18->setText("1");
         },
         "Mai multi copii decat membri!", "Copii14", ""},
        {"month", [](TAddCerereF*) {}, "Luna in lucru incorecta!", "NrMembri", "", QString()},
        {"sameApplicant", [](TAddCerereF*) {}, "", "", "CNP existent", kFeb,
         [](EditorForms* t) {
             // No answer is pushed for the question this raises. The save must still end in 0, so
             // a question without a scripted answer does not count as Da.
             t->addApplication(kFeb2022, {{"CNP", kApplicant}, {"NR_CERE", 90}});
         }},
        {"sameNumber", [](TAddCerereF* f) { f->Nr_Cere->setText("90"); },
         "Mai exista acest numar de cerere in luna aceasta!", "Nr_Cere", "", kFeb,
         [](EditorForms* t) {
             // The CNP differs from the applicant's on purpose. With the same one, the question
             // about the applicant would come first and the check of the number would not be
             // reached.
             t->addApplication(kFeb2022, {{"CNP", "x"}, {"NR_CERE", 90}});
         }},
        {"memberElsewhere", [](TAddCerereF*) {}, "", "", "Validare Cerere", kFeb,
         [](EditorForms* t) {
             t->addMember(t->addApplication(kFeb2022, {{"NR_CERE", 91}}), "RUS ANA", kApplicant, 0,
                          "partener");
         }},
        {"qualifies",
         [](TAddCerereF* f) {
             // The income is 3000 / 2 = 1500 lei a member, too much for an application marked as
             // approved. This is the case that shows both a message box and a balloon.
             f->NrMembri->setText("2");
             f->VenitTotal->setText("3000");
         },
         "Cererea NU poate fi APROBAT!", "StatutD", "Memorare Cerere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seams::reset();
        if (c.data) c.data(this);
        qsizetype before = 0;
        // The variable captured by reference is safe to use because the handler runs inside
        // AddCerereSave, within the same turn of the loop.
        EditorModal::push([&c, &before](QDialog* d) {
            auto* f = static_cast<TAddCerereF*>(d);
            fillValid(f);
            c.change(f);
            before = Seams::balloons().size(); // the recall's balloon is not a check's
            f->B11Click();
            EXPECT_FALSE(f->accepted());
        });
        EXPECT_EQ(AddCerereSave(*editor, c.month), 0);
        EXPECT_EQ(Seams::balloons().size() > before ? lastBalloon() : QString(), c.balloon);
        EXPECT_EQ(Seams::balloons().size() > before ? lastBalloonAt() : QString(), c.control);
        EXPECT_EQ(Seams::messages().isEmpty() ? QString() : Seams::messages().constFirst().title, c.box);
        // Rows left by one case would set off the duplicate checks of the next, so both tables are
        // emptied after each turn.
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM Cereri")));
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM Oameni")));
    }
    // The texts of the two questions and of the error box.
    Seams::reset();
    addMember(addApplication(kFeb2022, {{"NR_CERE", 91}}), "RUS ANA", kApplicant, 0, "partener");
    EXPECT_EQ(addThroughEditor(fillValid), 0);
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].text,
              "Acest CNP exista la Cererea \r91 la Membrul: RUS ANA!\rContinuam asa?");
    EXPECT_EQ(Seams::messages()[0].kind, kMsgWarning);
}

// The applicant's CNP may appear twice in a month if the clerk agrees, but the request number may
// not. The third attempt shows the order: Da gets past the question on the applicant, then the
// number 90 is refused with a balloon and no question. In March neither check finds anything, so
// no answer is needed.
TEST_F(EditorForms, DuplicateWarningsAnsweredDaAndNu) {
    addApplication(kFeb2022, {{"CNP", kApplicant}, {"NR_CERE", 90}, {"SUBSEMN", "POPESCU ION"}});
    Seams::pushAnswer(kResNu);
    EXPECT_EQ(addThroughEditor(fillValid), 0);
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].text,
              "Exista deja acest titular in luna aceasta!\rIntroducem totusi cererea asa?");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri")), 1);

    Seams::reset();
    Seams::pushAnswer(kResDa);
    EXPECT_GT(addThroughEditor(fillValid), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE CNP=?1"), {kApplicant}), 2);

    // The same request number is refused in the month, accepted in another.
    Seams::reset();
    Seams::pushAnswer(kResDa);
    EXPECT_EQ(addThroughEditor([](TAddCerereF* f) {
                  fillValid(f);
                  f->Nr_Cere->setText("90");
              }),
              0);
    EXPECT_EQ(lastBalloon(), "Mai exista acest numar de cerere in luna aceasta!");
    Seams::reset();
    EXPECT_GT(addThroughEditor(
                  [](TAddCerereF* f) {
                      fillValid(f);
                      f->Nr_Cere->setText("90");
                  },
                  QStringLiteral("03.2022")),
              0);
}

// A CNP with applications in several months recalls the latest: January is taken over December,
// and December's member ALTCINEVA does not appear among the two copied. Members are copied as new
// rows, while amounts are worked out again instead of being copied.
TEST_F(EditorForms, RecallFromAnEarlierMonthCopiesTheHouseholdWithNewIds) {
    const qint64 jan = addApplication(kJan2022, {{"CNP", kApplicant},
                                                 {"SUBSEMN", "POPESCU ION"},
                                                 {"TITG", "POPESCU MARIA"},
                                                 {"CNPG", kTeen},
                                                 {"LOCALIT", "BACAU"},
                                                 {"ADRESA", "STR. MICA 2"},
                                                 {"FURNG", "ENGIE"},
                                                 {"CODCLG", "G77"},
                                                 {"PODG", "P1"},
                                                 {"NR_MEMBRI", 2},
                                                 {"TVENIT", 1500.5},
                                                 {"ASF", "X"},
                                                 {"NR_CERE", 17},
                                                 {"DATACERE", QDate(2022, 1, 10)},
                                                 {"SUMAL", 20},
                                                 {"SUMAG", 10},
                                                 {"SUMAE", 70},
                                                 {"TITE", "POPESCU ION"},
                                                 {"CNPE", kApplicant},
                                                 {"FURNE", "ENEL"},
                                                 {"CODCLE", "E55"},
                                                 {"PODE", "RO5"},
                                                 {"SUMAT", 10},
                                                 {"FURNT", "TERMO"}});
    // It is added after the January row, so being the most recently inserted is not enough to be
    // chosen; the month decides.
    const qint64 older = addApplication(kJan2022 - 1, {{"CNP", kApplicant}, {"NR_CERE", 3}});
    addMember(jan, "POPESCU ION", kApplicant, 1000.5, "beneficiar");
    addMember(jan, "POPESCU MARIA", kTeen, 500, "copil");
    addMember(older, "ALTCINEVA", kChild, 1, "copil");
    EXPECT_TRUE(SetCounter(ctx.settingsFiles(), settings::Nrom, 100));
    EXPECT_TRUE(SetCounter(ctx.settingsFiles(), settings::NrCere, 40));
    EXPECT_TRUE(SetCounter(ctx.settingsFiles(), settings::Actualizare, 1));
    // The January row stores 20 for this supplement. Raising the table to 25 makes it visible
    // whether the recall copies the old amount or takes the current one.
    SetCurrentEntitlementTable([] {
        auto t = EntitlementTable::defaults();
        t.ind[EntitlementTable::IndL] = "25";
        return t;
    }());

    const qint64 id = addThroughEditor([](TAddCerereF* f) {
        // Setting the text runs the whole recall before returning, so the lines below can check
        // its results at once.
        f->CNPSol->setText(kApplicant);
        EXPECT_EQ(Seams::balloons().constLast().text, "A mai depus cererea nr.17 / 10.01.2022.");
        EXPECT_EQ(Seams::balloons().constLast().controlName, "CNPSol");
        EXPECT_EQ(f->SubSemn->text(), "POPESCU ION");
        EXPECT_EQ(f->TitG->text(), "POPESCU MARIA");
        EXPECT_EQ(f->CNPG->text(), kTeen);
        EXPECT_EQ(f->Localit->currentText(), "BACAU");
        EXPECT_EQ(f->VenitTotal->text(), "1500.5");
        EXPECT_EQ(f->Nr_Cere->text(), "17");
        EXPECT_TRUE(f->ASF->isChecked());
        EXPECT_EQ(f->SumaLC->text(), "25"); // at today's table
        // The stored amount was 70, the one for electricity as the only source. The recall brings
        // the contract back at the ordinary 30, and that is also what gets saved.
        EXPECT_EQ(f->SumaEC->text(), "30");
        EXPECT_EQ(f->SumaTC->text(), "0"); // the thermal supplement is not copied
        EXPECT_EQ(f->SMDBGrid2->rowCount(), 2);
        EXPECT_EQ(f->SMDBGrid2->currentRow(), 1);
        // The recalled number 17 is replaced by 41 although the counter stood at 40. After the
        // save the editor proposes 42, so the counter follows the number actually used.
        f->Nr_Cere->setText(QStringLiteral("41"));
        f->VenitTotal->setText(QStringLiteral("600"));
        f->B11Click();
    });
    ASSERT_GT(id, 0);
    const QList<Member> copied = MemberRows(db(), QStringLiteral("Oameni"), id);
    ASSERT_EQ(copied.size(), 2);
    // The copies take their NROM from the counter set to 100 above, giving 100 and 101. The
    // January members keep their own rows, so both applications have a household.
    EXPECT_EQ(copied[0].nrom, 100);
    EXPECT_EQ(copied[1].nrom, 101);
    EXPECT_EQ(copied[0].venit, Money::fromUnits(10005000));
    EXPECT_EQ(copied[1].titular, "POPESCU MARIA");
    EXPECT_EQ(MemberRows(db(), QStringLiteral("Oameni"), jan).size(), 2); // the old ones stay
    const Application a = *LoadApplication(db(), id);
    EXPECT_EQ(a.sumae, Money::fromLei(30));
    EXPECT_EQ(a.furne, "ENEL");
    EXPECT_EQ(a.sumat, Money());
    EXPECT_EQ(a.furnt, "");

    // A VMG beneficiary, and "numerotare noua" keeping the proposed number.
    addApplication(1, {{"CNP", kTeen}, {"NR_CERE", 8}, {"DATACERE", QDate(2021, 11, 3)}});
    Seams::reset();
    EditorModal::push([](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        // The box must be ticked before the CNP is set, since the recall runs at that moment and
        // would otherwise put 8 in the number field. The handler ends without pressing B11, so
        // nothing is saved and just the balloon and the number are checked.
        f->NewNo->setChecked(true);
        f->CNPSol->setText(kTeen);
        EXPECT_EQ(f->Nr_Cere->text(), "42");
    });
    AddCerereSave(*editor, kFeb);
    EXPECT_EQ(lastBalloon(), "Beneficiar VMG cererea nr.8 / 03.11.2021.");
}

// While an existing application is edited, changes to its members go straight to the table, but
// the application's own fields wait for B11. The test first leaves the dialog without saving, then
// edits again and saves, to show both halves of that rule.
TEST_F(EditorForms, ModifyingEditsMembersAtOnceAndUpdatesTheRow) {
    const qint64 id = addApplication(kFeb2022, {{"CNP", kApplicant},
                                                {"SUBSEMN", "POPESCU ION"},
                                                {"TITG", "POPESCU ION"},
                                                {"CNPG", kApplicant},
                                                {"LOCALIT", "BACAU"},
                                                {"NR_MEMBRI", 2},
                                                {"TVENIT", 600},
                                                {"FURNG", "ENGIE"},
                                                {"CODCLG", "G77"},
                                                {"NR_CERE", 5},
                                                {"DATACERE", QDate(2022, 2, 1)},
                                                {"STATUT", "APROBAT"},
                                                {"CUAJUT", "X"},
                                                {"NR_LUNI", 4},
                                                {"LUNADEC", 10 + 12 * 2021},
                                                {"NR_DISP", "12"},
                                                {"DATADISP", QDate(2022, 2, 5)},
                                                {"SUMAE", 70},
                                                {"FURNE", "ENEL"},
                                                {"CODCLE", "E55"},
                                                {"TITE", "POPESCU ION"},
                                                {"CNPE", kApplicant},
                                                {"STCIV", "V"}});
    addMember(id, "POPESCU ION", kApplicant, 600, "beneficiar");
    const qint64 second = addMember(id, "POPESCU ANA", kTeen, 0, "copil");
    const qint64 other = addApplication(kFeb2022, {{"NR_CERE", 6}, {"DATACERE", QDate(2022, 2, 2)}});
    // This person is a member of another application in the same month, so that trying to add him
    // below meets the check for a CNP already in use.
    addMember(other, "IONESCU DAN", kChild, 0, "copil");

    // A member deleted and then "&Renunt": the member stays deleted, the row unchanged.
    Seams::pushAnswer(kResDa);
    EditorModal::push([&](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        EXPECT_EQ(f->windowTitle(), "Modificare cerere");
        EXPECT_EQ(f->StCiv->currentText(), "Vaduv /a");
        EXPECT_EQ(f->LunaDec->currentText(), "11");
        EXPECT_EQ(f->AnulDec->text(), "2021");
        EXPECT_TRUE(Seams::balloons().isEmpty()); // no recall while loading
        // Row 1 is the second member, POPESCU ANA. The Da pushed before the dialog opened answers
        // the question about deleting her.
        f->SMDBGrid2->selectRow(1);
        f->BitBtn5Click();
        EXPECT_EQ(f->NrMembri->text(), "2"); // "Actualizare in cerere" unticked: totals stay
        f->Adresa->setText(QStringLiteral("NU SE PASTREAZA"));
    });
    EXPECT_FALSE(EditCerereSave(*editor, id, kFeb));
    EXPECT_EQ(Seams::messages().constLast().text, "Stergeti pe POPESCU ANA ?");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NROM=?1"), {second}), 0);
    EXPECT_EQ(LoadApplication(db(), id)->adresa, "");

    // A member whose CNP is already a member in the month is refused; stored documents go on Da.
    QFile(ctx.dataFolder + QStringLiteral("/C%1.rtf").arg(id)).open(QIODevice::WriteOnly);
    QFile(ctx.dataFolder + QStringLiteral("/A%1.rtf").arg(id)).open(QIODevice::WriteOnly);
    Seams::reset();
    Seams::pushAnswer(kResDa);
    EditorModal::push([&](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        pushMember("IONESCU DAN", kChild, "0", 3);
        f->BitBtn3Click();
        EXPECT_TRUE(lastBalloon().startsWith("CNP existent la Membru, cererea nr.6/02.02.2022"));
        // One member is left after the earlier deletion, and the refused one must not appear in
        // the grid.
        EXPECT_EQ(f->SMDBGrid2->rowCount(), 1);
        // The electricity dialog opens on the stored "only source" amount.
        EditorModal::push([](QDialog* s) {
            auto* dlg = static_cast<TSelSupliment*>(s);
            EXPECT_TRUE(dlg->Singura->isChecked());
            EXPECT_TRUE(dlg->DelBut->isEnabled());
            EXPECT_FALSE(dlg->POD->isHidden());
            dlg->Singura->setChecked(false);
            dlg->MemoButClick();
        });
        f->SubEBClick();
        EXPECT_EQ(f->SumaEC->text(), "30");
        f->Adresa->setText(QStringLiteral("STR. NOUA 3"));
        f->B11Click();
    });
    ASSERT_TRUE(EditCerereSave(*editor, id, kFeb));
    EXPECT_FALSE(QFile::exists(ctx.dataFolder + QStringLiteral("/C%1.rtf").arg(id)));
    EXPECT_FALSE(QFile::exists(ctx.dataFolder + QStringLiteral("/A%1.rtf").arg(id)));
    const Application a = *LoadApplication(db(), id);
    EXPECT_EQ(a.adresa, "STR. NOUA 3");
    EXPECT_EQ(a.sumae, Money::fromLei(30));
    EXPECT_EQ(a.nrDisp, "12");
    EXPECT_EQ(a.datadisp, QDate(2022, 2, 5));
    EXPECT_EQ(a.lunacrt, kFeb2022);
    // The divisor is the stored NrMembri of 2, although one member row remains, because the totals
    // were not recounted. The total is 225 * 4 months = 900 lei.
    EXPECT_EQ(a.cuantum, Money::fromLei(225)); // 600 / 2 = 300 a member
    EXPECT_EQ(a.total, Money::fromLei(900));
    EXPECT_EQ(logLines().constLast(), "Modificare Cerere 5 - POPESCU ION");
}

// An income of 3000 / 2 = 1500 lei a member fails the approval check in the earlier table, but it
// may be saved as RESPINS. All amounts then become zero, including the supplements ticked and
// filled in beforehand.
TEST_F(EditorForms, RejectedApplicationLosesItsSupplementsAndKeepsItsReason) {
    const qint64 id = addThroughEditor([](TAddCerereF* f) {
        fillValid(f);
        f->NrMembri->setText(QStringLiteral("2"));
        f->VenitTotal->setText(QStringLiteral("3000"));
        f->SupL->setChecked(true);
        // setChecked does not send Qt's clicked signal, so the click method is called by hand to
        // bring the amount in line with the box.
        f->SupLClick();
        EXPECT_EQ(f->SumaLC->text(), "20");
        f->SupG->setChecked(false);
        f->SupGClick();
        EXPECT_EQ(f->SumaGC->text(), "0");
        // A thermal contract; a one-character client code is enough.
        EditorModal::push([](QDialog* s) {
            auto* dlg = static_cast<TSelSupliment*>(s);
            EXPECT_TRUE(dlg->POD->isHidden());
            EXPECT_FALSE(dlg->DelBut->isEnabled());
            EXPECT_EQ(dlg->Titular->text(), "POPESCU ION"); // proposed from the gas contract
            dlg->Furnizor->setEditText(QStringLiteral("TERMO"));
            // In the electricity dialog a two-character code such as AB is refused, so the minimum
            // length depends on the kind of supplement.
            dlg->CodClient->setText(QStringLiteral("7"));
            dlg->MemoButClick();
        });
        f->SupTBClick();
        EXPECT_EQ(f->SumaTC->text(), "10");
        f->StatutD->setCurrentText(QStringLiteral("RESPINS"));
        // The blank at the end is meant to be trimmed, both in the stored row and in the list of
        // reasons. Otherwise the same reason could be offered twice in slightly different forms.
        f->MotivC->setEditText(QStringLiteral("VENIT PESTE LIMITA "));
        f->B11Click();
    });
    ASSERT_GT(id, 0);
    const Application a = *LoadApplication(db(), id);
    EXPECT_EQ(a.statut, "RESPINS");
    EXPECT_TRUE(a.cuajut);
    EXPECT_EQ(a.cuantum, Money());
    EXPECT_EQ(a.total, Money());
    EXPECT_EQ(a.sumal + a.sumag + a.sumat + a.sumae, Money());
    EXPECT_EQ(a.furnt, "");
    EXPECT_EQ(a.titt, "POPESCU ION"); // the holder stays
    EXPECT_EQ(a.motivr, "VENIT PESTE LIMITA");
    EXPECT_EQ(ReadReasons(ctx.programFolder + QStringLiteral("/Motive.lst")),
              QStringList{"VENIT PESTE LIMITA"});

    // The reason is offered at the next use; the heating aid unticked accepts 0 months.
    Seams::reset();
    // The status chosen last time is still there at the next opening, so the handler sets it back
    // to approved before filling in the rest.
    const qint64 next = addThroughEditor([](TAddCerereF* f) {
        EXPECT_EQ(f->MotivC->count(), 1);
        EXPECT_EQ(f->StatutD->currentText(), "RESPINS"); // kept from the previous use
        EXPECT_FALSE(f->MotivC->isHidden());
        f->StatutD->setCurrentText(QStringLiteral("APROBAT"));
        fillValid(f);
        // This month already holds an application from kApplicant, so keeping that CNP would raise
        // the duplicate question. The holder's CNP is then changed to match.
        f->CNPSol->setText(MakeCnp(QDate(1990, 1, 1), 31));
        f->CNPG->setText(f->CNPSol->text());
        f->CuAjut->setChecked(false);
        // Zero months is refused in the table of checks with "Perioada incorecta pentru Ajutor!".
        // Here it passes because the aid is unticked, and the amount stored is zero.
        f->Nr_Luni->setText(QStringLiteral("0"));
    });
    ASSERT_GT(next, 0) << lastBalloon().toStdString();
    EXPECT_EQ(LoadApplication(db(), next)->cuantum, Money());
}

// Tests the supplement dialog directly, without opening it: the fields are set and the button
// methods called on the editor's own instance. The rows of the table get one field further each
// time, which shows the order of the checks: holder, CNP, supplier, client code.
TEST_F(EditorForms, SupplementDialogChecksAndDuplicateContract) {
    addApplication(kFeb2022, {{"NR_CERE", 6},
                              {"DATACERE", QDate(2022, 2, 3)},
                              {"SUBSEMN", "RUS ANA"},
                              {"FURNE", "ENEL"},
                              {"CODCLE", "X100"},
                              {"PODE", "RO5E"}});
    TSelSupliment& dlg = *editor->supplementDialog();
    struct Case {
        const char *titular, *cnp, *supplier, *client, *pod;
        QString balloon, control;
    } cases[] = {
        {"", "", "", "", "", "Lipseste Titularul de contract!", "Titular"},
        {"POP ION", "123", "", "", "", "CNP incorect!", "CNP"},
        {"POP ION", "", "", "", "", "CNP incorect!", "CNP"},
        {"POP ION", nullptr, " ", "", "", "Lipseste Furnizorul!", "Furnizor"},
        {"POP ION", nullptr, "ENEL", "AB", "", "Lipseste Codul de Client!", "CodClient"},
    };
    for (const Case& c : cases) {
        Seams::reset();
        // Each turn prepares the dialog again before filling it in, because the same instance is
        // used throughout and would otherwise carry values over from the turn before.
        dlg.PrepareSupplement(u'E');
        dlg.setSearch(kFeb2022, -2);
        dlg.Titular->setText(c.titular);
        dlg.CNP->setText(c.cnp ? QString::fromLatin1(c.cnp) : kApplicant);
        dlg.Furnizor->setEditText(c.supplier);
        dlg.CodClient->setText(c.client);
        dlg.MemoButClick();
        EXPECT_EQ(lastBalloon(), c.balloon);
        EXPECT_EQ(lastBalloonAt(), c.control);
    }
    // The same client code, then the same consumption place as well: Nu keeps the dialog, Da accepts.
    for (const bool samePod : {false, true}) {
        Seams::reset();
        Seams::pushAnswer(kResNu);
        Seams::pushAnswer(kResDa);
        dlg.PrepareSupplement(u'E');
        dlg.setSearch(kFeb2022, -2);
        dlg.Titular->setText("POP ION");
        dlg.CNP->setText(kApplicant);
        dlg.Furnizor->setEditText("ENEL");
        dlg.CodClient->setText("X100");
        dlg.POD->setText(samePod ? "RO5E" : "RO9");
        // The second turn begins with Accepted left over from the first. Without this reset, the
        // check after Nu could not tell a dialog that stayed open from an old result.
        dlg.setResult(QDialog::Rejected);
        dlg.MemoButClick();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(Seams::messages()[0].text.startsWith(
            samePod
                ? "Mai exista acelasi Cod de client si acelasi CLC (POD)\rla Cererea 6/03.02.2022 - RUS ANA!"
                : "Mai exista acelasi Cod de client\rla Cererea 6/03.02.2022 - RUS ANA!"));
        EXPECT_EQ(Seams::messages()[0].title, "Verificare Coduri");
        dlg.MemoButClick();
        EXPECT_EQ(dlg.result(), int(TSelSupliment::Accepted));
        EXPECT_TRUE(dlg.MemoBut->isEnabled());
    }
    // "&Sterge" removes the supplement from the editor.
    editor->electric = {"POP ION", kApplicant, "ENEL", "X100", "", Money::fromLei(30)};
    Seams::reset();
    Seams::pushAnswer(kResDa);
    EditorModal::push([](QDialog* s) { static_cast<TSelSupliment*>(s)->DelButClick(); });
    editor->SubEBClick();
    EXPECT_EQ(Seams::messages().constLast().title, "Stergere Supliment");
    EXPECT_EQ(editor->electric.furnizor, "");
    EXPECT_EQ(editor->electric.suma, Money());
    EXPECT_EQ(editor->SumaEC->text(), "0");
}

// The dialog is used without being opened. The name is checked before the CNP and is cleaned at
// once, so "POP  ION" loses its extra blank even though the CNP is then refused.
TEST_F(EditorForms, MemberDialogChecks) {
    TAddMembru& m = *editor->memberDialog();
    m.Titular->setText("  ");
    m.BitBtn1Click();
    EXPECT_EQ(lastBalloon(), "Lipseste numele omului!");
    m.Titular->setText("POP  ION");
    // This number has 13 digits and a possible date, but the wrong control digit. The weighted sum
    // of the first twelve is 6 + 56 + 20 + 18 + 32 + 9 = 141, and 141 mod 11 = 9, while the last
    // digit is 1.
    m.CNP->setText("3800506040011");
    m.BitBtn1Click();
    EXPECT_EQ(lastBalloon(), "CNP aiurit!");
    EXPECT_EQ(m.Titular->text(), "POP ION");
    m.Goleste->setChecked(true);
    m.GolesteClick();
    EXPECT_EQ(m.Titular->text(), "");
    EXPECT_EQ(m.CNP->text(), "");
}

// The recall lets window messages run, so the CNP can change while it is working. The new value
// must be handled after the first recall, once, and its data must be what remains on the form. The
// row with month value 2 is reported as an ASF beneficiary.
TEST_F(EditorForms, CnpChangedDuringARecallIsRecalledOnceMore) {
    addApplication(
        kJan2022,
        {{"CNP", kApplicant}, {"SUBSEMN", "POPESCU ION"}, {"NR_CERE", 17}, {"DATACERE", QDate(2022, 1, 10)}});
    addApplication(
        2, {{"CNP", kTeen}, {"SUBSEMN", "POPESCU ANA"}, {"NR_CERE", 4}, {"DATACERE", QDate(2021, 12, 1)}});
    EditorModal::push([](QDialog* d) {
        auto* f = static_cast<TAddCerereF*>(d);
        // The operator types another CNP while the first recall lets the window messages run.
        QTimer::singleShot(0, f, [f] { f->CNPSol->setText(kTeen); });
        f->CNPSol->setText(kApplicant);
        EXPECT_EQ(f->SubSemn->text(), "POPESCU ANA");
        EXPECT_EQ(f->Nr_Cere->text(), "4");
    });
    AddCerereSave(*editor, kFeb);
    // Exactly two balloons show that both applicants were recalled, the first completely, and that
    // the second was not recalled twice.
    ASSERT_EQ(Seams::balloons().size(), 2);
    EXPECT_EQ(Seams::balloons()[0].text, "A mai depus cererea nr.17 / 10.01.2022.");
    EXPECT_EQ(Seams::balloons()[1].text, "Beneficiar ASF cererea nr.4 / 01.12.2021.");
}

// A failed search must not be taken for "no duplicate found", as that would let a repeated CNP or
// contract through. Detaching a table makes the search fail; the dialog must then show an error,
// stay open and enable its button again for another try.
TEST_F(EditorForms, DialogsRefuseWhenTheirSearchFails) {
    // The member dialog: a search that cannot run keeps the dialog open with an error box.
    TAddMembru& m = *editor->memberDialog();
    db().detach(QStringLiteral("Oameni"));
    m.Titular->setText("POP ION");
    m.CNP->setText(kApplicant);
    // The result is set beforehand so that the comparison below tells whether this press accepted
    // the dialog.
    m.setResult(QDialog::Rejected);
    m.BitBtn1Click();
    EXPECT_EQ(m.result(), QDialog::Rejected);
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].kind, kMsgError);
    EXPECT_TRUE(m.BitBtn1->isEnabled());

    // The supplement dialog likewise, with no warning asked.
    TSelSupliment& s = *editor->supplementDialog();
    s.PrepareSupplement(u'E');
    s.setSearch(kFeb2022, -2);
    // Cereri is detached after the member dialog has been tested, so each failure has its own
    // cause. The fields filled in next are all valid, which takes the button method as far as the
    // search.
    db().detach(QStringLiteral("Cereri"));
    s.Titular->setText("POP ION");
    s.CNP->setText(kApplicant);
    s.Furnizor->setEditText("ENEL");
    s.CodClient->setText("X100");
    s.setResult(QDialog::Rejected);
    s.MemoButClick();
    EXPECT_EQ(s.result(), QDialog::Rejected);
    // Seams is not reset between the two halves, so the first error is still in the list. A count
    // of 2 means one more box, and index 1 is the one from this dialog.
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[1].title, "Verificare Coduri");
    EXPECT_EQ(Seams::messages()[1].kind, kMsgError);
    EXPECT_TRUE(s.MemoBut->isEnabled());
}
