// The town hall's identity settings, the county list, the checks of the administration form.
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

#include <vector>

struct County {
    QString name;         // as the county list shows it
    QString abbreviation; // used on the bank and payment documents
};
// The 48 counties and Bucharest sectors, in list order (positions from 0).
const std::vector<County>& Counties();
// Position of a county name (letter case ignored), -1 when it is not in the list.
int CountyPosition(const QString& name);
// The county code the list gives a position: position + 1 with two digits ("01", "48").
QString CountyCodeFor(int position);

// The words shown before the town-hall name; the first one is the default.
const QStringList& UatWords();
// Locality types by their stored position (TIPLOC).
const QStringList& LocalityTypes();

// The identity group of the administration form as plain values.
struct AdminIdentity {
    QString uat;      // empty: the first word of UatWords()
    QString primaria; // town-hall name
    QString sirues;   // fiscal code
    QString judet;    // county name in capitals, or empty
    QString codjud;   // county code
    QString primar, viceprimar, contabil, intocmit, director;
    int tiploc = 0; // position in LocalityTypes()
};

// Reads section SETARI of the shared settings file.
AdminIdentity LoadAdminIdentity(const settings::Files& files);
// Writes the identity into section SETARI, in the order the file has always had.
[[nodiscard]] bool SaveAdminIdentity(const settings::Files& files, const AdminIdentity& identity,
                                     QString* error = nullptr);

// The checks of "Memoreaza si inchide": cleans the texts in place and fills an empty county code
// from the county. Returns the failing field (and its message), or None.
enum class AdminField { None, Localit, JudetC, CodFiscal };
struct AdminProblem {
    AdminField field = AdminField::None;
    QString message;
};
AdminProblem ValidateAdminIdentity(AdminIdentity& identity);

// The report prerequisites check as text: the first missing item's message, empty when all is
// there. The message box title of these messages.
QString ReportPrerequisitesProblem(const QString& monthLabel, const QString& uatName, const QString& county,
                                   const QString& fiscalCode);
inline constexpr const char* kPrerequisitesTitle = "Raport AJPIS";
