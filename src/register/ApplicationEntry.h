// The application editor's fields as the clerk typed them, and the rules that turn them into an
// application row and into the draft the checks read.
#pragma once

#include "ApplicationChecks.h"
#include "ApplicationStore.h"
#include "Money.h"

#include <QDate>
#include <QString>

struct EntitlementTable;

// A supplement contract the editor holds until the save. The thermal one has no consumption place
// code (its pod stays empty and is not stored).
struct SupplementContract {
    QString titular, cnp, furnizor, codClient, pod;
    Money suma;

    bool operator==(const SupplementContract&) const = default;
};

// Every value of the editor: texts as typed (numbers included, read by EntryNumber), ticks, the
// position of the start month, the codes of the two risk-profile lists and the supplements held.
struct ApplicationEntry {
    // Applicant and request.
    QString cnpSol, subSemn, nrCere;
    QDate dataCere;  // invalid: the date picker keeps the date it shows
    int lunaDec = 0; // position in "01" ... "12"
    QString anulDec, nrLuni;
    // Gas contract.
    QString titG, cnpG, furnizor, codClient, pod;
    // Home and household.
    QString localit, adresa, nrMembri, venitTotal;
    bool l416 = false, asf = false;
    // Decision.
    QString statut;
    bool cuModif = false;
    QString motiv;
    // Aids: the heating aid, the two supplement ticks, the amounts and the contracts held.
    bool cuAjut = false, supG = false, supL = false;
    Money sumaL, sumaG;
    SupplementContract electric, thermal;
    // Risk-profile data.
    QString stCiv, sitScol; // the stored codes ("" for no choice)
    QString sitProf, nrCam;
    bool asig = false;
    QString copii14, copii18;
    QString cont, banca; // the bank follows the account; the editor shows it, never types it

    bool operator==(const ApplicationEntry&) const = default;
};

// The number edits' reading of a text: ".5" is 0.5, "5." is 5, "-.5" is -0.5, anything that is
// not a number with a point is 0.
double EntryNumber(const QString& text);
// The same, the fraction cut toward zero.
qint64 EntryWhole(const QString& text);

// "cu modificare" is offered only for "APROBAT"; the reason only for "INCETAT" and "RESPINS".
[[nodiscard]] bool StatusTakesModification(const QString& status);
[[nodiscard]] bool StatusTakesReason(const QString& status);

// The first step of "&Memoreaza": NrCam and NrMembri as whole numbers, Copii14, Copii18 and
// VenitTotal as plain numbers, Localit, Adresa and SitProf through CleanText.
void NormaliseEntry(ApplicationEntry& entry);

// What the checks read (CheckApplication); nrcrt is the application modified, -2 while adding.
ApplicationDraft DraftOf(const ApplicationEntry& entry, bool modifying, qint64 nrcrt, int monthCode);
// The values the checks cleaned (account and bank, names, contract codes, reason, "cu modificare").
void TakeChecked(ApplicationEntry& entry, const ApplicationDraft& draft);

// After the checks of an "INCETAT" or "RESPINS" application: the four supplement amounts become 0,
// the supplier, client and place codes of the two contracts are emptied (the holders stay) and
// both supplement ticks come off. Any other status is left as it is.
void ClearEndedAid(ApplicationEntry& entry);

// The row to store. LUNADEC = start month + 12 x year, VENITM = income per member, CUANTUM by the
// table (0 without the heating aid or for a status that receives none), TOTAL = months x CUANTUM,
// CUMODIF only for "APROBAT", MOTIVR only for a status that receives no amount. NR_DISP and
// DATADISP are the numbering's and stay empty.
Application BuildApplication(const ApplicationEntry& entry, const EntitlementTable& table, qint64 nrcrt,
                             int monthCode);

// The editor's values for a stored row (the reverse of BuildApplication); a supplement is ticked
// when its amount is above 0.
ApplicationEntry EntryOf(const Application& application);

// What a new application starts from: the request number the counter proposes and the stored
// period defaults ("CONSTANTE" LunaI, AnulI, PerI) with today's year.
struct EntryDefaults {
    QString nrCere;
    int storedMonth = 10; // a position outside 0 ... 11 gives 10 ("11")
    QString storedYear;   // empty gives currentYear
    QString months;
    int currentYear = 0;
};
// The emptied editor: every field cleared or at its default, except the status, the two
// risk-profile lists and the request date, which keep the previous values. The heating aid and
// the gas supplement are ticked, no amount or contract is held.
ApplicationEntry NewApplicationEntry(const ApplicationEntry& previous, const EntryDefaults& defaults);

// The recall of the latest earlier application of the same applicant: the names, CNP of the holder,
// address, gas contract, household and the two other aids, and the request number when takeNumber.
// With rates (adding only) the solid-fuel and gas supplements it had are switched on at today's
// amounts and its electricity contract is copied at IndE; the thermal one never is.
void TakeRecalled(ApplicationEntry& entry, const Application& earlier, bool takeNumber,
                  const EntitlementTable* rates);
