// TNrDispozF: the decision-numbering dialog (range of requests, first number, date, status group).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class TNumericEdit;

class TNrDispozF final : public QDialog {
    Q_OBJECT
public:
    explicit TNrDispozF(QWidget* parent = nullptr);

    // The three numbers to 0, the focus on the first, then modal. The date, the group and the
    // two check boxes keep their values from the previous use.
    void ShowNumbering(int monthCode);
    void prepareNumbering(int monthCode);

    void DoarDispozitiileChange();
    void B11Click(); // "&Numeroteaza"

    TNumericEdit* NumericEdit1 = nullptr;
    TNumericEdit* NumericEdit2 = nullptr;
    TNumericEdit* NumericEdit3 = nullptr;
    QDateEdit* DataDisp = nullptr;
    QComboBox* DoarDispozitiile = nullptr;
    QCheckBox* DelDisp = nullptr;
    QCheckBox* NrFix = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    int monthCode_ = 0;
};
