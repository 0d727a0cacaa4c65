// Writes pictures of the document dialogs, the list's document buttons and the annex summation, for review.
#include "CereriU.h"
#include "DocumentDialogs.h"
#include "NumericEdit.h"
#include "PlusAnexeU.h"
#include "RawSettings.h"
#include "Seams.h"
#include "Settings.h"
#include "WorkingMonths.h"

#include "Database.h"
#include "ShotSupport.h"
#include "Tables.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// Builds a small register with invented rows, opens the list and each document dialog on it, and
// saves a picture of each state into the run's folder. Shot shows the window, lets it settle and
// then saves it. The order in main matters: the database and its tables come first, then the
// clock, month and remembered texts, then the rows, and the forms last, since they show what they
// find at that point.
void Shot(QWidget* w, const QString& folder, const QString& name) {
    ShowSettled(w);
    SaveShot(w, folder, name);
}

} // namespace

int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    const QString& folder = run.folder;
    AppContext& ctx = run.ctx;
    Require(ctx.openDatabase());
    Require(EnsureTables(ctx));
    // Set before a form exists, so the pictures show the same date on each run.
    Seams::setScripted(true);
    Seams::setNow(QDateTime(QDate(2022, 1, 25), QTime(10, 0)));
    Require(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
    Require(WriteMonthList(ctx.dataFolder, {"01.2022"}));
    WriteSetting("DISPCUM", "PERIOADA", "noiembrie 2021 - martie 2022");
    WriteSetting("DISPCUM", "DATAP", "pana la data de 25 a lunii urmatoare");
    WriteSetting("DISPCUM", "TRIBUNAL", "Vaslui");
    const char* villages[] = {"TESTENI", "DEALU MARE", "VALEA LUNGA"};
    // Parameter ?1 is used twice, so NRCRT and NR_CERE are both i. The villages rotate by i % 3:
    // row 1 gets DEALU MARE, row 2 VALEA LUNGA and row 3 TESTENI. The month code must be that of
    // 01.2022, stored above.
    for (int i = 1; i <= 40; ++i)
        Require(ctx.db().exec(
            "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, NR_CERE, STATUT, CUAJUT, NR_DISP) "
            "VALUES (?1, 24264, ?2, '1700101123456', ?3, ?1, 'APROBAT', 'X', '12')",
            {i, QString("SOLICITANT %1").arg(i), villages[i % 3]}));

    TCereriF list;
    list.resize(1366, 740);
    list.openList();
    list.SMDBGrid1->selectRow(3);
    Shot(&list, folder, "docs_list.png");

    TListDispF listDisp;
    listDisp.prepare();
    listDisp.Disp1->setText("25");
    Shot(&listDisp, folder, "docs_listdisp.png");

    TAlegeNrDisp unica;
    unica.prepare(24264);
    unica.NrDisp->setText("12");
    Shot(&unica, folder, "docs_alegenrdisp.png");

    TAlegeCere cere;
    cere.Cere0->setText("1");
    cere.Cere1->setText("40");
    cere.NumNoua->setChecked(true);
    cere.Nr0->setText("100");
    Shot(&cere, folder, "docs_alegecere.png");

    TPlusAnexe plus;
    plus.prepare(23);
    Shot(&plus, folder, "docs_plusanexe_empty.png");
    // The paths are put straight into the text box, so no such files are needed. Nothing was
    // really added to the dialog, which is why the sum button is switched on by hand.
    plus.Memo1->setPlainText("/srv/primarie/rapoarte/Anexa23_registrul_principal.xls\n"
                             "/srv/primarie/rapoarte/Anexa23_satul_Dealu_Mare.xls\n"
                             "/srv/primarie/rapoarte/Anexa23_satul_Valea_Lunga.xls");
    plus.AdunaB->setEnabled(true);
    Shot(&plus, folder, "docs_plusanexe.png");
    return 0;
}
