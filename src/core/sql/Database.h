// The SQL engine over a folder of dBASE tables: Database, Transaction and Query.
//
// SQL is SQLite's dialect over logical table names, e.g.
//   SELECT ... FROM Cereri A LEFT JOIN Oameni B ON A.NRCRT=B.NRCRT WHERE A.LUNACRT=?1
// Value mapping: C -> TEXT with trailing blanks cut (blank = ''), N(w,0) -> INTEGER,
// N(w,d>0)/F -> REAL, blank number -> NULL, D -> 'YYYY-MM-DD' or NULL, L -> 0/1/NULL.
// A write into a column that cannot hold the value (a number too wide, a bad date) fails the
// statement and nothing is written. Every statement and every explicit transaction is all or
// nothing, also across a crash and across several tables.
//
// Strings are joined with || ("+" adds numbers). INNER, LEFT, RIGHT and FULL [OUTER] JOIN are all
// available (SQLite 3.39 and later; this program ships with 3.40). A CHAR column cuts a longer
// text at its width, as dBASE does.
//
// Locks: a statement holds a shared lock on each table it reads until it ends (a Query's SELECT
// ends when next() returns false, on reset() or when the Query goes); the first write to a table
// takes its exclusive lock, held until the statement or the explicit transaction ends. A lock
// that cannot be had within the busy timeout fails the statement with a message naming the file.
// Inside an explicit transaction, rows read before the first write to a table are not protected
// from other writers: re-check them in the writing statement (e.g. WHERE rowid=?1 AND NRCRT=?2
// and changes()), as the register's updates do.
// Query objects must not outlive their Database.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class Engine; // the virtual-table module and attached tables (private)
namespace ddl {
struct Statement;
}

class Database { // one per workstation process; not thread-safe; UI thread only
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Attaches every *.dbf of folder under its base name (case-insensitive: "CERERI.DBF" -> Cereri
    // as found on disk; lookups by name are case-insensitive). CREATE TABLE Name (...) without a
    // folder part creates folder/Name.dbf.
    // A file that cannot be read or is no regular file is left out; one that is damaged too, but
    // open then returns false with the first such reason. skipped (when given) gets one line
    // "FILE: reason" for every file left out. A name SQLite keeps for itself (sqlite_...) is attached as
    // t_<name> (aliasFor).
    [[nodiscard]] bool open(const QString& folder, QString* error = nullptr, QStringList* skipped = nullptr);
    static QString aliasFor(const QString& fileName);
    [[nodiscard]] bool attach(const QString& name, const QString& path,
                              QString* error = nullptr); // work tables
    void detach(const QString& name);
    [[nodiscard]] bool hasTable(const QString& name) const;
    QString tablePath(const QString& name) const;
    QStringList tableNames() const; // logical names, as attached
    QString folder() const;
    // Work files of the run live under path (created, used and deleted within one operation, the
    // folder removed at the end of the run): their commits skip the crash journal and the fsyncs,
    // and stay all or nothing in memory. Empty: none. Applies to tables attached before, too.
    void setScratchFolder(const QString& path);
    QString scratchFolder() const; // empty when none was given
    // A further folder where CREATE/ALTER/DROP TABLE "path" may create, rewrite or delete tables.
    void allowTableFolder(const QString& folder);

    // Runs one statement (SELECT results discarded). Also: CREATE TABLE Name (COL CHAR(n),
    // X DECIMAL(p,s), D DATE), CREATE TABLE "/full/path.dbf" (...), ALTER TABLE Name ADD COL
    // CHAR(n), DROP COL (several comma-separated), DROP TABLE Name. A name with a folder part is
    // a file: relative ones are taken from the data folder, ".dbf" is added when missing, and it
    // must lie in the data folder, the scratch folder or a folder given to allowTableFolder.
    // SQL never reaches other files: ATTACH, DETACH, VACUUM and functions that hand out pointers
    // are refused, and the connection runs in SQLite's defensive mode.
    [[nodiscard]] bool exec(const QString& sql, const QVariantList& params = {}, QString* error = nullptr);
    // Rows touched by the last statement run through exec or Query. (An UPDATE of one table's
    // columns is written past SQLite, whose own count, changes() in SQL, does not see it.)
    qint64 changes() const;
    [[nodiscard]] bool begin(QString* error = nullptr); // explicit transaction over any number of tables
    [[nodiscard]] bool commit(QString* error = nullptr);
    void rollback();
    [[nodiscard]] bool inTransaction() const;
    void setBusyTimeout(int ms); // default 5000
    int busyTimeout() const;
    QString lastError() const;

    sqlite3* handle() const; // the underlying connection (for Query)
    Engine* engine() const;
    void setLastError(const QString& e);

private:
    [[nodiscard]] bool runDdl(const ddl::Statement& st, QString* error);
    [[nodiscard]] bool resolveTableFile(const QString& name, QString* path, QString* error) const;
    [[nodiscard]] bool mayHoldTables(const QString& path) const;
    std::unique_ptr<Engine> engine_;
    QStringList allowedFolders_;
    QString lastError_;
    qint64 changes_ = 0;
    bool changesCounted_ = false; // changes_ was set by a Query that wrote past SQLite
    friend class Query;
};

class Transaction { // RAII: rolls back unless commit() succeeded
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    [[nodiscard]] bool ok() const; // begin succeeded
    [[nodiscard]] bool commit(QString* error = nullptr);

private:
    Database& db_;
    bool ok_ = false;
    bool done_ = false;
};

class Query { // a prepared statement; parameters ?1, ?2 ... or :name
public:
    Query(Database& db, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void bind(int index1, const QVariant& v); // QVariant(): NULL; QDate -> 'YYYY-MM-DD'
    void bind(const QString& name, const QVariant& v);
    [[nodiscard]] bool exec(QString* error = nullptr); // runs; a SELECT is then walked with next()
    [[nodiscard]] bool next();                         // false at the end or on error (see lastError)
    void reset();                                      // ends an unfinished SELECT (releases its read locks)
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& column) const; // case-insensitive
    QString text(const QString& column) const;   // '' for NULL
    qint64 integer(const QString& column) const; // 0 for NULL
    double real(const QString& column) const;    // 0 for NULL
    QDate date(const QString& column) const;     // invalid for NULL
    [[nodiscard]] bool isNull(const QString& column) const;
    QString lastError() const;
    // The statement itself while next() is on a row, for readers of many rows that take the
    // values as the engine holds them (sqlite3_column_*) instead of through QVariant; null otherwise.
    sqlite3_stmt* rowStatement() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sql
