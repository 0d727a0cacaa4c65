// TForm1: the start-up window; its one-second timer prepares folders, settings and tables, then runs the main
// window.
#include "Unit1.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "BackupFileType.h"
#include "Counters.h"
#include "ErrorUnit.h"
#include "FileRoutines.h"
#include "MainIcons.h"
#include "NetFolder.h"
#include "Seams.h"
#include "Settings.h"
#include "Startup.h"
#include "Tables.h"
#include "Unit3.h"
#include "Upgrade.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString versionText() {
    return QString::fromLatin1(kProgramVersionText);
}

} // namespace

TForm1* TForm1::instance() {
    static TForm1* form = nullptr;
    if (!form) form = new TForm1;
    return form;
}

QString TForm1::VersionLabel(double version) {
    QString text = QString::number(version, 'g', 10);
    if (!text.contains(QLatin1Char('.'))) text += QLatin1Char('.');
    while (text.size() < 6)
        text += QLatin1Char('0');
    return QStringLiteral("ver. ") + text;
}

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Start..."));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(MainIcons::program());
    setFixedSize(360, 190);
    setCursor(Qt::WaitCursor);
    setStyleSheet(QStringLiteral(
        "TForm1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2A5A9E, stop:1 #0F2B55); }"
        "QLabel { color: white; background: transparent; }"
        "QProgressBar { border: 1px solid #8EA3C4; border-radius: 4px; background: #E8ECF2;"
        "  height: 16px; text-align: center; color: #1F2A3C; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 #FFB347, stop:1 #F06A1D); border-radius: 3px; }"));

    auto* icon = new QLabel(this);
    icon->setPixmap(MainIcons::program().pixmap(64, 64));
    LabelName = new QLabel(QStringLiteral("Termiva"), this);
    LabelName->setStyleSheet(QStringLiteral("font: bold 26pt 'Arial';"));
    LabelVer = new QLabel(VersionLabel(kProgramVersion), this);
    LabelVer->setObjectName(QStringLiteral("LabelVer"));
    LabelVer->setStyleSheet(QStringLiteral("font: 10pt 'Arial'; color: #D6E2F5;"));
    auto* subtitle = new QLabel(QStringLiteral("Ajutor pentru incalzirea locuintei"), this);
    subtitle->setStyleSheet(QStringLiteral("font: 9pt 'Arial'; color: #D6E2F5;"));
    Status = new QLabel(QStringLiteral("Incarcare date"), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setStyleSheet(QStringLiteral("font: 9pt 'Arial';"));
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setTextVisible(false);
    Bar->setFixedHeight(14);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(LabelName);
    names->addWidget(subtitle);
    names->addWidget(LabelVer);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(names, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->addLayout(top);
    root->addStretch(1);
    root->addWidget(Status);
    root->addWidget(Bar);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

TForm1::~TForm1() {
    if (AppContext::instance() == context_.get()) AppContext::setInstance(nullptr);
}

TForm3* TForm1::mainWindow() const {
    return main_ ? main_ : TForm3::instance();
}

void TForm1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (!started_) {
        started_ = true;
        Timer1->start();
    }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return; // the start-up cannot be cancelled half-way
    QDialog::keyPressEvent(event);
}

void TForm1::setStatus(const QString& text) {
    Status->setText(text);
    if (isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TForm1::fail(const QString& what, const QString& error) {
    TErori::Mesaj(QStringLiteral("Pornire program"),
                  QStringLiteral("\r") + what + (error.isEmpty() ? QString() : QStringLiteral("\r") + error),
                  kMsgError, kBtnOk);
    return false;
}

void TForm1::Timer1Timer() {
    if (PrepareRun()) ShowMainWindow();
    FinishRun();
}

bool TForm1::PrepareRun() {
    Timer1->stop();
    context_ = std::make_unique<AppContext>();
    AppContext::setInstance(context_.get());

    // The steps themselves are the start-up sequence's; this window shows how far they are,
    // and binds the steps that belong to forms and other subsystems.
    StartupHooks hooks = hooks_;
    hooks.updateHandOver = [this] { return StepUpdateHandOver(); };
    if (hooks_.openBackup)
        hooks.openBackup = [this](AppContext&, const QString& file) {
            backupArgument_ = file;
            return StepOpenBackup();
        };
    hooks.startUpdater = [this] { StepStartUpdater(); };
    hooks.registerBackupType = [](const QString& exe, const QString& icon) {
        // Best effort, as on every start: an opener not registered now is registered at the next.
        (void)RegisterBackupFileType(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                     exe, icon, !Seams::scripted());
    };
    StartupProgress progress;
    progress.status = [this](const QString& text) { setStatus(text); };
    progress.bar = [this](int value, int maximum) {
        Bar->setMaximum(maximum);
        Bar->setValue(value);
        if (isVisible()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.problem = [](const QString& title, const QString& text) {
        TErori::Mesaj(title, text, kMsgError, kBtnOk);
    };

    StartupSequence sequence(*context_, hooks, progress);
    sequence.setProgramFolder(programFolder_);
    sequence.setArguments(arguments_);
    sequence.setExecutable(executable_);
    sequence.setVersionText(versionText());
    StartupFailure failure;
    const bool ok = sequence.run(&failure);
    backupArgument_ = sequence.backupArgument();
    backupOpened_ = sequence.backupOpened();
    if (!ok) return failure.what.isEmpty() ? false : fail(failure.what, failure.error);

    // 13, 15 and 17: the main window's status panel and caption.
    TForm3* main = mainWindow();
    main->setWorkingMode(sequence.workingMode());
    main->setWindowTitle(QStringLiteral("Termiva  ver.") + versionText());
    unsetCursor();
    hide();
    return true;
}

void TForm1::ShowMainWindow() {
    TForm3* main = mainWindow();
    main->ShowWorkingMonth();
    mainShown_ = true;
    // The start is logged as soon as the window stands (the log write waits for the disk, so
    // the window does not wait for it); at the latest when the window closes.
    QTimer::singleShot(0, main, [this] { logStart(); });
    main->exec();
    logStart();
}

void TForm1::logStart() {
    if (startLogged_) return;
    startLogged_ = true;
    // The start and the end of a run are noted for the history only; the register is not
    // touched, so a log that cannot be written (a table held elsewhere) does not stop the run.
    QString ignored;
    if (context_) (void)LogAction(*context_, QStringLiteral("Pornire program"), &ignored);
}

void TForm1::FinishRun() {
    if (finished_) return;
    finished_ = true;
    if (context_) {
        if (mainShown_) StepEndOfRunBackup();
        // Only work files live there; what cannot be removed now (a document still open in
        // another program) is removed with the folder at the end of a later run.
        (void)DeleteFolder(context_->tempFolder);
    }
    unsetCursor();
    hide();
    if (quitAtEnd_) QCoreApplication::exit(0);
}

// The hand-over itself belongs to the updater's library, bound at the program entry.
bool TForm1::StepUpdateHandOver() {
    return !hooks_.updateHandOver || hooks_.updateHandOver();
}

bool TForm1::StepOpenBackup() {
    return hooks_.openBackup(*context_, backupArgument_);
}

// Bound at the program entry, like the hand-over.
void TForm1::StepStartUpdater() {
    if (hooks_.startUpdater) hooks_.startUpdater();
}

void TForm1::StepEndOfRunBackup() {
    TForm3* main = mainWindow();
    const bool unlocked = main->unlocked() && !main->MBut1->isHidden();
    const QString target =
        hooks_.askEndOfRunBackup ? hooks_.askEndOfRunBackup(*context_, unlocked) : QString();
    // The end of a run is noted for the history only (see logStart).
    QString ignored;
    if (context_) (void)LogAction(*context_, QStringLiteral("Inchidere Program."), &ignored);
    if (!target.isEmpty() && hooks_.saveEndOfRunBackup) hooks_.saveEndOfRunBackup(*context_, target);
}
