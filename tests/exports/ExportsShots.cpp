// Writes pictures of the AJPIS report's dialogs and messages for review (exports_shots [folder]).
#include "ErrorUnit.h"
#include "PerSelectU.h"
#include "Seams.h"
#include "SelLunaU.h"
#include "ShotSupport.h"

#include <QComboBox>

// Fixes the clock, then shows the period form, the TSelLuna form and a row of message boxes,
// saving each as a PNG in run.folder. The exit code is 1 when at least one picture could not be
// saved.
int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    // Set before the first form is built, so that a date read through Seams is the same in each
    // run.
    Seams::setNow(QDateTime(QDate(2023, 1, 16), QTime(9, 30)));

    TPerSelect period;
    ShowSettled(&period);
    bool ok = SaveShot(&period, run.folder, QStringLiteral("perselect.png"));

    TSelLuna pay;
    pay.prepare(true, true);
    pay.Luna12->setCurrentIndex(2);
    ShowSettled(&pay);
    // Unlike &&, the &= operator always evaluates its right side, so a failed picture does not
    // keep the next ones from being tried.
    ok &= SaveShot(&pay, run.folder, QStringLiteral("selluna_12.png"));

    // These texts are written out here and not fetched from the report code, so a change of
    // wording there has to be repeated here by hand.
    const struct {
        const char* name;
        QString text;
        MsgKind kind;
        MsgButtons buttons;
    } messages[] = {
        {"msg_bacau.png",
         QStringLiteral(
             "\rPentru judetul Bacau, folositi Raportul AJPIS - BACAU!\rDoriti sa continuati totusi?"),
         kMsgWarning, kBtnDa | kBtnNu},
        {"msg_exists.png",
         QStringLiteral("\rDirectorul /home/primaria/Rapoarte/GAZ_AJPIS exista deja!\rIl inlocuim?"),
         kMsgWarning, kBtnDa | kBtnNu},
        {"msg_locked.png",
         QStringLiteral("\rDirectorul /home/primaria/Rapoarte/GAZ_AJPIS nu poate fi inlocuit!\rInchideti "
                        "toate fisierele "
                        "deschise din el si reincercati!"),
         kMsgError, kBtnOk},
        {"msg_notes.png",
         QStringLiteral("\rAnexa 22: 3 cereri cu alt cuantum, dupa venit.\rAnexa 22: 1 cereri fara loc: "
                        "Anexa22_neincluse.txt"),
         kMsgInfo, kBtnOk},
        {"msg_month.png", QStringLiteral("\rAlegeti mai intai luna de la butonul Perioada!"), kMsgError,
         kBtnOk},
    };
    TErori* box = TErori::instance();
    for (const auto& m : messages) {
        box->prepare(QStringLiteral("Raport AJPIS"), m.text, m.kind, m.buttons);
        ShowSettled(box);
        ok &= SaveShot(box, run.folder, QLatin1String(m.name));
        box->hide();
    }
    return ok ? 0 : 1;
}
