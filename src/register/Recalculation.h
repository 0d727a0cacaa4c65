// Recalculating the amounts of a working month and changing its number of months of aid.
#pragma once

#include "Entitlement.h"

#include <QString>

#include <functional>

namespace sql {
class Database;
}

// How a long update reports its way: start(maximum) once with the bar's maximum, after the
// month's rows are read and before any is written, then step() as the rows go by. Either may be
// empty.
struct UpdateProgress {
    std::function<void(int maximum)> start;
    std::function<void()> step;
};

struct UpdateResult {
    bool ok = false;
    qint64 rows = 0; // applications of the month that were updated
    QString error;   // the engine's message when ok is false
};

// Every application of the month gets CUAJUT, CUANTUM and TOTAL from the table, and each of its
// supplements above 0 the table's current value (electricity alone: IndE2; with any other: IndE).
// The bar's maximum is rows / 100 and it steps on every 100th row. All rows change together or,
// on an error, none does; a row that moved or vanished since it was read is an error too.
UpdateResult RecalculateMonth(sql::Database& db, const EntitlementTable& table, int monthCode,
                              const UpdateProgress& progress = {});

// Every application of the month gets NR_LUNI = months and TOTAL = months x CUANTUM; approved
// and modified ones also CUAJUT "X" (or empty for 0 months). One step per row; all or nothing.
UpdateResult ChangeMonthCount(sql::Database& db, int monthCode, int months,
                              const UpdateProgress& progress = {});

// The months count accepted by the dialog: 0 to 5.
[[nodiscard]] bool IsAcceptedMonthCount(int months);
