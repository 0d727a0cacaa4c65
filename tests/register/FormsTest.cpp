// The register's forms driven offscreen: entitlement group, months count, and the month dialogs.
#include "AdaugaU.h"
#include "ApplicationEntry.h"
#include "EntitlementGroup.h"
#include "NrLuniU.h"
#include "PerioadaU.h"
#include "RawSettings.h"
#include "RegisterFixture.h"
#include "SelLunaU.h"
#include "WorkingMonths.h"

#include "ErrorUnit.h"
#include "NumarF.h"
#include "NumericEdit.h"
#include "Seams.h"
#include "Settings.h"
#include "Unit4.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Month codes are year * 12 + zero-based month: 2022 * 12 = 24264 for January, and one more for
// February. They must agree with the "01.2022" and "02.2022" labels used below.
constexpr int kJan2022 = 24264;
constexpr int kFeb2022 = 24265;

// Runs the forms with recorded messages and balloons, scripted answers and a fixed clock, so that
// no dialog waits for a user and the year limits do not move with the real date.
class RegisterForms : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        // Set after the reset, so that the reset cannot undo it. The loops below that reset again
        // and depend on the year also set the clock again.
        Seams::setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    }
    void TearDown() override {
        Seams::reset();
        RegisterFixture::TearDown();
    }

    // The marker text keeps a month file that is absent or cannot be opened apart from one that is
    // merely empty.
    QByteArray monthFile() {
        QFile f(MonthListPath(ctx.dataFolder));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    // Needs at least one recorded message, because constLast must not be called on an empty list.
    // Where no message may have come, check the size first.
    const Seams::Message& lastMessage() { return Seams::messages().constLast(); }
};

} // namespace

TEST_F(RegisterForms, EntitlementGroupLabelsLoadAndPublish) {
    EntitlementGroup group;
    EXPECT_EQ(group.capLabel(10)->text(), "1386");
    // The group counts rows from 1, the table from 0: edit 3 is lim[2]. The change reaches the
    // label and the current table at once, without a save.
    group.limEdit(3)->setText("450");
    EXPECT_EQ(group.capLabel(3)->text(), "450");
    EXPECT_EQ(CurrentEntitlementTable().lim[2], "450"); // what the editor computes with
    // 445 is above the default limit of 440, which would give 175. Getting 200 proves that the
    // edited limit of 450 is the one in use.
    EXPECT_EQ(ComputeCuantum(1, true, 445), 200);

    ASSERT_TRUE(group.SaveTable());
    group.limEdit(3)->setText("999"); // an edit that is never saved
    group.indEdit(EntitlementTable::IndE)->setText("44");
    // Loading goes back to the saved values in the edits, the labels and the current table alike,
    // so abandoned edits do not go on affecting the computation.
    group.LoadTable(); // as when the administration form closes
    EXPECT_EQ(group.limEdit(3)->text(), "450");
    EXPECT_EQ(group.capLabel(3)->text(), "450");
    EXPECT_EQ(group.indEdit(EntitlementTable::IndE)->text(), "30");
    EXPECT_EQ(CurrentEntitlementTable().lim[2], "450");

    // The edits take the numeric edit's rules: four digits, no decimals.
    group.cuEdit(1)->clear();
    // Sent as key presses, so that the edit's own input handling takes part. The point is refused
    // and the 5 would be a fifth digit, which leaves "1234".
    QTest::keyClicks(group.cuEdit(1), "12.345");
    EXPECT_EQ(group.cuEdit(1)->text(), "1234");
}

TEST_F(RegisterForms, GroupLoadsAndSavesWithTheAdministrationForm) {
    TForm4 admin;
    // Attaching ties the group to the administration form: the form's load fills the table and its
    // save writes it, with no direct call to the group here.
    EntitlementGroup* group = AttachEntitlementGroup(&admin);
    ASSERT_TRUE(WriteSetting("SETARI", "Lim1", "190"));
    admin.LoadAdministration();
    EXPECT_EQ(group->limEdit(1)->text(), "190");
    group->cuEdit(2)->setText("230");
    ASSERT_TRUE(admin.SaveAdministration());
    EXPECT_EQ(ReadSetting("SETARI", "Cu2"), "230");
    EXPECT_EQ(ReadSetting("SETARI", "IndE2"), "70");
}

TEST_F(RegisterForms, RecalculateFromTheGroup) {
    EntitlementGroup group;
    group.cuEdit(1)->setText("240");
    // No working month source has been set yet, so the run must stop with the message. The edited
    // table is written even so.
    group.Recalculeaza();
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(lastMessage().title, "Recalculare cereri");
    EXPECT_EQ(lastMessage().text, "Alegeti mai intai o luna de la butonul Perioada!");
    EXPECT_EQ(lastMessage().kind, kMsgError);
    EXPECT_EQ(lastMessage().buttons, kBtnOk);
    EXPECT_EQ(ReadSetting("SETARI", "Cu1"), "240"); // saved before the month is checked
    EXPECT_TRUE(logLines().isEmpty());

    // 300 / 2 members = 150 lei each, which falls in the first bracket. With Cu1 edited to 240,
    // the row should get 240 a month and 240 * 4 = 960 in total.
    const qint64 id = addApplication(
        kJan2022,
        {{"STATUT", "APROBAT"}, {"NR_MEMBRI", 2}, {"TVENIT", 300}, {"NR_LUNI", 4}, {"CUAJUT", "X"}});
    int saved = 0;
    // Stands in for the administration form's save. The recalculation goes on only when it returns
    // true, and the counter shows that it is called once per run.
    group.setSaveAdministration([&] {
        ++saved;
        return true;
    });
    group.setWorkingMonthSource([] { return QStringLiteral("01.2022"); });
    group.Recalculeaza();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(column(id, "CUANTUM").toDouble(), 240);
    EXPECT_EQ(column(id, "TOTAL").toDouble(), 960);
    EXPECT_EQ(lastMessage().text, "\rRecalcularea s-a incheiat cu succes!");
    EXPECT_EQ(lastMessage().kind, kMsgInfo);
    EXPECT_EQ(logLines(), QStringList{"Recalculare cereri."});
}

TEST_F(RegisterForms, RecalculationStopsWhenTheSettingsCannotBeSaved) {
    TForm4 admin;
    EntitlementGroup* group = AttachEntitlementGroup(&admin);
    group->setWorkingMonthSource([] { return QStringLiteral("01.2022"); });
    // The amount 7 is a marker that the table cannot give for this row: one member with 100 lei
    // would get 250. If it is still 7 at the end, the row was not recalculated.
    const qint64 id = addApplication(
        kJan2022, {{"STATUT", "APROBAT"}, {"NR_MEMBRI", 1}, {"TVENIT", 100}, {"NR_LUNI", 4}, {"CUANTUM", 7}});
    // A folder where the settings file should be: nothing can be written there.
    QFile::remove(ctx.settingsFile());
    // The old file has to go first, since a folder cannot be made where a file of that name
    // exists. With a folder in its place, opening the settings for writing fails.
    ASSERT_TRUE(QDir().mkpath(ctx.settingsFile()));

    // The table's own save failing is said, not only returned.
    bool ok = true;
    // The signal hands its listeners a pointer to the result, and the attached group sets it to
    // false when its table cannot be written. This is how the form learns of the failure.
    emit admin.saving(&ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(lastMessage().kind, kMsgError);

    // Clears the message from the direct save, so that the one checked next can only come from the
    // recalculation.
    Seams::reset();
    group->Recalculeaza();
    ASSERT_FALSE(Seams::messages().isEmpty());
    EXPECT_EQ(lastMessage().kind, kMsgError);
    EXPECT_EQ(column(id, "CUANTUM").toDouble(), 7); // nothing recalculated
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(RegisterForms, MonthsCountDialog) {
    TFNrLuni dialog;
    EXPECT_EQ(dialog.windowTitle(), "Modificare Nr.luni");
    dialog.show();
    // An empty field is accepted, and the edit is filled with "0" so that the text and the count
    // agree.
    dialog.BitBtn1Click(); // empty counts as 0
    EXPECT_EQ(dialog.NrLuniE->text(), "0");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const std::pair<const char*, bool> cases[] = {{"6", false}, {"9", false}, {"5", true}};
    for (const auto& [text, accepted] : cases) {
        Seams::reset();
        // Clears the Accepted left by an earlier round. Otherwise a refused value would seem to
        // have been accepted.
        dialog.setResult(0);
        // An accepted dialog has been hidden, so it is shown again before the next key press. A
        // refused value must leave it open with a balloon at the edit.
        dialog.show();
        dialog.NrLuniE->setText(text);
        QTest::keyClick(dialog.NrLuniE, Qt::Key_Return); // Enter presses "&Modifica"
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted) << text;
        EXPECT_EQ(dialog.isVisible(), !accepted) << text;
        if (!accepted) {
            ASSERT_EQ(Seams::balloons().size(), 1);
            EXPECT_EQ(Seams::balloons()[0].text, "Numar de luni incorect!");
            EXPECT_EQ(Seams::balloons()[0].controlName, "NrLuniE");
        }
    }
    EXPECT_EQ(dialog.months(), 5);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(RegisterForms, ChangeMonthCountOfWorkingMonth) {
    // CUAJUT starts blank, so the "X" found after the run shows that the change writes more than
    // the month count.
    const qint64 id = addApplication(
        kJan2022,
        {{"STATUT", "APROBAT"}, {"CUANTUM", 0}, {"NR_LUNI", 5}, {"CUAJUT", ""}, {"CODCLG", "C-77"}});
    int asked = 0;
    // Takes the place of the months dialog: it counts how often it is asked, puts the answer in
    // its argument and returns true for accepted.
    auto three = [&](int& m) {
        ++asked;
        m = 3;
        return true;
    };

    // Without a working month the function stops before asking, so the user is not made to choose
    // a count that cannot be applied.
    EXPECT_FALSE(ChangeMonthCountOfWorkingMonth("", {}, three));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(lastMessage().title, "Recalculare cereri");
    EXPECT_EQ(lastMessage().text, "Alegeti mai intai o luna de la butonul Perioada!");

    Seams::reset();
    // An asker that returns false means the user gave up: no message, and the row keeps its 5
    // months.
    EXPECT_FALSE(ChangeMonthCountOfWorkingMonth("01.2022", {}, [](int&) { return false; }));
    EXPECT_TRUE(Seams::messages().isEmpty());
    EXPECT_EQ(column(id, "NR_LUNI").toInt(), 5);

    // -1 would remain if the reopening callback were never called. The callback notes how many
    // messages there are at that moment, so 0 proves both that it ran and that it ran ahead of the
    // success message.
    qsizetype messagesWhenReopened = -1;
    EXPECT_TRUE(ChangeMonthCountOfWorkingMonth(
        "01.2022", [&] { messagesWhenReopened = Seams::messages().size(); }, three));
    EXPECT_EQ(column(id, "NR_LUNI").toInt(), 3);
    EXPECT_EQ(column(id, "CUAJUT").toString(), "X");
    EXPECT_EQ(messagesWhenReopened, 0); // the list is back before the message
    EXPECT_EQ(lastMessage().title, "Modificare Numar luni");
    EXPECT_EQ(lastMessage().text, "Recalcularea s-a incheiat cu succes!");
    EXPECT_EQ(logLines(), QStringList{"Modificare Numar luni."});
}

TEST_F(RegisterForms, NewMonthDialog) {
    TAdaugaF dialog;
    dialog.prepare();
    EXPECT_EQ(dialog.ComboBox1->currentText(), "01");
    EXPECT_EQ(dialog.AnulL->text(), "2026");
    // Years from 2006 to one past the clock's year are accepted: with the clock in 2026, 2027
    // passes and 2028 does not. An empty label means the year is expected to be refused.
    const std::tuple<int, const char*, const char*> cases[] = {
        {2005, "", "Anul este scris gresit!"},
        {2028, "", "Anul este scris gresit!"},
        {2006, "11.2006", ""},
        {2027, "11.2027", ""},
    };
    for (const auto& [year, label, balloon] : cases) {
        Seams::reset();
        Seams::setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
        dialog.setResult(0);
        dialog.show();
        // The month list starts at "01", so index 10 is November and gives the "11." of the
        // expected labels.
        dialog.ComboBox1->setCurrentIndex(10);
        dialog.AnulL->setText(QString::number(year));
        dialog.BitBtn1Click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, *label != 0) << year;
        // After a refusal the label must be empty, so a caller that reads it does not get the
        // month of an earlier round.
        EXPECT_EQ(dialog.label(), QString(label)) << year;
        if (*balloon) {
            ASSERT_EQ(Seams::balloons().size(), 1);
            EXPECT_EQ(Seams::balloons()[0].text, balloon);
            EXPECT_EQ(Seams::balloons()[0].controlName, "AnulL");
        }
    }
}

TEST_F(RegisterForms, PeriodAddAndChoose) {
    ASSERT_TRUE(WriteMonthList(ctx.dataFolder, {"02.2022", "01.2022"}));
    ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
    QStringList shown;
    QString next = "11.2021";
    TPerioadaF form;
    form.setWorkingMonthDisplay([&](const QString& l) { shown << l; });
    // The lambda captures next by reference, so assigning to next later changes what the replaced
    // dialog answers.
    form.setAskNewMonth([&] { return next; });
    form.preparePeriod();
    EXPECT_EQ(form.months(), QStringList({"02.2022", "01.2022"}));
    EXPECT_EQ(form.ComboBox1->currentText(), "01.2022");

    form.BitBtn1Click();
    // The added month goes to the front and is selected. The list is not sorted by date: 11.2021
    // now stands ahead of 02.2022.
    EXPECT_EQ(form.months(), QStringList({"11.2021", "02.2022", "01.2022"}));
    EXPECT_EQ(form.ComboBox1->currentText(), "11.2021");
    // Nothing is stored until "Memoreaza si inchide": neither the working month nor the list.
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "01.2022");
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(monthFile(), "02.2022\r\n01.2022\r\n");

    form.BitBtn1Click(); // the same month again
    ASSERT_EQ(Seams::balloons().size(), 1);
    EXPECT_EQ(Seams::balloons()[0].text, "Luna aleasa exista deja!");
    EXPECT_EQ(Seams::balloons()[0].controlName, "ComboBox1");
    EXPECT_EQ(form.months().size(), 3);

    // An empty answer means that no month was chosen, and it must not be added as a blank entry.
    next.clear(); // the dialog closed without a month
    form.BitBtn1Click();
    EXPECT_EQ(form.months().size(), 3);

    form.show();
    // The list is now 11.2021, 02.2022, 01.2022, so index 1 picks 02.2022. Closing with BitBtn5 is
    // the step that writes both the month file and the working month.
    form.ComboBox1->setCurrentIndex(1);
    form.BitBtn5Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(monthFile(), "11.2021\r\n02.2022\r\n01.2022\r\n");
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "02.2022");
    EXPECT_EQ(shown.constLast(), "02.2022");

    // "Adauga luna", then Esc: the month list and the working month are as they were.
    next = "12.2021";
    form.preparePeriod();
    form.show();
    form.BitBtn1Click();
    EXPECT_EQ(form.ComboBox1->currentText(), "12.2021");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(monthFile(), "11.2021\r\n02.2022\r\n01.2022\r\n");
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "02.2022");
    // Preparing reads the file again, which drops 12.2021: the added month lived only in the form.
    form.preparePeriod();
    EXPECT_EQ(form.months(), QStringList({"11.2021", "02.2022", "01.2022"}));

    // A working month that is not in the list leaves the list without a selection.
    ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "05.2020"));
    form.preparePeriod();
    // With nothing selected, accepting the form stores an empty working month, so the unknown
    // 05.2020 does not stay in the settings.
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    form.BitBtn5Click();
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "");

    // The imports' menu is there, its items usable.
    EXPECT_EQ(form.ImportVMG->text(), "Import din VMG");
    EXPECT_EQ(form.ImportASF->text(), "Import din ASF");
    EXPECT_TRUE(form.ImportVMG->isEnabled());
    EXPECT_FALSE(form.ImportASF->toolTip().isEmpty());
}

TEST_F(RegisterForms, PeriodDeleteMonth) {
    ASSERT_TRUE(WriteMonthList(ctx.dataFolder, {"02.2022", "01.2022"}));
    ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "02.2022"));
    // Each month gets one application with one member, so the counts below show whether the
    // members go with their own month only.
    const qint64 jan = addApplication(kJan2022, {{"STATUT", "APROBAT"}});
    addMember(jan, "POPESCU ION");
    const qint64 feb = addApplication(kFeb2022, {{"STATUT", "APROBAT"}});
    addMember(feb, "IONESCU ANA");
    TPerioadaF form;
    form.preparePeriod();
    form.ComboBox1->setCurrentIndex(1); // 01.2022, not the working month

    // Answers are used in the order of the questions. A yes followed by a no must leave the list
    // and the rows as they were, so both questions need a yes.
    Seams::pushAnswers({kResDa, kResNu}); // the second question refused
    form.BitBtn2Click();
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[0].title, "Stergere luna");
    EXPECT_EQ(Seams::messages()[0].text, "Doriti sa sterg luna 01.2022\rcu toate cererile aferente?");
    EXPECT_EQ(Seams::messages()[0].kind, kMsgWarning);
    EXPECT_EQ(Seams::messages()[0].buttons, kBtnDa | kBtnNu);
    EXPECT_EQ(Seams::messages()[1].text,
              "Daca aveti cereri pe luna aceasta,\rLE STERG DE TOT DE TOT !!!\rStergem totusi ?");
    EXPECT_EQ(form.months().size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 2);

    Seams::reset();
    Seams::pushAnswers({kResDa, kResDa});
    form.BitBtn2Click();
    EXPECT_EQ(form.months(), QStringList{"02.2022"});
    EXPECT_EQ(monthFile(), "02.2022\r\n");
    // The deleted month was not the working month, so the stored one must survive.
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "02.2022");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?1", {kJan2022}), 0);
    // The member left is the one of the February application. January's went together with its
    // application, leaving no member without one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri WHERE NRCRT=?1", {feb}), 1);

    // The only month left: the file goes and no month stays chosen.
    Seams::reset();
    Seams::pushAnswers({kResDa, kResDa});
    // No month is picked here: after the first deletion the selection has moved to 02.2022, the
    // one left and also the working month.
    form.BitBtn2Click();
    EXPECT_TRUE(form.months().isEmpty());
    EXPECT_FALSE(QFile::exists(MonthListPath(ctx.dataFolder)));
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 0);
    EXPECT_TRUE(logLines().isEmpty()); // deleting writes no log line

    Seams::reset();
    form.BitBtn2Click();
    // With an empty list neither question is asked, and a balloon at the delete button is the only
    // response.
    EXPECT_TRUE(Seams::messages().isEmpty());
    ASSERT_EQ(Seams::balloons().size(), 1);
    EXPECT_EQ(Seams::balloons()[0].text, "Nu mai aveti ce sterge!");
    EXPECT_EQ(Seams::balloons()[0].controlName, "BitBtn2");
}

TEST_F(RegisterForms, PeriodDeleteFailureChangesNothing) {
    ASSERT_TRUE(WriteMonthList(ctx.dataFolder, {"01.2022"}));
    ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
    addApplication(kJan2022, {{"STATUT", "APROBAT"}});
    TPerioadaF form;
    form.preparePeriod();
    // With Oameni detached the members cannot be deleted, so the deletion fails after both
    // questions were answered yes. The application row, the month file and the working month must
    // then all stay, because a partial deletion would leave them at odds.
    db().detach("Oameni");
    Seams::pushAnswers({kResDa, kResDa});
    form.BitBtn2Click();
    EXPECT_EQ(lastMessage().kind, kMsgError);
    EXPECT_EQ(form.months(), QStringList{"01.2022"});
    EXPECT_EQ(monthFile(), "01.2022\r\n");
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "01.2022");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
}

TEST_F(RegisterForms, PaymentMonthDialog) {
    TSelLuna dialog;
    EXPECT_EQ(dialog.AnulE->text(), "2026");
    dialog.prepare(true, false);
    // isHidden is used because the dialog is never shown here: isVisible would be false for all
    // its controls, while isHidden tells which ones prepare has hidden.
    EXPECT_FALSE(dialog.PlLuna->isHidden());
    EXPECT_TRUE(dialog.Luna12->isHidden());
    // The season list starts in November, so index 0 gives "11" and index 2 gives "01". The index
    // is therefore not the month number.
    dialog.PlLuna->setCurrentIndex(2);
    EXPECT_EQ(dialog.SeasonMonthNumber(), "01");
    dialog.PlLuna->setCurrentIndex(0);
    EXPECT_EQ(dialog.SeasonMonthNumber(), "11");

    // Both ends are accepted: 2010 and the clock's year, 2026. Unlike the new month dialog, this
    // one refuses the following year.
    const std::pair<int, bool> years[] = {{2009, false}, {2027, false}, {2010, true}, {2026, true}};
    for (const auto& [year, accepted] : years) {
        Seams::reset();
        Seams::setNow(QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
        dialog.setResult(0);
        dialog.AnulE->setText(QString::number(year));
        dialog.BitBtn1Click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted) << year;
        EXPECT_EQ(Seams::balloons().size(), accepted ? 0 : 1) << year;
        if (!accepted) {
            EXPECT_EQ(Seams::balloons()[0].text, "An incorect!");
        }
    }

    // Without the year field any year passes; twelve months replace the season.
    dialog.prepare(false, true);
    EXPECT_TRUE(dialog.AnulE->isHidden());
    EXPECT_TRUE(dialog.PlLuna->isHidden());
    EXPECT_FALSE(dialog.Luna12->isHidden());
    dialog.setResult(0);
    // 1999 would be refused with the year field in use. It passes here because the check is left
    // out when the field is hidden.
    dialog.AnulE->setText("1999");
    dialog.BitBtn1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(NumberEdit, ReadsLikeTheEditorValues) {
    // The editor stores what its number edits show; the register reads the same texts.
    TNumericF edit;
    // No expected numbers are listed: the edit's own Value is the reference, and EntryNumber must
    // agree with it on odd texts too, such as a lone sign, inner or outer spaces and an exponent.
    // A change to one reading rule needs the same change in the other.
    for (const char* text : {"12", ".5", "-.5", "7.", "", "-", ".", "abc", "1,5", "1 5", " 3 ", "-3.25",
                             "1234.567", "00", "1e3"}) {
        edit.setText(QString::fromLatin1(text));
        EXPECT_EQ(EntryNumber(edit.text()), edit.Value()) << text;
    }
}
