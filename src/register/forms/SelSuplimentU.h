// TSelSupliment, the dialog "Date Supliment" for the thermal-energy and electricity supplements.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TCNPEdit;

class TSelSupliment final : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancelled = 0, Accepted = 1, Removed = 2 };

    explicit TSelSupliment(QWidget* parent = nullptr);

    // Empties the fields, refills the supplier list for the kind ('T' thermal, 'E' electricity),
    // shows the consumption place code unless thermal and "Este Singura sursa..." (unticked) only
    // for electricity.
    void PrepareSupplement(QChar kind);
    // The applications of the month searched for the same contract, and the one being edited
    // (its own contract is not a duplicate; -2 or 0 while adding).
    void setSearch(int monthCode, qint64 excludeNrcrt);
    // Sets the title, enables "&Sterge" when a supplier is filled in, shows the dialog modally.
    Result ShowSupplement(const QString& title);

    void MemoButClick(); // the checks and the duplicate-contract warning
    void DelButClick();  // asks, then closes with Removed

    QChar kind() const { return kind_; }

    QLabel* TitluC = nullptr;
    QLineEdit* Titular = nullptr;
    TCNPEdit* CNP = nullptr;
    QComboBox* Furnizor = nullptr;
    QLineEdit* CodClient = nullptr;
    QLabel* PODL = nullptr;
    QLineEdit* POD = nullptr;
    QWidget* SingPanel = nullptr;
    QCheckBox* Singura = nullptr;
    QPushButton* MemoBut = nullptr;  // "&Memoreaza"
    QPushButton* CloseBut = nullptr; // "&Renunt"
    QPushButton* DelBut = nullptr;   // "&Sterge"

private:
    QChar kind_ = u'E';
    int monthCode_ = 0;
    qint64 excludeNrcrt_ = -2;
};
