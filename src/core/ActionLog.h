// The action log: one row in Log.dbf per operation that changes the register, and its trimming.
#pragma once

#include <QDateTime>
#include <QString>

class AppContext;
namespace sql {
class Database;
}

// Entries kept by TrimLog (numbers from last - kLogKept to last stay).
inline constexpr int kLogKept = 1000;
// Widths of the text columns of Log.dbf.
inline constexpr int kLogActionWidth = 120;
inline constexpr int kLogUserWidth = 16;

// Appends one entry to the log of the context's database: the next IDLOG of its settings file,
// the date and time of `when` (now when invalid), the text and the context's station user (cut
// to the column widths). False with the database's message when the entry could not be written.
[[nodiscard]] bool LogAction(AppContext& context, const QString& text, QString* error = nullptr,
                             const QDateTime& when = {});

// Cuts the log of db back to the last kLogKept numbers once it holds kLogKept rows or more.
[[nodiscard]] bool TrimLog(sql::Database& db, QString* error = nullptr);

// The time of day as the log writes it.
QString LogTimeText(const QTime& time);
