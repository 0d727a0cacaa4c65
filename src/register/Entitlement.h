// The entitlement table (bracket limits, amounts, energy supplements) and the amounts computed from it.
#pragma once

#include "Settings.h"

#include <QString>
#include <QStringList>

#include <array>

// The 27 values as the administration form's edits hold them: texts, read by the numeric-edit
// rule whenever a computation needs a number (a text that is not a number counts as 0).
struct EntitlementTable {
    static constexpr int kBrackets = 11;   // ten brackets plus the single-person one
    static constexpr int kSupplements = 5; // IndL, IndG, IndT, IndE, IndE2
    enum Supplement { IndL = 0, IndG, IndT, IndE, IndE2 };

    std::array<QString, kBrackets> lim;    // Lim1 ... Lim11
    std::array<QString, kBrackets> cu;     // Cu1 ... Cu11
    std::array<QString, kSupplements> ind; // IndL, IndG, IndT, IndE, IndE2

    // The built-in table, as the form carries it before any setting was saved.
    static EntitlementTable defaults();

    double limit(int bracket1) const;   // Lim(i), i = 1 ... 11
    int amount(int bracket1) const;     // Cu(i) truncated to whole lei
    int supplement(Supplement s) const; // the supplement truncated to whole lei

    // Settings keys and edit names, in the order of the table: "Lim1".."Lim11", "Cu1"..., "IndL"...
    static QString limKey(int bracket1);
    static QString cuKey(int bracket1);
    static QString indKey(Supplement s);

    bool operator==(const EntitlementTable&) const = default;
};

// The value of an edit's text by the numeric-edit rule: ".5" is 0.5, "-.5" is -0.5, and a text
// that is not a number is 0. The decimal separator is always ".".
double NumericTextValue(const QString& text);

// The table the administration form currently shows. The form publishes every change here, so
// the editor, the decisions and the reports compute with what the clerk sees.
const EntitlementTable& CurrentEntitlementTable();
void SetCurrentEntitlementTable(const EntitlementTable& table);

// Monthly heating aid in whole lei for a household of `members` with `totalIncome` lei a month.
int ComputeCuantum(const EntitlementTable& table, int members, bool eligible, double totalIncome);
int ComputeCuantum(int members, bool eligible, double totalIncome); // with the current table

// The bracket letter "a" ... "k" of an amount; "j" when no bracket pays exactly that amount.
QString CuantumLetter(const EntitlementTable& table, int amount);
QString CuantumLetter(int amount); // with the current table

// A status that receives an amount: exactly "APROBAT" or "MODIFICAT".
[[nodiscard]] bool IsEligibleStatus(const QString& status);

// Whether a recalculation may give the heating aid to a stored row. The editor stores CUAJUT
// "X" when the clerk ticks "Ajutor de incalzire cu Gaz" (and then demands the gas customer code);
// the imports store "X" too. A row with an empty flag and no gas customer code was saved with the
// box unticked, a home without gas: it never receives the aid by recalculation. An empty flag
// with a gas contract may have been cleared by an earlier calculation (no months, an amount of 0),
// so that row is recalculated as before.
bool HeatingAidAllowed(const QString& storedFlag, const QString& gasCustomerCode);

// The shared settings file (section SETARI). Loading changes only what the file holds: a Lim/Cu
// key that is present and not empty replaces the text as stored; a supplement key is read as a
// number with the current value as default and written back as whole lei.
void LoadEntitlementTable(const settings::Files& files, EntitlementTable& table);
[[nodiscard]] bool SaveEntitlementTable(const settings::Files& files, const EntitlementTable& table,
                                        QString* error = nullptr);
