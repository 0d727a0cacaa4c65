// The SQL engine's public objects: Database (attach, DDL, transactions), Transaction and Query.
#include "Database.h"

#include "Engine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <map>

namespace sql {

namespace {

QString sqliteError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool fail(QString* error, Database* db, const QString& msg)
{
    if (error) *error = msg;
    if (db) db->setLastError(msg);
    return false;
}

// Splits at commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& s)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString cur;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty()) parts << cur.trimmed();
    return parts;
}

// A table name as written: "quoted", [bracketed] or a bare word; returns the rest of the text.
bool takeName(const QString& s, QString* name, QString* rest)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return false;
    if (t[0] == QLatin1Char('"') || t[0] == QLatin1Char('[') || t[0] == QLatin1Char('`')) {
        const QChar close = t[0] == QLatin1Char('[') ? QLatin1Char(']') : t[0];
        QString n;
        int i = 1;
        for (; i < t.size(); ++i) {
            if (t[i] == close) {
                if (close == QLatin1Char('"') && i + 1 < t.size() && t[i + 1] == close) {
                    n += close;
                    ++i;
                    continue;
                }
                break;
            }
            n += t[i];
        }
        if (i >= t.size() || n.isEmpty()) return false;
        *name = n;
        *rest = t.mid(i + 1);
        return true;
    }
    static const QRegularExpression word(QStringLiteral("^([A-Za-z_][A-Za-z0-9_.]*)"));
    const auto m = word.match(t);
    if (!m.hasMatch()) return false;
    *name = m.captured(1);
    *rest = t.mid(m.capturedLength(1));
    return true;
}

QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && ((s.front() == QLatin1Char('"') && s.back() == QLatin1Char('"')) ||
                          (s.front() == QLatin1Char('[') && s.back() == QLatin1Char(']'))))
        s = s.mid(1, s.size() - 2);
    return s;
}

bool hasFolderPart(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

int bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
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
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) return sqlite3_bind_null(st, index);
        const QByteArray t = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDate d = v.toDateTime().date();
        if (!d.isValid()) return sqlite3_bind_null(st, index);
        const QByteArray t = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return QVariant();
    }
}

enum class DdlKind { None, Create, Alter, Drop };

DdlKind ddlKind(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\s+TABLE\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return DdlKind::None;
    const QString w = m.captured(1).toUpper();
    return w == QLatin1String("CREATE") ? DdlKind::Create : w == QLatin1String("ALTER") ? DdlKind::Alter : DdlKind::Drop;
}

// Structural rewrites refuse a table with a hot journal: roll it back first, on the file the path names.
bool recoverBeforeRestructuring(const QString& path, int timeoutMs, QString* error)
{
    if (!journal::exists(dbf::journalPathFor(path))) return true;
    auto file = dbf::DbfFile::open(path, true, error);
    if (!file) return false;
    if (!file->lock(dbf::LockKind::Exclusive, timeoutMs, error)) return false;
    return journal::recover(*file, error);
}

} // namespace

// ---- Database ----

Database::Database() : engine_(std::make_unique<Engine>()) {}
Database::~Database() = default;

sqlite3* Database::handle() const { return engine_->db(); }
Engine* Database::engine() const { return engine_.get(); }
void Database::setLastError(const QString& e) { lastError_ = e; }
QString Database::lastError() const { return lastError_; }
qint64 Database::changes() const { return changes_; }
void Database::setBusyTimeout(int ms) { engine_->busyTimeoutMs = ms < 0 ? 0 : ms; }
int Database::busyTimeout() const { return engine_->busyTimeoutMs; }
bool Database::hasTable(const QString& name) const { return engine_->find(name) != nullptr; }
QStringList Database::tableNames() const { return engine_->names(); }
QString Database::folder() const { return engine_->folder; }
void Database::setScratchFolder(const QString& path) { engine_->setScratchFolder(path); }
bool Database::inTransaction() const { return !sqlite3_get_autocommit(engine_->db()); }

QString Database::tablePath(const QString& name) const
{
    const Table* t = engine_->find(name);
    return t ? t->path : QString();
}

bool Database::open(const QString& folder, QString* error)
{
    QDir dir(folder);
    if (!dir.exists())
        return fail(error, this, QStringLiteral("Dosarul de date %1 nu exista").arg(QDir::toNativeSeparators(folder)));
    engine_->folder = dir.absolutePath();
    const QStringList files =
        dir.entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Readable, QDir::Name);
    QString firstError;
    for (const QString& f : files) {
        if (!f.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)) continue;
        const QString name = QFileInfo(f).completeBaseName();
        if (hasTable(name) && QFileInfo(tablePath(name)).absolutePath() == dir.absolutePath() &&
            tablePath(name) != dir.absoluteFilePath(f))
            continue; // the same name in another case: the first one wins
        QString err;
        if (!attach(name, dir.absoluteFilePath(f), &err) && firstError.isEmpty()) firstError = err;
    }
    if (!firstError.isEmpty()) return fail(error, this, firstError);
    lastError_.clear();
    return true;
}

bool Database::attach(const QString& name, const QString& path, QString* error)
{
    QString err;
    if (!engine_->attach(name, path, &err)) return fail(error, this, err);
    return true;
}

void Database::detach(const QString& name) { engine_->detach(name); }

bool Database::exec(const QString& sqlText, const QVariantList& params, QString* error)
{
    changes_ = 0;
    QString err;
    switch (ddlKind(sqlText)) {
    case DdlKind::None:
        break;
    case DdlKind::Create: {
        static const QRegularExpression re(
            QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?(.*)$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(sqlText);
        QString name, rest;
        if (!m.hasMatch() || !takeName(m.captured(2), &name, &rest))
            return fail(error, this, QStringLiteral("CREATE TABLE: lipseste numele tabelei"));
        rest = rest.trimmed();
        while (rest.endsWith(QLatin1Char(';'))) rest.chop(1), rest = rest.trimmed();
        if (!rest.startsWith(QLatin1Char('(')) || !rest.endsWith(QLatin1Char(')')))
            return fail(error, this, QStringLiteral("CREATE TABLE %1: lista coloanelor trebuie scrisa intre paranteze").arg(name));
        QList<dbf::FieldSpec> specs;
        if (!dbf::parseColumnSpecs(rest.mid(1, rest.size() - 2), &specs, &err)) return fail(error, this, err);
        QString path, logical;
        if (hasFolderPart(name)) {
            path = QFileInfo(QDir::fromNativeSeparators(name)).absoluteFilePath();
            logical = QFileInfo(path).completeBaseName();
        } else {
            if (engine_->folder.isEmpty())
                return fail(error, this, QStringLiteral("CREATE TABLE %1: nu este deschis niciun dosar de date").arg(name));
            logical = name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) ? name.chopped(4) : name;
            path = QDir(engine_->folder).absoluteFilePath(logical + QStringLiteral(".dbf"));
        }
        if (QFileInfo::exists(path) || (hasTable(logical) && !hasFolderPart(name))) {
            if (!m.captured(1).isEmpty()) return true;
            return fail(error, this, QStringLiteral("Tabela %1 exista deja").arg(QDir::toNativeSeparators(path)));
        }
        if (inTransaction())
            return fail(error, this, QStringLiteral("Tabelele nu se creeaza in timpul unei tranzactii"));
        // A journal without its table (left by a drop that died) must not be applied to the new file.
        if (journal::exists(dbf::journalPathFor(path)) && !journal::removeFile(dbf::journalPathFor(path), &err))
            return fail(error, this, err);
        if (!dbf::createTable(path, specs, &err)) return fail(error, this, err);
        return attach(logical, path, error);
    }
    case DdlKind::Alter: {
        static const QRegularExpression re(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        QString name, rest;
        if (!takeName(re.match(sqlText).captured(1), &name, &rest))
            return fail(error, this, QStringLiteral("ALTER TABLE: lipseste numele tabelei"));
        rest = rest.trimmed();
        while (rest.endsWith(QLatin1Char(';'))) rest.chop(1), rest = rest.trimmed();
        QString logical = name, path;
        if (hasFolderPart(name)) {
            path = QFileInfo(QDir::fromNativeSeparators(name)).absoluteFilePath();
            logical.clear();
            for (const QString& n : tableNames())
                if (tablePath(n) == path) logical = n;
        } else {
            path = tablePath(name);
            if (path.isEmpty()) return fail(error, this, QStringLiteral("Tabela %1 nu exista").arg(name));
            logical = engine_->find(name)->name;
        }
        // Consecutive ADDs (or DROPs) make one rewrite of the file; the order is kept.
        struct Step { bool add; QList<dbf::FieldSpec> specs; QStringList drops; };
        QList<Step> steps;
        static const QRegularExpression item(QStringLiteral("^(ADD|DROP)(\\s+COLUMN)?\\s+(.+)$"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        for (const QString& part : splitTopLevel(rest)) {
            const auto im = item.match(part);
            if (!im.hasMatch() && steps.isEmpty())
                return fail(error, this, QStringLiteral("ALTER TABLE %1: se asteapta ADD sau DROP in \"%2\"").arg(name, part));
            const bool add = im.hasMatch() ? im.captured(1).compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0 : steps.last().add;
            const QString body = im.hasMatch() ? im.captured(3).trimmed() : part;
            if (steps.isEmpty() || steps.last().add != add) steps.append(Step{add, {}, {}});
            if (add) {
                QList<dbf::FieldSpec> one;
                if (!dbf::parseColumnSpecs(body, &one, &err)) return fail(error, this, err);
                steps.last().specs += one;
            } else {
                steps.last().drops << unquote(body);
            }
        }
        if (steps.isEmpty()) return fail(error, this, QStringLiteral("ALTER TABLE %1: nicio modificare").arg(name));
        if (inTransaction())
            return fail(error, this, QStringLiteral("Structura tabelelor nu se schimba in timpul unei tranzactii"));
        if (!logical.isEmpty() && engine_->find(logical)->openCursors > 0)
            return fail(error, this, QStringLiteral("Tabela %1 este citita de o interogare neterminata").arg(logical));
        if (!logical.isEmpty()) engine_->close(logical); // our descriptor and locks must not hold the old file
        bool ok = recoverBeforeRestructuring(path, busyTimeout(), &err);
        for (const Step& s : steps) {
            if (!ok) break;
            ok = s.add ? dbf::addColumns(path, s.specs, &err, busyTimeout())
                       : dbf::dropColumns(path, s.drops, &err, busyTimeout());
        }
        QString attachErr;
        if (!logical.isEmpty() && !engine_->attach(logical, path, &attachErr) && ok) {
            ok = false;
            err = attachErr;
        }
        if (!ok) return fail(error, this, err);
        return true;
    }
    case DdlKind::Drop: {
        static const QRegularExpression re(QStringLiteral("^\\s*DROP\\s+TABLE\\s+(IF\\s+EXISTS\\s+)?(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(sqlText);
        QString name, rest;
        if (!takeName(m.captured(2), &name, &rest))
            return fail(error, this, QStringLiteral("DROP TABLE: lipseste numele tabelei"));
        QString path = hasFolderPart(name) ? QFileInfo(QDir::fromNativeSeparators(name)).absoluteFilePath() : tablePath(name);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            if (!m.captured(1).isEmpty()) {
                if (!hasFolderPart(name)) detach(name);
                return true;
            }
            return fail(error, this, QStringLiteral("Tabela %1 nu exista").arg(name));
        }
        if (inTransaction())
            return fail(error, this, QStringLiteral("Tabelele nu se sterg in timpul unei tranzactii"));
        for (const QString& n : tableNames())
            if (tablePath(n) == path) {
                detach(n);
                if (hasTable(n))
                    return fail(error, this, QStringLiteral("Tabela %1 este citita de o interogare neterminata").arg(n));
            }
        auto file = dbf::DbfFile::open(path, true, &err);
        if (!file) return fail(error, this, err);
        if (!file->lock(dbf::LockKind::Exclusive, busyTimeout(), &err))
            return fail(error, this, QStringLiteral("Tabela %1 este folosita de alt utilizator si nu poate fi stearsa").arg(QDir::toNativeSeparators(path)));
        // Roll a hot journal back first: a crash before the file is gone must not leave it half written.
        if (!journal::recover(*file, &err)) return fail(error, this, err);
        if (!QFile::remove(path))
            return fail(error, this, QStringLiteral("Fisierul %1 nu poate fi sters").arg(QDir::toNativeSeparators(path)));
        QFile::remove(dbf::journalPathFor(path));
        const QString stem = path.left(path.size() - QFileInfo(path).suffix().size());
        for (const char* ext : {"cpg", "CPG", "mdx", "MDX"}) QFile::remove(stem + QLatin1String(ext));
        return true;
    }
    }

    const sqlite3_int64 before = sqlite3_total_changes64(handle());
    Query q(*this, sqlText);
    for (int i = 0; i < params.size(); ++i) q.bind(i + 1, params[i]);
    if (!q.exec(&err)) return fail(error, this, err);
    while (q.next()) {
    }
    if (!q.lastError().isEmpty()) return fail(error, this, q.lastError());
    changes_ = sqlite3_total_changes64(handle()) - before;
    lastError_.clear();
    return true;
}

bool Database::begin(QString* error)
{
    if (inTransaction()) return fail(error, this, QStringLiteral("O tranzactie este deja deschisa"));
    return exec(QStringLiteral("BEGIN"), {}, error);
}

bool Database::commit(QString* error)
{
    if (!inTransaction()) return fail(error, this, QStringLiteral("Nu este deschisa nicio tranzactie"));
    QString err;
    if (!exec(QStringLiteral("COMMIT"), {}, &err)) {
        if (inTransaction()) sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return fail(error, this, err);
    }
    return true;
}

void Database::rollback()
{
    if (inTransaction()) sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) { ok_ = db_.begin(); }

Transaction::~Transaction()
{
    if (ok_ && !done_) db_.rollback();
}

bool Transaction::ok() const { return ok_; }

bool Transaction::commit(QString* error)
{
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
    QString error;       // of the last exec/next
    QString prepareError;
    QString bindError;
    bool pendingRow = false;
    bool onRow = false;
    std::map<QString, int> names; // lower-case column name -> index

    explicit Impl(Database& d) : db(d) {}
    int column(const QString& name) const
    {
        auto it = names.find(name.toLower());
        return it == names.end() ? -1 : it->second;
    }
    void setBindError(const QString& e)
    {
        if (bindError.isEmpty()) bindError = e;
    }
};

Query::Query(Database& db, const QString& sqlText) : d(std::make_unique<Impl>(db))
{
    d->sql = sqlText;
    if (ddlKind(sqlText) != DdlKind::None) {
        d->ddl = true;
        return;
    }
    QString err;
    db.engine()->reattachStale(&err);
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
    }
}

Query::~Query() { sqlite3_finalize(d->st); }

void Query::bind(int index1, const QVariant& v)
{
    if (d->ddl) {
        while (d->ddlParams.size() < index1) d->ddlParams.append(QVariant());
        if (index1 >= 1) d->ddlParams[index1 - 1] = v;
        return;
    }
    if (!d->st) return;
    if (d->onRow || d->pendingRow) sqlite3_reset(d->st), d->onRow = d->pendingRow = false;
    if (bindValue(d->st, index1, v) != SQLITE_OK)
        d->setBindError(QStringLiteral("Parametrul %1 nu poate fi legat: %2").arg(index1).arg(sqliteError(d->db.handle())));
}

void Query::bind(const QString& name, const QVariant& v)
{
    if (!d->st) return;
    QString n = name;
    if (!n.startsWith(QLatin1Char(':')) && !n.startsWith(QLatin1Char('@')) && !n.startsWith(QLatin1Char('$')) &&
        !n.startsWith(QLatin1Char('?')))
        n.prepend(QLatin1Char(':'));
    const int i = sqlite3_bind_parameter_index(d->st, n.toUtf8().constData());
    if (i <= 0) {
        d->setBindError(QStringLiteral("Parametrul %1 nu exista in instructiune").arg(name));
        return;
    }
    bind(i, v);
}

bool Query::exec(QString* error)
{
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
    for (int i = n - 1; i >= 0; --i) d->names[QString::fromUtf8(sqlite3_column_name(d->st, i)).toLower()] = i;
    d->db.setLastError(QString());
    return true;
}

bool Query::next()
{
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

void Query::reset()
{
    if (d->st) sqlite3_reset(d->st);
    d->pendingRow = d->onRow = false;
}

int Query::columnCount() const { return d->st ? sqlite3_column_count(d->st) : 0; }

QString Query::columnName(int i) const
{
    return d->st ? QString::fromUtf8(sqlite3_column_name(d->st, i)) : QString();
}

QVariant Query::value(int i) const
{
    if (!d->st || !d->onRow || i < 0 || i >= sqlite3_column_count(d->st)) return QVariant();
    return columnValue(d->st, i);
}

QVariant Query::value(const QString& column) const { return value(d->column(column)); }

sqlite3_stmt* Query::rowStatement() const { return d->st && d->onRow ? d->st : nullptr; }

QString Query::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull()) return QString();
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Query::integer(const QString& column) const
{
    const QVariant v = value(column);
    if (v.metaType().id() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    if (v.metaType().id() == QMetaType::QString) return qint64(std::llround(v.toString().trimmed().toDouble()));
    return v.toLongLong();
}

double Query::real(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

QDate Query::date(const QString& column) const
{
    const QString t = text(column).trimmed();
    if (t.isEmpty()) return QDate();
    QDate dt = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!dt.isValid()) dt = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!dt.isValid()) dt = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    return dt;
}

bool Query::isNull(const QString& column) const { return value(column).isNull(); }

QString Query::lastError() const { return d->error.isEmpty() && !d->st ? d->prepareError : d->error; }

} // namespace sql
