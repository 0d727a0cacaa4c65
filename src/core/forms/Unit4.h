// TForm4, the administration form "Administrare program": identity, password, folders, tables.
#pragma once

#include "AdminSettings.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TForm4 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    // The run's administration form (created on first use). Its controls are the run's copy of
    // the identity settings, which documents and reports read.
    static TForm4* instance();

    // Shown modally from the main window, then reloaded so that edits not saved are dropped.
    void Execute();
    void LoadAdministration();
    bool SaveAdministration();

    // The report prerequisites check: a working month, the town-hall name, county and fiscal
    // code. Shows the first missing item's message and returns false.
    bool ReportPrerequisites(const QString& monthLabel);
    // The same with the main window's working-month label (see setMonthLabelSource).
    bool ReportPrerequisites();
    // Where the working-month label comes from; by default VARIABILE/LUNA_LUCRU of the settings.
    void setMonthLabelSource(std::function<QString()> source) { monthLabel_ = std::move(source); }

    // The identity as the controls hold it (trimmed).
    AdminIdentity identity() const;
    int countyPosition() const;         // -1 when no county is chosen
    QString countyAbbreviation() const; // from the hidden list JudAbr
    bool isBacau() const;
    // Set when a server-folder change asked the program to end (the next start uses it).
    bool endRequested() const { return endRequested_; }

    // Identity group.
    QComboBox* UAT = nullptr;
    QLineEdit* Localit = nullptr;
    QComboBox* ComboBox1 = nullptr; // locality type
    QLineEdit* CodFiscal = nullptr;
    QComboBox* JudetC = nullptr;
    QStringList JudAbr; // the counties' abbreviations, parallel to JudetC
    QLineEdit* CodJud = nullptr;
    QLineEdit* Edit7 = nullptr; // mayor
    QLineEdit* SecretarN = nullptr;
    QLineEdit* ContabilN = nullptr;
    QLineEdit* DirectorN = nullptr;
    QLineEdit* IntocmitN = nullptr;

    // Password group "Schimbare parola".
    QGroupBox* ParolaG = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* SchimbaB = nullptr;

    // Group "Copie de siguranta automata / Lucru in retea".
    QGroupBox* ReteaG = nullptr;
    QLabel* CaleServer = nullptr;
    QLabel* CaleSalvari = nullptr;
    QPushButton* ModiCaleB = nullptr;
    QPushButton* DelCaleB = nullptr;
    QPushButton* ModiSaveB = nullptr;
    QPushButton* DelSaveB = nullptr;

    // The entitlement table group and the place of the template button; their own pieces fill
    // them (connect to loaded() and saving() to read and write their settings).
    QGroupBox* TabelG = nullptr;
    QHBoxLayout* ModelePlace = nullptr;

    QPushButton* MemoreazaB = nullptr; // "Memoreaza si inchide"

    // Handlers.
    void JudetCChange();
    void MemoreazaBClick();
    void ChangePass();
    void ModiCaleBClick();
    void DelCaleBClick();
    void ModiSaveBClick();
    void DelSaveBClick();

signals:
    void loaded(); // LoadAdministration filled the identity and folders
    // SaveAdministration wrote the identity; a group sets *ok false when its own save failed
    // (after telling the user why), which keeps the form open.
    void saving(bool* ok);
    void bacauChanged(bool bacau); // the county became or stopped being BACAU
    void endProgramRequested();

private:
    bool keyDown(QKeyEvent* event);
    void requestEnd();

    std::function<QString()> monthLabel_;
    bool endRequested_ = false;
    bool lastBacau_ = false;
};
