// TPerioadaF, the "Perioada in lucru" dialog: choosing, adding and deleting working months.
#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class TAdaugaF;

class TPerioadaF final : public QDialog {
    Q_OBJECT
public:
    explicit TPerioadaF(QWidget* parent = nullptr);
    // The dialog of the run, created on first use.
    static TPerioadaF* instance();

    // The main window's working-month label: where the current month is read and where a new
    // choice is shown. Without them the stored working month is read and nothing is shown.
    void setWorkingMonthSource(std::function<QString()> source) { workingMonth_ = std::move(source); }
    void setWorkingMonthDisplay(std::function<void(const QString&)> show) { showMonth_ = std::move(show); }
    // Replaces the "Adaugare Luna" dialog (tests); by default TAdaugaF::AskNewMonth.
    void setAskNewMonth(std::function<QString()> ask) { askNewMonth_ = std::move(ask); }

    // Fills the list from Luni.lst, selects the working month and shows the dialog modally.
    void ShowPeriod();
    // The same without running the dialog.
    void preparePeriod();

    void BitBtn1Click();       // "&Adauga luna"
    void BitBtn2Click();       // "&Sterge luna"
    void BitBtn5Click();       // "&Memoreaza si inchide"
    void ImportBClick();       // drops the import menu down under its button
    void ImportdinVMG1Click(); // "Import din VMG": asks for a .416 archive and imports it
    void ImportdinASF1Click(); // "Import din ASF": asks for a .as2 archive and imports it

    QStringList months() const; // the list's labels, top first

    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* ImportB = nullptr;
    QMenu* ImportMenu = nullptr;
    QAction* ImportVMG = nullptr; // "Import din VMG"
    QAction* ImportASF = nullptr; // "Import din ASF"

private:
    QString currentWorkingMonth() const;
    void setWorkingMonth(const QString& label);
    bool writeList(const QStringList& labels);
    QString dataFolder() const;
    void importFrom(int source);

    std::function<QString()> workingMonth_;
    std::function<void(const QString&)> showMonth_;
    std::function<QString()> askNewMonth_;
    TAdaugaF* adauga_ = nullptr;
};
