// TNrCereriF: the dialog that sets one request date on a range of request numbers.
#pragma once

#include <QDialog>

class QDateEdit;
class QPushButton;
class TNumericEdit;

class TNrCereriF final : public QDialog {
    Q_OBJECT
public:
    explicit TNrCereriF(QWidget* parent = nullptr);

    // Both numbers 0, the date today; then modal. True when the dates were set.
    bool ShowDates(int monthCode);
    void prepare(int monthCode);

    void BitBtn1Click(); // "&Pune Data"

    TNumericEdit* NumericEdit1 = nullptr; // "incepand cu cererea nr."
    TNumericEdit* NumericEdit2 = nullptr; // "terminand cu cererea nr."
    QDateEdit* DataX = nullptr;           // "data de pus"
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr; // "&Renunt"

private:
    int monthCode_ = 0;
};
