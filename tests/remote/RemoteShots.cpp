// Saves pictures of the remote backup form's panels and of the suggestions book (review aid).
#include "NetU.h"
#include "ShotSupport.h"
#include "SugestiiU.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

// Fills two forms with sample data and passes each to SaveShot together with the output folder and
// a picture name. One TNetF serves the first five pictures: ApplyMask and direct widget calls
// change it between shots, so their order matters. The suggestions form follows, filled once and
// saved once. SaveShot's outcome is not looked at here, and main returns 0.
int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    TNetF form;
    form.Email->setText("primaria@satnou.ro");
    form.Parola->setText("PAROLA1");
    const struct {
        const char* mask;
        const char* name;
    } states[] = {{"100000", "net-1-login.png"},
                  {"011000", "net-2-code-account.png"},
                  {"001100", "net-3-account-buttons.png"},
                  {"00101", "net-4-account-list.png"}};
    form.ContLabel->setText("primaria@satnou.ro");
    form.DataCrearii->setText("21.12.2026");
    form.Lista->setRowCount(2);
    const char* rows[2][3] = {{"20.12.2026", "16:05:12", "Salvare la inchiderea programului."},
                              {"21.12.2026", "09:41:03", "Inainte de raportul AJPIS"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            form.Lista->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    // Done after the cells are filled, because the widths are taken from their contents.
    form.Lista->resizeColumnsToContents();
    for (const auto& s : states) {
        form.ApplyMask(s.mask);
        form.show();
        SaveShot(&form, run.folder, s.name);
    }
    // The loop ended on the list state, so the mask of picture 3 is applied again before the
    // progress panel is shown by hand.
    form.ApplyMask("001100");
    form.ProgressPanel->show();
    form.ProgressText->setText("Transmit comanda...");
    form.ProgressBar->setMaximum(100);
    form.ProgressBar->setValue(40);
    SaveShot(&form, run.folder, "net-5-progress.png");

    TSugestii book;
    book.prepare();
    book.nume->setText("Ion Popescu");
    book.comuna->setText("SAT NOU / BACAU");
    book.telefon_fax->setText("0722222777");
    book.mail->setText("ion@primaria.ro");
    book.produs->setPlainText("Ar fi util ca raportul AJPIS sa arate si totalul pe furnizori.");
    book.show();
    SaveShot(&book, run.folder, "sugestii.png");
    return 0;
}
