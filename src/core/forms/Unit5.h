// TForm5, the login dialog "Autentificare", and the administrator login of the main window.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm5 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    // The run's login dialog (created on first use).
    static TForm5* instance();

    // Clears the edit, shows the dialog modally; true with the typed text when "&Verifica" (or
    // Enter in the edit) was pressed, false when closed otherwise (Esc, "&Inchide", close icon).
    bool InputQuery2(QString& password);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr; // each character shown as "*"
    QPushButton* VerificaB = nullptr;
    QPushButton* InchideB = nullptr;
};

// The main window's "Administrare" while the run is still locked: with no stored password it
// warns and unlocks; else it asks for the password and unlocks when it matches. True when the
// caller is to unlock the run (set its flag, change the button's picture, show the four
// working buttons); false when the login was cancelled or the password was wrong.
bool AdministratorLogin(QWidget* parent = nullptr);
