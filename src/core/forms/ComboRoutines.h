// FillComboDistinct and SelectComboText: combo boxes filled from the register and selected by text.
#pragma once

#include <QString>
#include <QVariantList>

class QComboBox;
namespace sql {
class Database;
}

// Appends to the combo's items the non-blank values of SELECT DISTINCT column of the table in
// ascending order and selects the first item. The items are not cleared first (callers may put
// "* TOATE *" in front). `table` is a logical table name of the database or the path of a .dbf
// file; `filter` is an SQL condition written by the program (empty: none), whose values are
// bound from `params`. db: the run's database when null. False when the query failed. The
// values come in Romanian alphabetical order; an editable combo completes what is typed with
// InstallFoldingCompleter.
bool FillComboDistinct(QComboBox* combo, const QString& table, const QString& filter, const QString& column,
                       const QVariantList& params = {}, sql::Database* db = nullptr,
                       QString* error = nullptr);

// Selects the first item equal to text, letter case ignored; no item when none is equal.
void SelectComboText(QComboBox* combo, const QString& text);

// The combo's completion as a clerk expects: the items that begin with the typed text, letter
// case and accents ignored ("stef", "ŞTEF" and "ȘTEF" all find "ŞTEFĂNEŞTI"). Installed once.
void InstallFoldingCompleter(QComboBox* combo);
