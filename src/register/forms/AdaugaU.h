// TAdaugaF, the small dialog that builds the label of a new working month.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class TNumericEdit;

class TAdaugaF final : public QDialog {
    Q_OBJECT
public:
    explicit TAdaugaF(QWidget* parent = nullptr);

    // Shows the dialog with the current year; the label MM.YYYY built by "&Adauga", or an empty
    // text when the dialog was closed otherwise.
    QString AskNewMonth();

    // Resets the fields for a new question: the first month and the current year.
    void prepare();
    // "&Adauga": a year from 2006 to the current year + 1 closes the dialog with the label;
    // any other shows "Anul este scris gresit!" at the year.
    void BitBtn1Click();
    QString label() const { return label_; }

    QComboBox* ComboBox1 = nullptr; // "Luna": "01" ... "12"
    TNumericEdit* AnulL = nullptr;  // "Anul"
    QPushButton* BitBtn1 = nullptr; // "&Adauga"
    QPushButton* BitBtn2 = nullptr; // "&Renunta"

private:
    QString label_;
};
