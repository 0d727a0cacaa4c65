// The three tables of the data folder: their layouts, creation, maxima, packing and upkeep.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class AppContext;
namespace sql {
class Database;
}

// Column lists in creation order, as CREATE TABLE takes them.
extern const char* const kApplicationsColumns; // Cereri.dbf
extern const char* const kMembersColumns;      // Oameni.dbf
extern const char* const kLogColumns;          // Log.dbf

// The file at path whatever the letter case of its name on disk ("LOG.DBF" for Log.dbf), or empty.
QString ExistingTableFile(const QString& path);
// A usable data folder holds all three table files (Cereri, Oameni, Log; any letter case).
[[nodiscard]] bool IsDataFolder(const QString& folder);

// Creates whichever of Log.dbf, Cereri.dbf, Oameni.dbf is missing in the context's data folder
// (in that order) and attaches it to the context's database, opened on the data folder first
// when it is not yet.
[[nodiscard]] bool EnsureTables(AppContext& context, QString* error = nullptr);
// Start-up's table check: a table of the folder whose header counts fewer records than the file
// holds (another program appended and did not count them) gets its count from the file, after a
// copy of the file is kept beside it, and a line in the context's log. repaired (when given)
// gets "TABLE -> COPY" for each. False with a message when a table could not be looked at or
// mended (the others still are).
[[nodiscard]] bool RepairTableCounts(AppContext& context, const QString& folder,
                                     QStringList* repaired = nullptr, QString* error = nullptr);
// Do nothing when the file exists; else create it with its layout through db, which then has it
// attached.
[[nodiscard]] bool CreateApplicationsTable(sql::Database& db, const QString& path, QString* error = nullptr);
[[nodiscard]] bool CreateMembersTable(sql::Database& db, const QString& path, QString* error = nullptr);
[[nodiscard]] bool CreateLogTable(sql::Database& db, const QString& path, QString* error = nullptr);

// MAX(column) of a table file as a whole number; 0 when the table is empty or the value is not
// whole. column must be a plain column name. The table is read through db (attached for the
// query when db does not have it). ok (when given) is false, and the result 0, when the maximum
// could not be read at all (table missing, unreadable or busy, bad column name).
[[nodiscard]] qint64 MaxColumnValue(sql::Database& db, const QString& tablePath, const QString& column,
                                    bool* ok = nullptr);

// Whole weeks between 30 December 1899 (a Saturday) and the day of now.
qint64 PackWeekNumber(const QDateTime& now);
// At the first start of a week (CONST/LASTPACK of the context's settings differs from the week
// of now): stores the new week first, then packs Cereri, Oameni and Log of its data folder in
// that order, calling step() after each table. packed (when given) tells whether the pack ran.
// False with a message when a table could not be packed (held by another workstation); the
// week stays stored, as the pack is best effort.
[[nodiscard]] bool WeeklyPack(AppContext& context, const QDateTime& now,
                              const std::function<void()>& step = {}, bool* packed = nullptr,
                              QString* error = nullptr);
// Removes the rows marked deleted from one table file (exclusive access; db lets go of the
// table while it is packed and attaches it again).
[[nodiscard]] bool PackTable(sql::Database& db, const QString& tablePath, QString* error = nullptr);
// Clears the production-index flag (header byte 28) and deletes the sibling .mdx file; does
// nothing when the file cannot be opened.
void DetachIndex(const QString& tablePath);
// Changes the width of one column of a table of the context's database (or else of its data
// folder) in place, keeping every row (values longer than a reduced width are cut).
[[nodiscard]] bool SetColumnWidth(AppContext& context, const QString& tableName, const QString& column,
                                  int width, QString* error = nullptr);
