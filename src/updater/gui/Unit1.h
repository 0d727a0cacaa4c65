// TUpForm1: the updater's hidden main form: the tray icon, its timers and the whole run.
#pragma once

#include "HttpDownload.h"
#include "UpdateCheck.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class TNotifyWindow;
class TViewUp;

class TUpForm1 final : public QObject {
    Q_OBJECT
public:
    // folder: the updater's folder (the program folder); arguments: the seven of the main program.
    TUpForm1(QString folder, QStringList arguments, net::WebConfig web, QByteArray publicKey,
             QObject* parent = nullptr);
    ~TUpForm1() override;

    // Arms the start timer (4 s); the check follows 5 s after the arguments are read.
    void start(int startMs = 4000, int checkMs = 5000, int closeMs = 4000);

    // ---- the steps, named after their timers and menu entry ----
    void Timer1Timer();  // arguments read, check timer armed (or the program ends)
    void CheckTimer();   // the check, the dialog and the download
    void CloseTimer();   // hide, remove the updater's own file, end
    void InchideClick(); // "Inchide.": cancel the check or stop the download, then end

    TNotifyWindow* notifyWindow() const { return notify_; }
    TViewUp* updateDialog() const { return dialog_; }
    updater::CheckStatus lastStatus() const { return status_; }

signals:
    void finished(int exitCode);

private:
    void setHint(const QString& text);
    void armClosing();

    QString folder_;
    QStringList arguments_;
    updater::UpdaterArgs args_;
    QByteArray publicKey_;
    std::unique_ptr<net::Download> download_;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QTimer* startTimer_ = nullptr;
    QTimer* checkTimer_ = nullptr;
    QTimer* closeTimer_ = nullptr;
    TNotifyWindow* notify_ = nullptr;
    TViewUp* dialog_ = nullptr;
    int checkMs_ = 5000;
    updater::CheckStatus status_ = updater::CheckStatus::UpToDate;
    bool downloading_ = false;
};

// Deletes the updater's own program file once this process is gone (on Windows through s.bat,
// as a running program's file cannot be deleted there; elsewhere at once).
void RemoveOwnFile(const QString& executable);
