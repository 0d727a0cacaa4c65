// Numbering the decisions of a working month by request-number range and status group.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace sql {
class Database;
}

// The status groups of the numbering dialog, in list order.
enum class DecisionGroup { All = 0, Approved, ApprovedModified, Modified, Ceased, Rejected };
QStringList DecisionGroupCaptions();

struct NumberingRequest {
    int monthCode = 0;
    qint64 firstRequest = 0, lastRequest = 0; // NR_CERE range, both included
    qint64 firstDecision = 0;
    QDate date;
    DecisionGroup group = DecisionGroup::All;
    bool clearOthers = false; // the month's other rows lose their numbers first
    bool sameNumber = false;  // one common number for all
};

struct NumberingResult {
    bool ok = false;
    qint64 numbered = 0;
    QString error;
};

// start(maximum) once the rows are selected, step() per numbered row. Rows are numbered in
// NR_CERE order, all in one transaction: a database error leaves every row as it was.
NumberingResult NumberDecisions(sql::Database& db, const NumberingRequest& request,
                                const std::function<void(int)>& start = {},
                                const std::function<void()>& step = {});
