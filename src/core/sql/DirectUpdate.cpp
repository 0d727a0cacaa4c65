// UPDATE statements of one table's columns, run by the engine itself instead of SQLite's two passes.
#include "DirectUpdate.h"

#include "Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace sql {

namespace {

// Turns a plain UPDATE into a SELECT of row numbers and new values, then writes the resulting
// records through the engine's table. The text is cut into tokens, ParseColumnUpdate builds the
// SELECT from them, and prepare compiles it and checks that its parameters match those of the
// UPDATE. The caller binds values on select() and then calls run, which brings the table into the
// transaction, collects the new records and only then sets them. A shape or table state that does
// not fit is no error: the caller is told to run the UPDATE through SQLite. Prepared statements
// and buffers are kept between runs.
struct Token {
    enum Kind { Word, Quoted, String, Param, Punct } kind;
    int start, end; // [start, end) in the statement
};

// Bytes from 0x80 up are parts of UTF-8 letters. The parameter is unsigned because a plain char
// may be negative there and fail that test. Digits count too, so a number also becomes a Word
// token.
bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

// The statement's tokens, comments and blanks left out; false on a text SQLite would not take
// (an unterminated string or identifier).
bool tokenize(const QByteArray& sql, std::vector<Token>* out) {
    const int n = int(sql.size());
    const char* s = sql.constData();
    int i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const int end = int(sql.indexOf("*/", i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : char(c);
            int j = i + 1;
            for (;;) {
                if (j >= n) return false;
                if (s[j] == close) {
                    // Brackets have no doubled form: the first ] ends the name.
                    if (close != ']' && j + 1 < n && s[j + 1] == close) {
                        j += 2; // a doubled quote stands for itself
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out->push_back({c == '\'' ? Token::String : Token::Quoted, i, j + 1});
            // A question mark is a parameter with or without a number. The other three signs need
            // a name after them, or they fall through to the branches below.
            i = j + 1;
        } else if (c == '?' || ((c == ':' || c == '@' || c == '$') && i + 1 < n &&
                                isWordByte(static_cast<unsigned char>(s[i + 1])))) {
            int j = i + 1;
            while (j < n && isWordByte(static_cast<unsigned char>(s[j])))
                ++j;
            out->push_back({Token::Param, i, j});
            i = j;
        } else if (isWordByte(c)) {
            int j = i + 1;
            while (j < n && isWordByte(static_cast<unsigned char>(s[j])))
                ++j;
            out->push_back({Token::Word, i, j});
            i = j;
        } else {
            // Other operators of two characters, such as <=, become two tokens. That does no harm,
            // because expressions are copied from the text and not rebuilt from tokens.
            const int len = (c == '=' && i + 1 < n && s[i + 1] == '=') ? 2 : 1; // "==" is "=" too
            out->push_back({Token::Punct, i, i + len});
            i += len;
        }
    }
    return true;
}

} // namespace

// Example: UPDATE T SET A = B + 1, C = ?1 WHERE D = 2 gives the columns A and C and SELECT rowid,
// (B + 1), (?1) FROM T WHERE D = 2. The shape may be partly filled when the result is false, so
// use it only after true.
bool ParseColumnUpdate(const QByteArray& sql, UpdateShape* shape) {
    std::vector<Token> t;
    if (!tokenize(sql, &t)) return false;
    const char* s = sql.constData();
    auto text = [&](const Token& k) { return QByteArray(s + k.start, k.end - k.start); };
    auto isWord = [&](size_t i, const char* w) {
        return i < t.size() && t[i].kind == Token::Word && text(t[i]).compare(w, Qt::CaseInsensitive) == 0;
    };
    auto isPunct = [&](size_t i, const char* p) {
        return i < t.size() && t[i].kind == Token::Punct && text(t[i]) == p;
    };
    // Accepts a bare word or a quoted name and undoes doubled quotes; a 'string' is refused, and
    // so is an empty name.
    auto name = [&](size_t i, QByteArray* out) {
        if (i >= t.size() || (t[i].kind != Token::Word && t[i].kind != Token::Quoted)) return false;
        QByteArray v = text(t[i]);
        if (t[i].kind == Token::Quoted) {
            const char q = v[0] == '[' ? ']' : v[0];
            v = v.mid(1, v.size() - 2);
            if (q != ']') v.replace(QByteArray(2, q), QByteArray(1, q));
        }
        *out = v;
        return !v.isEmpty();
    };
    // An expression's tokens up to a comma or clause keyword outside parentheses (at stop).
    auto expression = [&](size_t from, size_t* stop, const QList<const char*>& ends) {
        int depth = 0;
        size_t i = from;
        for (; i < t.size(); ++i) {
            if (isPunct(i, "("))
                ++depth;
            else if (isPunct(i, ")"))
                --depth;
            // A closing parenthesis with no opening one means the text is not a whole expression.
            if (depth < 0) return false;
            // Commas and keywords inside parentheses belong to the expression, as in (SELECT X
            // FROM B WHERE Y = 1).
            if (depth > 0) continue;
            if (isPunct(i, ";")) break;
            bool end = false;
            for (const char* w : ends)
                end = end || (w[0] == ',' ? isPunct(i, ",") : isWord(i, w));
            if (end) break;
        }
        *stop = i;
        // Refuses parentheses left open and an empty expression, as in "SET A = , B = 1".
        return depth == 0 && i > from;
    };
    // The fixed positions do the refusing: in "UPDATE OR IGNORE T" the third token is IGNORE, in
    // "UPDATE main.T" it is a dot, in "UPDATE T AS X" it is AS, and none of these is SET.
    if (!isWord(0, "UPDATE") || !name(1, &shape->table) || !isWord(2, "SET")) return false;
    const Token& table = t[1];
    shape->columns.clear();
    QList<QByteArray> values;
    size_t i = 3;
    for (;;) {
        QByteArray column;
        // A list of columns in parentheses, (A, B) = (1, 2), is refused here because "(" is no
        // name.
        if (!name(i, &column) || (!isPunct(i + 1, "=") && !isPunct(i + 1, "=="))) return false;
        // A column set twice, in whatever case, is left to SQLite.
        for (const QByteArray& c : shape->columns)
            if (c.compare(column, Qt::CaseInsensitive) == 0) return false;
        size_t stop = 0;
        if (!expression(i + 2, &stop, {",", "WHERE", "FROM", "RETURNING", "ORDER", "LIMIT"})) return false;
        shape->columns << column;
        // The source text is copied from the first token to the end of the last, so blanks and
        // comments inside stay and a comment after the last token is left out.
        values << QByteArray(s + t[i + 2].start, t[stop - 1].end - t[i + 2].start);
        i = stop;
        if (!isPunct(i, ",")) break;
        ++i;
    }
    QByteArray where;
    if (isWord(i, "WHERE")) {
        size_t stop = 0;
        // FROM is not an end here, so "X IS DISTINCT FROM Y" works in a WHERE. In a SET value it
        // ends the expression, and the statement is then refused below.
        if (!expression(i + 1, &stop, {"RETURNING", "ORDER", "LIMIT"})) return false;
        where = QByteArray(s + t[i + 1].start, t[stop - 1].end - t[i + 1].start);
        i = stop;
    }
    if (i < t.size() && !isPunct(i, ";")) return false; // FROM, RETURNING, ORDER BY, LIMIT
    for (size_t j = i + 1; j < t.size(); ++j)
        if (!isPunct(j, ";")) return false;
    QByteArray select = "SELECT rowid";
    // The values keep the order of the SET list and come before the WHERE, so unnumbered ?
    // parameters get the same numbers as in the UPDATE.
    for (const QByteArray& v : values)
        select += ", (" + v + ")";
    select += " FROM " + text(table);
    if (!where.isEmpty()) select += " WHERE " + where;
    shape->select = select + "\n"; // a comment ending the WHERE must not swallow anything
    return true;
}

namespace {

// Gives null when the text does not compile; the message is not passed on, since callers fall back
// to SQLite. The caller owns the statement.
sqlite3_stmt* prepareStatement(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, 0, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// Makes any name usable as an SQL identifier: a"b becomes "a""b".
QByteArray quoted(const QByteArray& name) {
    QByteArray q = name;
    q.replace("\"", "\"\"");
    return '"' + q + '"';
}

} // namespace

std::unique_ptr<DirectUpdate> DirectUpdate::prepare(Engine& engine, const QByteArray& sql,
                                                    sqlite3_stmt* update) {
    UpdateShape shape;
    if (!update || !ParseColumnUpdate(sql, &shape)) return nullptr;
    // Created before the SELECT is prepared, so each early return below finalizes the statement
    // through the destructor.
    std::unique_ptr<DirectUpdate> d(new DirectUpdate());
    d->engine_ = &engine;
    d->select_ = prepareStatement(engine.db(), shape.select.constData());
    // One column more than those set: the row number comes first.
    if (!d->select_ || sqlite3_column_count(d->select_) != shape.columns.size() + 1) return nullptr;
    // The same parameters, numbered and named alike: what the caller binds means the same.
    const int n = sqlite3_bind_parameter_count(update);
    if (sqlite3_bind_parameter_count(d->select_) != n) return nullptr;
    for (int p = 1; p <= n; ++p) {
        // SQLite gives no name for a plain ?, so both must be unnamed or both carry the same name.
        const char* a = sqlite3_bind_parameter_name(update, p);
        const char* b = sqlite3_bind_parameter_name(d->select_, p);
        if ((a == nullptr) != (b == nullptr) || (a && qstrcmp(a, b) != 0)) return nullptr;
    }
    // Must come before the move below, which empties the shape.
    d->tableName_ = QString::fromUtf8(shape.table);
    d->shape_ = std::move(shape);
    return d;
}

// Statements that were never prepared are null, which sqlite3_finalize ignores. The object has to
// go before its connection is closed.
DirectUpdate::~DirectUpdate() {
    for (sqlite3_stmt* st : {select_, join_, begin_, commit_, rollback_})
        sqlite3_finalize(st);
}

// Three outcomes: true with handled false means the caller runs the UPDATE itself; true with
// handled true means done; false means it failed, with handled set to true. changes stays 0 unless
// the update went through.
bool DirectUpdate::run(qint64* changes, bool* handled, QString* error) {
    *handled = false;
    *changes = 0;
    Table* t = engine_->find(tableName_);
    if (!t || !t->file || t->stale) return true;
    // The column positions are worked out once per attachment and again when the serial differs,
    // since a table attached anew may have other columns.
    if (mappedSerial_ != t->serial) {
        columns_.clear();
        rowidShadowed_ = false;
        for (const QByteArray& c : t->columns)
            rowidShadowed_ = rowidShadowed_ || c.compare("ROWID", Qt::CaseInsensitive) == 0;
        for (const QByteArray& name : shape_.columns) {
            int found = -1;
            for (int c = 0; c < t->columns.size() && found < 0; ++c)
                if (t->columns[c].compare(name, Qt::CaseInsensitive) == 0) found = c;
            // -1 marks a name the table does not have; the check further down then hands the
            // statement back to SQLite.
            columns_.push_back(found);
        }
        mappedSerial_ = t->serial;
    }
    const std::vector<int>& columns = columns_;
    // A column named like the row number would be read instead of it; a column that is not there
    // gets SQLite's own message.
    if (rowidShadowed_ || std::find(columns.begin(), columns.end(), -1) != columns.end()) return true;
    sqlite3* db = engine_->db();
    // Prepares a statement at first use and keeps it for later runs; false when it does not
    // compile.
    auto ready = [&](sqlite3_stmt** st, const char* sql) { return *st || (*st = prepareStatement(db, sql)); };
    if (!join_) {
        const QByteArray first = quoted(t->columns[columns[0]]);
        const QByteArray sql =
            "UPDATE " + quoted(shape_.table) + " SET " + first + " = " + first + " WHERE 0";
        if (!ready(&join_, sql.constData())) return true;
    }
    // Autocommit on means no transaction is open, so this run has to begin and end its own.
    // Otherwise the caller's transaction goes on and nothing here may end it.
    const bool own = sqlite3_get_autocommit(db) != 0;
    // All three are prepared before BEGIN runs, so a failure here can still fall back with nothing
    // started.
    if (own && (!ready(&begin_, "BEGIN") || !ready(&commit_, "COMMIT") || !ready(&rollback_, "ROLLBACK")))
        return true;
    QString reason;
    // The message is read before the reset, while it still belongs to this step. A row counts as
    // not done, but leaves no reason.
    auto step = [&](sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    };
    // Autocommit is asked again because SQLite ends the transaction itself on some errors, and a
    // ROLLBACK without one would fail.
    auto endOwn = [&] {
        // Nothing was written: the rollback only gives back the lock.
        if (own && !sqlite3_get_autocommit(db)) (void)step(rollback_);
    };
    // msg is taken by value: the rollback in endOwn may overwrite reason, and the caller must get
    // the first error.
    auto failed = [&](QString msg) {
        endOwn();
        *handled = true;
        if (error) *error = msg;
        return false;
    };
    if (own && !step(begin_)) return failed(reason);
    // The table joins SQLite's transaction (its exclusive lock taken, the file checked): what is
    // selected next cannot change until the commit. A table in a write transaction is in SQLite's
    // already: only SQLite's xBegin starts one, and its commit or rollback ends it.
    if (!t->inTx) {
        if (!step(join_)) return failed(reason);
        // The join ran engine code, so the table is looked up again and its state checked instead
        // of relying on the earlier pointer.
        t = engine_->find(tableName_);
        if (!t || !t->inTx || !t->file) {
            endOwn();
            return true;
        }
    }
    std::vector<Row>& rows = rows_;
    // A run that failed leaves its records in the list, so it is emptied at the start as well as
    // at the end.
    rows.clear();
    std::vector<sqlite3_value*>& values = values_;
    values.resize(columns.size());
    QString err;
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        // Row numbers start at 1 and records at 0: rowid 1 is record 0.
        Row r{sqlite3_column_int64(select_, 0) - 1, {}, 0, 0};
        for (size_t k = 0; k < columns.size(); ++k)
            values[k] = sqlite3_column_value(select_, int(k) + 1);
        // The values belong to the SELECT and hold only until its next step, so the record is
        // built from them at once.
        if (!t->updatedRecord(r.index, columns, values.data(), &r.bytes, &r.lo, &r.hi, &err)) {
            // Ends the SELECT before the rollback, so that no reading statement is still open.
            sqlite3_reset(select_);
            return failed(err);
        }
        rows.push_back(std::move(r));
    }
    // The walk ended on an error and not at the last row, for instance because an expression
    // failed. No record has been set yet.
    if (rc != SQLITE_DONE) {
        reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(select_);
        return failed(reason);
    }
    // Also needed for the next run: SQLite refuses new bindings on a statement that was stepped
    // and not reset.
    sqlite3_reset(select_);
    // Suppose each row sets A to the highest A of its group plus 1, and a group holds 3 and 5.
    // Both rows get 6, because no record changed while the values were read.
    for (const Row& r : rows)
        t->setRecord(r.index, r.bytes, r.lo, r.hi);
    *handled = true;
    if (own && !step(commit_)) {
        // Copied because the rollback below may replace reason with its own message.
        const QString msg = reason;
        // A commit that failed left nothing written (the engine undoes what it applied).
        if (!sqlite3_get_autocommit(db)) (void)step(rollback_);
        if (error) *error = msg;
        return false;
    }
    *changes = qint64(rows.size());
    // The overlay holds the records now; a large list is not kept for the next run.
    if (rows.capacity() > 4096)
        std::vector<Row>().swap(rows);
    else
        rows.clear();
    // An UPDATE that matched no row ends here too, handled and with 0 changes.
    return true;
}

} // namespace sql
