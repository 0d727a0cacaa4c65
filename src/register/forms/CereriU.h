// TCereriF, the applications list of the working month and the hub of the month's operations.
#pragma once

#include "ApplicationsList.h"
#include "ApplicationsModel.h"
#include "Decisions.h"
#include "GridExport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class BandedHeader;
class TAddLuna;
class TAlegeCere;
class TAlegeNrDisp;
class TListDispF;
class TExportTabelF;
class TNrCereriF;
class TNrDispozF;

class TCereriF final : public QDialog {
    Q_OBJECT
public:
    explicit TCereriF(QWidget* parent = nullptr);
    ~TCereriF() override;
    static TCereriF* instance();

    // The main window's working-month label; by default the stored working month.
    void setWorkingMonthSource(std::function<QString()> source) { workingMonth_ = std::move(source); }
    QString workingMonthLabel() const;
    // "Situatie Plati" and "Export DBF persoane" belong to the documents; each button works once
    // its handler is set (it gets the working-month label).
    void setPaymentHandlers(std::function<void(const QString&)> statement,
                            std::function<void(const QString&)> personsTable);

    // Opens the query, shows the list modally and closes the query when the list closes.
    void ShowList();
    // Builds and opens the query; the cursor on nrcrt when shown, else on the last row when
    // asked, else on the first. False (with the message shown) when the query failed.
    bool openList(qint64 nrcrt = 0, bool onLastRow = false);
    void closeList();
    bool isOpen() const { return open_; }
    int shownRows() const;
    qint64 currentNrcrt() const;
    bool selectNrcrt(qint64 nrcrt);
    QString orderColumn() const { return order_; }
    // The grid as shown (the columns chosen in the header's menu), for the export.
    ExportGrid shownGrid() const;
    QMenu* columnsMenu(); // one checkable entry per column

    // Handlers.
    void Edit1Change();
    void SMDBGrid1TitleClick(int column);
    void C1AfterScroll();
    void BitBtn1Click();     // "&Adauga cerere"
    void EditCerereBClick(); // "&Modifica cerere"
    void DelCerereBClick();  // "&Sterge cerere"
    void BitBtn5Click();     // "&Numeroteaza dispozitiile"
    void BitBtn8Click();     // "Modifica &Data cereri"
    void BitBtn4Click();     // "Modifica Nr.luni ajutor"
    void BitBtn12Click();    // "Adau&ga cereri din alta luna"
    void BitBtn13Click();    // "Sterge cereri din alta luna"
    void BitBtn9Click();     // "E&xporta tabel"
    void BitBtn7Click();     // "Situatie Plati"
    void BitBtn14Click();    // "Export DBF persoane"
    // The documents (CereriDocuments.cpp).
    void ListDisp(DecisionKind kind);               // the four items of "Listeaza Dispozitii"
    void ListeazaDispCum();                         // "Dispozitie Unica de Stabilire"
    void BitBtn10Click();                           // "Listeaza Re&ferate"
    void ListCereBClick(ApplicationDocument which); // "Anexa 1", "Anexa 2 ...", "Adauga"
    void AnchShowClick();                           // "Arata"
    void AnchDelClick();                            // "Sterge"

    TAddLuna* addLuna();
    TNrCereriF* nrCereri();
    TNrDispozF* nrDispoz();
    TExportTabelF* exportDialog();
    TListDispF* listDisp();
    TAlegeNrDisp* alegeNrDisp();
    TAlegeCere* alegeCere();
    ApplicationsModel* model() const { return model_; }

    QTableView* SMDBGrid1 = nullptr;
    BandedHeader* Header = nullptr;
    QLabel* Label3 = nullptr;   // the row counter
    QLineEdit* Edit1 = nullptr; // "Cauta Solicitant"
    QPushButton* BitBtn1 = nullptr;
    QPushButton* EditCerereB = nullptr;
    QPushButton* DelCerereB = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn8 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn12 = nullptr;
    QPushButton* BitBtn13 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* ListCerere = nullptr;
    QPushButton* DispAp = nullptr;
    QPushButton* BitBtn10 = nullptr;
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn14 = nullptr;
    QPushButton* AnchAdd = nullptr;
    QPushButton* AnchShow = nullptr;
    QPushButton* AnchDel = nullptr;
    QMenu* PopupMenu1 = nullptr; // decisions, under "Listeaza Dispozitii"
    QMenu* PopupMenu2 = nullptr; // application forms, under "Listeaza cerere"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();
    void reopenOn(qint64 nrcrt);
    bool listHasRows(QPushButton* button);
    int monthCode() const;
    QString currentText(const QString& field) const;
    QVariant currentValue(const QString& field) const;
    void fitColumns();
    void connectDocuments();

    ApplicationsModel* model_ = nullptr;
    bool open_ = false;
    QString order_ = QStringLiteral("SUBSEMN");
    std::function<QString()> workingMonth_;
    std::function<void(const QString&)> statement_, personsTable_;
    TAddLuna* addLuna_ = nullptr;
    TNrCereriF* nrCereri_ = nullptr;
    TNrDispozF* nrDispoz_ = nullptr;
    TExportTabelF* export_ = nullptr;
    QMenu* columnsMenu_ = nullptr;
    TListDispF* listDisp_ = nullptr;
    TAlegeNrDisp* alegeNrDisp_ = nullptr;
    TAlegeCere* alegeCere_ = nullptr;
};
