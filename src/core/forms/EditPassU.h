// TEditPassF, the small "Schimbare parola" dialog that asks for a new account password.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TEditPassF final : public QDialog {
    Q_OBJECT
public:
    explicit TEditPassF(QWidget* parent = nullptr);
    static TEditPassF* instance();

    // Clears PassN and shows the dialog modally; true when "&Memoreaza" accepted a non-empty
    // password, which the caller then reads from PassN.
    bool Execute();

    QLabel* Label1 = nullptr;
    QLineEdit* PassN = nullptr; // at most 40 characters, letters turned to capitals
    QPushButton* MemoreazaB = nullptr;
    QPushButton* RenuntB = nullptr;

private:
    void MemoreazaBClick();
};
