// The start-up sequence of a run (steps 1 to 19) as a service without windows, one function a step.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppContext;

// The extension of the program's backup files, the only command-line argument it opens.
inline constexpr const char* kBackupExtension = "G21";

// Pieces of the start-up that belong to other subsystems or forms; each is called when set.
struct StartupHooks {
    std::function<void()> loadAdministration;             // step 11: settings into the administration form
    std::function<void(const QString&)> showServerFolder; // step 15: its CaleServer label
    std::function<void(AppContext&)> extractMissingFiles; // step 16 (also handed to the upgrade)
    // Step 7: the hand-over to a downloaded update package; false ends the run at once.
    std::function<bool()> updateHandOver;
    std::function<void()> startUpdater; // step 18: writing out and starting the updater
    // Step 9: unpacks the .G21 argument in place of the data folder; false ends the run (the
    // hook has said why).
    std::function<bool(AppContext&, const QString& archive)> openBackup;
    // After step 10: the chosen data folder is entered (an interrupted restore put back, the
    // folder lock held shared); false ends the run.
    std::function<bool(AppContext&)> enterDataFolder;
    // The end of the run (the start-up window's): the backup question (unlocked: "Perioada"
    // shown) gives the target, and after the closing log line the save into it.
    std::function<QString(AppContext&, bool unlocked)> askEndOfRunBackup;
    std::function<void(AppContext&, const QString& target)> saveEndOfRunBackup;
    // Step 8 without a backup argument: registers the program as the opener of its backups.
    std::function<void(const QString& executable, const QString& iconPath)> registerBackupType;
};

// What the start-up window shows while the steps run. Each is called when set.
struct StartupProgress {
    std::function<void(const QString& text)> status;                        // the status line
    std::function<void(int value, int maximum)> bar;                        // the progress bar
    std::function<void(const QString& title, const QString& text)> problem; // goes on after it
};

// Why the run cannot go on: the message of the step and the error under it (both empty when
// a hook ended the run and has said why itself).
struct StartupFailure {
    QString what;
    QString error;
};

// The steps in their order; run() calls them one by one and stops at the first that fails.
// Each step is a function of its own, so a subsystem fills its step without touching the rest:
// the hand-over (7), the backup opened from the command line (9) and the updater (18) come in
// through StartupHooks.
class StartupSequence {
public:
    StartupSequence(AppContext& context, StartupHooks hooks, StartupProgress progress = {});

    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    void setExecutable(const QString& path) { executable_ = path; }
    // The version noted in the workstation and data folder settings.
    void setVersionText(const QString& version) { version_ = version; }

    // Steps 1 to 19; false with the reason when the run cannot go on (failure stays empty when
    // the run ends on purpose, after the hand-over to an update package).
    [[nodiscard]] bool run(StartupFailure* failure);

    // ---- the steps, in order ----
    void StepFormats();                                // 1
    void StepStationUser();                            // 2
    [[nodiscard]] bool StepFolders(StartupFailure* f); // 3-5
    void StepStationFile();                            // 6
    [[nodiscard]] bool StepUpdateHandOver();           // 7
    void StepCommandLine();                            // 8
    [[nodiscard]] bool StepOpenBackup();               // 9
    void StepNetworkFolder();                          // 10
    [[nodiscard]] bool StepEnterDataFolder();          // after 10
    void StepAdministration();                         // 11
    [[nodiscard]] bool StepTables(StartupFailure* f);  // 12
    void StepCounters();                               // 14
    void StepNetworkMode();                            // 15
    void StepMissingFiles();                           // 16
    void StepStartUpdater();                           // 18
    void StepCountersAgain();                          // 19

    // ---- what the steps found ----
    // Step 13 (and 15): the main window's second status panel.
    QString workingMode() const { return workingMode_; }
    // The backup file given on the command line (an existing .G21), remembered for opening.
    QString backupArgument() const { return backupArgument_; }
    bool backupOpened() const { return backupOpened_; }

private:
    void status(const QString& text) const;
    void bar(int value, int maximum) const;

    AppContext& ctx_;
    StartupHooks hooks_;
    StartupProgress progress_;
    QString programFolder_;
    QString executable_;
    QStringList arguments_;
    QString version_;
    QString backupArgument_;
    QString workingMode_;
    QString tablesAtReset_;
    bool backupOpened_ = false;
    int barValue_ = 0;
    int barMaximum_ = 100;
};
