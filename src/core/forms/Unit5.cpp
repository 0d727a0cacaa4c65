// TForm5, the login dialog "Autentificare", and the administrator login of the main window.
#include "Unit5.h"

#include "AppContext.h"
#include "ErrorUnit.h"
#include "FormKeys.h"
#include "RunContext.h"
#include "Scramble.h"
#include "Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds one password edit with two buttons that end the dialog as accepted or rejected. Nothing
// is checked here: InputQuery2 turns the result into a bool, and AdministratorLogin compares the
// text.
TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Autentificare"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Introduceti parola"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Edit1->setMinimumWidth(220);
    VerificaB = new QPushButton(QStringLiteral("&Verifica"), this);
    VerificaB->setObjectName(QStringLiteral("VerificaB"));
    // As the default button it answers Enter for the dialog, while InchideB gives up auto-default
    // so that it does not take over that role when focused.
    VerificaB->setDefault(true);
    InchideB = new QPushButton(QStringLiteral("&Inchide"), this);
    InchideB->setObjectName(QStringLiteral("InchideB"));
    InchideB->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(VerificaB);
    buttons->addWidget(InchideB);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    // Has to follow the layout code, because the size hint is computed from the widgets already
    // placed.
    setFixedSize(sizeHint());

    connect(VerificaB, &QPushButton::clicked, this, &QDialog::accept);
    connect(InchideB, &QPushButton::clicked, this, &QDialog::reject);
    FormKeys::install(this)->setEnterPresses(Edit1, VerificaB);
}

TForm5* TForm5::instance() {
    static TForm5* form = new TForm5;
    return form;
}

// On cancel the caller's string is left unchanged. The same window serves each login, so the edit
// is cleared before showing as well.
bool TForm5::InputQuery2(QString& password) {
    Edit1->clear();
    Edit1->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted) password = Edit1->text();
    Edit1->clear(); // the typed password does not stay in the window
    return accepted;
}

// Allows one attempt per call: after a wrong password it reports the error and returns false, and
// the caller has to start the login again.
bool AdministratorLogin(QWidget* parent) {
    const QString stored = settings::AdminPassword.read(RunSettingsFiles());
    // The empty setting is the state ChangePass leaves when the password is turned off, so the
    // dialog is skipped entirely.
    if (stored.isEmpty()) {
        TErori::Mesaj(QStringLiteral("Administrare"), QStringLiteral("\rATENTIE!\rNu aveti nicio parola!"),
                      kMsgWarning, kBtnOk);
        return true;
    }
    QString typed;
    if (!TForm5::instance()->InputQuery2(typed)) return false;
    // The typed text goes in plain and the stored one as read from the settings, in scrambled
    // form; the order of the arguments matters.
    if (PasswordMatches(typed, stored)) return true;
    TErori::Mesaj(QStringLiteral("Greseala!"), QStringLiteral("PAROLA INCORECTA !"), kMsgError, kBtnOk);
    return false;
}
