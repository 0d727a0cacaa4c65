// TForm1: the start-up window; it shows the start-up sequence (Startup.h), then runs the session.
#pragma once

#include "Startup.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class AppContext;
class QLabel;
class QProgressBar;
class QTimer;
class TForm3;

class TForm1 final : public QDialog {
    Q_OBJECT
public:
    static TForm1* instance(); // the run's start-up form (created on first use)
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- set before the timer fires ----
    // Program folder (default: AppContext::defaultProgramFolder()).
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    // Command-line arguments after the program name; only the first is looked at.
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    void setExecutable(const QString& path) { executable_ = path; }
    void setHooks(StartupHooks hooks) { hooks_ = std::move(hooks); }
    void setMainWindow(TForm3* form) { main_ = form; }
    // Whether the end of the run quits the application (tests keep it running).
    void setQuitAtEnd(bool on) { quitAtEnd_ = on; }

    // ---- the start-up routine ----
    // The timer handler: PrepareRun, ShowMainWindow, FinishRun.
    void Timer1Timer();
    // Steps 1 to 19. False when the run cannot go on (a table that cannot be made); the reason
    // has been shown in the message box.
    bool PrepareRun();
    // Step 20: shows the working month, runs the main window modally and logs the start.
    void ShowMainWindow();
    // Step 21: removes the temporary folder and ends the application.
    void FinishRun();

    // ---- run state ----
    AppContext* context() const { return context_.get(); }
    TForm3* mainWindow() const;
    // The backup file given on the command line (an existing .G21), remembered for opening.
    QString backupArgument() const { return backupArgument_; }
    bool finished() const { return finished_; }

    QLabel* LabelName = nullptr;
    QLabel* LabelVer = nullptr;
    QLabel* Status = nullptr;
    QProgressBar* Bar = nullptr;
    QTimer* Timer1 = nullptr;

    // "ver. " + the version with four decimals (padded with "0" up to six characters).
    static QString VersionLabel(double version);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Step 7: the hand-over to a downloaded update package; false when the package was started
    // and the run ends before any table is opened.
    bool StepUpdateHandOver();
    // Step 9: unpacking an opened backup in place of the data folder (the openBackup hook).
    bool StepOpenBackup();
    // Step 18: writing out and starting the updater.
    void StepStartUpdater();
    // The end-of-run backup question and, after the closing log line, the save.
    void StepEndOfRunBackup();
    void logStart();
    void setStatus(const QString& text);
    bool fail(const QString& what, const QString& error);

    std::unique_ptr<AppContext> context_;
    QString programFolder_;
    QString executable_;
    QStringList arguments_;
    QString backupArgument_;
    StartupHooks hooks_;
    TForm3* main_ = nullptr;
    bool quitAtEnd_ = true;
    bool started_ = false;
    bool finished_ = false;
    bool backupOpened_ = false;
    bool mainShown_ = false;
    bool startLogged_ = false;
};
