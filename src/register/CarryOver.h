// The monthly carry-over of another month's applications and the removal of another month's applicants.
#pragma once

#include "Counters.h"

#include <QString>

#include <functional>

namespace sql {
class Database;
}

struct CarryOverResult {
    bool ok = false;         // rows were copied
    bool duplicates = false; // refused: some CNP is already in the working month
    qint64 duplicateCount = 0;
    QString firstName, firstCnp; // the first duplicate
    qint64 applications = 0;     // rows copied
    qint64 members = 0;
    QString error; // the engine's message when neither ok nor duplicates
};

// Copies the applications of month `source` that are neither "INCETAT" nor "RESPINS" into month
// `target` through two work tables, with new NRCRT and NROM from the counters of files, one month
// of aid fewer (NR_LUNI - 1, not below 0; CUAJUT empty at 0; TOTAL = NR_LUNI x CUANTUM), with
// their members. Refused when any copied CNP is already in the target month. The append to
// Cereri and Oameni is one transaction: on an error the register is left as it was. step() is
// called as the stages pass (five times on success).
CarryOverResult CarryOverMonth(sql::Database& db, const settings::Files& files, int source, int target,
                               const std::function<void()>& step = {});

struct RemovalResult {
    bool ok = false;
    qint64 applications = 0; // rows of the working month removed
    qint64 members = 0;      // member rows removed (orphans of any month included)
    QString error;
};

// Deletes from month `working` every application whose CNP occurs in month `other`, then every
// member row whose application no longer exists, as one transaction. progress(value) reports
// the bar's position (1, 4, 10).
RemovalResult RemoveOtherMonthApplicants(sql::Database& db, int other, int working,
                                         const std::function<void(int)>& progress = {});

// Creates an empty table file at target with exactly the layout of the table file at source.
[[nodiscard]] bool MakeEmptyTableCopy(const QString& source, const QString& target, QString* error = nullptr);
