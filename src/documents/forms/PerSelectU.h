// TPerSelect, the dialog "Rapoarte" in which the AJPIS monthly report asks its period.
#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

// The heating season a day falls in: 1 November to 31 March, this year's from October on,
// otherwise the one that began last November.
std::pair<QDate, QDate> HeatingSeasonOf(const QDate& today);

class TPerSelect final : public QDialog {
    Q_OBJECT
public:
    explicit TPerSelect(QWidget* parent = nullptr);
    static TPerSelect* instance(); // the dialog of the run, created on first use

    // Runs the dialog modally with the focus on Data0; true when "&Am ales" closed it.
    bool Execute();
    QDate from() const;
    QDate to() const;

    // "&Am ales": closes with success when Data1 is not before Data0, else the balloon
    // "Perioada incorecta!" at Data1.
    void MemoButClick();

    QDateEdit* Data0 = nullptr;      // "de la"
    QDateEdit* Data1 = nullptr;      // "pana la"
    QPushButton* MemoBut = nullptr;  // "&Am ales"
    QPushButton* CloseBut = nullptr; // "&Renunt"
};
