// TTipStatF, "Selectare cereri": the locality, the letter range of names and the statement's period.
#pragma once

#include "ReportSelection.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace sql {
class Database;
}

class TTipStatF final : public QDialog {
    Q_OBJECT
public:
    explicit TTipStatF(QWidget* parent = nullptr);
    static TTipStatF* instance(); // the dialog of the run (created on first use)

    // Fills the localities of the month (the run's database when db is null), shows the period
    // panel when asked (loaded from CONST/PERSTAT) and runs the dialog; true on "&Am ales".
    bool Execute(bool showPeriod, int monthCode, sql::Database* db = nullptr);
    // Lays the dialog out as Execute does, without running it.
    void prepare(bool showPeriod, int monthCode, sql::Database* db = nullptr);

    // The choice: the locality (empty for "* toate localitatile *") and the two letters.
    reports::NameSelection selection() const;
    QString period() const; // PerioadaS as typed

    // "&Am ales": a first letter after the last one is shown at Lit2; otherwise the period is
    // stored (when shown) and the dialog closes with success.
    void BitBtn1Click();

    QComboBox* Localit = nullptr;
    QComboBox* Lit1 = nullptr;
    QComboBox* Lit2 = nullptr;
    QGroupBox* Stat1 = nullptr; // "Situatie pe luna"
    QLineEdit* PerioadaS = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Am ales"
    QPushButton* BitBtn2 = nullptr; // "&Renunt"
};
