// The applications list and its dialogs driven offscreen: search, sort, deletion, month operations, export.
#include "ListFixture.h"
#include "WhenModal.h"

#include "AddCerereU.h"
#include "AddLunaU.h"
#include "BandedHeader.h"
#include "CereriU.h"
#include "EditorDialogs.h"
#include "ErrorUnit.h"
#include "GridExportDialog.h"
#include "NrCereriU.h"
#include "NrDispozU.h"
#include "NumericEdit.h"
#include "ScreenFit.h"
#include "Seams.h"
#include "WorkingMonths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <memory>

namespace {

// A month is numbered as year * 12 + month - 1: 2021 * 12 + 11 = 24263 and 2022 * 12 + 0 = 24264,
// so neighbouring months differ by one even across the new year.
constexpr int kDec = 24263; // 12.2021
constexpr int kJan = 24264; // 01.2022
constexpr int kNov = 24262; // 11.2021

} // namespace

// Holds one list form over a fresh register whose working month is 01.2022. Messages, balloons,
// paths and the clock go through Seams, so the tests queue the answers first and read afterwards
// what was shown. Rows are added before openList(), which loads them.
class ListForms : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        Seams::setScripted(true);
        Seams::reset();
        // The clock is fixed because dialogs offer the current day as their date; the date range
        // test expects exactly this one.
        Seams::setNow(QDateTime(QDate(2022, 1, 25), QTime(10, 0)));
        ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
        ASSERT_TRUE(WriteMonthList(ctx.dataFolder, {"01.2022", "12.2021", "11.2021"}));
        // The form is made last, once the working month and the list of months are stored and the
        // clock is set.
        list = std::make_unique<TCereriF>();
    }
    void TearDown() override {
        // The form goes before the fixture is torn down, in the reverse order of SetUp, so that it
        // does not outlive the register it works on.
        list.reset();
        Seams::reset();
        ListFixture::TearDown();
    }
    qint64 app(int month, const QString& name, const QString& cnp, QVariantMap more = {}) {
        // The name and code overwrite entries of the same key in the extra columns. The result is
        // the new record's number, which selectNrcrt and currentNrcrt work with.
        more["SUBSEMN"] = name;
        more["CNP"] = cnp;
        return addApplication(month, more);
    }
    // Finds the column by its field name, relying on the model keeping the order of
    // ApplicationListColumns(), and gives the text as displayed. An unknown field gives "?", which
    // cannot be taken for an empty cell.
    QString cell(int row, const QString& field) {
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (ApplicationListColumns()[c].field == field)
                return list->model()->index(row, c).data().toString();
        return "?";
    }
    // An empty text stands for no balloon at all, so a test that expects one fails on the
    // comparison and does not read past the end of an empty list.
    QString lastBalloon() { return Seams::balloons().isEmpty() ? QString() : Seams::balloons().last().text; }
    QString lastBalloonAt() {
        return Seams::balloons().isEmpty() ? QString() : Seams::balloons().last().controlName;
    }
    // Counts entries whose whole text equals the given one, so both the wording and the number of
    // times an action was logged are checked.
    qint64 logged(const QString& text) { return count("SELECT COUNT(*) FROM Log WHERE ACTIUNE=?1", {text}); }

    std::unique_ptr<TCereriF> list;
};

TEST_F(ListForms, ShowsTheWorkingMonthWithSearchSortAndCounter) {
    // The numbers run against the alphabet, so that an order by name and an order by number give
    // different first rows. The application from December must stay out of the list.
    const qint64 popa = app(kJan, "POPA ION", "1", {{"NR_CERE", 3}, {"LUNADEC", kDec}, {"TVENIT", 1234.5}});
    app(kJan, "POPESCU ANA", "2", {{"NR_CERE", 1}, {"DATACERE", QDate(2022, 1, 5)}});
    app(kJan, "IONESCU DAN", "3", {{"NR_CERE", 2}});
    app(kDec, "POPOVICI", "4");
    ASSERT_TRUE(list->openList());
    EXPECT_EQ(list->shownRows(), 3);
    EXPECT_EQ(list->Label3->text(), "3");
    // A newly opened list is ordered by name, not by the order in which the records were added.
    EXPECT_EQ(cell(0, "SUBSEMN"), "IONESCU DAN");
    EXPECT_EQ(cell(1, "LUNADECLS"), "12.2021");
    EXPECT_EQ(cell(1, "TVENIT"), "1234.50");
    EXPECT_EQ(cell(2, "DATACERE"), "05.01.2022");
    EXPECT_TRUE(list->EditCerereB->isEnabled());
    EXPECT_TRUE(list->DelCerereB->isEnabled());
    EXPECT_EQ(list->Header->band(0), "Cererea");
    EXPECT_EQ(list->Header->band(2), "");
    EXPECT_EQ(list->model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "CNP");

    // The search takes a prefix of the stored upper-case name, typed in any case.
    list->selectNrcrt(popa);
    list->Edit1->setText("pop");
    EXPECT_EQ(list->Edit1->text(), "POP");
    EXPECT_EQ(list->shownRows(), 2);
    EXPECT_EQ(list->Label3->text(), "2");
    // POPA ION still matches the search, so the cursor stays on that record although the rows
    // around it have changed.
    EXPECT_EQ(list->currentNrcrt(), popa);
    list->Edit1->setText("POPE");
    EXPECT_EQ(list->shownRows(), 1);
    list->Edit1->setText("X");
    EXPECT_EQ(list->Label3->text(), "0");
    // With no row left there is nothing to edit, so the button is disabled as it is in an empty
    // month.
    EXPECT_FALSE(list->EditCerereB->isEnabled());
    list->Edit1->clear();
    EXPECT_EQ(list->shownRows(), 3);

    // A title click orders by that column and keeps the cursor; the calculated column does not sort.
    list->selectNrcrt(popa);
    list->SMDBGrid1TitleClick(0);
    EXPECT_EQ(list->orderColumn(), "NR_CERE");
    // POPESCU ANA has request number 1 and moves to the top. POPA ION, with number 3, moves to the
    // end and takes the cursor with it.
    EXPECT_EQ(cell(0, "SUBSEMN"), "POPESCU ANA");
    EXPECT_EQ(list->currentNrcrt(), popa);
    list->SMDBGrid1TitleClick(2);
    EXPECT_EQ(list->orderColumn(), "NR_CERE");
    list->Edit1->setText("POP"); // the search stays in force over a new order
    // Under the order by number POPESCU ANA would still be first of the two, so POPA ION at the
    // top proves the new order by name.
    list->SMDBGrid1TitleClick(4);
    EXPECT_EQ(list->shownRows(), 2);
    EXPECT_EQ(cell(0, "SUBSEMN"), "POPA ION");
}

// Names typed with ș/ț (comma below, as the Romanian keyboard gives them), with or without
// accents, find the stored ş/ţ names; the list stands in Romanian alphabetical order.
TEST_F(ListForms, SearchFoldsAccentsAndTheListIsInRomanianOrder) {
    for (const char* name :
         {"ŞTEFAN ION", "ŢURCANU ANA", "SANDU DAN", "TOMA ION", "ZAHARIA", "ĂLBINEŢ", "ALBU"})
        app(kJan, QString::fromUtf8(name), "1");
    ASSERT_TRUE(list->openList());
    QStringList order;
    for (int r = 0; r < list->shownRows(); ++r)
        order << cell(r, "SUBSEMN");
    EXPECT_EQ(order.join(','),
              QString::fromUtf8("ALBU,ĂLBINEŢ,SANDU DAN,ŞTEFAN ION,TOMA ION,ŢURCANU ANA,ZAHARIA"));
    // A search without accents finds both spellings: "alb" gives ALBU and ĂLBINEŢ. "ion" finds
    // nothing, although two names contain ION, because the search matches from the start of the
    // full name.
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"ștef", {QString::fromUtf8("ŞTEFAN ION")}},
        {"STEF", {QString::fromUtf8("ŞTEFAN ION")}},
        {"ţur", {QString::fromUtf8("ŢURCANU ANA")}},
        {"TURC", {QString::fromUtf8("ŢURCANU ANA")}},
        {"alb", {"ALBU", QString::fromUtf8("ĂLBINEŢ")}},
        {"ălbi", {QString::fromUtf8("ĂLBINEŢ")}},
        {"ion", {}},
    };
    for (const auto& c : cases) {
        // Setting the text runs the search at once, so the rows can be read straight afterwards
        // without waiting for events.
        list->Edit1->setText(QString::fromUtf8(c.typed));
        QStringList found;
        for (int r = 0; r < list->shownRows(); ++r)
            found << cell(r, "SUBSEMN");
        EXPECT_EQ(found, c.found) << c.typed;
    }
}

TEST_F(ListForms, EmptyMonthDisablesRowButtonsAndRefusesRangeDialogs) {
    // A month without applications still opens successfully; emptiness is a normal state and not
    // an error.
    ASSERT_TRUE(list->openList());
    EXPECT_EQ(list->Label3->text(), "0");
    EXPECT_FALSE(list->EditCerereB->isEnabled());
    EXPECT_FALSE(list->DelCerereB->isEnabled());
    EXPECT_FALSE(list->ListCerere->isEnabled());
    // Unlike the row buttons, these two stay clickable and answer with a balloon at the button
    // pressed, so the user learns why nothing opens.
    for (QPushButton* b : {list->BitBtn8, list->BitBtn5}) {
        b->click();
        EXPECT_EQ(lastBalloon(), "Nu aveti afisata nici o cerere!");
        EXPECT_EQ(lastBalloonAt(), b->objectName());
    }
}

TEST_F(ListForms, DeletionKeepsTheCursorOnTheRowAbove) {
    const qint64 a = app(kJan, "A", "1");
    const qint64 b = app(kJan, "B", "2");
    const qint64 c = app(kJan, "C", "3");
    // The member lets the test see that deleting an application also removes its people from
    // Oameni.
    addMember(b, "B");
    ASSERT_TRUE(list->openList());
    list->selectNrcrt(b);
    // The question is modal, so its answer has to be queued before the click. With "Nu" the three
    // rows must remain.
    Seams::pushAnswer(kResNu); // Nu
    list->DelCerereBClick();
    EXPECT_EQ(list->shownRows(), 3);
    EXPECT_EQ(Seams::messages().last().text, "\rDoriti sa stergem cererea lui B?");

    Seams::pushAnswer(kResDa);
    list->DelCerereBClick();
    EXPECT_EQ(list->shownRows(), 2);
    // The row above B is A, so the cursor moves there and not to C, which takes B's place.
    EXPECT_EQ(list->currentNrcrt(), a);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 0);
    EXPECT_EQ(logged("Stergere Cerere 0/ - B"), 1);

    Seams::pushAnswer(kResDa);
    list->DelCerereBClick(); // the first row: the cursor goes to the new first row
    EXPECT_EQ(list->shownRows(), 1);
    EXPECT_EQ(list->currentNrcrt(), c);
    EXPECT_EQ(list->Label3->text(), "1");
}

TEST_F(ListForms, CarryOverFromAnotherMonthAndRefusalOfTheSecond) {
    // The two records differ in the months left: 1 drops to 0 and 5 drops to 4 when they are
    // carried over.
    app(kDec, "POPA ION", "1111111111111",
        {{"STATUT", "APROBAT"}, {"NR_LUNI", 1}, {"CUANTUM", 100}, {"CUAJUT", "X"}});
    app(kDec, "POPESCU ANA", "2222222222222",
        {{"STATUT", "APROBAT"}, {"NR_LUNI", 5}, {"CUANTUM", 100}, {"CUAJUT", "X"}});
    ASSERT_TRUE(list->openList());

    // The working month is not offered; cancelling changes nothing.
    WhenModal<TAddLuna>([](TAddLuna* d) {
        EXPECT_EQ(d->windowTitle(), "Adaugare cereri din luna");
        // Three months are stored and the working month is left out, which leaves 12.2021 and
        // 11.2021, with the more recent one already chosen.
        EXPECT_EQ(d->ComboBox1->count(), 2);
        EXPECT_EQ(d->ComboBox1->currentText(), "12.2021");
        d->BitBtn2->click();
    });
    list->BitBtn12Click();
    EXPECT_EQ(list->shownRows(), 0);

    // The handler has to be registered before the click, because BitBtn12Click does not return
    // until the dialog has closed.
    WhenModal<TAddLuna>([](TAddLuna* d) { d->BitBtn1->click(); });
    list->BitBtn12Click();
    ASSERT_EQ(list->shownRows(), 2);
    EXPECT_EQ(list->model()->rowOf(list->currentNrcrt()), 1); // on the last row
    EXPECT_EQ(cell(0, "NR_LUNI"), "0");
    EXPECT_EQ(cell(0, "CUAJUT"), "");
    EXPECT_EQ(cell(1, "NR_LUNI"), "4");
    // The total is worked out anew from the months that remain: 4 * 100 = 400.00. The CUAJUT mark
    // of the earlier month is not carried along.
    EXPECT_EQ(cell(1, "TOTAL"), "400.00");
    EXPECT_EQ(logged("Adaugare Cereri din luna 12.2021"), 1);

    // The same month once more: both CNPs are now in the working month, so the whole operation is
    // refused. The message gives their number and names one as an example, and the list stays open
    // with its two rows.
    WhenModal<TAddLuna>([](TAddLuna* d) { d->BitBtn1->click(); });
    list->BitBtn12Click();
    ASSERT_FALSE(Seams::messages().isEmpty());
    EXPECT_EQ(Seams::messages().last().title, "Adaugare Cereri");
    EXPECT_EQ(Seams::messages().last().text,
              "Exista 2 CNP-uri care exista deja!\rDe exemplu: POPA ION CNP: 1111111111111 !!");
    EXPECT_EQ(list->shownRows(), 2);
    EXPECT_TRUE(list->isOpen());
}

TEST_F(ListForms, MonthDialogWithNothingToChoose) {
    // Rewrites the stored months so that just the working month is left. As that one is not
    // offered, the choice is empty, and the button has to refuse and leave the dialog unaccepted.
    ASSERT_TRUE(WriteMonthList(ctx.dataFolder, {"01.2022"}));
    TAddLuna d;
    d.prepare("Sterge cereri din luna", "01.2022");
    EXPECT_EQ(d.ComboBox1->count(), 0);
    d.BitBtn1Click();
    EXPECT_EQ(lastBalloon(), "Alegeti mai intai o luna!");
    EXPECT_FALSE(d.result() == QDialog::Accepted);
}

TEST_F(ListForms, RemovalOfAnotherMonthsApplicants) {
    // Applicants are matched by CNP and not by name: A and X share the code "1", so A is removed
    // from the working month, while B, with code "2", stays.
    app(kJan, "A", "1");
    const qint64 b = app(kJan, "B", "2");
    app(kNov, "X", "1");
    ASSERT_TRUE(list->openList());
    WhenModal<TAddLuna>([](TAddLuna* d) {
        EXPECT_EQ(d->windowTitle(), "Sterge cereri din luna");
        d->ComboBox1->setCurrentText("11.2021");
        d->BitBtn1->click();
    });
    list->BitBtn13Click();
    EXPECT_EQ(list->shownRows(), 1);
    // The record under the cursor may be among those removed; afterwards the cursor stands on the
    // one that is left.
    EXPECT_EQ(list->currentNrcrt(), b);
    EXPECT_EQ(logged("Stergere Cereri care sunt si in luna 11.2021"), 1);
}

TEST_F(ListForms, RequestDatesForARange) {
    QList<qint64> ids;
    // The numbers lie on both sides of the range 5 to 10 used below: 5 and 10 show that both ends
    // belong to it, 4 and 11 that their neighbours do not.
    for (int nr : {4, 5, 10, 11})
        ids << app(kJan, QString("N%1").arg(nr), QString::number(nr), {{"NR_CERE", nr}});
    // Number 6 is inside the range but belongs to December, so its date must stay empty: the
    // change is limited to the working month.
    const qint64 other = app(kDec, "D", "9", {{"NR_CERE", 6}});
    ASSERT_TRUE(list->openList());
    WhenModal<TNrCereriF>([this](TNrCereriF* d) {
        EXPECT_EQ(d->DataX->date(), QDate(2022, 1, 25));
        // The fields are checked in order, and each refusal points at the field to correct: first
        // the missing start, then the missing end, then the reversed range 10 to 5. The dialog
        // stays open throughout, so the same window can be filled in correctly at the end.
        d->BitBtn1->click();
        EXPECT_EQ(lastBalloon(), "Numar incorect!");
        EXPECT_EQ(lastBalloonAt(), "NumericEdit1");
        d->NumericEdit1->setText("10");
        d->BitBtn1->click();
        EXPECT_EQ(lastBalloonAt(), "NumericEdit2");
        d->NumericEdit2->setText("5");
        d->BitBtn1->click();
        EXPECT_EQ(lastBalloon(), "Intervalul ales este incorect!");
        EXPECT_EQ(lastBalloonAt(), "NumericEdit1");
        EXPECT_TRUE(d->isVisible());
        d->NumericEdit1->setText("5");
        d->NumericEdit2->setText("10");
        d->DataX->setDate(QDate(2022, 1, 15));
        d->BitBtn1->click();
    });
    list->BitBtn8Click();
    EXPECT_EQ(Seams::messages().last().text, "Cererilor specificate li s-a setat data.");
    // An invalid QVariant means that the column is still NULL, that is, no date was written.
    EXPECT_EQ(column(ids[0], "DATACERE"), QVariant());
    EXPECT_EQ(column(ids[1], "DATACERE").toString(), "2022-01-15");
    EXPECT_EQ(column(ids[2], "DATACERE").toString(), "2022-01-15");
    EXPECT_EQ(column(ids[3], "DATACERE"), QVariant());
    EXPECT_EQ(column(other, "DATACERE"), QVariant());
    EXPECT_EQ(logged("Modificare Data Cereri."), 1);

    WhenModal<TNrCereriF>([](TNrCereriF* d) { d->BitBtn2->click(); });
    list->BitBtn8Click();
    EXPECT_EQ(logged("Modificare Data Cereri."), 2); // written whichever way it closes
}

TEST_F(ListForms, NumberingDialog) {
    QList<qint64> ids;
    // The records start with the same number, "5", so that a number given, removed or left alone
    // can be told apart afterwards.
    const char* statuses[] = {"APROBAT", "RESPINS", "APROBAT"};
    for (int nr = 1; nr <= 3; ++nr)
        ids << app(kJan, QString("N%1").arg(nr), QString::number(nr),
                   {{"NR_CERE", nr}, {"STATUT", statuses[nr - 1]}, {"NR_DISP", "5"}});
    ASSERT_TRUE(list->openList());
    WhenModal<TNrDispozF>([this](TNrDispozF* d) {
        EXPECT_EQ(d->DoarDispozitiile->currentText(), "Toate cererile");
        d->DoarDispozitiile->setCurrentIndex(1);
        // The change handler is called directly after the choice. The group decides the NrFix box:
        // entry 1 ticks it and entry 5 clears it again.
        d->DoarDispozitiileChange();
        EXPECT_TRUE(d->NrFix->isChecked());
        d->DoarDispozitiile->setCurrentIndex(5);
        d->DoarDispozitiileChange();
        EXPECT_FALSE(d->NrFix->isChecked());
        d->NumericEdit1->setText("1");
        d->NumericEdit2->setText("10");
        // The range 1 to 10 is valid by now, so the refusal points at the third field, the number
        // to start from.
        d->B11Click();
        EXPECT_EQ(lastBalloonAt(), "NumericEdit3");
        // 20 to 10 is a reversed range; with the third number filled in, this is the one thing
        // left to refuse.
        d->NumericEdit1->setText("20");
        d->NumericEdit3->setText("100");
        d->B11Click();
        EXPECT_EQ(lastBalloon(), "Intervalul ales este incorect!");
        d->NumericEdit1->setText("1");
        d->DelDisp->setChecked(true);
        d->DataDisp->setDate(QDate(2022, 1, 20));
        d->B11Click();
    });
    list->BitBtn5Click();
    EXPECT_EQ(Seams::messages().last().text, "\rDispozitiile au fost numerotate.");
    // With group 5 and DelDisp ticked, the rejected application gets number 100 and the chosen
    // date, while the approved one loses its earlier "5".
    EXPECT_EQ(column(ids[0], "NR_DISP").toString(), "");
    EXPECT_EQ(column(ids[1], "NR_DISP").toString(), "100");
    EXPECT_EQ(column(ids[1], "DATADISP").toString(), "2022-01-20");
    EXPECT_EQ(logged("Numerotare Dispozitii."), 1);

    // The next use starts from zero numbers but keeps the group, date and check boxes.
    WhenModal<TNrDispozF>([](TNrDispozF* d) {
        EXPECT_EQ(d->NumericEdit1->text(), "0");
        EXPECT_EQ(d->DoarDispozitiile->currentIndex(), 5);
        EXPECT_TRUE(d->DelDisp->isChecked());
        EXPECT_EQ(d->DataDisp->date(), QDate(2022, 1, 20));
        d->BitBtn2->click();
    });
    list->BitBtn5Click();
    // The second entry comes from a dialog that was cancelled: the numbering is logged however the
    // dialog closes, like the change of dates.
    EXPECT_EQ(logged("Numerotare Dispozitii."), 2);
}

TEST_F(ListForms, ExportWritesTheGridAsShown) {
    // The comma in the name makes the CSV file quote that cell, so the check covers quoting as
    // well as the choice of columns.
    app(kJan, "POPA, ION", "1111111111111",
        {{"NR_CERE", 3}, {"DATACERE", QDate(2022, 1, 5)}, {"CUANTUM", 100}});
    ASSERT_TRUE(list->openList());
    // Hides the columns after the fifth except CUANTUM, which leaves six. The export must follow
    // what the grid shows and not the full list of columns.
    for (int c = 0; c < list->model()->columnCount(); ++c)
        list->SMDBGrid1->setColumnHidden(c, c > 4 && ApplicationListColumns()[c].field != "CUANTUM");
    const QString path = dir.filePath("lista.csv");
    Seams::pushPath(path);
    WhenModal<TExportTabelF>([](TExportTabelF* d) {
        EXPECT_EQ(d->chosen(), ExportFormat::Excel);
        // The rows of the format list stand in the order of ExportFormats(), so the position of a
        // format there is its row here.
        d->Formats->setCurrentRow(int(ExportFormats().indexOf(ExportFormat::Csv)));
        d->BitBtn1->click();
    });
    list->BitBtn9Click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Cererea Nr.,Cererea Data,Incepand cu luna,Nr. luni,Solicitant Nume si prenume,"
                           "Cuantum lunar\r\n3,05.01.2022,,,\"POPA, ION\",100.00\r\n");
    EXPECT_EQ(Seams::dialogs().last().kind, Seams::DialogKind::SaveFile);

    // Cancelling the save dialog writes nothing.
    WhenModal<TExportTabelF>([](TExportTabelF* d) { d->BitBtn1->click(); });
    // No path is queued this time, which stands for a cancelled save dialog. An unchanged number
    // of messages shows that no success was reported.
    const int shown = int(Seams::messages().size());
    list->BitBtn9Click();
    EXPECT_EQ(int(Seams::messages().size()), shown);

    // A column unticked in the header's menu leaves the export too. The file exists: the
    // program's own question, "Nu" shows the dialog again (in the folder used last), "Da" replaces.
    ASSERT_EQ(ApplicationListColumns()[3].field, "NR_LUNI");
    QAction* months = list->columnsMenu()->actions()[3];
    EXPECT_TRUE(months->isChecked());
    EXPECT_FALSE(list->columnsMenu()->actions()[5]->isChecked()); // hidden above
    months->setChecked(false);
    EXPECT_TRUE(list->Header->isSectionHidden(3));
    // Clears the dialogs and messages recorded so far, so that the counts and positions below
    // start from zero.
    Seams::reset();
    Seams::pushPath(path);
    Seams::pushPath(dir.filePath("lista")); // no extension: it gets .csv, and exists as well
    // The answers are used in order: "Nu" to the first question, "Da" to the second, and OK for
    // the closing message. Those are the three messages counted below.
    Seams::pushAnswers({kResNu, kResDa, kResOk});
    WhenModal<TExportTabelF>([](TExportTabelF* d) {
        d->Formats->setCurrentRow(int(ExportFormats().indexOf(ExportFormat::Csv)));
        d->BitBtn1->click();
    });
    list->BitBtn9Click();
    ASSERT_EQ(Seams::messages().size(), 3);
    EXPECT_EQ(Seams::messages()[0].text, "\rFisierul lista.csv exista deja.\rIl inlocuiti?");
    EXPECT_EQ(Seams::messages()[0].buttons, kBtnDa | kBtnNu);
    EXPECT_EQ(Seams::messages()[1].text, Seams::messages()[0].text);
    ASSERT_EQ(Seams::dialogs().size(), 2);
    EXPECT_EQ(QFileInfo(Seams::dialogs()[0].directory).absolutePath(), dir.path()); // the last folder
    // After "Nu" the dialog comes back with the refused path already in it, so the user can change
    // the name without looking for the folder again.
    EXPECT_EQ(Seams::dialogs()[1].directory, path);
    // The file was left open by the first check; it is closed and opened again to read the new
    // content from its start. The heading and the empty cell of the unticked column are both gone.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Cererea Nr.,Cererea Data,Incepand cu luna,Solicitant Nume si prenume,"
                           "Cuantum lunar\r\n3,05.01.2022,,\"POPA, ION\",100.00\r\n");
}

TEST_F(ListForms, EnterInTheGridOpensTheEditorOnTheCurrentRow) {
    app(kJan, "A", "1");
    const qint64 b = app(kJan, "B", "2");
    ASSERT_TRUE(list->openList());
    list->selectNrcrt(b);
    qint64 opened = 0;
    // The handler notes which record the editor was opened for and closes it without saving. If
    // another kind of dialog appears, the number stays 0 and the comparison below fails.
    EditorModal::push([&](QDialog* d) {
        if (auto* editor = qobject_cast<TAddCerereF*>(d)) opened = editor->applicationId();
        d->reject();
    });
    QTest::keyClick(list->SMDBGrid1, Qt::Key_Return);
    EXPECT_EQ(opened, b);
    EXPECT_EQ(list->shownRows(), 2);

    // Letters typed in the grid go to the search; Enter there goes back to the grid.
    QTest::keyClicks(list->SMDBGrid1, "b");
    EXPECT_EQ(list->Edit1->text(), "B");
    EXPECT_EQ(list->shownRows(), 1);
    // Keyboard focus is given only to a window that is shown and active, so both steps are needed
    // before the focus can be checked.
    list->show();
    QApplication::setActiveWindow(list.get());
    list->Edit1->setFocus();
    QTest::keyClick(list->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), list->SMDBGrid1);
    EXPECT_EQ(list->Edit1->text(), "B");
}

TEST_F(ListForms, EveryAltShortcutOfTheListIsUnique) {
    // Two controls on one letter make Alt+letter only move the focus between them.
    QMap<QKeySequence, QStringList> owners;
    // The mnemonic of a button is the letter after "&" in its text, so "&Da" gives Alt+D. Buttons
    // without one are left out.
    for (QPushButton* b : list->findChildren<QPushButton*>())
        if (const QKeySequence k = QKeySequence::mnemonic(b->text()); !k.isEmpty()) owners[k] << b->text();
    for (QLabel* l : list->findChildren<QLabel*>())
        if (const QKeySequence k = QKeySequence::mnemonic(l->text()); l->buddy() && !k.isEmpty())
            owners[k] << l->text();
    // Without this check the loop below would pass over an empty map and prove nothing.
    ASSERT_FALSE(owners.isEmpty());
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(" | ").toStdString();
}

// "Lista Cereri" and the editor open on a 1366 x 768 screen: their least size fits its free area
// (less a task bar and the window frame), and shown there they take the screen, not more.
TEST_F(ListForms, TheListAndTheEditorFitA1366By768Screen) {
    // The 40 pixels stand for the task bar, which leaves 728 of the height for a window with its
    // frame.
    const QRect laptop(0, 0, 1366, 768 - 40);
    TAddCerereF editor;
    for (QWidget* form : {static_cast<QWidget*>(list.get()), static_cast<QWidget*>(&editor)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        // A form cannot be made smaller than its layout needs nor than the minimum set on it, so
        // the larger of the two counts, for width and height separately.
        const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
        EXPECT_LE(least.width() + kFrameWidth, laptop.width()) << least.width();
        EXPECT_LE(least.height() + kFrameHeight, laptop.height()) << least.height();
        // The inner size and the frame are separate, so the frame is added again before the
        // comparison with the free area.
        const QSize fitted = FittedSize(form->size(), least, laptop);
        EXPECT_LE(fitted.width() + kFrameWidth, laptop.width());
        EXPECT_LE(fitted.height() + kFrameHeight, laptop.height());
    }
    // FittedSize works out a size and does not touch the form, so the list still has its designed
    // one here, although 760 is more than the 728 of the small screen.
    EXPECT_EQ(list->size(), QSize(1280, 760)); // the designed size, kept where it fits
}
