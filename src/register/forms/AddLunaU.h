// TAddLuna: the dialog that picks another working month from the month list.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TAddLuna final : public QDialog {
    Q_OBJECT
public:
    explicit TAddLuna(QWidget* parent = nullptr);

    // Fills the list from Luni.lst of the data folder without the working month, preselects the
    // first, titles the dialog with caption and shows it modally. The chosen label, or empty
    // when the dialog was cancelled.
    QString AskMonth(const QString& caption, const QString& workingMonth);
    void prepare(const QString& caption, const QString& workingMonth);

    void BitBtn1Click(); // "&Am ales luna"
    QString chosen() const;

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr; // "Renunt"
};
