// TForm3: the main window; its buttons and menus open the work, locked until the administrator login.
#include "Unit3.h"

#include "AdminSettings.h"
#include "AppContext.h"
#include "ErrorUnit.h"
#include "FormKeys.h"
#include "MainIcons.h"
#include "RunContext.h"
#include "Settings.h"
#include "Upgrade.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const kNotReady = "Functie in pregatire.";
constexpr int kWindowHeight = 128; // the command bar and the status bar
} // namespace

TForm3* TForm3::instance() {
    static TForm3* form = nullptr;
    if (!form) form = new TForm3;
    return form;
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Termiva  ver.") + QString::fromLatin1(kProgramVersionText));
    setWindowIcon(MainIcons::program());
    setSizeGripEnabled(false);
    setStyleSheet(QStringLiteral(
        "TForm3 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F4F6FA, stop:1 #DDE3EC); }"
        "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 4px;"
        "  font: bold 10pt 'Arial'; color: #1F2A3C; }"
        "QToolButton:hover { border: 1px solid #8EA3C4; background: #FFFFFF; }"
        "QToolButton:pressed { background: #C9D5E8; }"
        "QToolButton:disabled { color: #8A8A8A; }"
        "QStatusBar { background: #E6E9EF; border-top: 1px solid #B9C1CE; }"
        "QStatusBar QLabel { padding: 0 6px; color: #1F2A3C; }"
        "QStatusBar::item { border: none; border-right: 1px solid #B9C1CE; }"));

    MBut1 = makeButton("MBut1", QStringLiteral("Perioada"), QStringLiteral("Evidenta cereri."),
                       MainIcons::calendar());
    MBut2 = makeButton("MBut2", QStringLiteral("Cereri"),
                       QStringLiteral("Gospodariile care beneficiaza de ajutor si datele lor."),
                       MainIcons::register_());
    MBut3 = makeButton("MBut3", QStringLiteral("Liste/ Formulare"), QStringLiteral("Liste si formulare."),
                       MainIcons::documents());
    MBut4 = makeButton("MBut4", QStringLiteral("Utilitare"),
                       QStringLiteral("Operatii cu datele. Sugestii. Explicatii. Legislatie."),
                       MainIcons::tools());
    MButAdm = makeButton("MButAdm", QStringLiteral("Administrare"), QStringLiteral("Administrare program."),
                         MainIcons::key());
    ExitB = makeButton("ExitB", QStringLiteral("Iesire"), QStringLiteral("Inchide programul."),
                       MainIcons::exitDoor());
    connect(MBut1, &QToolButton::clicked, this, &TForm3::MBut1Click);
    connect(MBut2, &QToolButton::clicked, this, &TForm3::MBut2Click);
    connect(MBut3, &QToolButton::clicked, this, &TForm3::MBut3Click);
    connect(MBut4, &QToolButton::clicked, this, &TForm3::MBut4Click);
    connect(MButAdm, &QToolButton::clicked, this, &TForm3::MButAdmClick);
    connect(ExitB, &QToolButton::clicked, this, &TForm3::ExitBClick);

    auto* month = new QWidget(this);
    auto* monthLayout = new QVBoxLayout(month);
    monthLayout->setContentsMargins(12, 6, 18, 6);
    monthLayout->setSpacing(2);
    auto* monthCaption = new QLabel(QStringLiteral("Luna in lucru"), month);
    monthCaption->setAlignment(Qt::AlignCenter);
    monthCaption->setStyleSheet(QStringLiteral("font: 10pt 'Arial'; color: #3A4A63;"));
    LunaLucru = new QLabel(month);
    LunaLucru->setObjectName(QStringLiteral("LunaLucru"));
    LunaLucru->setAlignment(Qt::AlignCenter);
    LunaLucru->setMinimumWidth(150);
    LunaLucru->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    LunaLucru->setStyleSheet(
        QStringLiteral("font: bold 20pt 'Arial'; color: #0B3D91; background: #FFFFFF;"
                       "border: 1px solid #8EA3C4; border-radius: 6px; padding: 4px 12px;"));
    monthLayout->addWidget(monthCaption);
    monthLayout->addWidget(LunaLucru);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(6);
    for (QToolButton* b : {MBut1, MBut2, MBut3, MBut4, MButAdm, ExitB})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(month);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    Panel0 = new QLabel(QStringLiteral("ESC - Iesire din program"), StatusBar1);
    Panel0->setFixedWidth(130);
    Panel0->setStyleSheet(QStringLiteral("font: 8pt 'Arial'; padding: 0 2px;"));
    Panel1 = new QLabel(StatusBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(Panel0);
    StatusBar1->addWidget(Panel1, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(bar);
    root->addWidget(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setToolTipsVisible(true);
    addItem(PopupMenu1, QStringLiteral("Raport AJPIS"), MainCommand::RaportAjpis);
    addItem(PopupMenu1, QStringLiteral("Raport AJPIS - BACAU"), MainCommand::RaportAjpisBacau);
    addItem(PopupMenu1, QStringLiteral("Export Date ANPIS - XML"), MainCommand::ExportAnpisXml);
    QMenu* suppliers = PopupMenu1->addMenu(QStringLiteral("Raport Furnizori"));
    suppliers->setToolTipsVisible(true);
    addItem(suppliers, QStringLiteral("Format AJPIS"), MainCommand::FurnizoriAjpis);
    addItem(suppliers, QStringLiteral("Format E-On Gaz Tg.Mures"), MainCommand::FurnizoriEon);
    addItem(PopupMenu1, QStringLiteral("Raport Banci"), MainCommand::RaportBanci);
    addItem(PopupMenu1, QStringLiteral("Raport Trezorerie - Suplimente Lemne"),
            MainCommand::RaportTrezorerie);
    addItem(PopupMenu1, QStringLiteral("Lista persoanelor si varsta"), MainCommand::ListaPersoane);
    addItem(PopupMenu1, QStringLiteral("Situatia membrilor"), MainCommand::SituatiaMembrilor);
    addItem(PopupMenu1, QStringLiteral("Control bazat pe profilul de risc"), MainCommand::ControlRisc);
    addItem(PopupMenu1, QStringLiteral("Formularul F 2201 ANAF - XML"), MainCommand::FormularF2201);
    QAction* law = PopupMenu1->addAction(QStringLiteral("-------- LEGISLATIE -------------"));
    law->setEnabled(false);
    addItem(PopupMenu1, QStringLiteral("Legea 226 / 2021"), MainCommand::Legea226);
    addItem(PopupMenu1, QStringLiteral("H.G.1073/2021 - Norme"), MainCommand::Norme1073);
    addItem(PopupMenu1, QStringLiteral("Anexa 26 - Cerere"), MainCommand::Anexa26);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm3::refreshMenus);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->setToolTipsVisible(true);
    addItem(PopupMenu2, QStringLiteral("Salvare / Incarcare baza de date"), MainCommand::SalvareIncarcare);
    addItem(PopupMenu2, QStringLiteral("Condica de sugestii"), MainCommand::Sugestii);
    addItem(PopupMenu2, QStringLiteral("Istoricul modificarii datelor"), MainCommand::Istoric);
    QAction* line = PopupMenu2->addAction(QStringLiteral("------------------------------"));
    line->setEnabled(false);
    QMenu* annexes = PopupMenu2->addMenu(QStringLiteral("Adunare Anexe"));
    annexes->setToolTipsVisible(true);
    addItem(annexes, QStringLiteral("Anexa 23"), MainCommand::AdunareAnexa23);
    addItem(annexes, QStringLiteral("Anexa 24"), MainCommand::AdunareAnexa24);

    updateAction(MainCommand::Perioada);
    updateAction(MainCommand::Cereri);

    // Locked until the administrator login.
    for (QToolButton* b : {MBut1, MBut2, MBut3, MBut4})
        b->setVisible(false);

    keys_ = FormKeys::install(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
    setWorkingMode(QStringLiteral("Lucru local."));
    fitToScreen();
}

QToolButton* TForm3::makeButton(const char* name, const QString& caption, const QString& hint,
                                const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(112, 84);
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoRaise(true);
    return b;
}

QAction* TForm3::addItem(QMenu* menu, const QString& text, MainCommand command) {
    QAction* a = menu->addAction(text);
    actions_.insert(command, a);
    connect(a, &QAction::triggered, this, [this, command] { run(command); });
    updateAction(command);
    return a;
}

void TForm3::updateAction(MainCommand command) {
    const bool ready = handlers_.contains(command);
    QToolButton* button = command == MainCommand::Perioada ? MBut1
                          : command == MainCommand::Cereri ? MBut2
                                                           : nullptr;
    if (button) {
        button->setEnabled(ready);
        button->setToolTip(ready ? button->statusTip()
                                 : button->statusTip() + QLatin1Char('\n') + QString::fromLatin1(kNotReady));
    }
    QAction* a = actions_.value(command);
    if (!a) return;
    a->setEnabled(ready);
    a->setToolTip(ready ? QString() : QString::fromLatin1(kNotReady));
}

void TForm3::setCommand(MainCommand command, std::function<void()> handler) {
    if (handler)
        handlers_.insert(command, std::move(handler));
    else
        handlers_.remove(command);
    updateAction(command);
    if (command == MainCommand::SalvareIncarcare) backupDialog_ = nullptr;
}

void TForm3::setBackupDialog(std::function<bool()> dialog) {
    backupDialog_ = std::move(dialog);
    if (!backupDialog_) {
        setCommand(MainCommand::SalvareIncarcare, nullptr);
        return;
    }
    // When the dialog restored data, hide "Perioada" (no backup question follows) and close.
    auto keep = backupDialog_;
    handlers_.insert(MainCommand::SalvareIncarcare, [this, keep] {
        if (keep()) {
            MBut1->setVisible(false);
            close();
        }
    });
    updateAction(MainCommand::SalvareIncarcare);
}

void TForm3::run(MainCommand command) {
    const auto it = handlers_.constFind(command);
    if (it == handlers_.constEnd()) return;
    const auto handler = it.value(); // a handler may rebind commands while it runs
    handler();
}

void TForm3::refreshMenus() {
    bool bacau = false;
    if (countyIsBacau_)
        bacau = countyIsBacau_();
    else if (AppContext::instance())
        bacau = settings::Judet.read(RunSettingsFiles()).toUpper() == QStringLiteral("BACAU");
    if (QAction* a = actions_.value(MainCommand::RaportAjpisBacau)) a->setVisible(bacau);
}

void TForm3::Unlock() {
    if (unlocked_) return;
    unlocked_ = true;
    MButAdm->setIcon(MainIcons::keyUnlocked()); // the button's second picture
    for (QToolButton* b : {MBut1, MBut2, MBut3, MBut4})
        b->setVisible(true);
    emit unlockedChanged();
}

void TForm3::setWorkingMode(const QString& text) {
    Panel1->setText(text);
}
QString TForm3::workingMode() const {
    return Panel1->text();
}

void TForm3::ShowWorkingMonth() {
    setWorkingMonth(AppContext::instance()
                        ? settings::WorkingMonth.read(AppContext::instance()->settingsFiles())
                        : QString());
}

void TForm3::setWorkingMonth(const QString& label) {
    LunaLucru->setText(label);
}

void TForm3::MBut1Click() {
    run(MainCommand::Perioada);
}

void TForm3::MBut2Click() {
    bool passes;
    if (reportCheck_) {
        passes = reportCheck_();
    } else {
        const AdminIdentity id =
            AppContext::instance() ? LoadAdminIdentity(RunSettingsFiles()) : AdminIdentity{};
        const QString problem =
            ReportPrerequisitesProblem(LunaLucru->text(), id.primaria, id.judet, id.sirues);
        if (!problem.isEmpty())
            TErori::Mesaj(QString::fromLatin1(kPrerequisitesTitle), problem, kMsgError, kBtnOk);
        passes = problem.isEmpty();
    }
    if (passes)
        run(MainCommand::Cereri);
    else
        MButAdmClick();
}

void TForm3::showMenuUnder(QMenu* menu, QToolButton* button) {
    refreshMenus();
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TForm3::MBut3Click() {
    showMenuUnder(PopupMenu1, MBut3);
}
void TForm3::MBut4Click() {
    showMenuUnder(PopupMenu2, MBut4);
}

void TForm3::MButAdmClick() {
    if (!unlocked_) {
        if (login_ && login_()) Unlock();
        return;
    }
    run(MainCommand::Administrare);
}

void TForm3::ExitBClick() {
    close();
}

bool TForm3::FormKeyDown(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F12:
        close();
        return true;
    case Qt::Key_F1:
        if (MBut1->isVisible() && MBut1->isEnabled()) MBut1Click();
        return true;
    case Qt::Key_F2:
        if (MBut2->isVisible() && MBut2->isEnabled()) MBut2Click();
        return true;
    default:
        return false;
    }
}

void TForm3::fitToScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    setFixedSize(area.width(), kWindowHeight);
    move(area.left(), area.top());
}

void TForm3::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        fitToScreen(); // the width follows the screen again after a restore
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitToScreen();
}

void TForm3::deleteHelpFiles() {
    const AppContext* ctx = AppContext::instance();
    if (!ctx || ctx->programFolder.isEmpty()) return;
    const QDir dir(ctx->programFolder);
    QFile::remove(dir.filePath(QStringLiteral("Manual.pdf")));
    for (int n = 1; n <= 7; ++n)
        QFile::remove(dir.filePath(QStringLiteral("Pop%1.pdf").arg(n)));
}

// Every way of closing ends here (Esc, F12, "Iesire", the close icon).
void TForm3::done(int result) {
    deleteHelpFiles();
    QDialog::done(result);
}
