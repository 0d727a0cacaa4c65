// Writes pictures of the selection and treasury dialogs and of their messages, for review.
#include "RapTrezU.h"
#include "TipStatU.h"

#include "Database.h"
#include "ErrorUnit.h"
#include "Seams.h"
#include "ShotSupport.h"
#include "Tables.h"

#include <QComboBox>
#include <QLineEdit>

// Opens the database, adds a few applications, then shows each dialog in a chosen state and saves
// its picture in the run's folder. The dialogs are shared instances, so each goes through the same
// steps: prepare, set fields, show, save, hide. Tables and rows have to exist before the first
// prepare() call, and a failed database step is passed to Require with a short label.
int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    Require(run.ctx.openDatabase(), "database");
    Require(EnsureTables(run.ctx), "tables");
    // Three applications of month 24263, the month given to prepare() below, each in a different
    // locality.
    for (const char* loc : {"SANCRAIU DE MURES", "CORNESTI", "DUMBRAVIOARA"})
        Require(
            run.ctx.db().exec(
                "INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, LOCALIT) VALUES (1, 24263, 'POP', ?1)", {loc}),
            "rows");
    Seams::setScripted(true);
    // Code that asks Seams for the time gets 5 December 2021, 10:00, whatever day the program
    // runs.
    Seams::setNow(QDateTime(QDate(2021, 12, 5), QTime(10, 0)));

    TTipStatF* t = TTipStatF::instance();
    t->prepare(true, 24263);
    t->PerioadaS->setText("Decembrie 2021");
    ShowSettled(t);
    SaveShot(t, run.folder, "TTipStatF_statement.png");
    t->hide();
    // The same instance is prepared again with false, for the treasury variant, and shows the
    // letters B to C.
    t->prepare(false, 24263);
    t->Lit1->setCurrentText("B");
    t->Lit2->setCurrentText("C");
    ShowSettled(t);
    SaveShot(t, run.folder, "TTipStatF_treasury.png");
    t->hide();

    TRTrez* r = TRTrez::instance();
    r->prepare(24263);
    ShowSettled(r);
    SaveShot(r, run.folder, "TRTrez.png");
    r->hide();

    // The texts are written out here and no report is run, so a changed message in a builder has
    // to be copied by hand.
    struct Box {
        const char* file;
        QString title, text;
        MsgKind kind;
        MsgButtons buttons;
    } boxes[] = {
        {"msg_replace.png", "Raport Trezorerie",
         "\rDirectorul /home/primaria/Rapoarte/Gaz_Trezorerie exista!\rIl inlocuim?", kMsgWarning,
         kBtnDa | kBtnNu},
        {"msg_nrpers.png", "Raport Trezorerie",
         "\rCererea nr. 44 (FAMILIE MARE) are 100 membri;\rtrezoreria primeste cel mult 99 (NRPERS).",
         kMsgError, kBtnOk},
        {"msg_in_use.png", "Raport Trezorerie",
         "\rDirectorul /home/primaria/Rapoarte/Gaz_Trezorerie este in utilizare!\rInchideti fisierele "
         "deschise sau "
         "stergeti-l manual si reinncercati!",
         kMsgError, kBtnOk},
        {"msg_dbf_refused.png", "Creare DBF Persoane",
         "\rFisierul ales este in dosarul de date al programului!\rAlegeti un fisier in alt dosar.",
         kMsgError, kBtnOk},
        {"msg_dbf_done.png", "Creare DBF Persoane", "\rFisierul /home/primaria/Persoane.dbf a fost creat!",
         kMsgInfo, kBtnOk},
        {"msg_no_county.png", "Verificare date", "\rNu ati ales la Administrare Judetul!", kMsgError, kBtnOk},
    };
    // One message box serves all the entries; prepare() sets its title, text, kind and buttons
    // before each picture.
    TErori* box = TErori::instance();
    for (const Box& b : boxes) {
        box->prepare(b.title, b.text, b.kind, b.buttons);
        ShowSettled(box);
        SaveShot(box, run.folder, QString::fromLatin1(b.file));
        box->hide();
    }
    return 0;
}
