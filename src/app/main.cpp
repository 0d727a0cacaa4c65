// Program entry of Termiva: one instance per user, the start-up window, then the run itself.
#include "AdminSettings.h"
#include "AdminWiring.h"
#include "AjpisMenu.h"
#include "AppContext.h"
#include "CereriU.h"
#include "EntitlementGroup.h"
#include "ErrorUnit.h"
#include "ExportHandlers.h"
#include "HandOver.h"
#include "HttpDownload.h"
#include "MainIcons.h"
#include "ModeleMenu.h"
#include "NetU.h"
#include "PackageSignature.h"
#include "PerioadaU.h"
#include "PlusAnexeU.h"
#include "QtRomanian.h"
#include "ReportCommands.h"
#include "Resources.h"
#include "ScreenFit.h"
#include "SelLunaU.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "StartupBackup.h"
#include "SugestiiU.h"
#include "TemplateStore.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Upgrade.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include <QApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QToolTip>

namespace {

// The remote backup client and the suggestions book; with no web server set for the workstation
// the backup dialog's remote button stays off and the forms say why.
void ConnectRemoteBackup(TForm3* main) {
    auto identity = [] {
        const AdminIdentity id = LoadAdminIdentity(AppContext::instance()->settingsFiles());
        return std::pair<QString, QString>(id.primaria, id.judet);
    };
    TNetF* remote = TNetF::instance();
    remote->setIdentity(identity);
    // A downloaded copy is restored only through the backup dialog's restore, with its guards,
    // and never over an opened backup file.
    remote->setRestore([](const QString& archive) {
        if (!AppContext::instance()->openedBackup.isEmpty()) {
            TErori::Mesaj(
                QStringLiteral("Incarcare date"),
                QStringLiteral("\rNu se poate restaura o salvare cand lucrati intr-o salvare deschisa."),
                kMsgError, kBtnOk);
            return false;
        }
        return TForm21::instance()->RestoreBackup(archive);
    });
    TSugestii* book = TSugestii::instance();
    book->setIdentity(identity);
    main->setCommand(MainCommand::Sugestii, [book] { book->ShowSuggestions(); });
    // Bound always: whether the workstation names a server is read when the dialogs are used.
    TForm21* backup = TForm21::instance();
    backup->setRemoteClient([remote] { remote->ShowRemoteBackup(QString()); });
    backup->setRemoteSend([remote](const QString& file) { remote->ShowRemoteBackup(file); });
    SetEndOfRunRemoteSend([remote](const QString& file) { remote->ShowRemoteBackup(file); });
}

// Binds the main window's commands to the forms of this build.
void ConnectCommands(TForm3* main) {
    ConnectAdministration(main);
    QPointer<TForm3> window(main);
    TPerioadaF* period = TPerioadaF::instance();
    period->setWorkingMonthSource([window] { return window ? window->LunaLucru->text() : QString(); });
    period->setWorkingMonthDisplay([window](const QString& label) {
        if (window) window->setWorkingMonth(label);
    });
    main->setCommand(MainCommand::Perioada, [period] { period->ShowPeriod(); });
    TCereriF* list = TCereriF::instance();
    list->setWorkingMonthSource([window] { return window ? window->LunaLucru->text() : QString(); });
    main->setCommand(MainCommand::Cereri, [list] { list->ShowList(); });
    list->setPaymentHandlers(&RunPaymentStatement, &RunPersonsTable);

    // The lists, the bank report and the treasury report, on the window's working month.
    auto month = [window] { return window ? window->LunaLucru->text() : QString(); };
    main->setCommand(MainCommand::ListaPersoane, [month] { RunPersonsList(month()); });
    main->setCommand(MainCommand::SituatiaMembrilor, [month] { RunMembersList(month()); });
    main->setCommand(MainCommand::ControlRisc, [month] {
        RunRiskControl(month(), [](QString* paymentMonth, int* year) {
            TSelLuna* ask = TSelLuna::instance();
            if (!ask->SelectPaymentMonth(true, false)) return false;
            *paymentMonth = ask->SeasonMonthNumber();
            *year = ask->year();
            return true;
        });
    });
    main->setCommand(MainCommand::RaportBanci, [month] { RunBankReport(month()); });
    main->setCommand(MainCommand::RaportTrezorerie, [window, month] {
        if (TForm4::instance()->ReportPrerequisites())
            RunTreasuryReport(month());
        else if (window)
            window->MButAdmClick();
    });

    // The administration form carries the entitlement table and the template menu.
    TForm4* admin = TForm4::instance();
    EntitlementGroup* table = AttachEntitlementGroup(admin);
    table->setWorkingMonthSource([window] { return window ? window->LunaLucru->text() : QString(); });
    admin->ModelePlace->addWidget(MakeModeleButton(admin));
    InstallRtfDocumentOpener();
    main->setCommand(MainCommand::Legea226, [] { ShowPDF(QStringLiteral("L226")); });
    main->setCommand(MainCommand::Norme1073, [] { ShowPDF(QStringLiteral("HG1073")); });
    main->setCommand(MainCommand::Anexa26, [] { ShowPDF(QStringLiteral("CEREREPDF")); });
    main->setBackupDialog([] { return TForm21::instance()->ShowBackupDialog(); });

    // Reports and exports: the report prerequisites check, then the command with the working month.
    const auto report = [window, admin](void (*command)(const QString&)) {
        return [window, admin, command] {
            if (window && admin->ReportPrerequisites()) command(window->LunaLucru->text());
        };
    };
    main->setCommand(MainCommand::ExportAnpisXml, report(&ExportDateANPISXML1Click));
    main->setCommand(MainCommand::FormularF2201, report(&FormularulF2201ANAFXML1Click));
    main->setCommand(MainCommand::FurnizoriAjpis, report(&RapFurnAJPISBClick));
    main->setCommand(MainCommand::FurnizoriEon, report(&FormatEOnGazTgMures1Click));
    main->setCommand(MainCommand::AdunareAnexa23, [] { TPlusAnexe::instance()->ShowFor(23); });
    main->setCommand(MainCommand::AdunareAnexa24, [] { TPlusAnexe::instance()->ShowFor(24); });

    // The AJPIS reports read the working month the main window shows.
    const AjpisMenuSources ajpis{[window] { return window ? window->LunaLucru->text() : QString(); }};
    main->setCommand(MainCommand::RaportAjpis, [ajpis] { Directiamuncii1Click(ajpis); });
    main->setCommand(MainCommand::RaportAjpisBacau, [ajpis] { RaportAJPISBACAU1Click(ajpis); });
    ConnectRemoteBackup(main);
}

// Step 7 of the start-up: a downloaded, signed package is started once, and the run ends.
bool UpdateHandOver() {
    const AppContext* ctx = AppContext::instance();
    updater::HandOverContext hand;
    hand.programFolder = ctx->programFolder;
    hand.mainProgram = QCoreApplication::applicationFilePath();
    hand.publicKey = updater::BuiltInPublicKey();
    const settings::Files files = ctx->settingsFiles();
    hand.readLaunched = [files] { return settings::UpdateLaunched.read(files); };
    hand.writeLaunched = [files](const QString& value) {
        return settings::UpdateLaunched.write(files, value);
    };
    QString message;
    const updater::HandOver result = updater::RunUpdateHandOver(hand, &message);
    if (!message.isEmpty())
        TErori::Mesaj(QStringLiteral("Actualizare program"), QStringLiteral("\r") + message, kMsgWarning,
                      kBtnOk);
    return result == updater::HandOver::Continue;
}

// Step 18: the embedded updater written out afresh and started, unless one still runs or no
// update server is set for this workstation.
void StartUpdater(const TForm4* admin) {
    const AppContext* ctx = AppContext::instance();
    const AdminIdentity id = LoadAdminIdentity(ctx->settingsFiles());
    updater::UpdaterStartContext start;
    start.programFolder = ctx->programFolder;
    start.baseUrl = net::StationWebConfig(ctx->settingsFiles()).baseUrl;
    const int county = admin->JudetC->currentIndex();
    start.arguments = updater::UpdaterArguments(QString::fromLatin1(kProgramVersionText),
                                                county >= 0 ? county : CountyPosition(id.judet), id.primaria);
    start.writeUpdater = [](const QString& path) {
        return WriteResourceFile(QStringLiteral("UPDATE"), QStringLiteral("UPDATE"), path);
    };
    // Best effort: the run goes on whatever the updater does, and the next start tries again.
    (void)updater::StartUpdater(start);
}

// Hints wait five seconds before they appear.
class HintStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 5000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtRomanian(&app);
    InstallScreenFit(&app);

    SingleInstance single;
    if (!single.start()) return 0; // the running instance comes forward instead
    QObject::connect(&single, &SingleInstance::raiseRequested, &app, &RaiseRunningWindow);

    // The application name only: a display name would be appended to every window caption.
    QApplication::setApplicationName(QStringLiteral("Termiva"));
    QApplication::setWindowIcon(MainIcons::program());
    QApplication::setStyle(new HintStyle);
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, Qt::white);
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    InitTemplateResources();

    // The forms of the run, the start-up form first; each lives until the end.
    TForm1* start = TForm1::instance();
    TForm3* main = TForm3::instance();
    TForm4* admin = TForm4::instance();
    TContor::instance();
    TErori::instance();
    ConnectCommands(main);
    TForm21::instance();
    StartupHooks hooks;
    hooks.loadAdministration = [admin] { admin->LoadAdministration(); };
    hooks.showServerFolder = [admin](const QString& folder) { admin->CaleServer->setText(folder); };
    hooks.extractMissingFiles = [](AppContext& ctx) {
        (void)RenewShippedTemplates(ctx.dataFolder); // the names renewed are not shown
        // A file that cannot be written now is tried again at the next start, and the document
        // that needs it says that its template is missing when the clerk asks for it.
        (void)ExtractMissingFiles(ctx.programFolder, ctx.dataFolder);
    };
    hooks.updateHandOver = &UpdateHandOver;
    hooks.startUpdater = [admin] { StartUpdater(admin); };
    hooks.openBackup = &OpenStartupBackup;
    hooks.enterDataFolder = &EnterRunDataFolder;
    hooks.askEndOfRunBackup = &AskEndOfRunBackup;
    hooks.saveEndOfRunBackup = [](AppContext& ctx, const QString& target) {
        SaveEndOfRunBackup(ctx, target);
    };
    start->setHooks(hooks);
    start->setArguments(app.arguments().mid(1));
    start->show();
    return app.exec();
}
