// The validation of an application before it is saved, the steps after it, and the contract searches.
#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace sql {
class Database;
}

// What the editor holds when "&Memoreaza" is pressed, already read from its controls.
struct ApplicationDraft {
    bool modifying = false;
    qint64 nrcrt = -2; // the application being modified; -2 while adding
    int monthCode = 0; // the working month

    QString cont, banca;
    QString statut;
    bool cuModif = false;
    QString cnpSol;
    qint64 nrCere = 0;
    int anulDec = 0;
    bool cuAjut = false;
    int nrLuni = 0;
    bool supG = false;
    QString furnizor, pod, codClient;
    QString subSemn, titG, cnpG, localit, adresa, sitProf;
    int nrMembri = 0;
    Money venitTotal;
    bool motivShown = false;
    QString motiv;
    double copii14 = 0, copii18 = 0;
};

// The editor's fields a check can point at (the balloon goes to the field's control).
enum class ApplicationField {
    None, // the operator answered "&Nu" to a warning, or a search of the month failed
    Cont,
    CNPSol,
    NrCere,
    AnulDec,
    NrLuni,
    Furnizor,
    CodClient,
    SubSemn,
    TitG,
    CNPG,
    Localit,
    NrMembri,
    MotivC,
    Copii14,
    StatutD,
};

// The first check that stopped the save: the field that gets the balloon with its text; an
// error box with errorTitle/errorText comes first when errorText is set.
struct CheckFailure {
    ApplicationField field = ApplicationField::None;
    QString balloon;
    QString errorTitle, errorText;
};

// Asked for the duplicate warnings: true to go on ("&Da").
using AskContinue = std::function<bool(const QString& title, const QString& text)>;

// Normalises the draft (texts cleaned, the account in its clean form, CuModif off unless
// "APROBAT") and runs the checks in their fixed order; the first failure is returned.
std::optional<CheckFailure> CheckApplication(sql::Database& db, ApplicationDraft& draft,
                                             const AskContinue& ask);

// Helpers of single checks, shared with the forms.
// Motive.lst of the program folder: one reason a line, code page 1250, CR LF.
QStringList ReadReasons(const QString& path);
[[nodiscard]] bool WriteReasons(const QString& path, const QStringList& reasons, QString* error = nullptr);

// The duplicate-contract search of the supplement dialog: another application of the month
// (not excludeNrcrt) with the same supplier and the same client code or, for electricity, the
// same non-empty consumption place code. kind is 'T' (thermal) or 'E' (electricity).
struct ContractDuplicate {
    qint64 nrCere = 0;
    QDate dataCere;
    QString subsemn;
    bool sameClient = false;
    bool samePod = false;
};
[[nodiscard]] std::optional<ContractDuplicate>
FindContractDuplicate(sql::Database& db, QChar kind, int monthCode, qint64 excludeNrcrt,
                      const QString& supplier, const QString& clientCode, const QString& pod,
                      QString* error = nullptr);
// "Mai exista acelasi Cod de client si acelasi CLC (POD)\rla Cererea 12/01.02.2022 - POP ION!\rContinuam
// asa?"
QString ContractDuplicateText(const ContractDuplicate& duplicate);
