// TFNrLuni, the dialog that asks the new number of months of aid, and the months-count change it serves.
#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class TNumericF;

class TFNrLuni final : public QDialog {
    Q_OBJECT
public:
    explicit TFNrLuni(QWidget* parent = nullptr);

    // Shows the dialog modally with an empty field; true with the months in `months` when
    // "&Modifica" closed it.
    bool AskMonths(int& months);
    int months() const; // the value of NrLuniE, truncated

    // "&Modifica": an empty field becomes "0"; 0 ... 5 closes with success, anything else shows
    // "Numar de luni incorect!" at the field and keeps the dialog open.
    void BitBtn1Click();

    TNumericF* NrLuniE = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Modifica"
    QPushButton* BitBtn2 = nullptr; // "&Renunt"
};

// The applications list's "Modifica Nr.luni ajutor": with a working month chosen, asks the new
// number of months and gives it to every application of the month, then calls reopenList (the
// list reopens on its current application) and reports the result. askMonths replaces the
// dialog (tests); by default TFNrLuni is shown. True when the month was changed.
bool ChangeMonthCountOfWorkingMonth(const QString& workingMonthLabel,
                                    const std::function<void()>& reopenList = {},
                                    const std::function<bool(int&)>& askMonths = {});
