// TForm1: the start-up window; its one-second timer prepares folders, settings and tables, then runs the main window.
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
QString versionText() { return QString::number(kProgramVersion, 'f', 4); }

// Size and modification time of the three tables: any row added or changed alters them.
QString tablesFingerprint(const QString& folder) {
    QString print;
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files);
    for (const char* table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        for (const QString& f : files) {
            if (f.compare(QLatin1String(table), Qt::CaseInsensitive) != 0)
                continue;
            const QFileInfo fi(dir.filePath(f));
            print += QStringLiteral("%1:%2:%3;").arg(f).arg(fi.size()).arg(
                fi.lastModified().toMSecsSinceEpoch());
        }
    }
    return print;
}
} // namespace

TForm1* TForm1::instance() {
    static TForm1* form = nullptr;
    if (!form)
        form = new TForm1;
    return form;
}

QString TForm1::VersionLabel(double version) {
    QString text = QString::number(version, 'g', 10);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1Char('.');
    while (text.size() < 6)
        text += QLatin1Char('0');
    return QStringLiteral("ver. ") + text;
}

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Start..."));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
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
    if (AppContext::instance() == context_.get())
        AppContext::setInstance(nullptr);
}

TForm3* TForm1::mainWindow() const { return main_ ? main_ : TForm3::instance(); }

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
    if (event->key() == Qt::Key_Escape)
        return; // the start-up cannot be cancelled half-way
    QDialog::keyPressEvent(event);
}

void TForm1::setStatus(const QString& text) {
    Status->setText(text);
    if (isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TForm1::fail(const QString& what, const QString& error) {
    TErori::Mesaj(QStringLiteral("Pornire program"),
                  QStringLiteral("\r") + what + (error.isEmpty() ? QString() : QStringLiteral("\r") + error),
                  kMsgError, kBtnOk);
    return false;
}

void TForm1::Timer1Timer() {
    if (PrepareRun())
        ShowMainWindow();
    FinishRun();
}

bool TForm1::PrepareRun() {
    // 1. Number and date formats fixed for the run, whatever the computer's regional settings.
    Timer1->stop();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(c);

    // 2. Station user.
    context_ = std::make_unique<AppContext>();
    AppContext& ctx = *context_;
    AppContext::setInstance(&ctx);
    ctx.stationUser = AppContext::computeStationUser();
    Bar->setMaximum(100);

    // 3.-5. Folders: program, data, temporary, engine private folder.
    ctx.setProgramFolder(programFolder_.isEmpty() ? AppContext::defaultProgramFolder()
                                                  : programFolder_);
    QString error;
    if (!ctx.createFolders(&error))
        return fail(QStringLiteral("Nu pot crea folderele programului!"), error);
    ctx.makeEnginePrivateFolder();

    // 6. Workstation settings file, and the version in the local data folder's settings.
    ctx.chooseStationFolder();
    // A value already in place is not written again (each write is a locked, durable rewrite).
    const QString cale = QDir::toNativeSeparators(ctx.programFolder);
    if (ReadStationSetting(QStringLiteral("CALE")) != cale)
        WriteStationSetting(QStringLiteral("CALE"), cale);
    if (ReadStationSetting(QStringLiteral("VER")) != versionText())
        WriteStationSetting(QStringLiteral("VER"), versionText());
    if (ReadSetting(QString::fromLatin1(kStationSection), QStringLiteral("VER")) != versionText())
        WriteSetting(QString::fromLatin1(kStationSection), QStringLiteral("VER"), versionText());

    // 7. Hand-over to a downloaded update package.
    if (!StepUpdateHandOver())
        return false;

    // 8. Command line: an existing file is a backup to open; else register the backup type.
    const QString argument = arguments_.isEmpty() ? QString() : arguments_.first();
    if (!argument.isEmpty() && QFileInfo(argument).isFile()) {
        backupArgument_ = QFileInfo(argument).absoluteFilePath();
    } else {
        const QString exe = executable_.isEmpty() ? QCoreApplication::applicationFilePath()
                                                  : executable_;
        RegisterBackupFileType(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                               exe, QDir(ctx.programFolder).filePath(QStringLiteral("ico1.ico")),
                               !Seams::scripted());
    }

    // 9. A .G21 argument is opened in place of the data folder; another one is forgotten.
    if (!backupArgument_.isEmpty() &&
        QFileInfo(backupArgument_).suffix().compare(QLatin1String(kBackupExtension),
                                                    Qt::CaseInsensitive) != 0)
        backupArgument_.clear();
    if (!backupArgument_.isEmpty() && hooks_.openBackup) {
        if (!StepOpenBackup())
            return false; // reported: the run does not go on over a partial copy
        backupOpened_ = true;
    }

    // 10. Network data folder.
    if (!backupOpened_)
        StepNetworkFolder();
    if (hooks_.enterDataFolder && !hooks_.enterDataFolder(ctx))
        return false;

    // 11. Administration settings.
    if (hooks_.loadAdministration)
        hooks_.loadAdministration();

    // 12. Tables: creation, log trimming, upgrade, weekly pack.
    setStatus(QStringLiteral("Verific baza de date ..."));
    Bar->setValue(0);
    if (!ctx.openDatabase(&error) || !EnsureTables(&error))
        return fail(QStringLiteral("Baza de date nu poate fi deschisa!"), error);
    // Uncounted records are counted (a copy kept); a table busy now is mended at the next start,
    // and until then writes to it are refused with the reason.
    RepairTableCounts(ctx.dataFolder, nullptr, &error);
    TrimLog(&error); // a log that cannot be trimmed now is trimmed at the next start
    if (!UpgradeDataFolder(hooks_.extractMissingFiles, nullptr, &error))
        return fail(QStringLiteral("Baza de date nu poate fi actualizata!"), error);
    Bar->setMaximum(6);
    // The pack is best effort: a table held by another workstation is packed another week.
    WeeklyPack(Seams::Now(), [this] {
        Bar->setValue(Bar->value() + 1);
        if (isVisible())
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });

    // 13. Working mode in the main window's second status panel.
    TForm3* main = mainWindow();
    main->setWorkingMode(backupOpened_
                             ? QStringLiteral("Lucru in salvarea: ") +
                                   QFileInfo(backupArgument_).fileName().toUpper() + QLatin1Char('.')
                             : QStringLiteral("Lucru local."));

    // 14. Row counters from the tables.
    ResetCounters();
    const QString tablesAtReset = tablesFingerprint(ctx.dataFolder);

    // 15. Network mode.
    if (!SameFolder(ctx.dataFolder, ctx.localDataFolder)) {
        if (hooks_.showServerFolder)
            hooks_.showServerFolder(ctx.dataFolder);
        main->setWorkingMode(QStringLiteral("Lucru in retea: ") +
                             QDir::toNativeSeparators(ctx.dataFolder));
    }

    // 16. Missing embedded files.
    if (hooks_.extractMissingFiles)
        hooks_.extractMissingFiles();

    // 17. Caption.
    main->setWindowTitle(QStringLiteral("Termiva  ver.") + versionText());

    // 18. Updater.
    StepStartUpdater();

    // 19. The counters again, for rows another workstation added meanwhile; with the tables
    // unchanged since step 14 the second pass would find the same maxima, so it is spared.
    if (tablesFingerprint(ctx.dataFolder) != tablesAtReset)
        ResetCounters();
    unsetCursor();
    hide();
    return true;
}

void TForm1::StepNetworkFolder() {
    AppContext& ctx = *context_;
    const QString server = ReadStationSetting(QStringLiteral("SERVER")).trimmed();
    if (server.isEmpty())
        return;
    if (IsDataFolder(server)) {
        ctx.dataFolder = QDir::cleanPath(QDir::fromNativeSeparators(server));
        return;
    }
    TErori::Mesaj(QStringLiteral("Conectare server"),
                  QStringLiteral("Baza de date ") + server + QStringLiteral("\r") +
                      QStringLiteral("NU este accesibila sau este incompleta!") +
                      QStringLiteral("\r") +
                      QStringLiteral("Verificati conexiunea si baza si reporniti programul!"),
                  kMsgError, kBtnOk);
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
    if (startLogged_)
        return;
    startLogged_ = true;
    LogAction(QStringLiteral("Pornire program"));
}

void TForm1::FinishRun() {
    if (finished_)
        return;
    finished_ = true;
    if (context_) {
        if (mainShown_)
            StepEndOfRunBackup();
        DeleteFolder(context_->tempFolder);
    }
    unsetCursor();
    hide();
    if (quitAtEnd_)
        QCoreApplication::exit(0);
}

// The hand-over itself belongs to the updater's library, bound at the program entry.
bool TForm1::StepUpdateHandOver() { return !hooks_.updateHandOver || hooks_.updateHandOver(); }

bool TForm1::StepOpenBackup() { return hooks_.openBackup(*context_, backupArgument_); }

// Bound at the program entry, like the hand-over.
void TForm1::StepStartUpdater() {
    if (hooks_.startUpdater)
        hooks_.startUpdater();
}

void TForm1::StepEndOfRunBackup() {
    TForm3* main = mainWindow();
    const bool unlocked = main->unlocked() && !main->MBut1->isHidden();
    const QString target = hooks_.askEndOfRunBackup ? hooks_.askEndOfRunBackup(*context_, unlocked) : QString();
    LogAction(QStringLiteral("Inchidere Program."));
    if (!target.isEmpty() && hooks_.saveEndOfRunBackup)
        hooks_.saveEndOfRunBackup(*context_, target);
}
