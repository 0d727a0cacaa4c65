// The administration form, the login, the password dialogs, the folder buttons and the log viewer.
#include "ActionLog.h"
#include "AdminWiring.h"
#include "EditPassU.h"
#include "ErrorUnit.h"
#include "LogViewU.h"
#include "RawSettings.h"
#include "RunFixture.h"
#include "Scramble.h"
#include "Seams.h"
#include "Settings.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Runs `act` once the next modal dialog has started.
void whenModal(std::function<void()> act) {
    QTimer::singleShot(0, std::move(act));
}

void makeDataFolder(const QString& folder, bool withLog = true) {
    QDir().mkpath(folder);
    for (const char* name : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        if (!withLog && QLatin1String(name) == QLatin1String("Log.dbf")) continue;
        QFile f(folder + "/" + name);
        f.open(QIODevice::WriteOnly);
    }
}

} // namespace

class AdminForm : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        // Keep the default backup search inside the test folder.
        ASSERT_TRUE(WriteStationSetting("CALESALVARI", "-"));
    }
    void TearDown() override {
        Seams::reset();
        RunFixture::TearDown();
    }
    QStringList messageTexts() const {
        QStringList out;
        for (const auto& m : Seams::messages())
            out << m.title + "|" + m.text;
        return out;
    }
    QStringList balloonTexts() const {
        QStringList out;
        for (const auto& b : Seams::balloons())
            out << b.controlName + "|" + b.text;
        return out;
    }
};

TEST_F(AdminForm, LoadFillsControlsAndCountyRule) {
    ASSERT_TRUE(WriteSetting("SETARI", "UAT", "Orasul"));
    ASSERT_TRUE(WriteSetting("SETARI", "PRIMARIA", "Huedin"));
    ASSERT_TRUE(WriteSetting("SETARI", "JUDET", "cluj"));
    ASSERT_TRUE(WriteSetting("SETARI", "TIPLOC", "1"));
    ASSERT_TRUE(WriteStationSetting("SERVER", ""));
    TForm4 form;
    form.LoadAdministration();
    EXPECT_EQ(form.UAT->currentText(), "Orasul");
    EXPECT_EQ(form.Localit->text(), "Huedin");
    EXPECT_EQ(form.JudetC->currentText(), "CLUJ");
    EXPECT_EQ(form.countyAbbreviation(), "CJ");
    EXPECT_EQ(form.CodJud->text(), ""); // the stored empty code overwrites the county's
    EXPECT_EQ(form.ComboBox1->currentText(), "ORASUL");
    EXPECT_EQ(form.CaleServer->text(), "-");
    EXPECT_EQ(form.CaleSalvari->text(), "-");

    // A stored word outside the list selects nothing; an absent one the first word.
    ASSERT_TRUE(WriteSetting("SETARI", "UAT", "Satul"));
    form.LoadAdministration();
    EXPECT_EQ(form.UAT->currentIndex(), -1);
    ASSERT_TRUE(WriteSetting("SETARI", "UAT", ""));
    form.LoadAdministration();
    EXPECT_EQ(form.UAT->currentText(), "U.A.T.");

    // Choosing a county fills an empty code; BACAU shows its report item.
    QSignalSpy bacau(&form, &TForm4::bacauChanged);
    form.JudetC->setCurrentIndex(CountyPosition("BACAU"));
    EXPECT_EQ(form.CodJud->text(), "04");
    form.JudetC->setCurrentIndex(CountyPosition("SECTOR 6"));
    EXPECT_EQ(form.CodJud->text(), "04"); // a filled code stays
    ASSERT_EQ(bacau.count(), 2);
    EXPECT_TRUE(bacau.at(0).at(0).toBool());
    EXPECT_FALSE(bacau.at(1).at(0).toBool());
}

TEST_F(AdminForm, MemoreazaChecksFieldsThenSaves) {
    TForm4 form;
    form.LoadAdministration();
    form.Localit->setText("  ");
    form.MemoreazaB->click();
    form.Localit->setText("  Floresti  \"Nord\" ");
    form.MemoreazaB->click();
    form.JudetC->setCurrentIndex(CountyPosition("CLUJ"));
    form.CodJud->clear();
    form.CodFiscal->setText("123456788");
    form.MemoreazaB->click();
    EXPECT_EQ(balloonTexts(), QStringList({"Localit|Nu ati completat numele UAT!",
                                           "JudetC|Nu ati ales Judetul!", "CodFiscal|Cod Fiscal incorect!"}));
    EXPECT_EQ(ReadSetting("SETARI", "PRIMARIA"), ""); // nothing saved yet

    form.CodFiscal->setText("RO123456789");
    form.MemoreazaB->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ReadSetting("SETARI", "PRIMARIA"), "Floresti Nord");
    EXPECT_EQ(ReadSetting("SETARI", "JUDET"), "CLUJ");
    EXPECT_EQ(ReadSetting("SETARI", "CODJUD"), "13");
    EXPECT_EQ(ReadSetting("SETARI", "SIRUES"), "RO123456789");
    EXPECT_EQ(ReadSetting("SETARI", "UAT"), "U.A.T.");
    EXPECT_EQ(ReadSetting("SETARI", "TIPLOC"), "0");
}

TEST_F(AdminForm, ReportPrerequisitesShowsTheFirstMissingItem) {
    TForm4 form;
    form.LoadAdministration();
    EXPECT_FALSE(form.ReportPrerequisites(""));
    form.Localit->setText("Floresti");
    EXPECT_FALSE(form.ReportPrerequisites("01.2022"));
    form.JudetC->setCurrentIndex(0);
    form.CodFiscal->setText("123456789");
    form.setMonthLabelSource([] { return QString("01.2022"); });
    EXPECT_TRUE(form.ReportPrerequisites());
    EXPECT_EQ(messageTexts(), QStringList({"Raport AJPIS|\rAlegeti mai intai luna de la butonul Perioada!",
                                           "Raport AJPIS|\rAlegeti la Administrare Judetul!"}));
    EXPECT_EQ(Seams::messages().at(0).kind, kMsgError);
}

TEST_F(AdminForm, ChangePassStoresScrambledFormOrRemovesIt) {
    TForm4 form;
    form.Edit2->setText("Parola1");
    form.Edit3->setText("parola1");
    form.SchimbaB->click();
    EXPECT_EQ(ReadSetting("INIT", "WIN"), "");

    form.Edit3->setText("Parola1");
    form.SchimbaB->click();
    EXPECT_TRUE(PasswordMatches("Parola1", ReadSetting("INIT", "WIN")));
    EXPECT_EQ(form.Edit2->text(), "");

    Seams::pushAnswers({kResNu, kResDa});
    form.SchimbaB->click(); // both empty, Nu: the password stays
    EXPECT_TRUE(PasswordMatches("Parola1", ReadSetting("INIT", "WIN")));
    form.SchimbaB->click(); // Da: removed
    EXPECT_EQ(ReadSetting("INIT", "WIN"), "");
    EXPECT_EQ(
        messageTexts(),
        QStringList({"Eroare la completare|Nu ati scris parola noua la fel in cele doua casute !",
                     "Confirmare|\rParola a fost schimbata cu succes!",
                     "Eroare la completare|ATENTIE !\rDoriti sa dezactivati parola de administrator?",
                     "Eroare la completare|ATENTIE !\rDoriti sa dezactivati parola de administrator?"}));
}

TEST_F(AdminForm, LoginWithAndWithoutPassword) {
    EXPECT_TRUE(AdministratorLogin()); // no password: a warning, then unlocked
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages().at(0).text, "\rATENTIE!\rNu aveti nicio parola!");
    EXPECT_EQ(Seams::messages().at(0).kind, kMsgWarning);

    ASSERT_TRUE(WriteSetting("INIT", "WIN", Scramble("SECRET")));
    TForm5* login = TForm5::instance();
    const struct {
        const char* typed;
        bool press;
        bool unlocked;
        int messages;
    } cases[] = {
        {"SECRET", true, true, 1},
        {"", true, false, 2}, // an empty entry is compared like any other
        {"secret", true, false, 3},
        {"SECRET", false, false, 3}, // Esc: nothing happens
    };
    for (const auto& c : cases) {
        whenModal([&] {
            login->Edit1->setText(c.typed);
            if (c.press)
                QTest::keyClick(login->Edit1, Qt::Key_Return);
            else
                QTest::keyClick(login->Edit1, Qt::Key_Escape);
        });
        EXPECT_EQ(AdministratorLogin(), c.unlocked) << c.typed;
        EXPECT_EQ(Seams::messages().size(), c.messages) << c.typed;
        EXPECT_EQ(login->Edit1->text(), "");
    }
    EXPECT_EQ(Seams::messages().at(1).text, "PAROLA INCORECTA !");
    EXPECT_EQ(Seams::messages().at(1).title, "Greseala!");
}

TEST_F(AdminForm, EditPassAsksUntilAPasswordIsTyped) {
    TEditPassF dialog;
    whenModal([&] {
        dialog.MemoreazaB->click(); // empty: balloon, the dialog stays open
        QTest::keyClicks(dialog.PassN, "  abc\"d ");
        dialog.MemoreazaB->click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PassN->text(), "ABC D");
    EXPECT_EQ(balloonTexts(), QStringList({"PassN|Nu ati scris nicio parola!"}));
    whenModal([&] { dialog.RenuntB->click(); });
    EXPECT_FALSE(dialog.Execute());
}

TEST_F(AdminForm, NetworkFolderButtons) {
    TForm4 form;
    form.LoadAdministration();
    QSignalSpy end(&form, &TForm4::endProgramRequested);

    form.DelCaleB->click(); // nothing to forget: a balloon, no question
    EXPECT_EQ(balloonTexts(), QStringList({"CaleServer|Nu aveti ce sterge."}));
    EXPECT_TRUE(Seams::messages().isEmpty());

    const QString incomplete = dir.path() + "/incomplet";
    makeDataFolder(incomplete, false);
    const QString server = dir.path() + "/server/Data";
    makeDataFolder(server);
    Seams::pushPath(context.localDataFolder);
    form.ModiCaleB->click();
    Seams::pushPath(incomplete + "/");
    form.ModiCaleB->click();
    form.ModiCaleB->click(); // cancelled: nothing
    EXPECT_EQ(ReadStationSetting("SERVER"), "");
    Seams::pushPath(server + "/");
    form.ModiCaleB->click();
    EXPECT_EQ(ReadStationSetting("SERVER"), server);
    EXPECT_EQ(form.CaleServer->text(), server);
    EXPECT_EQ(end.count(), 1);
    EXPECT_TRUE(form.endRequested());

    Seams::pushAnswers({kResNu, kResDa});
    form.DelCaleB->click();
    EXPECT_EQ(ReadStationSetting("SERVER"), server);
    form.DelCaleB->click();
    EXPECT_EQ(ReadStationSetting("SERVER"), "");
    EXPECT_EQ(form.CaleServer->text(), "-");
    EXPECT_EQ(end.count(), 2);
    EXPECT_EQ(
        messageTexts(),
        QStringList(
            {"Selectare Cale salvari|Nu puteti salva aici!",
             "Conectare server|Baza de date " + incomplete + "\rNU este corecta!\rVerificati ce-ati ales!",
             "Conectat la server|Conectarea la server a reusit!\rPorniti programul din nou !",
             "Stergere cale server|Doriti sa va deconectati de la server?",
             "Stergere cale server|Doriti sa va deconectati de la server?",
             "Deconectat de la server|Sunteti deconectat de la server!\rPorniti programul din nou !"}));
}

TEST_F(AdminForm, AutomaticBackupFolderButtons) {
    TForm4 form;
    form.LoadAdministration();
    form.DelSaveB->click();
    EXPECT_EQ(balloonTexts(), QStringList({"CaleSalvari|Salvarea automata este deja dezactivata."}));

    const QString target = dir.path() + "/salvari";
    ASSERT_TRUE(QDir().mkpath(target));
    Seams::pushPath(target);
    form.ModiSaveB->click();
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), target);
    EXPECT_EQ(form.CaleSalvari->text(), target);
    EXPECT_FALSE(QFile::exists(target + "/test.txt"));

    Seams::pushPath(dir.path() + "/nu-exista");
    form.ModiSaveB->click();
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), target);

    Seams::pushAnswer(kResDa);
    form.DelSaveB->click();
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), "-");
    EXPECT_EQ(form.CaleSalvari->text(), "-");

    // A client may not choose the automatic-backup folder.
    context.dataFolder = dir.path() + "/server/Data";
    Seams::pushPath(target);
    form.ModiSaveB->click();
    EXPECT_EQ(ReadStationSetting("CALESALVARI"), "-");
    EXPECT_EQ(messageTexts(),
              QStringList({"Salvari automate|Calea pentru Salvari Automate este acum \r" + target + ".",
                           "Stabilire cale salvari|Nu pot scrie in " + dir.path() +
                               "/nu-exista !\rAlegeti alta cale, unde sa pot scrie!",
                           "Stergere cale salvari|Doriti sa dezactivati salvarea automata?",
                           "Salvare Automata|Salvarea automata a fost dezactivata!",
                           "Salvare Automata|Numai Serverul poate salva automat!"}));
}

TEST_F(AdminForm, LogViewerOpensOnTheNewestEntry) {
    openTables();
    for (const char* text : {"Pornire program", "Adaugare Cerere 1 - ION POP", "Inchidere Program."})
        ASSERT_TRUE(LogAction(context, text, nullptr, QDateTime(QDate(2022, 1, 5), QTime(10, 0, 0))));
    TLogView view;
    QString error;
    ASSERT_TRUE(view.fill(&error)) << error.toStdString();
    ASSERT_EQ(view.Grid->rowCount(), 3);
    EXPECT_EQ(view.Grid->currentRow(), 2);
    EXPECT_EQ(view.Grid->item(2, 2)->text(), "Inchidere Program.");
    EXPECT_EQ(view.Grid->item(0, 0)->text(), "05.01.2022");
    EXPECT_EQ(view.Grid->item(0, 3)->text(), "STATIA-CONTABILI");
}

TEST_F(AdminForm, EnterWalksThePasswordFieldsToTheSaveButton) {
    TForm4 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Edit2->setFocus();
    QTest::keyClick(form.Edit2, Qt::Key_Return);
    EXPECT_TRUE(form.Edit3->hasFocus());
    QTest::keyClick(form.Edit3, Qt::Key_Return);
    EXPECT_TRUE(form.MemoreazaB->hasFocus());
    EXPECT_TRUE(form.isVisible()); // nothing pressed
}

TEST_F(AdminForm, MainWindowUnlocksThroughTheLogin) {
    ASSERT_TRUE(WriteSetting("INIT", "WIN", Scramble("SECRET")));
    TForm3 main;
    ConnectAdministration(&main);
    EXPECT_TRUE(main.hasCommand(MainCommand::Administrare));
    EXPECT_TRUE(main.hasCommand(MainCommand::Istoric));
    whenModal([] {
        TForm5::instance()->Edit1->setText("GRESIT");
        TForm5::instance()->VerificaB->click();
    });
    main.MButAdmClick();
    EXPECT_FALSE(main.unlocked());
    whenModal([] {
        TForm5::instance()->Edit1->setText("SECRET");
        TForm5::instance()->VerificaB->click();
    });
    main.MButAdmClick();
    EXPECT_TRUE(main.unlocked());
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages().at(0).text, "PAROLA INCORECTA !");
}
