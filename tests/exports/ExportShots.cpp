// Pictures for review: TSelEON filled in, the folder choice, and the messages of the exports and supplier
// reports.
#include "AnpisXml.h"
#include "ErrorUnit.h"
#include "F2201Xml.h"
#include "SelEONU.h"
#include "ShotSupport.h"
#include "SupplierReports.h"

#include <QComboBox>
#include <QFileDialog>
#include <QTableWidget>

// Shows each form in turn, saves a picture of it in run.folder and folds each SaveShot result into
// one ok flag, which becomes the exit code 0 or 1. TSelEON is filled in by a driver queued before
// Execute; the folder dialog and the TErori box are shown directly. One TErori instance serves all
// the messages, so it is prepared anew and hidden again for each of them.
int main(int argc, char** argv) {
    ShotRun run(argc, argv);
    bool ok = true;

    TSelEON dialog;
    TSelEON::Codes codes{{QStringLiteral("Sancraiu"), QStringLiteral("407515")},
                         {QStringLiteral("Sancraiu de Mures"), QStringLiteral("547525")},
                         {QStringLiteral("Visag"), QString()}};
    // The driver has to be queued before Execute, which opens the dialog. It holds ok by
    // reference, so a picture that fails in there still reaches the exit code.
    TSelEON::pushDriver([&](TSelEON* d) {
        d->FurnG->setCurrentIndex(1);
        // Row 2 is the third entry of codes, Visag, the one given without a postal code; column 1
        // is where the codes are typed.
        d->SMDBGrid1->setCurrentCell(2, 1);
        ShowSettled(d);
        // SaveShot stands left of && so that it runs even after an earlier failure; with ok first,
        // one failed picture would stop the later ones from being written.
        ok = SaveShot(d, run.folder, QStringLiteral("exports_seleon.png")) && ok;
    });
    QString supplier;
    dialog.Execute({QStringLiteral("Distrigaz Sud"), QStringLiteral("E-ON Gaz Romania")}, codes, &supplier);

    // The folder choice as the folder dialog shows it.
    QFileDialog folders(nullptr, QString::fromLatin1(suppliers::kEonFolderPrompt), run.folder);
    folders.setFileMode(QFileDialog::Directory);
    folders.setOption(QFileDialog::ShowDirsOnly);
    // A native dialog is drawn by the platform; Qt's own is a widget tree that can be captured
    // like the other forms.
    folders.setOption(QFileDialog::DontUseNativeDialog);
    folders.resize(640, 420);
    ShowSettled(&folders);
    ok = SaveShot(&folders, run.folder, QStringLiteral("exports_folder.png")) && ok;
    folders.hide();

    TErori* box = TErori::instance();
    const struct {
        const char* name;
        QString title, text;
        MsgKind kind;
        MsgButtons buttons;
    } messages[] = {
        {"exports_msg_anpis_exists.png", QString::fromLatin1(anpis::kAskTitle),
         anpis::ExistsQuestion("4305857"), kMsgWarning, kBtnDa | kBtnNu},
        {"exports_msg_anpis_done.png", QString::fromLatin1(anpis::kDoneTitle), anpis::DoneText("4305857"),
         kMsgInfo, kBtnOk},
        {"exports_msg_anpis_cu1.png", QString::fromLatin1(anpis::kErrorTitle), anpis::ZeroFirstAmountText(),
         kMsgError, kBtnOk},
        {"exports_msg_f2201_stale.png", QString::fromLatin1(f2201::kDoneTitle),
         f2201::StaleQuestion({QStringLiteral("F2201_3.xml"), QStringLiteral("F2201_4.xml")}), kMsgWarning,
         kBtnDa | kBtnNu},
        {"exports_msg_not_replaced.png", QString::fromLatin1(suppliers::kAjpisTitle),
         suppliers::NotReplacedText(QStringLiteral("/home/primaria/Rapoarte/GAZ_FURNIZORI")), kMsgError,
         kBtnOk},
        {"exports_msg_postal_key.png", QString::fromLatin1(suppliers::kEonTitle),
         QStringLiteral("\r") + suppliers::PostalKeyProblem(QStringLiteral("Sat=Nou")) +
             QStringLiteral("\rCorectati localitatea in Cereri!"),
         kMsgError, kBtnOk},
    };
    for (const auto& m : messages) {
        box->prepare(m.title, m.text, m.kind, m.buttons);
        ShowSettled(box);
        ok = SaveShot(box, run.folder, QString::fromLatin1(m.name)) && ok;
        box->hide();
    }
    return ok ? 0 : 1;
}
