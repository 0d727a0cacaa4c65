// UPDATE statements of one table's columns, run by the engine itself instead of SQLite's two passes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace sql {

class Engine;

// The parts of UPDATE T SET A = x, B = y [WHERE w]: the table as written, the columns set (their
// names, unquoted) and SELECT rowid, (x), (y) FROM T [WHERE w], which gives each matching row
// with its new values and takes the same parameters in the same order.
struct UpdateShape {
    QByteArray table; // unquoted
    QList<QByteArray> columns;
    QByteArray select;
};

// Whether sql is such an UPDATE: nothing but one table (no schema, alias or index clause), plain
// assignments of named columns (each once), an optional WHERE and nothing after it (no FROM,
// RETURNING, ORDER BY, LIMIT or conflict clause). Only the text is looked at.
[[nodiscard]] bool ParseColumnUpdate(const QByteArray& sql, UpdateShape* shape);

// SQLite runs an UPDATE of a virtual table in two passes: every column of every matching row is
// copied into a scratch table, then handed back row by row. For the UPDATE shapes above the engine
// instead selects the rows and their new values, then writes them itself, inside SQLite's own
// transaction: a statement on the table that matches no row first makes SQLite take the table
// into the transaction (lock, savepoints, commit and rollback), and outside an explicit
// transaction the update runs between BEGIN and COMMIT. All rows are selected before any is
// written, as SQLite does; a value a column cannot hold fails the statement with nothing written.
class DirectUpdate {
public:
    // Null when the statement is not of that shape or its SELECT does not prepare like it.
    static std::unique_ptr<DirectUpdate> prepare(Engine& engine, const QByteArray& sql, sqlite3_stmt* update);
    ~DirectUpdate();
    DirectUpdate(const DirectUpdate&) = delete;
    DirectUpdate& operator=(const DirectUpdate&) = delete;

    // Takes the parameters, bound as on the UPDATE.
    [[nodiscard]] sqlite3_stmt* select() const { return select_; }
    // Runs the update. *handled is false (and nothing happened) when the table is not now one the
    // engine can write this way: the caller runs the UPDATE itself.
    [[nodiscard]] bool run(qint64* changes, bool* handled, QString* error);

private:
    DirectUpdate() = default;
    Engine* engine_ = nullptr;
    UpdateShape shape_;
    QString tableName_;
    int mappedSerial_ = 0;       // the attachment columns_ was found for
    std::vector<int> columns_;   // declared column of each one set
    bool rowidShadowed_ = false; // a column named like the row number
    struct Row {
        qint64 index;
        QByteArray bytes;
        quint32 lo, hi;
    };
    std::vector<Row> rows_; // kept between runs, as the values are
    std::vector<sqlite3_value*> values_;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* join_ = nullptr; // UPDATE T SET A = A WHERE 0
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

} // namespace sql
