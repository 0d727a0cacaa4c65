// TForm21: the backup dialog "Copie - inlocuieste baza de date" (save a copy, restore a copy, remote copies).
#pragma once

#include "Backup.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The progress window through a backup: each stage's caption, the bar over the entries.
BackupProgress BackupProgressWindow();

class TForm21 final : public QDialog {
    Q_OBJECT
public:
    static TForm21* instance(); // the dialog of the run (created on first use)
    explicit TForm21(QWidget* parent = nullptr);

    // Enables "Incarca o salvare anterioara" only when no backup file is open, shows the dialog
    // modally and returns true when a restore succeeded (the main window then closes).
    bool ShowBackupDialog();
    // The same without running the dialog (tests, pictures).
    void prepareDialog();

    // The remote-backup client: sending a file just saved, and the dialog's third button. Until
    // it is set, the question after a save is not asked and the button stays disabled.
    void setRemoteSend(std::function<void(const QString& file)> send) { remoteSend_ = std::move(send); }
    void setRemoteClient(std::function<void()> open);

    void SaveDate();     // "Salveaza o copie a datelor"
    void LoadDate();     // "Incarca o salvare anterioara"
    void ServButClick(); // "Copie / Recupereaza date la Distanta"
    // Restores archive over the data folder with the progress window and the messages; true
    // when it was restored. The remote-backup client calls it after a download.
    bool RestoreBackup(const QString& archive);

    bool restored() const { return restored_; }
    // Whether the workstation names a backup server (WEBURL): the remote button and the question
    // after a save depend on it.
    bool remoteAvailable() const;

    QPushButton* SaveB = nullptr;
    QPushButton* LoadB = nullptr;
    QPushButton* ServBut = nullptr;
    QLabel* Info = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateRemoteButton();
    bool restored_ = false;
    std::function<void(const QString&)> remoteSend_;
    std::function<void()> remoteClient_;
};
