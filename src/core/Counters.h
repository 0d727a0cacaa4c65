// Row identifiers and other counters kept in section INDEX of the shared settings file.
#pragma once

#include <QString>

// A counter's value is the next number to hand out. Handing out is a read-modify-write under
// the settings file's exclusive lock (see IniFile.h), so no two callers on any workstation ever
// receive the same value; the stored text stays a plain number ("125").
// Counters are whole numbers: a stored fraction is taken rounded to the nearest whole.

// Sets NRCRT, NROM and IDLOG to at least the largest Cereri.NRCRT, Oameni.NROM and Log.IDLOG
// plus one (a counter already higher stays: its values may be taken by rows not yet written).
// False with a message when a table could not be read (its counter is then left as it is) or
// the settings file could not be written.
bool ResetCounters(QString* error = nullptr);

// The value to hand out (absent, unreadable or 0 gives 1), storing value + 1. Returns 0 when
// the settings file cannot be locked or written (error says why); 0 is never a valid id.
qint64 NextCounter(const QString& key, QString* error = nullptr);
QString NextCounterText(const QString& key, QString* error = nullptr); // "" on failure
// Hands out count consecutive values at once (the ones count calls of NextCounter would give)
// in one locked rewrite, storing first + count. The first value, or 0 when count is not
// positive, there is no program context, or the file cannot be locked or written.
qint64 NextCounterBlock(const QString& key, qint64 count, QString* error = nullptr);
// What NextCounter would hand out now, changing nothing.
qint64 PeekCounter(const QString& key);
QString PeekCounterText(const QString& key);
// Stores value under key (under the same lock as NextCounter).
bool SetCounter(const QString& key, qint64 value, QString* error = nullptr);

inline constexpr const char* kCounterSection = "INDEX";
