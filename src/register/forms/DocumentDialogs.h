// The dialogs that ask for the decisions, the collective decision and the referrals to list.
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TNumericEdit;

// "Listare Dispozitii": the range of decision numbers and the date the aid starts.
class TListDispF final : public QDialog {
    Q_OBJECT
public:
    explicit TListDispF(QWidget* parent = nullptr);
    // Both numbers back to 1, the focus on the first, then modal; true on "&Listeaza".
    bool Ask();
    void prepare();
    void BitBtn1Click();

    TNumericEdit* Disp0 = nullptr;
    TNumericEdit* Disp1 = nullptr;
    QDateEdit* DataA = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// "Dispozitie Unica": the decision number, its dates and texts, the locality of the annexes.
class TAlegeNrDisp final : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeNrDisp(QWidget* parent = nullptr);
    // Loads the three remembered texts and the month's localities, then modal; true on "&Listeaza".
    bool Ask(int monthCode);
    void prepare(int monthCode);
    void ListBClick();

    TNumericEdit* NrDisp = nullptr;
    QDateEdit* Data0 = nullptr;
    QLineEdit* Perioada = nullptr;
    QLineEdit* DataPlatii = nullptr;
    QLineEdit* Tribunal = nullptr;
    QComboBox* Localit = nullptr;
    QPushButton* ListB = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

// "Referate": the range of application numbers and how the referrals are numbered.
class TAlegeCere final : public QDialog {
    Q_OBJECT
public:
    explicit TAlegeCere(QWidget* parent = nullptr);
    bool Ask();
    void BitBtn1Click();

    TNumericEdit* Cere0 = nullptr;
    TNumericEdit* Cere1 = nullptr;
    QRadioButton* NumCerere = nullptr;
    QRadioButton* NumNoua = nullptr;
    TNumericEdit* Nr0 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
