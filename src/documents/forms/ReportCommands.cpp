// The handlers of the payment statement, the lists, the bank report and the treasury report.
#include "ReportCommands.h"

#include "AppContext.h"
#include "DocumentOpener.h"
#include "ErrorUnit.h"
#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "Months.h"
#include "PaymentReports.h"
#include "RapTrezU.h"
#include "RunContext.h"
#include "Seams.h"
#include "Settings.h"
#include "TemplateStore.h"
#include "TipStatU.h"
#include "TreasuryReport.h"
#include "Unit4.h"
#include "Unit7.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// Runs the report commands: a handler gathers the user's choices, turns them into a request, calls
// a builder from the reports namespace and shows the error box when it fails. The workbook reports
// share ShowWorkbookReport, which hands the builder a fresh workbook and keeps the progress window
// up just for the build. The persons table and the treasury report write files of their own and
// announce or open them here. Where a dialog or question comes first, cancelling it ends the
// handler quietly before anything is built.
void ShowError(const QString& title, const QString& text) {
    TErori::Mesaj(title, text, kMsgError, kBtnOk);
}

// The returned workbook is given two callbacks, one naming its work files and one opening the
// finished document. The temporary folder is captured by value because the first callback is used
// after this function has returned.
TExpXLSOLE ShownWorkbook() {
    const QString temp = RunTempFolder();
    return TExpXLSOLE(
        [temp](const QString& stem, const QString& ext) { return WorkFileName(temp, stem, ext); },
        [](const QString& path) { OpenDocumentOrSay(path, QStringLiteral("Deschidere document")); });
}

// The progress window while a report is built (its text named), hidden on every exit.
class Busy {
public:
    // Takes over the shared TContor window, so its text and bar are overwritten for each build.
    // Nesting two of these would hide the window when the inner one ends, while the outer build
    // still runs.
    explicit Busy(const QString& caption) {
        TContor* c = TContor::instance();
        c->Descr->setText(caption);
        // With the minimum at 0 as well, a QProgressBar shows a moving busy sign instead of a
        // percentage.
        c->Bar->setMaximum(0);
        c->ShowProgress();
        // The build runs right after this on the same thread and holds up the event loop; without
        // this call the window might stay unpainted until the build is over.
        QApplication::processEvents();
    }
    ~Busy() { TContor::instance()->HideProgress(); }
    // A copy would have its own destructor, and the first one to end would hide the window too
    // early.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// Builds one workbook report under the progress window and shows it; the error box otherwise.
void ShowWorkbookReport(const QString& title, const QString& caption,
                        const std::function<bool(TExpXLSOLE&, QString*)>& build) {
    TExpXLSOLE xls = ShownWorkbook();
    QString error;
    bool ok;
    {
        // The inner block ends the Busy object before ShowError runs, so the error box does not
        // appear with the progress window still up.
        Busy busy(caption);
        ok = build(xls, &error);
    }
    if (!ok) ShowError(title, error);
}

sql::Database& Db() {
    return AppContext::instance()->db();
}
QString DataFile(const QString& name) {
    return FileInFolder(AppContext::instance()->dataFolder, name);
}

} // namespace

// Reads the controls at the moment of the call. Line edits are trimmed, while combo texts and
// countyAbbreviation() are taken as they come, so RunRiskControl trims the abbreviation itself
// before testing it.
reports::ReportIdentity AdministrationIdentity() {
    TForm4* a = TForm4::instance();
    reports::ReportIdentity id;
    id.uat = a->UAT->currentText();
    id.localit = a->Localit->text().trimmed();
    id.codFiscal = a->CodFiscal->text().trimmed();
    id.judet = a->JudetC->currentText();
    id.codJud = a->CodJud->text().trimmed();
    id.countyAbbreviation = a->countyAbbreviation();
    id.localityType = a->ComboBox1->currentText();
    id.primar = a->Edit7->text().trimmed();
    id.contabil = a->ContabilN->text().trimmed();
    id.director = a->DirectorN->text().trimmed();
    id.intocmit = a->IntocmitN->text().trimmed();
    return id;
}

void RunPaymentStatement(const QString& monthLabel) {
    TTipStatF* choice = TTipStatF::instance();
    // The true shows the period panel; by the time Execute returns true, BitBtn1Click has checked
    // the letters and stored the period.
    if (!choice->Execute(true, MonthCode(monthLabel))) return;
    reports::StatementRequest request;
    request.monthCode = MonthCode(monthLabel);
    // Still readable here: accepting hides the panel but leaves the text in PerioadaS.
    request.period = choice->period();
    request.selection = choice->selection();
    // The lambda may capture the local request by reference because ShowWorkbookReport calls it
    // before returning.
    ShowWorkbookReport(QStringLiteral("Situatie Plati"), QStringLiteral("Creez situatia platilor..."),
                       [&](TExpXLSOLE& xls, QString* error) {
                           return reports::BuildPaymentStatement(
                               Db(), xls, DataFile(QStringLiteral("Stat.xls")), AdministrationIdentity(),
                               request, true, nullptr, error);
                       });
}

void RunPersonsTable(const QString& monthLabel) {
    AppContext* ctx = AppContext::instance();
    QString file = Seams::GetSaveFileName(QApplication::activeWindow(), QStringLiteral("Unde salvam DBF-ul?"),
                                          QString(), QStringLiteral("Fisier DBF (*.dbf)"));
    if (file.isEmpty()) return;
    // "persoane" becomes "persoane.dbf", while a name that already has a suffix, such as
    // "lista.txt", is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dbf");
    QString error;
    int rows = 0;
    if (!reports::BuildPersonsTable(Db(), MonthCode(monthLabel), file,
                                    {ctx->dataFolder, ctx->localDataFolder}, &rows, &error)) {
        ShowError(QStringLiteral("Creare DBF Persoane"), error);
        return;
    }
    TErori::Mesaj(QStringLiteral("Creare DBF Persoane"),
                  QStringLiteral("\rFisierul ") + QDir::toNativeSeparators(file) +
                      QStringLiteral(" a fost creat!"),
                  kMsgInfo, kBtnOk);
}

void RunPersonsList(const QString& monthLabel) {
    ShowWorkbookReport(QStringLiteral("Lista persoanelor"), QStringLiteral("Creez lista persoanelor..."),
                       [&](TExpXLSOLE& xls, QString* error) {
                           return reports::BuildPersonsList(Db(), xls, MonthCode(monthLabel), true, nullptr,
                                                            error);
                       });
}

void RunMembersList(const QString& monthLabel) {
    ShowWorkbookReport(QStringLiteral("Situatia membrilor"), QStringLiteral("Creez situatia membrilor..."),
                       [&](TExpXLSOLE& xls, QString* error) {
                           return reports::BuildMembersList(Db(), xls, MonthCode(monthLabel), true, nullptr,
                                                            error);
                       });
}

void RunRiskControl(const QString& monthLabel, const PaymentMonthQuestion& askMonth) {
    const reports::ReportIdentity id = AdministrationIdentity();
    // Checked before askMonth, so the user is not asked for a month when the report cannot be made
    // for lack of a county.
    if (id.countyAbbreviation.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Verificare date"),
                  QStringLiteral("\rNu ati ales la Administrare Judetul!"));
        return;
    }
    reports::RiskControlRequest request;
    request.monthCode = MonthCode(monthLabel);
    // An empty askMonth counts as cancelled; calling an empty std::function would throw
    // std::bad_function_call.
    if (!askMonth || !askMonth(&request.month, &request.year)) return;
    ShowWorkbookReport(QStringLiteral("Verificare date"), QStringLiteral("Creez lista de control..."),
                       [&](TExpXLSOLE& xls, QString* error) {
                           return reports::BuildRiskControl(Db(), xls, id, request, true, nullptr, error);
                       });
}

void RunBankReport(const QString& monthLabel) {
    ShowWorkbookReport(QStringLiteral("Raport Banci"), QStringLiteral("Creez raportul pentru banci..."),
                       [&](TExpXLSOLE& xls, QString* error) {
                           // This builder receives the month label itself, where the other
                           // handlers pass the code from MonthCode.
                           return reports::BuildBankReport(
                               Db(), xls, DataFile(QStringLiteral("RapBanci.xls")), AdministrationIdentity(),
                               monthLabel, true, nullptr, error);
                       });
}

void RunTreasuryReport(const QString& monthLabel) {
    TRTrez* dialog = TRTrez::instance();
    if (!dialog->Execute(MonthCode(monthLabel))) return;
    // Read once, so the date that is stored and the date in the report are the same.
    const QDate date = dialog->transferDate();
    QString error;
    // The date is stored before the build, as text such as 05.01.2022. If that fails the command
    // stops, and no report is written with a date that was not remembered.
    if (!settings::TreasuryTransferDate.write(RunSettingsFiles(), date.toString(QStringLiteral("dd.MM.yyyy")),
                                              &error)) {
        ShowError(QStringLiteral("Raport Trezorerie"),
                  QStringLiteral("\rData virarii nu a putut fi memorata!\r") + error);
        return;
    }
    reports::TreasuryRequest request;
    request.monthCode = MonthCode(monthLabel);
    request.transferDate = date;
    request.selection = dialog->selection();
    reports::TreasuryResult result;
    bool ok;
    {
        // As in ShowWorkbookReport, the block takes the progress window down before the error box
        // or the folder is shown.
        Busy busy(QStringLiteral("Creez DBF-ul..."));
        // The builder gets the parent folder, not outputFolder(), and gives back the folder to
        // open in result.folder.
        ok = reports::BuildTreasuryReport(Db(), AdministrationIdentity(), request, dialog->parentFolder(),
                                          Seams::Today(), &result, &error);
    }
    if (!ok) {
        ShowError(QStringLiteral("Raport Trezorerie"), error);
        return;
    }
    OpenDocumentOrSay(result.folder, QStringLiteral("Raport Trezorerie"));
}
