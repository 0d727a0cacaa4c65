// Row identifiers and other counters kept in section INDEX of the shared settings file.
// The counters are rows of SettingsTable.h (settings::Nrcrt, settings::NrCere, ...).
#pragma once

#include "Settings.h"

#include <QString>

class AppContext;

// Every function takes the settings files to work on; the counters live in their shared file.
// A counter's value is the next number to hand out. Handing out is a read-modify-write under
// the settings file's exclusive lock (see IniFile.h), so no two callers on any workstation ever
// receive the same value; the stored text stays a plain number ("125").
// Counters are whole numbers: a stored fraction is taken rounded to the nearest whole.

// Sets NRCRT, NROM and IDLOG to at least the largest Cereri.NRCRT, Oameni.NROM and Log.IDLOG
// plus one (a counter already higher stays: its values may be taken by rows not yet written).
// False with a message when a table could not be read (its counter is then left as it is) or
// the settings file could not be written.
[[nodiscard]] bool ResetCounters(AppContext& context, QString* error = nullptr);

// The value to hand out (absent, unreadable or 0 gives 1), storing value + 1. Returns 0 when
// the settings file cannot be locked or written (error says why); 0 is never a valid id.
[[nodiscard]] qint64 NextCounter(const settings::Files& files, const settings::Counter& key,
                                 QString* error = nullptr);
[[nodiscard]] QString NextCounterText(const settings::Files& files, const settings::Counter& key,
                                      QString* error = nullptr); // "" on failure
// Hands out count consecutive values at once (the ones count calls of NextCounter would give)
// in one locked rewrite, storing first + count. The first value, or 0 when count is not
// positive or the file cannot be locked or written.
[[nodiscard]] qint64 NextCounterBlock(const settings::Files& files, const settings::Counter& key,
                                      qint64 count, QString* error = nullptr);
// What NextCounter would hand out now, changing nothing.
qint64 PeekCounter(const settings::Files& files, const settings::Counter& key);
QString PeekCounterText(const settings::Files& files, const settings::Counter& key);
// Stores value under key (under the same lock as NextCounter).
[[nodiscard]] bool SetCounter(const settings::Files& files, const settings::Counter& key, qint64 value,
                              QString* error = nullptr);
