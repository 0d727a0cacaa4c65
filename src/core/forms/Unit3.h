// TForm3: the main window, with the command bar, the two pop-up menus and the working mode.
#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class FormKeys;

// Every command the main window offers. A command is enabled once its handler is set with
// setCommand(); until then its item shows, disabled, with the tooltip "Functie in pregatire.".
enum class MainCommand {
    Perioada,     // working-months form
    Cereri,       // applications list (after the report prerequisites check)
    Administrare, // administration form, shown once unlocked
    RaportAjpis,
    RaportAjpisBacau,
    ExportAnpisXml,
    FurnizoriAjpis,
    FurnizoriEon,
    RaportBanci,
    RaportTrezorerie,
    ListaPersoane,
    SituatiaMembrilor,
    ControlRisc,
    FormularF2201,
    Legea226,
    Norme1073,
    Anexa26,
    SalvareIncarcare, // handler returns through setBackupDialog (restored or not)
    Sugestii,
    Istoric,
    AdunareAnexa23,
    AdunareAnexa24,
};

class TForm3 final : public QDialog {
    Q_OBJECT
public:
    static TForm3* instance();                  // the single main window of the run (created on first use)
    explicit TForm3(QWidget* parent = nullptr); // tests make their own

    // ---- wiring (the program entry binds each command to its form) ----
    void setCommand(MainCommand command, std::function<void()> handler);
    bool hasCommand(MainCommand command) const { return handlers_.contains(command); }
    // The administrator login (true when it unlocks); without it "Administrare" unlocks only
    // through Unlock().
    void setLoginHandler(std::function<bool()> login) { login_ = std::move(login); }
    // The report prerequisites check that "Cereri" runs first (true when it passes).
    void setReportCheck(std::function<bool()> check) { reportCheck_ = std::move(check); }
    // The backup and restore dialog; returns true when data were restored.
    void setBackupDialog(std::function<bool()> dialog);
    // Whether the county chosen on the administration form is BACAU (shows the county report).
    void setCountyIsBacau(std::function<bool()> test) { countyIsBacau_ = std::move(test); }

    // ---- state ----
    // Shows the four working buttons for the rest of the run.
    void Unlock();
    bool unlocked() const { return unlocked_; }
    // Second status panel: the working mode ("Lucru local.", "Lucru in retea: ...").
    void setWorkingMode(const QString& text);
    QString workingMode() const;
    // Reads LUNA_LUCRU of VARIABILE into the working-month display.
    void ShowWorkingMonth();
    // Sets the display directly (the working-months form after a choice).
    void setWorkingMonth(const QString& label);

    // ---- handlers, named after their controls ----
    void MBut1Click();
    void MBut2Click();
    void MBut3Click();
    void MBut4Click();
    void MButAdmClick();
    void ExitBClick();
    bool FormKeyDown(QKeyEvent* event);

    QToolButton* MBut1 = nullptr;
    QToolButton* MBut2 = nullptr;
    QToolButton* MBut3 = nullptr;
    QToolButton* MBut4 = nullptr;
    QToolButton* MButAdm = nullptr;
    QToolButton* ExitB = nullptr;
    QLabel* LunaLucru = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panel0 = nullptr;    // "ESC - Iesire din program"
    QLabel* Panel1 = nullptr;    // working mode
    QMenu* PopupMenu1 = nullptr; // "Liste/ Formulare"
    QMenu* PopupMenu2 = nullptr; // "Utilitare"

    QAction* action(MainCommand command) const { return actions_.value(command); }
    // Refreshes what depends on settings (the county item) before a menu opens.
    void refreshMenus();

    // Fits the window to the screen's width at its top edge.
    void fitToScreen();

signals:
    void unlockedChanged();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QToolButton* makeButton(const char* name, const QString& caption, const QString& hint, const QIcon& icon);
    QAction* addItem(QMenu* menu, const QString& text, MainCommand command);
    void run(MainCommand command);
    void updateAction(MainCommand command);
    void showMenuUnder(QMenu* menu, QToolButton* button);
    void deleteHelpFiles();

    QHash<MainCommand, std::function<void()>> handlers_;
    QHash<MainCommand, QAction*> actions_;
    std::function<bool()> login_;
    std::function<bool()> reportCheck_;
    std::function<bool()> backupDialog_;
    std::function<bool()> countyIsBacau_;
    bool unlocked_ = false;
    FormKeys* keys_ = nullptr;
};

inline size_t qHash(MainCommand c, size_t seed = 0) {
    return ::qHash(int(c), seed);
}
