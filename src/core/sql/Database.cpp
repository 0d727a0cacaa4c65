// The SQL engine's public objects: Database (attach, DDL, transactions), Transaction and Query.
#include "Database.h"

#include "Collation.h"
#include "Ddl.h"
#include "DirectUpdate.h"
#include "Engine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <map>

namespace sql {

namespace {

QString sqliteError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool fail(QString* error, Database* db, const QString& msg) {
    if (error) *error = msg;
    if (db) db->setLastError(msg);
    return false;
}

int bindValue(sqlite3_stmt* st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, index);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDate d = v.metaType().id() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
        if (!d.isValid()) return sqlite3_bind_null(st, index);
        const int y = d.year();
        if (y < 1 || y > 9999) {
            const QByteArray t = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        // As toString("yyyy-MM-dd") writes it, without the locale's machinery (a row's date is
        // bound once per row).
        char t[10];
        const int parts[] = {y / 1000,       y / 100 % 10,   y / 10 % 10, y % 10,       -1,
                             d.month() / 10, d.month() % 10, -1,          d.day() / 10, d.day() % 10};
        for (int i = 0; i < 10; ++i)
            t[i] = parts[i] < 0 ? '-' : char('0' + parts[i]);
        return sqlite3_bind_text(st, index, t, 10, SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

// The first word of a statement, after blanks and comments.
QByteArray firstWord(const QByteArray& sql) {
    int i = 0;
    const int n = int(sql.size());
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(sql[i])))
            ++i;
        if (i + 1 < n && sql[i] == '-' && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const int end = int(sql.indexOf("*/", i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
        ++j;
    return sql.mid(i, j - i);
}

// Structural rewrites refuse a table with a hot journal: roll it back first, on the file the path names.
bool recoverBeforeRestructuring(const QString& path, int timeoutMs, QString* error) {
    if (!journal::exists(dbf::journalPathFor(path))) return true;
    auto file = dbf::DbfFile::open(path, true, error);
    if (!file) return false;
    if (!file->lock(dbf::LockKind::Exclusive, timeoutMs, error)) return false;
    return journal::recover(*file, error);
}

} // namespace

// ---- Database ----

Database::Database() : engine_(std::make_unique<Engine>()) {
    RegisterRomanianCollation(engine_->db());
}
Database::~Database() = default;

sqlite3* Database::handle() const {
    return engine_->db();
}
Engine* Database::engine() const {
    return engine_.get();
}
void Database::setLastError(const QString& e) {
    lastError_ = e;
}
QString Database::lastError() const {
    return lastError_;
}
qint64 Database::changes() const {
    return changes_;
}
void Database::setBusyTimeout(int ms) {
    engine_->busyTimeoutMs = ms < 0 ? 0 : ms;
}
int Database::busyTimeout() const {
    return engine_->busyTimeoutMs;
}
bool Database::hasTable(const QString& name) const {
    return engine_->find(name) != nullptr;
}
QStringList Database::tableNames() const {
    return engine_->names();
}
QString Database::folder() const {
    return engine_->folder;
}
QString Database::scratchFolder() const {
    return engine_->scratchFolder;
}

void Database::setScratchFolder(const QString& path) {
    engine_->setScratchFolder(path);
}
bool Database::inTransaction() const {
    return !sqlite3_get_autocommit(engine_->db());
}

QString Database::tablePath(const QString& name) const {
    const Table* t = engine_->find(name);
    return t ? t->path : QString();
}

QString Database::aliasFor(const QString& fileName) {
    QString name = QFileInfo(fileName).completeBaseName();
    // SQLite keeps names starting with sqlite_ for itself; an empty one cannot be written at all.
    if (name.isEmpty() || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        name.prepend(QStringLiteral("t_"));
    return name;
}

bool Database::open(const QString& folder, QString* error, QStringList* skipped) {
    QDir dir(folder);
    if (!dir.exists())
        return fail(error, this,
                    QStringLiteral("Dosarul de date %1 nu exista").arg(QDir::toNativeSeparators(folder)));
    engine_->folder = dir.absolutePath();
    const QStringList files =
        dir.entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::System, QDir::Name);
    QString firstError;
    for (const QString& f : files) {
        if (!f.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) continue;
        const QString name = aliasFor(f);
        if (hasTable(name) && QFileInfo(tablePath(name)).absolutePath() == dir.absolutePath() &&
            tablePath(name) != dir.absoluteFilePath(f))
            continue; // the same name in another case: the first one wins
        QString err;
        const QFileInfo fi(dir.absoluteFilePath(f));
        if (!fi.isFile() || !fi.isReadable()) { // never a table: left out without failing the folder
            if (skipped)
                *skipped << QStringLiteral("%1: %2").arg(
                    f, fi.isFile() ? QStringLiteral("fisierul nu poate fi citit")
                                   : QStringLiteral("nu este un fisier obisnuit"));
            continue;
        }
        if (!attach(name, fi.absoluteFilePath(), &err)) {
            if (firstError.isEmpty()) firstError = err;
            if (skipped) *skipped << QStringLiteral("%1: %2").arg(f, err.simplified());
        }
    }
    if (!firstError.isEmpty()) return fail(error, this, firstError);
    lastError_.clear();
    return true;
}

bool Database::attach(const QString& name, const QString& path, QString* error) {
    QString err;
    if (!engine_->attach(name, path, &err)) return fail(error, this, err);
    return true;
}

void Database::detach(const QString& name) {
    engine_->detach(name);
}

bool Database::exec(const QString& sqlText, const QVariantList& params, QString* error) {
    changes_ = 0;
    QString err;
    if (ddl::kindOf(sqlText) != ddl::Kind::None) {
        ddl::Statement st;
        if (!ddl::parse(sqlText, &st, &err)) return fail(error, this, err);
        if (!runDdl(st, &err)) return fail(error, this, err);
        lastError_.clear();
        return true;
    }

    const sqlite3_int64 before = sqlite3_total_changes64(handle());
    changesCounted_ = false;
    Query q(*this, sqlText);
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    if (!q.exec(&err)) return fail(error, this, err);
    while (q.next()) {
    }
    if (!q.lastError().isEmpty()) return fail(error, this, q.lastError());
    if (!changesCounted_) changes_ = sqlite3_total_changes64(handle()) - before;
    lastError_.clear();
    return true;
}

// ---- Table statements ----

void Database::allowTableFolder(const QString& folder) {
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!allowedFolders_.contains(f)) allowedFolders_ << f;
}

bool Database::mayHoldTables(const QString& path) const {
    QStringList roots = allowedFolders_;
    if (!engine_->folder.isEmpty()) roots << engine_->folder;
    if (!engine_->scratchFolder.isEmpty()) roots << engine_->scratchFolder;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // Compared as the system resolves them: a link inside the folder must not lead out of it.
    auto real = [](const QString& p) {
        QString tail, head = p;
        while (!head.isEmpty() && !QFileInfo::exists(head)) {
            tail = QLatin1Char('/') + QFileInfo(head).fileName() + tail;
            const QString up = QFileInfo(head).path();
            if (up == head) break;
            head = up;
        }
        const QString c = QFileInfo(head).canonicalFilePath();
        return QDir::cleanPath((c.isEmpty() ? head : c) + tail);
    };
    const QString p = real(path);
    for (const QString& r : roots) {
        const QString root = real(QDir::cleanPath(r));
        if (p.size() > root.size() && p.startsWith(root, cs) &&
            (root.endsWith(QLatin1Char('/')) || p[root.size()] == QLatin1Char('/')))
            return true;
    }
    return false;
}

bool Database::resolveTableFile(const QString& name, QString* path, QString* error) const {
    QString p = QDir::fromNativeSeparators(name);
    if (QDir::isRelativePath(p)) {
        if (engine_->folder.isEmpty()) {
            *error = QStringLiteral("Tabela %1: nu este deschis niciun dosar de date").arg(name);
            return false;
        }
        p = engine_->folder + QLatin1Char('/') + p;
    }
    p = QDir::cleanPath(p);
    if (QFileInfo(p).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) != 0)
        p += QStringLiteral(".dbf");
    if (!mayHoldTables(p)) {
        *error =
            QStringLiteral("Tabela %1 este in afara dosarului de date; structura ei nu se schimba din SQL")
                .arg(QDir::toNativeSeparators(p));
        return false;
    }
    *path = p;
    return true;
}

bool Database::runDdl(const ddl::Statement& st, QString* error) {
    const bool byFile = ddl::hasFolderPart(st.name);
    switch (st.kind) {
    case ddl::Kind::None:
        return true;
    case ddl::Kind::Create: {
        QString path, logical;
        if (byFile) {
            if (!resolveTableFile(st.name, &path, error)) return false;
        } else {
            logical =
                st.name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) ? st.name.chopped(4) : st.name;
            if (!resolveTableFile(logical, &path, error)) return false;
        }
        logical = QFileInfo(path).completeBaseName();
        if (QFileInfo::exists(path) || (hasTable(logical) && !byFile)) {
            if (st.ifClause) return true;
            *error = QStringLiteral("Tabela %1 exista deja").arg(QDir::toNativeSeparators(path));
            return false;
        }
        if (inTransaction()) {
            *error = QStringLiteral("Tabelele nu se creeaza in timpul unei tranzactii");
            return false;
        }
        // A journal without its table (left by a drop that died) must not be applied to the new file.
        if (journal::exists(dbf::journalPathFor(path)) &&
            !journal::removeFile(dbf::journalPathFor(path), error))
            return false;
        return dbf::createTable(path, st.columns, error) && engine_->attach(logical, path, error);
    }
    case ddl::Kind::Alter: {
        QString logical, path;
        if (byFile) {
            if (!resolveTableFile(st.name, &path, error)) return false;
            for (const QString& n : tableNames())
                if (tablePath(n) == path) logical = n;
        } else {
            path = tablePath(st.name);
            if (path.isEmpty()) {
                *error = QStringLiteral("Tabela %1 nu exista").arg(st.name);
                return false;
            }
            logical = engine_->find(st.name)->name;
        }
        if (inTransaction()) {
            *error = QStringLiteral("Structura tabelelor nu se schimba in timpul unei tranzactii");
            return false;
        }
        if (!logical.isEmpty() && engine_->find(logical)->openCursors > 0) {
            *error = QStringLiteral("Tabela %1 este citita de o interogare neterminata").arg(logical);
            return false;
        }
        if (!logical.isEmpty())
            engine_->close(logical); // our descriptor and locks must not hold the old file
        QString err;
        bool ok = recoverBeforeRestructuring(path, busyTimeout(), &err);
        for (const ddl::AlterStep& s : st.steps) {
            if (!ok) break;
            ok = s.add ? dbf::addColumns(path, s.columns, &err, busyTimeout())
                       : dbf::dropColumns(path, s.drops, &err, busyTimeout());
        }
        QString attachErr;
        if (!logical.isEmpty() && !engine_->attach(logical, path, &attachErr) && ok) {
            ok = false;
            err = attachErr;
        }
        if (!ok) *error = err;
        return ok;
    }
    case ddl::Kind::Drop: {
        QString path;
        if (byFile) {
            if (!resolveTableFile(st.name, &path, error)) return false;
        } else {
            path = tablePath(st.name);
        }
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            if (st.ifClause) {
                if (!byFile) detach(st.name);
                return true;
            }
            *error = QStringLiteral("Tabela %1 nu exista").arg(st.name);
            return false;
        }
        if (inTransaction()) {
            *error = QStringLiteral("Tabelele nu se sterg in timpul unei tranzactii");
            return false;
        }
        for (const QString& n : tableNames())
            if (tablePath(n) == path) {
                detach(n);
                if (hasTable(n)) {
                    *error = QStringLiteral("Tabela %1 este citita de o interogare neterminata").arg(n);
                    return false;
                }
            }
        auto file = dbf::DbfFile::open(path, true, error);
        if (!file) return false;
        if (!file->lock(dbf::LockKind::Exclusive, busyTimeout(), error)) {
            *error = QStringLiteral("Tabela %1 este folosita de alt utilizator si nu poate fi stearsa")
                         .arg(QDir::toNativeSeparators(path));
            return false;
        }
        // Roll a hot journal back first: a crash before the file is gone must not leave it half written.
        if (!journal::recover(*file, error)) return false;
        if (!QFile::remove(path)) {
            *error = QStringLiteral("Fisierul %1 nu poate fi sters").arg(QDir::toNativeSeparators(path));
            return false;
        }
        QFile::remove(dbf::journalPathFor(path));
        const QString stem = path.left(path.size() - QFileInfo(path).suffix().size());
        for (const char* ext : {"cpg", "CPG", "mdx", "MDX"})
            QFile::remove(stem + QLatin1String(ext));
        return true;
    }
    }
    return true;
}

bool Database::begin(QString* error) {
    if (inTransaction()) return fail(error, this, QStringLiteral("O tranzactie este deja deschisa"));
    return exec(QStringLiteral("BEGIN"), {}, error);
}

bool Database::commit(QString* error) {
    if (!inTransaction()) return fail(error, this, QStringLiteral("Nu este deschisa nicio tranzactie"));
    QString err;
    if (!exec(QStringLiteral("COMMIT"), {}, &err)) {
        if (inTransaction()) sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(error, this, err);
    }
    return true;
}

void Database::rollback() {
    if (inTransaction()) sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) {
    ok_ = db_.begin();
}

Transaction::~Transaction() {
    if (ok_ && !done_) db_.rollback();
}

bool Transaction::ok() const {
    return ok_;
}

bool Transaction::commit(QString* error) {
    if (!ok_ || done_) {
        if (error) *error = QStringLiteral("Tranzactia nu este deschisa");
        return false;
    }
    done_ = true;
    return db_.commit(error);
}

// ---- Query ----

struct Query::Impl {
    Database& db;
    QString sql;
    sqlite3_stmt* st = nullptr;
    bool ddl = false;
    QVariantList ddlParams;
    QString error; // of the last exec/next
    QString prepareError;
    QString bindError;
    bool pendingRow = false;
    bool onRow = false;
    std::map<QString, int> names;         // lower-case column name -> index
    std::unique_ptr<DirectUpdate> direct; // an UPDATE of one table's columns, run by the engine

    explicit Impl(Database& d) : db(d) {}
    int column(const QString& name) const {
        auto it = names.find(name.toLower());
        return it == names.end() ? -1 : it->second;
    }
    void setBindError(const QString& e) {
        if (bindError.isEmpty()) bindError = e;
    }
};

Query::Query(Database& db, const QString& sqlText) : d(std::make_unique<Impl>(db)) {
    d->sql = sqlText;
    if (ddl::kindOf(sqlText) != ddl::Kind::None) {
        d->ddl = true;
        return;
    }
    // A table that cannot be attached again keeps working on its old columns (mapped to the new
    // layout) or, without a file, fails the statements that touch it with its own message; a
    // statement over the other tables has no reason to fail for it.
    QString err;
    (void)db.engine()->reattachStale(&err);
    const QByteArray utf8 = sqlText.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db.handle(), utf8.constData(), int(utf8.size()), 0, &d->st, &tail) != SQLITE_OK) {
        d->prepareError = QStringLiteral("Eroare SQL: %1").arg(sqliteError(db.handle()));
        sqlite3_finalize(d->st);
        d->st = nullptr;
        return;
    }
    if (!d->st) {
        d->prepareError = QStringLiteral("Eroare SQL: instructiunea este goala");
        return;
    }
    if (tail && QString::fromUtf8(tail).trimmed().remove(QLatin1Char(';')).trimmed().size() > 0) {
        d->prepareError = QStringLiteral("Eroare SQL: se poate rula o singura instructiune odata");
        sqlite3_finalize(d->st);
        d->st = nullptr;
        return;
    }
    const QByteArray verb = firstWord(utf8);
    if (verb.compare("VACUUM", Qt::CaseInsensitive) == 0) { // VACUUM INTO writes a file
        d->prepareError = QStringLiteral("Eroare SQL: VACUUM nu este permis");
        sqlite3_finalize(d->st);
        d->st = nullptr;
    } else if (verb.compare("UPDATE", Qt::CaseInsensitive) == 0) {
        d->direct = DirectUpdate::prepare(*db.engine(), utf8, d->st);
    }
}

Query::~Query() {
    sqlite3_finalize(d->st);
}

void Query::bind(int index1, const QVariant& v) {
    if (d->ddl) {
        while (d->ddlParams.size() < index1)
            d->ddlParams.append(QVariant());
        if (index1 >= 1) d->ddlParams[index1 - 1] = v;
        return;
    }
    if (!d->st) return;
    if (d->onRow || d->pendingRow) sqlite3_reset(d->st), d->onRow = d->pendingRow = false;
    if (d->direct) (void)bindValue(d->direct->select(), index1, v); // as on the statement, checked below
    if (bindValue(d->st, index1, v) != SQLITE_OK)
        d->setBindError(QStringLiteral("Parametrul %1 nu poate fi legat: %2")
                            .arg(index1)
                            .arg(sqliteError(d->db.handle())));
}

void Query::bind(const QString& name, const QVariant& v) {
    if (!d->st) return;
    QString n = name;
    if (!n.startsWith(QLatin1Char(':')) && !n.startsWith(QLatin1Char('@')) &&
        !n.startsWith(QLatin1Char('$')) && !n.startsWith(QLatin1Char('?')))
        n.prepend(QLatin1Char(':'));
    const int i = sqlite3_bind_parameter_index(d->st, n.toUtf8().constData());
    if (i <= 0) {
        d->setBindError(QStringLiteral("Parametrul %1 nu exista in instructiune").arg(name));
        return;
    }
    bind(i, v);
}

bool Query::exec(QString* error) {
    if (d->ddl) {
        QString err;
        const bool ok = d->db.exec(d->sql, d->ddlParams, &err);
        d->error = ok ? QString() : err;
        if (!ok && error) *error = err;
        return ok;
    }
    auto failed = [&](const QString& msg) {
        d->error = msg;
        d->db.setLastError(msg);
        if (error) *error = msg;
        return false;
    };
    if (!d->st) return failed(d->prepareError.isEmpty() ? QStringLiteral("Eroare SQL") : d->prepareError);
    if (!d->bindError.isEmpty()) {
        const QString msg = d->bindError;
        d->bindError.clear();
        return failed(msg);
    }
    d->error.clear();
    sqlite3_reset(d->st);
    d->pendingRow = d->onRow = false;
    d->names.clear();
    d->db.changesCounted_ = false;
    if (d->direct) {
        bool handled = false;
        qint64 changed = 0;
        QString err;
        if (!d->direct->run(&changed, &handled, &err)) return failed(err);
        if (handled) {
            d->db.changes_ = changed;
            d->db.changesCounted_ = true; // SQLite's count does not see these writes
            d->db.setLastError(QString());
            return true;
        }
    }
    const sqlite3_int64 before = sqlite3_total_changes64(d->db.handle());
    const int rc = sqlite3_step(d->st);
    if (rc == SQLITE_ROW) {
        d->pendingRow = true;
    } else if (rc != SQLITE_DONE) {
        const QString msg = sqliteError(d->db.handle());
        sqlite3_reset(d->st);
        return failed(msg);
    } else {
        d->db.changes_ = sqlite3_total_changes64(d->db.handle()) - before;
        sqlite3_reset(d->st);
    }
    const int n = sqlite3_column_count(d->st);
    for (int i = n - 1; i >= 0; --i)
        d->names[QString::fromUtf8(sqlite3_column_name(d->st, i)).toLower()] = i;
    d->db.setLastError(QString());
    return true;
}

bool Query::next() {
    if (!d->st) return false;
    if (d->pendingRow) {
        d->pendingRow = false;
        d->onRow = true;
        return true;
    }
    if (!d->onRow) return false;
    const int rc = sqlite3_step(d->st);
    if (rc == SQLITE_ROW) return true;
    d->onRow = false;
    if (rc != SQLITE_DONE) {
        d->error = sqliteError(d->db.handle());
        d->db.setLastError(d->error);
    }
    sqlite3_reset(d->st); // ends the statement: cursors close and read locks go
    return false;
}

void Query::reset() {
    if (d->st) sqlite3_reset(d->st);
    d->pendingRow = d->onRow = false;
}

int Query::columnCount() const {
    return d->st ? sqlite3_column_count(d->st) : 0;
}

QString Query::columnName(int i) const {
    return d->st ? QString::fromUtf8(sqlite3_column_name(d->st, i)) : QString();
}

QVariant Query::value(int i) const {
    if (!d->st || !d->onRow || i < 0 || i >= sqlite3_column_count(d->st)) return QVariant();
    return columnValue(d->st, i);
}

QVariant Query::value(const QString& column) const {
    return value(d->column(column));
}

sqlite3_stmt* Query::rowStatement() const {
    return d->st && d->onRow ? d->st : nullptr;
}

QString Query::text(const QString& column) const {
    const QVariant v = value(column);
    if (v.isNull()) return QString();
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Query::integer(const QString& column) const {
    const QVariant v = value(column);
    if (v.metaType().id() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    if (v.metaType().id() == QMetaType::QString)
        return qint64(std::llround(v.toString().trimmed().toDouble()));
    return v.toLongLong();
}

double Query::real(const QString& column) const {
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

QDate Query::date(const QString& column) const {
    const QString t = text(column).trimmed();
    if (t.isEmpty()) return QDate();
    QDate dt = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!dt.isValid()) dt = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!dt.isValid()) dt = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return dt;
}

bool Query::isNull(const QString& column) const {
    return value(column).isNull();
}

QString Query::lastError() const {
    return d->error.isEmpty() && !d->st ? d->prepareError : d->error;
}

} // namespace sql
