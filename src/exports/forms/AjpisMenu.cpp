// The AJPIS menu commands: they ask what the report needs and hand it to the report builders.
#include "AjpisMenu.h"

#include "AjpisReport.h"
#include "AppContext.h"
#include "ErrorUnit.h"
#include "FolderPicker.h"
#include "Months.h"
#include "PerSelectU.h"
#include "Seams.h"
#include "SelLunaU.h"
#include "Unit4.h"
#include "Unit7.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace {

// Runs the two AJPIS report commands from the menu click to the opened folder. Both check the
// prerequisites for the month, ask for a period or a payment month, ask for the output folder, and
// then call a report builder while a progress window is shown. Refusing or cancelling a step ends
// the command before the builder is called. The dialogs and the progress window are shared
// instances, so the choices are read back from the dialog after it closes. Finish() reports the
// outcome in both cases.
const QString kTitle = QStringLiteral("Raport AJPIS");

// The month label comes from the caller; identity and table are read at the time of the call.
// Without an application context the two folders stay empty.
reports::AjpisInputs CurrentInputs(const QString& monthLabel) {
    reports::AjpisInputs in;
    in.identity = TForm4::instance()->identity();
    in.table = CurrentEntitlementTable();
    in.monthLabel = monthLabel;
    if (const AppContext* c = AppContext::instance()) {
        in.dataFolder = c->dataFolder;
        in.tempFolder = c->tempFolder;
    }
    return in;
}

// The folder the report goes into, after the user agreed to replace an existing one; empty when
// the command ends here.
QString AskOutputFolder(const QString& prompt) {
    QString folder;
    if (!PickFolder(prompt, folder)) return {};
    const QString out = QDir(folder).filePath(QStringLiteral("GAZ_AJPIS"));
    // The question is asked only if GAZ_AJPIS already exists in the chosen folder. Nothing is
    // removed here; the answer just decides whether the path is returned, and anything but Da
    // counts as a refusal.
    if (QFileInfo::exists(out) &&
        TErori::Mesaj(kTitle,
                      QStringLiteral("\rDirectorul ") + QDir::toNativeSeparators(out) +
                          QStringLiteral(" exista deja!") + QStringLiteral("\r") +
                          QStringLiteral("Il inlocuim?"),
                      kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return {};
    return out;
}

// The progress window over one run: shown on construction, hidden on every way out.
class RunProgress {
public:
    explicit RunProgress(const QString& caption) {
        TContor* c = TContor::instance();
        c->Descr->setText(caption);
        c->ShowProgress();
        c->Bar->setMaximum(8);
    }
    // Being a destructor, this also hides the window when the builder throws.
    ~RunProgress() { TContor::instance()->HideProgress(); }
    reports::ReportProgress callback() {
        // The lambda captures nothing and looks the window up on each call. An empty caption
        // leaves the current text, so a step can advance the bar alone.
        return [](const QString& caption, bool step) {
            TContor* c = TContor::instance();
            if (!caption.isEmpty()) c->Descr->setText(caption);
            if (step) c->StepProgress();
        };
    }
};

// A failed run shows its error and opens nothing. After a good run the notes, if there are some,
// come before the folder is opened.
void Finish(const reports::ReportResult& r) {
    if (!r.ok) {
        TErori::Mesaj(kTitle, r.error, kMsgError, kBtnOk);
        return;
    }
    if (!r.notes.isEmpty())
        TErori::Mesaj(kTitle, QStringLiteral("\r") + r.notes.join(QStringLiteral("\r")), kMsgInfo, kBtnOk);
    Seams::OpenDocument(r.folder);
}

// Numbers months in one unbroken sequence, so a range can cross a year end: December 2021 is 11 +
// 12 * 2021 = 24263 and January 2022 is 24264. The day plays no part.
int CodeOf(const QDate& d) {
    return (d.month() - 1) + 12 * d.year();
}

} // namespace

void Directiamuncii1Click(const AjpisMenuSources& sources) {
    TForm4* admin = TForm4::instance();
    const QString month = sources.monthLabel ? sources.monthLabel() : QString();
    if (!admin->ReportPrerequisites(month)) return;
    // For Bacau this is a warning, not a bar: the user may still go on with the general report.
    if (admin->isBacau() &&
        TErori::Mesaj(
            kTitle,
            QStringLiteral("\rPentru judetul Bacau, folositi Raportul AJPIS - BACAU!\rDoriti sa continuati "
                           "totusi?"),
            kMsgWarning, kBtnDa | kBtnNu) != kResDa)
        return;
    TPerSelect* period = TPerSelect::instance();
    if (!period->Execute()) return;
    const QString out = AskOutputFolder(QStringLiteral("Alegeti directorul unde punem Raportul E-On"));
    if (out.isEmpty()) return;
    const reports::AjpisInputs in = CurrentInputs(month);
    reports::ReportResult r;
    {
        // The inner block ends the progress window's life before Finish() runs, so no message
        // appears while it is still up.
        RunProgress progress(QStringLiteral("Fac Anexele 2 si 21..."));
        r = reports::BuildAjpisReport(AppContext::instance()->db(), in, CodeOf(period->from()),
                                      CodeOf(period->to()), out, progress.callback());
    }
    Finish(r);
}

void RaportAJPISBACAU1Click(const AjpisMenuSources& sources) {
    TForm4* admin = TForm4::instance();
    const QString month = sources.monthLabel ? sources.monthLabel() : QString();
    if (!admin->ReportPrerequisites(month)) return;
    TSelLuna* dialog = TSelLuna::instance();
    if (!dialog->SelectPaymentMonth(true, true)) return;
    const QString out = AskOutputFolder(QStringLiteral("Alegeti directorul unde punem Raportul"));
    if (out.isEmpty()) return;
    const reports::AjpisInputs in = CurrentInputs(month);
    reports::ReportResult r;
    {
        RunProgress progress(QStringLiteral("Fac Anexa 2..."));
        // The list index starts at 0 and the builder is given a month number, hence the + 1: the
        // first entry gives 1.
        r = reports::BuildAjpisCountyReport(AppContext::instance()->db(), in,
                                            dialog->Luna12->currentIndex() + 1, dialog->year(), out,
                                            progress.callback());
    }
    Finish(r);
}
