// TAddCerereF, the application editor: applicant, gas contract, household, decision, aids, members.
#pragma once

#include "ApplicationChecks.h"
#include "ApplicationEntry.h"
#include "ApplicationStore.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TAddMembru;
class TCNPEdit;
class TNumericF;
class TSelSupliment;

class TAddCerereF final : public QDialog {
    Q_OBJECT
public:
    explicit TAddCerereF(QWidget* parent = nullptr);
    ~TAddCerereF() override;
    // The run's editor (created on first use).
    static TAddCerereF* instance();

    // The working-month label the editor works in; by default the stored working month.
    void setWorkingMonthSource(std::function<QString()> source) { workingMonth_ = std::move(source); }
    QString workingMonthLabel() const;

    // "Adaugare Cerere": a new application with its members in a work table. True when
    // "&Memoreaza" accepted it; the caller then saves it (record(), memberTable()).
    bool OpenForAdd();
    // "Modificare cerere": the application nrcrt, its members edited in Oameni directly. False
    // when the row does not exist or the editor was not accepted.
    bool OpenForEdit(qint64 nrcrt);
    void ResetFields();

    // Handlers.
    void B11Click();     // "&Memoreaza": checks, then the steps after them
    void CNPSolChange(); // recall of the latest application of the CNP
    void SubSemnChange();
    void StatutDChange();
    void ContChange();
    void SupLClick();
    void SupGClick();
    void SupTBClick();
    void SubEBClick();
    void BitBtn3Click(); // "Adauga membru"
    void BitBtn4Click(); // "Modifica membru"
    void BitBtn5Click(); // "Sterge membru"
    void ActualizareClick();
    void RecountFromMembers();
    void FormClose(); // adding: the period chosen becomes the next default

    // The application as the editor holds it, for the list's insert and update. nrcrt and
    // lunacrt are the caller's.
    Application record(qint64 nrcrt, int monthCode) const;
    bool modifying() const { return modifying_; }
    bool accepted() const { return accepted_; }
    qint64 applicationId() const { return nrcrt_; } // -2 while adding
    QString CNPSolText() const;
    QString memberTable() const { return memberTable_; } // logical name of the member table
    QString memberFile() const { return memberFile_; }
    // Detaches the work member table of an add and deletes its file.
    void dropWorkTable();
    // The rows of the member list, in list order.
    QList<Member> members() const { return members_; }
    void reloadMembers(qint64 selectNrom = 0);
    qint64 selectedMember() const; // NROM of the selected row, 0 for none

    TAddMembru* memberDialog();
    TSelSupliment* supplementDialog();

    // Applicant and request.
    TCNPEdit* CNPSol = nullptr;
    QLineEdit* SubSemn = nullptr;
    TNumericF* Nr_Cere = nullptr;
    QCheckBox* NewNo = nullptr;
    QDateEdit* DataCereD = nullptr;
    QComboBox* LunaDec = nullptr;
    TNumericF* AnulDec = nullptr;
    TNumericF* Nr_Luni = nullptr;
    // Gas contract.
    QLineEdit* TitG = nullptr;
    TCNPEdit* CNPG = nullptr;
    QComboBox* Furnizor = nullptr;
    QLineEdit* CodClient = nullptr;
    QLineEdit* POD = nullptr;
    // Home and household.
    QComboBox* Localit = nullptr;
    QLineEdit* Adresa = nullptr;
    TNumericF* NrMembri = nullptr;
    TNumericF* VenitTotal = nullptr;
    QCheckBox* L416 = nullptr;
    QCheckBox* ASF = nullptr;
    // Decision.
    QComboBox* StatutD = nullptr;
    QWidget* CuModifPanel = nullptr;
    QCheckBox* CuModif = nullptr;
    QLabel* MotivL = nullptr;
    QComboBox* MotivC = nullptr;
    // Aids.
    QCheckBox* CuAjut = nullptr;
    QCheckBox* SupG = nullptr;
    QCheckBox* SupL = nullptr;
    QPushButton* SupTB = nullptr;
    QPushButton* SubEB = nullptr;
    QLabel* SumaGC = nullptr;
    QLabel* SumaLC = nullptr;
    QLabel* SumaTC = nullptr;
    QLabel* SumaEC = nullptr;
    // Risk-profile data.
    QComboBox* StCiv = nullptr;
    QStringList StCivCod;
    QComboBox* SitScol = nullptr;
    QStringList SitScolCod;
    QComboBox* SitProf = nullptr;
    TNumericF* NrCam = nullptr;
    QCheckBox* Asig = nullptr;
    TNumericF* Copii14 = nullptr;
    TNumericF* Copii18 = nullptr;
    QLineEdit* Cont = nullptr;
    QLabel* Banca = nullptr;
    // Members.
    QTableWidget* SMDBGrid2 = nullptr;
    QCheckBox* Actualizare = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    // Form buttons.
    QPushButton* BitBtn1 = nullptr; // "&Memoreaza"
    QPushButton* BitBtn2 = nullptr; // "&Renunt"

    // The supplements the editor holds until the save.
    using Contract = SupplementContract;
    Contract electric, thermal;
    Money sumaL, sumaG;

private:
    QWidget* buildApplicant();
    QWidget* buildHome();
    QWidget* buildGas();
    QWidget* buildDecision();
    QWidget* buildAids();
    QWidget* buildRisk();
    QWidget* buildMembers();
    void fillFrom(const Application& a);
    // The one mapping between the controls (with the supplements held) and the editor's values,
    // each way. showEntry changes only the controls whose value differs, then brings the bank,
    // the amounts and the status-dependent fields up to date.
    ApplicationEntry entry() const;
    void showEntry(const ApplicationEntry& e);
    void openRecall();
    bool recall();
    void showAmounts();
    void memberStored(const Member& m, bool isNew);
    int monthCode() const;
    // The control that shows a field's balloon (nullptr for None).
    QWidget* fieldControl(ApplicationField field) const;
    void rememberUpdateChoice();

    bool modifying_ = false;
    bool accepted_ = false;
    bool recallOpen_ = false;
    int recallGuard_ = 0;
    qint64 nrcrt_ = -2;
    QString memberTable_;
    QString memberFile_;
    QList<Member> members_;
    std::function<QString()> workingMonth_;
    TAddMembru* memberDialog_ = nullptr;
    TSelSupliment* supplementDialog_ = nullptr;
};
