// TRTrez, "Raport trezorerie": the transfer date, the selection and the folder of the treasury report.
#pragma once

#include "ReportSelection.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

class TRTrez final : public QDialog {
    Q_OBJECT
public:
    explicit TRTrez(QWidget* parent = nullptr);
    static TRTrez* instance(); // the dialog of the run (created on first use)

    // Sets the transfer date to today and runs the dialog; true when "Creaza Raport" went through
    // its steps (selection, folder, replacing an existing report agreed).
    bool Execute(int monthCode);
    void prepare(int monthCode);

    // "Creaza Raport": the selection (TTipStatF without its period), the folder, the question
    // before an existing Gaz_Trezorerie is replaced. The dialog stays open when a step stops.
    void BitBtn4Click();

    // The choice, read after Execute.
    QDate transferDate() const;
    reports::NameSelection selection() const { return selection_; }
    QString parentFolder() const { return folder_; }
    QString outputFolder() const; // parentFolder/Gaz_Trezorerie

    QDateEdit* DataVirarii = nullptr;
    QLabel* Suplim = nullptr;
    QLabel* Suplim2 = nullptr;
    QPushButton* BitBtn4 = nullptr;   // "Creaza Raport"
    QPushButton* CancelBut = nullptr; // "Renunt"

private:
    int monthCode_ = 0;
    reports::NameSelection selection_;
    QString folder_;
};
