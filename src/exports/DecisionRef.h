// The decision reference table: each application's decision number with its date, "12/05.01.2022".
#pragma once

#include <QDate>
#include <QString>

namespace sql {
class Database;
}

namespace reports {

// The reference shown for one decision: number + "/" + date (dd.MM.yyyy); the number alone
// when the date is empty; "" when the number is empty or "0".
QString DecisionRef(const QString& number, const QDate& date);
// The same rule as an SQL expression over a number column and a date column (both names as the
// statement knows them, e.g. "S.NR_DISP", "S.DATADISP").
QString DecisionRefSql(const QString& number, const QString& date);

// Creates the work table WorkFileName("NrData", ".dbf") with NRCRT DECIMAL(12,0), NRD CHAR(16),
// DATAD DATE, NR_DISP CHAR(27), copies NRCRT, NR_DISP (as NRD) and DATADISP (as DATAD) of every
// row of source (all months; Cereri, or a report's snapshot of it) in one statement, sets NR_DISP
// as DecisionRef does, and attaches it under its file's base name. Returns the file's path, empty
// with a message on failure. The caller detaches and deletes it (DecisionRefTable does both).
[[nodiscard]] QString MakeDecisionRefTable(sql::Database& db, QString* error,
                                           const QString& source = QStringLiteral("Cereri"));

// MakeDecisionRefTable for one report: detached and deleted when it goes.
class DecisionRefTable {
public:
    explicit DecisionRefTable(sql::Database& db) : db_(db) {}
    ~DecisionRefTable();
    DecisionRefTable(const DecisionRefTable&) = delete;
    DecisionRefTable& operator=(const DecisionRefTable&) = delete;
    [[nodiscard]] bool make(QString* error, const QString& source = QStringLiteral("Cereri"));
    QString table() const; // the logical name to join on NRCRT
    QString path() const { return path_; }

private:
    sql::Database& db_;
    QString path_;
};

} // namespace reports
