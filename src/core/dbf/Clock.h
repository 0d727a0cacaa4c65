// The run's clock: today's date and time for every layer, fixed by tests in one place.
#pragma once

#include <QDate>
#include <QDateTime>

// Everything that stamps a date (a table header's last-update date, a log row, the weekly pack,
// the forms' defaults) reads this clock, never the system's directly, so a test fixes the date
// once and gets the same bytes at every run.
namespace Clock {

[[nodiscard]] QDateTime now();
[[nodiscard]] QDate today();
// Fixes the clock until it is given an invalid value again (which restores the real clock).
void setFixed(const QDateTime& now);

} // namespace Clock
