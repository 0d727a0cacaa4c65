// TAddMembru, the dialog in which one household member is entered or changed.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TCNPEdit;
class TNumericF;

class TAddMembru final : public QDialog {
    Q_OBJECT
public:
    explicit TAddMembru(QWidget* parent = nullptr);

    // Shows the dialog modally with this caption; nrom is the member being modified (0 for a new
    // one), left out of the duplicate search. monthCode is the working month searched. For a new
    // member with "Goleste casutele" ticked the fields are emptied first. True when "Memoreaza"
    // accepted it.
    bool Execute(const QString& caption, qint64 nrom, int monthCode);

    // "Memoreaza": the name is cleaned and required, the CNP must be valid and must not belong to
    // a member of another application of the month (or another member of this one).
    void BitBtn1Click();
    // "Goleste casutele": ticking it empties the fields.
    void GolesteClick();
    void clearFields(); // name, CNP and income empty, role "beneficiar"

    QLineEdit* Titular = nullptr;
    TCNPEdit* CNP = nullptr;
    TNumericF* Venit = nullptr;
    QComboBox* Calitate = nullptr;
    QCheckBox* Goleste = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Memoreaza"
    QPushButton* BitBtn2 = nullptr; // "Inchide"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 nrom_ = 0;
    bool caretAfterPrefill_ = false; // the next focus on Titular leaves the prefill unselected
    int monthCode_ = 0;
};
