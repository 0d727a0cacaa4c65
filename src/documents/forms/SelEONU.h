// TSelEON: the gas supplier report's dialog: which supplier name, and the postal code of every locality.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TSelEON final : public QDialog {
    Q_OBJECT
public:
    using Codes = std::vector<std::pair<QString, QString>>; // locality, postal code

    explicit TSelEON(QWidget* parent = nullptr);
    static TSelEON* instance(); // the dialog of the run (created on first use)

    // Shows the suppliers (as stored; the list shows them in capitals) with none chosen, and the
    // localities with their codes, editable. True on "&Am ales": the chosen supplier as stored
    // and every code as typed.
    bool Execute(const QStringList& suppliers, Codes& codes, QString* supplier);

    // "&Am ales": a supplier must be chosen and every locality must have a code.
    void MemoButClick();

    // Tests and pictures drive the dialog instead of a user: the next Execute shows the dialog,
    // calls the driver (which may fill it and press its buttons) and returns. In scripted mode
    // without a driver, Execute answers as if "&Renunt" was pressed.
    static void pushDriver(std::function<void(TSelEON*)> driver);

    QComboBox* FurnG = nullptr;
    QTableWidget* SMDBGrid1 = nullptr; // columns LOCALIT (read-only) and CODP
    QPushButton* MemoBut = nullptr;
    QPushButton* CloseBut = nullptr;

private:
    QStringList stored_;
};
