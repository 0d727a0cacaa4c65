// TSelLuna, the dialog in which some reports ask the month (and year) of the payments.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TNumericEdit;

class TSelLuna final : public QDialog {
    Q_OBJECT
public:
    explicit TSelLuna(QWidget* parent = nullptr);

    // The dialog of the run, created on first use; the reports read the chosen month and year
    // from it after SelectPaymentMonth.
    static TSelLuna* instance();

    // Shows or hides the year, shows the twelve months instead of the heating season when asked,
    // runs the dialog modally; true when "Am ales" closed it.
    bool SelectPaymentMonth(bool showYear, bool twelveMonths);
    // Lays the dialog out as SelectPaymentMonth does, without running it.
    void prepare(bool showYear, bool twelveMonths);
    // The two-digit calendar month of the heating-season choice ("Noiembrie" -> "11").
    QString SeasonMonthNumber() const;
    int year() const;

    // "Am ales": with the year shown, a year above the current one or below 2010 shows
    // "An incorect!" at the year; otherwise the dialog closes with success.
    void BitBtn1Click();

    QComboBox* PlLuna = nullptr; // "Noiembrie" ... "Martie"
    QComboBox* Luna12 = nullptr; // "Ianuarie" ... "Decembrie"
    TNumericEdit* AnulE = nullptr;
    QLabel* AnulLabel = nullptr;    // "Anul"
    QPushButton* BitBtn1 = nullptr; // "Am ales"
    QPushButton* BitBtn2 = nullptr; // "Renunt"
};
