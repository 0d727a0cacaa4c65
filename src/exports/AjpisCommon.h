// What the two AJPIS builders share: the snapshot of the register, the workbook steps, the labels.
#pragma once

#include "AjpisReport.h"
#include "ExpXLSOLEU.h"

#include <QVariantList>

namespace reports::detail {

// The columns of Cereri the AJPIS annexes read, copied once per run.
QString SnapshotColumns();
// The condition of the rows that are reported at all: neither rejected nor ended.
inline constexpr const char* kActive = "STATUT NOT IN ('RESPINS','INCETAT')";

// A template engine writing its work files into the run's temporary folder.
TExpXLSOLE::WorkFileNameFn WorkFiles(const QString& tempFolder);
// Opens a template; false with a message naming it.
[[nodiscard]] bool OpenBook(TExpXLSOLE& book, const QString& templatePath, QString* error);
// Saves the workbook to its work file and moves it to target (inside an OutputFolder build).
[[nodiscard]] bool SaveBookAs(TExpXLSOLE& book, const QString& target, QString* error);
// Writes a file inside an OutputFolder build (the folder swap makes the whole set appear at once).
[[nodiscard]] bool WriteInBuild(const QString& target, const QByteArray& bytes, QString* error);
// Fills the active sheet's data row from a query; rows receives the number of records.
[[nodiscard]] bool FillFromQuery(TExpXLSOLE& book, sql::Database& db, const QString& text,
                                 const QVariantList& params, QString* error, int* rows = nullptr);
// The rows of a query as lists of values.
[[nodiscard]] bool ReadRows(sql::Database& db, const QString& text, const QVariantList& params,
                            std::vector<QVariantList>* rows, QString* error);

QString CountyLine(const AdminIdentity& identity); // county code + three blanks + county

} // namespace reports::detail
