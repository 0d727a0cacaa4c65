// TUpForm1: the updater's run: wait, read the arguments, check, ask, download, close.
#include "Unit1.h"

#include "ErrorUnit.h"
#include "NotifyWindow.h"
#include "UpdateRun.h"
#include "ViewUpU.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "DbfFormat.h"

using namespace updater;
using namespace net;

// Drives one updater run through three single-shot timers. The first step reads the arguments, the
// second checks for an update and, if the user accepts, downloads it, and the third hides the
// window, removes the updater's own file and ends. The tray menu can end the run earlier. One
// Download object serves both the check and the package, and its block callback feeds the same
// progress bar and tray hint. Each way out emits finished, which the owner must connect to the end
// of the program.
TUpForm1::TUpForm1(QString folder, QStringList arguments, WebConfig web, QByteArray publicKey,
                   QObject* parent)
    : QObject(parent), folder_(std::move(folder)), arguments_(std::move(arguments)),
      publicKey_(std::move(publicKey)), download_(std::make_unique<Download>(std::move(web))) {
    // Both windows are made without a parent, since this object is not a widget and cannot be one;
    // the destructor deletes them, and the tray menu likewise.
    notify_ = new TNotifyWindow;
    dialog_ = new TViewUp;
    startTimer_ = new QTimer(this);
    checkTimer_ = new QTimer(this);
    closeTimer_ = new QTimer(this);
    for (QTimer* t : {startTimer_, checkTimer_, closeTimer_})
        t->setSingleShot(true);
    connect(startTimer_, &QTimer::timeout, this, &TUpForm1::Timer1Timer);
    connect(checkTimer_, &QTimer::timeout, this, &TUpForm1::CheckTimer);
    connect(closeTimer_, &QTimer::timeout, this, &TUpForm1::CloseTimer);

    trayMenu_ = new QMenu;
    QAction* close = trayMenu_->addAction(QStringLiteral("Inchide."));
    connect(close, &QAction::triggered, this, &TUpForm1::InchideClick);
    // Without a notification area the notification window alone tells the user what happens.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon().isNull()
                                        ? QApplication::style()->standardIcon(QStyle::SP_BrowserReload)
                                        : QApplication::windowIcon(),
                                    this);
        tray_->setContextMenu(trayMenu_);
        tray_->setToolTip(QStringLiteral("Actualizare"));
        tray_->show();
    }
    download_->onBlock = [this](qint64 blocks) {
        // Capped at the bar's maximum, as the size in the version list may be smaller than the
        // file: with a maximum of 500, block 501 still shows 500.
        notify_->Bar->setValue(int(qMin<qint64>(blocks, notify_->Bar->maximum())));
        setHint(QStringLiteral("Am preluat ") + QString::number(blocks) + QStringLiteral("Kb..."));
    };
}

TUpForm1::~TUpForm1() {
    delete notify_;
    delete dialog_;
    delete trayMenu_;
}

void TUpForm1::start(int startMs, int checkMs, int closeMs) {
    checkMs_ = checkMs;
    // Only the interval is stored here; the closing countdown begins when armClosing starts the
    // timer. With the default times the check begins about 9 s after start: 4 s, then 5 s.
    closeTimer_->setInterval(closeMs);
    startTimer_->start(startMs);
}

void TUpForm1::setHint(const QString& text) {
    // The tray icon is null on a desktop without a notification area.
    if (tray_) tray_->setToolTip(text);
}

void TUpForm1::Timer1Timer() {
    if (!ParseUpdaterArgs(arguments_, &args_)) {
        emit finished(0); // started without the main program's arguments: nothing to do
        return;
    }
    checkTimer_->start(checkMs_);
}

void TUpForm1::armClosing() {
    closeTimer_->start();
}

void TUpForm1::CheckTimer() {
    notify_->setText(StatusText(CheckStatus::UpdateAvailable));
    notify_->Bar->setMaximum(3);
    notify_->Bar->setValue(0);
    const CheckResult check = CheckForUpdate(*download_, args_, folder_);
    status_ = check.status;
    const qint64 installed = VersionValue(args_.version);
    // Filled for every status, although the dialog opens only when an update is available.
    dialog_->setVersions(check.list.newest, installed, check.list.notes);
    // A size of 0 means the list gave none, and the bar keeps its maximum of 3.
    if (check.list.sizeKb > 0) notify_->Bar->setMaximum(check.list.sizeKb);
    notify_->Bar->setValue(3);
    notify_->setText(StatusText(status_));
    notify_->showGrowing();
    if (status_ != CheckStatus::UpdateAvailable) {
        armClosing();
        return;
    }
    // exec() waits here for the user's answer, so the closing timer is armed only after the dialog
    // is gone.
    if (dialog_->exec() != QDialog::Accepted) {
        armClosing();
        return;
    }
    // The bar was filled for the finished check and starts again for the package.
    notify_->Bar->setValue(0);
    QString error;
    bool stopped = false;
    // Tells InchideClick that a package download is running and has to be stopped.
    downloading_ = true;
    const bool ok = DownloadPackage(*download_, check.list, folder_, publicKey_, &error, &stopped);
    downloading_ = false;
    setHint(QStringLiteral("Finalizare actualizare..."));
    // The closing timer stays unarmed, so the updater's own file is not removed on this path.
    if (stopped) return; // "Inchide." ends the program
    if (!ok) {
        TErori::Mesaj(QStringLiteral("Actualizare program"),
                      QStringLiteral("Eroare la actualizare!\r") + error, kMsgError, kBtnOk);
        notify_->hide();
        // It stays in the notification area until "Inchide."; a desktop without one offers no
        // such menu, so the updater ends there as "Inchide." would.
        if (!tray_) InchideClick();
        return;
    }
    TErori::Mesaj(QStringLiteral("Actualizare program"),
                  QStringLiteral("Redeschideti programul pentru a fi actualizat!"), kMsgWarning, kBtnOk);
    armClosing();
}

// Reached after a check without an update, a declined dialog or a finished download. Of the ways
// the run can end, this is the one that removes the updater's file.
void TUpForm1::CloseTimer() {
    closeTimer_->stop();
    notify_->hide();
    // Lets the hidden window disappear from the screen before the file work starts.
    QApplication::processEvents();
    RemoveOwnFile(QCoreApplication::applicationFilePath());
    emit finished(0);
}

void TUpForm1::InchideClick() {
    // While a timer is still pending no check has begun, so stopping both timers is enough to
    // cancel it.
    if (startTimer_->isActive() || checkTimer_->isActive()) {
        startTimer_->stop();
        checkTimer_->stop();
    } else if (downloading_) {
        download_->stop();
    }
    setHint(QStringLiteral("Inchidere Actualizare."));
    emit finished(0);
}

void RemoveOwnFile(const QString& executable) {
#ifdef Q_OS_WIN
    // The batch loops until the file can be deleted (this process has ended), then deletes itself.
    const QString exe = QDir::toNativeSeparators(executable);
    const QString bat =
        QDir::toNativeSeparators(QFileInfo(executable).dir().filePath(QStringLiteral("s.bat")));
    // Both paths go in through one arg call, so a "%1" or "%2" inside a folder name is not
    // replaced again. While the program runs, del fails, the file still exists and the batch jumps
    // back to redo.
    const QString text =
        QStringLiteral(":redo\r\n@del \"%1\"\r\nif EXIST \"%1\" GOTO redo\r\n@del \"%2\"\r\n").arg(exe, bat);
    QFile file(bat);
    // If the batch file cannot be created, nothing is started and the program file stays.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(dbf::TextCodec::forName("windows-1250").encode(text));
        file.close();
        QProcess process;
        process.setProgram(QStringLiteral("cmd.exe"));
        process.setArguments({QStringLiteral("/c"), bat});
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
            args->flags |= 0x08000000; // CREATE_NO_WINDOW
        });
        // Detached, because the batch has to outlive this process to delete its file.
        process.startDetached();
    }
#else
    // A running program's file can be unlinked here; the process keeps its image.
    QFile::remove(executable);
#endif
}
