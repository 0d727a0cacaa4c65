// The supplier reports: the county-agency annexes in one folder per supplier, and the gas supplier's .xlsx
// import layout.
#pragma once

#include "Settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sql {
class Database;
}

namespace suppliers {

// What the reports take from the administration form and the main window.
struct Identity {
    QString county;     // JudetC
    QString countyCode; // CodJud
    QString uatName;    // Localit
    QString fiscalCode; // CodFiscal
    QString mayor;      // Edit7
    QString preparer;   // IntocmitN
    QString monthLabel; // MM.YYYY
};

using Step = std::function<void()>;

// "Format AJPIS" into folder (the GAZ_FURNIZORI being built): for each gas supplier with aid
// customers <supplier>/Anexa2.xls, for each electricity supplier with supplement customers
// <supplier>/Anexa16.xls, for each gas supplier with supplement customers <supplier>/Anexa15.xls.
// The month's rows are copied once, so every annex shows the same register; the folder of a
// supplier is its name made safe (an empty name gives "nespecificat"; two names that would share
// a folder get "(2)", "(3)"). step is called after each of the three annex kinds. The files
// written go into *files, relative to folder.
[[nodiscard]] bool MakeAjpisFormat(sql::Database& db, const Identity& id, const QString& workFolder,
                                   const QString& folder, const Step& step, QStringList* files,
                                   QString* error);

// The three files of the gas supplier's layout, in their order.
struct EonFile {
    const char* name;     // "Ajutoare_Gaz.xlsx"
    const char* progress; // "Creez Raport ajutoare Gaz..."
};
const std::vector<EonFile>& EonFiles();
// The 27 column heads of the layout.
const QStringList& EonHeads();

// The postal code of each locality (section CODURIP), as typed in the supplier dialog.
// Keyed by PostalKey(locality): the settings file compares its keys without letter case.
using PostalCodes = QHash<QString, QString>;
QString PostalKey(const QString& locality);

// "Format E-On Gaz Tg.Mures" into folder (the EON_GAZ_RAPORT being built): the three .xlsx files
// for the customers of `supplier` (compared exactly as stored), each a copy of the template with
// the rows from row 2 on. step(i) is called before file i.
[[nodiscard]] bool MakeEonFormat(sql::Database& db, const Identity& id, const QString& supplier,
                                 const PostalCodes& codes, const QString& workFolder, const QString& folder,
                                 const std::function<void(int)>& step, QStringList* files, QString* error);

// The rows of one E.ON file (for tests and the benchmark): values by column, text, number or null.
// A name is split at its first blank: surname before it, given names after it (none without a blank).
std::pair<QString, QString> SplitName(const QString& name);

// ---- the gas supplier dialog's data ----
struct Locality {
    QString name; // LOCALIT as stored
    QString code; // the postal code (CODURIP), as stored or typed
};
// The dialog's choices: the gas suppliers of the month's approved or modified applications with
// aid or a gas supplement, and the month's localities (any status; a blank one has no key to
// hold a code, and its rows get none) with their codes stored in files.
[[nodiscard]] bool ReadEonChoices(sql::Database& db, const settings::Files& files, int monthCode,
                                  QStringList* suppliers, std::vector<Locality>* localities, QString* error);
// Why a locality name cannot be a key of the settings file ("=" in it, a "[" or ";" at its
// start, a line break, or nothing at all); empty when it can.
QString PostalKeyProblem(const QString& locality);
// Every locality's code stored under CODURIP in one locked update of the shared settings file.
[[nodiscard]] bool SavePostalCodes(const settings::Files& files, const std::vector<Locality>& localities,
                                   QString* error);
// The stored codes of the section, by locality.
PostalCodes StoredPostalCodes(const settings::Files& files);

inline constexpr const char* kAjpisTitle = "Raport Furnizori";
inline constexpr const char* kEonTitle = "Raport E-ON";
inline constexpr const char* kEonDoneTitle = "Raport E-On Gaz";
inline constexpr const char* kAjpisFolderPrompt = "Alegeti directorul unde punem Raportul";
inline constexpr const char* kEonFolderPrompt = "Alegeti directorul unde punem Raportul E-On";
inline constexpr const char* kAjpisFolder = "GAZ_FURNIZORI";
inline constexpr const char* kEonFolder = "EON_GAZ_RAPORT";
inline constexpr const char* kAjpisProgress = "Creez Raport Furnizori...";
QString ExistsQuestion(const QString& folder);  // "\rDirectorul O exista deja!\rIl inlocuim?"
QString NotReplacedText(const QString& folder); // "\rDirectorul O nu poate fi inlocuit!\rInchideti ..."
QString DoneText();                             // "\rRaportul a fost creat!"

} // namespace suppliers
