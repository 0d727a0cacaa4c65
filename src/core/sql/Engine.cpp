// The SQLite virtual-table module over dBASE files: attached tables, their write overlay and commits.
#include "Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sql {

namespace {

constexpr const char* kModuleName = "termiva_dbf";
constexpr qint64 kChunkBytes = 256 * 1024;

QString quoteIdent(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Affinity affinityOf(const dbf::FieldDef& f) {
    switch (f.type) {
    case dbf::FieldType::Numeric:
        return f.decimals > 0 ? Affinity::Real : Affinity::Integer;
    case dbf::FieldType::Float:
    case dbf::FieldType::Currency:
    case dbf::FieldType::Double:
        return Affinity::Real;
    case dbf::FieldType::Logical:
    case dbf::FieldType::Integer:
        return Affinity::Integer;
    default:
        return Affinity::Text;
    }
}

const char* declaredType(Affinity a) {
    switch (a) {
    case Affinity::Integer:
        return "INTEGER";
    case Affinity::Real:
        return "REAL";
    default:
        return "TEXT";
    }
}

void setVtabError(sqlite3_vtab* vt, const QString& msg) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", msg.toUtf8().constData());
}

// Hash key of a stored cell: numbers by value (5 = 5.0), texts by bytes.
bool cellKey(const dbf::Cell& c, std::string& key) {
    double d = 0;
    switch (c.kind) {
    case dbf::Cell::Null:
        return false;
    case dbf::Cell::Integer:
        d = double(c.i);
        break;
    case dbf::Cell::Real:
        d = c.r;
        break;
    case dbf::Cell::Text:
        key.assign(1, 't');
        key.append(c.text);
        return true;
    }
    if (d == 0) d = 0; // -0.0 and 0.0 are one key
    key.assign(1, 'n');
    key.append(reinterpret_cast<const char*>(&d), sizeof d);
    return true;
}

// Hash key of a filter value after the column's affinity is applied ('5' = 5 on a number column);
// isInt, i and d, when given, get the number itself.
bool valueKey(sqlite3_value* v, Affinity a, std::string& key, bool* isInt = nullptr, qint64* i = nullptr,
              double* dv = nullptr) {
    if (a != Affinity::Text) {
        const int t = sqlite3_value_numeric_type(v);
        if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) return false;
        double d = t == SQLITE_INTEGER ? double(sqlite3_value_int64(v)) : sqlite3_value_double(v);
        if (isInt) *isInt = t == SQLITE_INTEGER;
        if (i) *i = t == SQLITE_INTEGER ? sqlite3_value_int64(v) : 0;
        if (dv) *dv = d;
        if (d == 0) d = 0;
        key.assign(1, 'n');
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        return true;
    }
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL || t == SQLITE_BLOB) return false;
    const unsigned char* s = sqlite3_value_text(v);
    key.assign(1, 't');
    key.append(reinterpret_cast<const char*>(s), size_t(sqlite3_value_bytes(v)));
    return true;
}

bool cellFromValue(sqlite3_value* v, dbf::Cell& c) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        c.kind = dbf::Cell::Null;
        break;
    case SQLITE_INTEGER:
        c.kind = dbf::Cell::Integer;
        c.i = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        c.kind = dbf::Cell::Real;
        c.r = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        // The bytes as they stand (UTF-8 connection): sqlite3_value_text would copy an unterminated
        // value (a sorter's, a window's) only to add the terminator.
        c.kind = dbf::Cell::Text;
        const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
        const int n = sqlite3_value_bytes(v);
        if (p && n > 0)
            c.text.assign(p, size_t(n));
        else
            c.text.clear();
        break;
    }
    default:
        c.kind = dbf::Cell::Text;
        c.text.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
    }
    return true;
}

// Whether a record's span [lo, hi) holds bytes a field's value is read from: the field itself,
// its bit in the null flags, or the deletion flag (deleted records are not indexed).
bool spanTouchesField(const dbf::FieldDef& f, qint64 lo, qint64 hi) {
    if (lo >= hi) return false;
    auto meets = [&](qint64 a, qint64 b) { return lo < b && a < hi; };
    return lo == 0 || meets(f.offset, f.offset + f.width) ||
           (f.nullBit >= 0 &&
            meets(f.nullFlagsOffset + f.nullBit / 8, f.nullFlagsOffset + f.nullBit / 8 + 1));
}

// The value an equality lookup matches, as SQLite compares it once the column's affinity is applied.
struct Probe {
    std::string key; // as valueKey gives it
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

// Whether a stored cell equals the probe as SQLite's comparison of the value xColumn gives would
// find: texts by bytes, numbers exactly (integers and reals beyond 2^53 included, where the
// index's keys can meet).
bool cellEquals(const dbf::Cell& c, Affinity a, const Probe& p, std::string& key) {
    if (a == Affinity::Text || c.kind == dbf::Cell::Text) return cellKey(c, key) && key == p.key;
    if (c.kind == dbf::Cell::Null || p.key.empty() || p.key[0] != 'n') return false;
    auto intEqualsReal = [](qint64 i, double d) {
        return d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
               qint64(d) == i;
    };
    const bool colInt = c.kind == dbf::Cell::Integer && a != Affinity::Real;
    const double colReal = c.kind == dbf::Cell::Integer ? double(c.i) : c.r;
    if (colInt) return p.isInt ? c.i == p.i : intEqualsReal(c.i, p.d);
    return p.isInt ? intEqualsReal(p.i, colReal) : colReal == p.d;
}

struct VTab : sqlite3_vtab {
    Table* t;
};

struct Cursor : sqlite3_vtab_cursor {
    Table* t = nullptr;
    bool useList = false;
    std::vector<qint64> list;
    // An equality lookup whose candidates may hold another value (changed records, numbers whose
    // keys meet): each is compared before it is shown, SQLite trusting the lookup (omit).
    bool verify = false;
    int verifyField = -1;
    Affinity verifyAffinity = Affinity::Text;
    Probe probe;
    std::string key;
    size_t pos = 0;
    qint64 rec = -1;
    qint64 limit = 0;
    size_t snapSeq = 0;
    const char* cur = nullptr;
    bool eof = true;
    std::vector<char> chunk;
    qint64 chunkStart = 0, chunkCount = 0;
    std::shared_ptr<const Bytes> block; // lookups read through the table's block cache
    dbf::Cell cell;
    QString error;

    // The bytes of record i as this cursor's snapshot sees them, or nullptr on error.
    const char* fetch(qint64 i) {
        if (!t->overlay.empty()) {
            auto it = t->overlay.find(i);
            if (it != t->overlay.end()) {
                if (it->second.seq < snapSeq) return it->second.bytes.constData();
                for (size_t k = snapSeq; k < t->undo.size(); ++k)
                    if (t->undo[size_t(k)].index == i) {
                        if (t->undo[k].had) return t->undo[k].prev.constData();
                        break;
                    }
            }
        }
        const qint64 base = t->fileCount();
        if (i >= base) return nullptr;
        const int len = t->file->header().recordLength;
        if (useList) {
            // Lookups (a filtered month, the inner side of a join) come back to the same records
            // statement after statement: they read through the table's block cache.
            if (!block || i < chunkStart || i >= chunkStart + chunkCount) {
                block = t->cachedBlock(i, &chunkStart, &chunkCount, &error);
                if (!block) {
                    chunkCount = 0;
                    return nullptr;
                }
            }
            return block->data() + (i - chunkStart) * len;
        }
        if (i < chunkStart || i >= chunkStart + chunkCount) {
            qint64 n = std::max<qint64>(1, kChunkBytes / std::max(1, len));
            n = std::min(n, base - i);
            chunk.resize(size_t(n * len));
            if (!t->file->readRecords(i, n, chunk.data(), &error)) {
                chunkCount = 0;
                return nullptr;
            }
            chunkStart = i;
            chunkCount = n;
        }
        return chunk.data() + (i - chunkStart) * len;
    }

    // Moves to the next visible record; false on a read error.
    bool advance() {
        for (;;) {
            if (useList) {
                if (pos >= list.size()) break;
                rec = list[pos++];
            } else {
                if (++rec >= limit) break;
            }
            if (rec >= limit) continue;
            const char* p = fetch(rec);
            if (!p) {
                if (!error.isEmpty()) {
                    eof = true;
                    return false;
                }
                continue;
            }
            if (p[0] == '*') continue; // deleted
            if (verify) {
                if (verifyField < 0) continue;
                dbf::decodeCell(t->file->header().fields[verifyField], p, t->file->codec(), cell);
                if (!cellEquals(cell, verifyAffinity, probe, key)) continue;
            }
            cur = p;
            eof = false;
            return true;
        }
        eof = true;
        cur = nullptr;
        return true;
    }
};

Table* tableOf(sqlite3_vtab* vt) {
    return static_cast<VTab*>(vt)->t;
}

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    auto* engine = static_cast<Engine*>(aux);
    std::unique_ptr<Table> t = argc >= 4 ? engine->takePending(std::atoi(argv[3])) : nullptr;
    if (!t) {
        *err = sqlite3_mprintf("%s", "Tabelele se ataseaza numai prin Database::attach");
        return SQLITE_ERROR;
    }
    QByteArray ddl = "CREATE TABLE x(";
    for (int i = 0; i < t->columns.size(); ++i) {
        if (i) ddl += ", ";
        ddl += quoteIdent(QString::fromLatin1(t->columns[i])).toUtf8() + ' ' +
               declaredType(t->affinity[size_t(i)]);
    }
    ddl += ")";
    int rc = sqlite3_declare_vtab(db, ddl.constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("Coloanele tabelei %s nu pot fi folosite: %s", t->name.toUtf8().constData(),
                               sqlite3_errmsg(db));
        return rc;
    }
    sqlite3_vtab_config(db, SQLITE_VTAB_CONSTRAINT_SUPPORT, 1);
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    auto* vt = new VTab();
    vt->t = t.release();
    engine->registered(vt->t);
    *out = vt;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vt) {
    Table* t = tableOf(vt);
    if (t->inTx) t->finishRollback();
    t->engine->unregistered(t);
    delete t;
    delete static_cast<VTab*>(vt);
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info) {
    Table* t = tableOf(vt);
    const double n = double(std::max<qint64>(1, t->visibleCount()));
    int rowidEq = -1, colEq = -1, range = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable) continue;
        if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (c.iColumn < 0) {
                rowidEq = i;
            } else if (colEq < 0) {
                // The hash index matches bytes: only a BINARY comparison may use it on text.
                const char* coll = sqlite3_vtab_collation(info, i);
                if (t->affinity[size_t(c.iColumn)] != Affinity::Text || !coll ||
                    sqlite3_stricmp(coll, "BINARY") == 0)
                    colEq = i;
            }
        } else if (c.op == SQLITE_INDEX_CONSTRAINT_GT || c.op == SQLITE_INDEX_CONSTRAINT_GE ||
                   c.op == SQLITE_INDEX_CONSTRAINT_LT || c.op == SQLITE_INDEX_CONSTRAINT_LE) {
            ++range;
        }
    }
    // Every plan walks records in rowid order: an ORDER BY starting with rowid ascending needs no sort
    // (rowid is unique, so later terms never matter).
    if (info->nOrderBy >= 1 && info->aOrderBy[0].iColumn == -1 && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    if (rowidEq >= 0) {
        info->aConstraintUsage[rowidEq].argvIndex = 1;
        info->aConstraintUsage[rowidEq].omit = 1;
        info->idxNum = 1;
        info->estimatedCost = 1;
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else if (colEq >= 0) {
        info->aConstraintUsage[colEq].argvIndex = 1;
        info->aConstraintUsage[colEq].omit = 1; // the cursor shows only matching records
        info->idxNum = 2 | ((info->aConstraint[colEq].iColumn + 1) << 2);
        const double rows = std::max(1.0, n / 100);
        info->estimatedRows = sqlite3_int64(rows);
        info->estimatedCost = 10 + rows;
    } else {
        info->idxNum = 0;
        info->estimatedCost = range ? n * 0.75 : n;
        info->estimatedRows = sqlite3_int64(range ? n / 4 : n);
    }
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* vt, sqlite3_vtab_cursor** out) {
    Table* t = tableOf(vt);
    if (!t->file) {
        setVtabError(vt, QStringLiteral("Tabela %1 este inchisa").arg(t->name));
        return SQLITE_ERROR;
    }
    if (t->openCursors == 0 && !t->inTx) {
        QString err;
        if (!t->acquireRead(&err)) {
            setVtabError(vt, err);
            return SQLITE_BUSY;
        }
    }
    ++t->openCursors;
    auto* c = new Cursor();
    c->t = t;
    *out = c;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
    auto* c = static_cast<Cursor*>(cur);
    Table* t = c->t;
    if (--t->openCursors == 0 && !t->inTx) t->releaseRead();
    delete c;
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char*, int argc, sqlite3_value** argv) {
    auto* c = static_cast<Cursor*>(cur);
    Table* t = c->t;
    c->error.clear();
    c->snapSeq = t->undo.size();
    c->limit = t->visibleCount();
    c->list.clear();
    c->pos = 0;
    c->rec = -1;
    c->useList = (idxNum & 3) != 0;
    c->verify = false;
    if (!c->useList && c->block) c->block.reset(), c->chunkCount = 0;
    if ((idxNum & 3) == 1 && argc >= 1) {
        const int type = sqlite3_value_numeric_type(argv[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(argv[0]);
            if (d == std::floor(d) && d >= 1 && d <= double(c->limit)) c->list.push_back(qint64(d) - 1);
        }
    } else if ((idxNum & 3) == 2 && argc >= 1) {
        const int col = (idxNum >> 2) - 1;
        Probe& probe = c->probe;
        std::string& key = probe.key;
        key.clear();
        if (col >= 0 && col < int(t->affinity.size()) &&
            valueKey(argv[0], t->affinity[size_t(col)], key, &probe.isInt, &probe.i, &probe.d)) {
            // The index holds the records' values in the file; a changed record may hold another
            // now, and numbers past 2^53 share keys with their neighbours.
            c->verify = !t->overlay.empty() || (t->affinity[size_t(col)] != Affinity::Text &&
                                                std::fabs(probe.d) >= 9007199254740992.0);
            c->verifyField = t->fieldOf[size_t(col)];
            c->verifyAffinity = t->affinity[size_t(col)];
            const auto* idx = t->index(col, &c->error);
            if (!idx) {
                setVtabError(cur->pVtab, c->error);
                return SQLITE_IOERR;
            }
            // Records whose value in the file matches, and changed records that held the key at
            // some point of this transaction: this cursor's snapshot is one of those versions.
            if (const auto* records = idx->find(key))
                for (qint64 r : *records)
                    if (r < c->limit) c->list.push_back(r);
            if (!t->overlay.empty()) {
                const auto& changed = t->overlayKeys[col];
                auto jt = changed.find(key);
                if (jt != changed.end())
                    for (qint64 r : jt->second)
                        if (r < c->limit) c->list.push_back(r);
                std::sort(c->list.begin(), c->list.end());
                c->list.erase(std::unique(c->list.begin(), c->list.end()), c->list.end());
            }
        }
    }
    if (!c->advance()) {
        setVtabError(cur->pVtab, c->error);
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* cur) {
    auto* c = static_cast<Cursor*>(cur);
    if (!c->advance()) {
        setVtabError(cur->pVtab, c->error);
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur) {
    return static_cast<Cursor*>(cur)->eof;
}

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = static_cast<Cursor*>(cur);
    if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK; // an UPDATE leaves this column alone
    Table* t = c->t;
    const int f = i >= 0 && i < int(t->fieldOf.size()) ? t->fieldOf[size_t(i)] : -1;
    if (f < 0 || !c->cur) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    dbf::decodeCell(t->file->header().fields[f], c->cur, t->file->codec(), c->cell);
    switch (c->cell.kind) {
    case dbf::Cell::Null:
        sqlite3_result_null(ctx);
        break;
    case dbf::Cell::Integer:
        if (t->affinity[size_t(i)] == Affinity::Real)
            sqlite3_result_double(ctx, double(c->cell.i));
        else
            sqlite3_result_int64(ctx, c->cell.i);
        break;
    case dbf::Cell::Real:
        sqlite3_result_double(ctx, c->cell.r);
        break;
    case dbf::Cell::Text: {
        // Passed as terminated when it holds no NUL byte: SQLite then keeps the terminator and
        // need not copy the value again to add one.
        const std::string& s = c->cell.text;
        const bool plain = std::memchr(s.data(), 0, s.size()) == nullptr;
        sqlite3_result_text(ctx, s.c_str(), plain ? -1 : int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = static_cast<Cursor*>(cur)->rec + 1;
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab* vt, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    Table* t = tableOf(vt);
    if (!t->inTx) {
        setVtabError(vt, QStringLiteral("Tabela %1: scriere in afara unei tranzactii").arg(t->name));
        return SQLITE_ERROR;
    }
    if (!t->writable) {
        setVtabError(vt,
                     QStringLiteral("Tabela %1 nu poate fi modificata: fisierul %2 este numai pentru citire")
                         .arg(t->name, t->path));
        return SQLITE_READONLY;
    }
    QString err;
    QByteArray bytes;
    qint64 index;
    bool fresh = false; // an append: bytes start as the blank record
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        index = t->count;
        if (t->blank.size() != t->file->header().recordLength) t->noteBlank();
        bytes = t->blank;
        bytes.detach();
        fresh = true;
    } else {
        index = sqlite3_value_int64(argv[0]) - 1;
        if (index < 0 || index >= t->count || !t->recordBytes(index, &bytes, &err) || bytes.isEmpty() ||
            bytes[0] == '*') {
            setVtabError(
                vt, err.isEmpty()
                        ? QStringLiteral("Tabela %1: inregistrarea %2 nu exista").arg(t->name).arg(index + 1)
                        : err);
            return SQLITE_ERROR;
        }
        if (argc == 1) {
            bytes[0] = '*';
            t->setRecord(index, bytes, 0, 1);
            return SQLITE_OK;
        }
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL && sqlite3_value_int64(argv[1]) != index + 1) {
            setVtabError(vt,
                         QStringLiteral("Tabela %1: numarul inregistrarii nu se poate schimba").arg(t->name));
            return SQLITE_CONSTRAINT;
        }
    }
    quint32 lo = quint32(bytes.size()), hi = 0; // the bytes the fields written span
    for (int i = 0; i < int(t->columns.size()) && 2 + i < argc; ++i) {
        if (!t->writeValue(i, argv[2 + i], fresh, &bytes, &lo, &hi, &err)) {
            setVtabError(vt, err);
            return SQLITE_CONSTRAINT;
        }
    }
    if (fresh) lo = 0, hi = quint32(bytes.size()); // an append: nothing of it is in the file
    if (index == t->count) {
        t->setRecord(index, bytes, lo, hi); // sets count
        *rowid = index + 1;
    } else {
        t->setRecord(index, bytes, lo, hi);
    }
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab* vt) {
    Table* t = tableOf(vt);
    if (t->inTx) return SQLITE_OK;
    QString err;
    if (!t->beginWrite(&err)) {
        setVtabError(vt, err);
        return SQLITE_BUSY;
    }
    t->engine->joinTransaction(t);
    return SQLITE_OK;
}

int xSync(sqlite3_vtab* vt) {
    Table* t = tableOf(vt);
    QString err;
    if (!t->engine->syncAll(&err)) {
        setVtabError(vt, err);
        return SQLITE_IOERR;
    }
    return SQLITE_OK;
}

int xCommit(sqlite3_vtab* vt) {
    Table* t = tableOf(vt);
    if (t->inTx)
        t->finishCommit();
    else
        t->engine->leaveTransaction(t);
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab* vt) {
    Table* t = tableOf(vt);
    if (t->inTx)
        t->finishRollback();
    else
        t->engine->leaveTransaction(t);
    return SQLITE_OK;
}

int xRename(sqlite3_vtab* vt, const char*) {
    setVtabError(vt, QStringLiteral("Tabelele nu se redenumesc prin SQL"));
    return SQLITE_ERROR;
}

int xSavepoint(sqlite3_vtab* vt, int n) {
    Table* t = tableOf(vt);
    t->savepoints.erase(t->savepoints.lower_bound(n), t->savepoints.end());
    t->savepoints[n] = t->undo.size();
    return SQLITE_OK;
}

int xRelease(sqlite3_vtab* vt, int n) {
    tableOf(vt)->releaseSavepoint(n);
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab* vt, int n) {
    tableOf(vt)->rollbackTo(n);
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 3;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect; // dropping the virtual table never deletes the file
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    m.xRename = xRename;
    m.xSavepoint = xSavepoint;
    m.xRelease = xRelease;
    m.xRollbackTo = xRollbackTo;
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

// ---- KeyIndex ----

quint64 KeyIndex::hashOf(const std::string& key) {
    quint64 h = std::hash<std::string>{}(key);
    h ^= h >> 29; // the slot is taken from the low bits
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 32);
}

const std::vector<qint64>* KeyIndex::find(const std::string& key) const {
    if (slots_.empty()) return nullptr;
    const quint64 h = hashOf(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.entry == 0) return nullptr;
        if (s.hash == h && entries_[s.entry - 1].key == key) return &entries_[s.entry - 1].records;
    }
}

std::vector<qint64>& KeyIndex::operator[](const std::string& key) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const quint64 h = hashOf(key);
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(h) & mask;
    for (;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.entry == 0) break;
        if (s.hash == h && entries_[s.entry - 1].key == key) return entries_[s.entry - 1].records;
    }
    entries_.push_back(Entry{key, {}});
    slots_[i] = Slot{h, quint32(entries_.size())};
    return entries_.back().records;
}

void KeyIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.entry == 0) continue;
        size_t i = size_t(s.hash) & mask;
        while (slots_[i].entry != 0)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// ---- Table ----

// Aligned blocks of about 64 KiB of records, read on first use and kept while the file is
// unchanged (dropped with the equality indexes, by the same rule), at most 64 MiB in all.
std::shared_ptr<const Bytes> Table::cachedBlock(qint64 index, qint64* start, qint64* count, QString* error) {
    const int len = std::max<int>(1, file->header().recordLength);
    const qint64 per = std::max<qint64>(1, (64 << 10) / len);
    const qint64 b = index / per;
    auto it = blocks.find(b);
    if (it == blocks.end()) {
        const qint64 first = b * per, n = std::min(per, fileCount() - first);
        if (n <= 0) {
            if (error)
                *error = QStringLiteral("Tabela %1: inregistrarea %2 nu exista").arg(name).arg(index + 1);
            return nullptr;
        }
        if (blockBytes + n * len > (qint64(64) << 20)) dropBlocks();
        auto data = std::make_shared<Bytes>(size_t(n * len));
        if (!file->readRecords(first, n, data->data(), error)) return nullptr;
        blockBytes += n * len;
        it = blocks.emplace(b, std::move(data)).first;
    }
    *start = b * per;
    *count = qint64(it->second->size()) / len;
    return it->second;
}

QString Table::busyMessage() const {
    return QStringLiteral(
               "Tabela %1 (fisierul %2) este blocata de alt utilizator; reincercati peste cateva momente.")
        .arg(name, QDir::toNativeSeparators(path));
}

bool Table::acquireRead(QString* error) {
    if (!file) {
        *error = QStringLiteral("Tabela %1 este inchisa").arg(name);
        return false;
    }
    if (file->lockKind() != dbf::LockKind::None) return true;
    QString err;
    if (!file->lock(dbf::LockKind::Shared, engine->busyTimeoutMs, &err)) {
        *error = busyMessage();
        return false;
    }
    // First follow a rename-over: a hot journal beside the path belongs to the file it names now.
    if (!checkChanged(error)) {
        file->unlock();
        return false;
    }
    if (journal::exists(dbf::journalPathFor(path))) {
        // A writer died mid-commit: put the table back before anybody reads it. The shared lock
        // goes first, so two readers finding the journal at once do not wait on each other.
        file->unlock();
        if (!file->lock(dbf::LockKind::Exclusive, engine->busyTimeoutMs, &err)) {
            file->unlock();
            *error = busyMessage();
            return false;
        }
        bool ok = recoverHotJournal(error);
        // Back from exclusive to shared: a lock already held is only narrowed, which never
        // waits for another holder, so there is nothing to report.
        (void)file->lock(dbf::LockKind::Shared, engine->busyTimeoutMs, &err);
        if (!ok) {
            file->unlock();
            return false;
        }
    }
    return true;
}

bool Table::recoverHotJournal(QString* error) {
    if (!journal::exists(dbf::journalPathFor(path))) return true;
    // Recovery re-reads the header, which hides any earlier change by others: forget the indexes.
    dropIndexes();
    return journal::recover(*file, error);
}

void Table::releaseRead() {
    if (file) file->unlock();
}

bool Table::checkChanged(QString* error) {
    // Renamed over by a restructuring: continue on the file the path names now, under the same
    // lock kind. The lock is waited for, and meanwhile that file may be renamed over in turn or
    // written by others: only a file still at the path, with its header read after the lock was
    // had, is the one to go on with.
    for (int attempt = 0; file->replacedOnDisk(); ++attempt) {
        if (attempt >= 50) {
            *error =
                QStringLiteral("Tabela %1 (fisierul %2) este rescrisa continuu de alt program; reincercati.")
                    .arg(name, QDir::toNativeSeparators(path));
            return false;
        }
        const dbf::LockKind kind = file->lockKind();
        auto fresh = dbf::DbfFile::open(path, writable, error);
        if (!fresh) return false;
        QString err;
        if (kind != dbf::LockKind::None && !fresh->lock(kind, engine->busyTimeoutMs, &err)) {
            *error = busyMessage();
            return false;
        }
        if (!fresh->refresh(error)) return false;
        file = std::move(fresh); // the old descriptor goes, and its locks with it
        dropIndexes();
        remapColumns();
    }
    if (file->changedOnDisk()) {
        const int oldLength = file->header().recordLength;
        if (!file->refresh(error)) return false;
        dropIndexes();
        if (file->header().recordLength != oldLength) remapColumns();
    }
    return true;
}

void Table::remapColumns() {
    const auto& h = file->header();
    bool same = h.fields.size() == columns.size();
    for (int i = 0; i < columns.size(); ++i) {
        const int f = h.fieldIndex(columns[i]);
        fieldOf[size_t(i)] = f;
        if (f != i) same = false;
    }
    if (!same) stale = true;
}

bool Table::beginWrite(QString* error) {
    if (!file) {
        *error = QStringLiteral("Tabela %1 este inchisa").arg(name);
        return false;
    }
    if (!writable) {
        *error = QStringLiteral("Tabela %1 nu poate fi modificata: fisierul %2 este numai pentru citire")
                     .arg(name, QDir::toNativeSeparators(path));
        return false;
    }
    const dbf::LockKind before = file->lockKind();
    QString err;
    if (!file->lock(dbf::LockKind::Exclusive, engine->busyTimeoutMs, &err)) {
        *error = busyMessage();
        return false;
    }
    auto undoLock = [&] {
        // Narrowing the lock back to the kind held before never waits (see acquireRead).
        if (before == dbf::LockKind::None)
            file->unlock();
        else
            (void)file->lock(before, engine->busyTimeoutMs, &err);
    };
    if (!checkChanged(error) || !recoverHotJournal(error) || // a renamed-over file first: see acquireRead
        file->holdsUncountedRecords(error)) {                // a write would drop the uncounted records
        undoLock();
        return false;
    }
    inTx = true;
    baseCount = count = file->header().recordCount;
    noteBlank();
    return true;
}

void Table::noteBlank() {
    const auto& h = file->header();
    blank = dbf::blankRecord(h);
    nullIsBlank.assign(h.fields.size(), false);
    dbf::Cell null;
    QString err;
    for (size_t f = 0; f < size_t(h.fields.size()); ++f) {
        QByteArray b = blank;
        nullIsBlank[f] = dbf::encodeCell(h.fields[int(f)], null, file->codec(), b.data(), &err) && b == blank;
    }
}

bool Table::recordBytes(qint64 index, QByteArray* out, QString* error) {
    auto it = overlay.find(index);
    if (it != overlay.end()) {
        *out = it->second.bytes;
        return true;
    }
    // Under the write lock the file cannot change until the commit applies: its records come
    // from the block cache, which the statement's own lookups have usually filled already.
    const int len = file->header().recordLength;
    if (inTx && index < baseCount) {
        qint64 start = 0, n = 0;
        const auto block = cachedBlock(index, &start, &n, error);
        if (!block) return false;
        const char* from = block->data() + (index - start) * len;
        if (!spareRecords.empty() && spareRecords.back().size() == len) {
            *out = std::move(spareRecords.back());
            spareRecords.pop_back();
            std::memcpy(out->data(), from, size_t(len));
        } else {
            *out = QByteArray(from, len);
        }
        return true;
    }
    out->resize(len);
    return file->readRecords(index, 1, out->data(), error);
}

bool Table::writeValue(int column, sqlite3_value* v, bool fresh, QByteArray* bytes, quint32* lo, quint32* hi,
                       QString* error) {
    if (sqlite3_value_nochange(v)) return true;
    const int f = column >= 0 && column < int(fieldOf.size()) ? fieldOf[size_t(column)] : -1;
    if (f < 0) return true; // the field is gone from the file
    const dbf::FieldDef& fd = file->header().fields[f];
    if (fd.type == dbf::FieldType::Memo) {
        if (sqlite3_value_type(v) == SQLITE_NULL) return true;
        *error = QStringLiteral("Tabela %1: coloana %2 (memo) nu poate fi scrisa")
                     .arg(name, QString::fromLatin1(fd.name));
        return false;
    }
    if (fresh && size_t(f) < nullIsBlank.size() && nullIsBlank[size_t(f)] &&
        sqlite3_value_type(v) == SQLITE_NULL)
        return true; // the blank is already there
    cellFromValue(v, cell);
    QString err;
    if (!dbf::encodeCell(fd, cell, file->codec(), bytes->data(), &err)) {
        *error = QStringLiteral("Tabela %1: %2").arg(name, err);
        return false;
    }
    auto written = [&](qint64 a, qint64 b) {
        *lo = std::min(*lo, quint32(a));
        *hi = std::max(*hi, quint32(b));
    };
    written(fd.offset, fd.offset + fd.width);
    if (fd.nullBit >= 0)
        written(fd.nullFlagsOffset + fd.nullBit / 8, fd.nullFlagsOffset + fd.nullBit / 8 + 1);
    return true;
}

bool Table::updatedRecord(qint64 index, const std::vector<int>& columnsSet, sqlite3_value* const* values,
                          QByteArray* bytes, quint32* lo, quint32* hi, QString* error) {
    if (index < 0 || index >= count || !recordBytes(index, bytes, error) || bytes->isEmpty() ||
        bytes->at(0) == '*') {
        if (error && error->isEmpty())
            *error = QStringLiteral("Tabela %1: inregistrarea %2 nu exista").arg(name).arg(index + 1);
        return false;
    }
    *lo = quint32(bytes->size());
    *hi = 0;
    for (size_t k = 0; k < columnsSet.size(); ++k)
        if (!writeValue(columnsSet[k], values[k], false, bytes, lo, hi, error)) return false;
    return true;
}

void Table::setRecord(qint64 index, const QByteArray& bytes, quint32 lo, quint32 hi) {
    orderedValid = false;
    const quint32 writtenLo = lo, writtenHi = hi;
    Undo u{index, false, {}, 0, count};
    auto [it, added] = overlay.try_emplace(index); // one lookup; the node stays put
    if (!added) {
        u.had = true;
        u.prev = std::move(it->second.bytes);
        u.prevSeq = it->second.seq;
        u.prevLo = it->second.lo;
        u.prevHi = it->second.hi;
        if (u.prevLo < u.prevHi) { // the earlier versions' bytes stay written
            lo = lo < hi ? std::min(lo, u.prevLo) : u.prevLo;
            hi = std::max(hi, u.prevHi);
        }
    }
    if (lo >= hi) lo = hi = 0;
    undo.push_back(std::move(u));
    it->second = Version{bytes, undo.size() - 1, lo, hi};
    if (index >= count) count = index + 1;
    // A write that leaves an indexed field alone leaves its key as the version before had it:
    // in the file's index, or noted already.
    for (const auto& [column, idx] : indexes) {
        const int f = fieldOf[size_t(column)];
        if (f >= 0 && f < file->header().fields.size() &&
            !spanTouchesField(file->header().fields[f], writtenLo, writtenHi))
            continue;
        noteOverlayKey(column, index, bytes);
    }
}

void Table::noteOverlayKey(int column, qint64 index, const QByteArray& bytes) {
    const int f = fieldOf[size_t(column)];
    if (f < 0 || bytes.size() < file->header().recordLength) return;
    dbf::Cell cell;
    std::string key;
    dbf::decodeCell(file->header().fields[f], bytes.constData(), file->codec(), cell);
    if (cellKey(cell, key)) overlayKeys[column][key].push_back(index);
}

void Table::rollbackTo(int n) {
    size_t mark;
    auto it = savepoints.find(n);
    if (it != savepoints.end())
        mark = it->second;
    else if (savepoints.empty() || n < savepoints.begin()->first)
        mark = 0; // joined after n
    else
        return;
    orderedValid = false;
    while (undo.size() > mark) {
        Undo& u = undo.back();
        if (u.had)
            overlay[u.index] = Version{std::move(u.prev), u.prevSeq, u.prevLo, u.prevHi};
        else
            overlay.erase(u.index);
        count = u.prevCount;
        undo.pop_back();
    }
    savepoints.erase(savepoints.upper_bound(n), savepoints.end());
}

void Table::releaseSavepoint(int n) {
    savepoints.erase(savepoints.lower_bound(n), savepoints.end());
}

const std::vector<std::pair<qint64, const Table::Version*>>& Table::changedInOrder() {
    if (!orderedValid) {
        ordered.clear();
        ordered.reserve(overlay.size());
        for (const auto& [r, v] : overlay)
            ordered.emplace_back(r, &v);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        orderedValid = true;
    }
    return ordered;
}

bool Table::prepareJournal(const QString& superPath, QString* error) {
    const auto& h = file->header();
    image = journal::Image{};
    imageBlocks.clear();
    image.superPath = superPath;
    image.size = file->size();
    image.header.resize(h.headerLength);
    if (!file->readAt(0, image.header.data(), h.headerLength, error)) return false;
    image.recordCount = baseCount;
    image.recordLength = h.recordLength;
    image.recordsOffset = h.headerLength;
    const qint64 end = h.recordOffset(baseCount);
    if (image.size > end) {
        image.tail.resize(image.size - end);
        if (!file->readAt(end, image.tail.data(), image.tail.size(), error)) return false;
    }
    const auto& inOrder = changedInOrder();
    image.records.reserve(inOrder.size());
    // The old records come from the block cache (the file is as it was: nothing is applied yet),
    // held while the image lives. Of each, the journal keeps the span of the bytes the transaction
    // wrote: the bytes around it are written back as they are.
    const qint64 len = h.recordLength;
    std::shared_ptr<const Bytes> block;
    qint64 start = 0, n = 0;
    for (const auto& [r, v] : inOrder) {
        if (r >= baseCount) break; // appended: the file is cut back to its old size instead
        if (!block || r < start || r >= start + n) {
            block = cachedBlock(r, &start, &n, error);
            if (!block) return false;
            imageBlocks.push_back(block);
        }
        const qint64 lo = std::min<qint64>(v->lo, len), hi = std::min<qint64>(v->hi, len);
        const char* old = block->data() + (r - start) * len;
        image.records.emplace_back(r, QByteArray::fromRawData(old + lo, std::max<qint64>(0, hi - lo)),
                                   quint32(lo));
    }
    if (scratch) return true; // the image serves a failed commit in memory; no file, no fsync
    if (!journal::write(dbf::journalPathFor(path), image, error, &journalBytes)) {
        // Nothing was applied yet; a torn journal left behind is discarded by the next reader
        // (a journal is complete before the table is touched, see journal::recover).
        (void)journal::removeFile(dbf::journalPathFor(path), nullptr);
        return false;
    }
    journalWritten = true;
    return true;
}

bool Table::apply(QString* error) {
    applied = true;
    const auto& h = file->header();
    // The modification time ends later than it was before the commit: others see a same-size
    // commit only by the time, and a coarse clock, a file system that keeps whole seconds or a
    // time set ahead by another workstation would otherwise let two commits show the same one
    // (and the equality indexes of others would go stale).
    const qint64 before = file->modifiedNs();
    const auto& order = changedInOrder();
    // Runs of neighbouring records go out in one write of at most 4 MiB, gathered in one buffer.
    const qint64 len = h.recordLength;
    const qint64 perRun = std::max<qint64>(1, (4 << 20) / std::max<qint64>(1, len));
    Bytes& run = writeBuffer;
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j < order.size() && order[j].first == order[i].first + qint64(j - i) && qint64(j - i) < perRun)
            ++j;
        const size_t runBytes = size_t(qint64(j - i) * len);
        if (run.capacity() < runBytes) run.reserve(runBytes); // exactly: kept for the next commit
        run.resize(runBytes);
        for (size_t k = i; k < j; ++k)
            std::memcpy(run.data() + qint64(k - i) * len, order[k].second->bytes.constData(),
                        size_t(std::min<qint64>(len, order[k].second->bytes.size())));
        const qint64 at = h.recordOffset(order[i].first);
        const qint64 n = qint64(run.size());
        // The crash test's torn write: half a run, whose result the crash makes moot.
        journal::crashPoint([&] { (void)file->writeAt(at, run.data(), n / 2 + 1, nullptr); });
        if (!file->writeAt(at, run.data(), n, error)) return false;
        i = j;
    }
    journal::crashPoint();
    if (!file->writeRecordCount(quint32(count), error)) return false;
    file->stampModifiedAfter(before);
    journal::crashPoint();
    return scratch || file->sync(error);
}

void Table::undoApplied() {
    QString err;
    // A table that could not be put back keeps its journal: the next reader rolls it back.
    const bool restored = !applied || journal::restore(*file, image, &err);
    // The table is as before; a journal that cannot be removed rolls back, at the next reader,
    // to the very image the table now holds.
    if (journalWritten && restored) (void)journal::removeFile(dbf::journalPathFor(path), nullptr);
    applied = journalWritten = false;
}

void Table::finishCommit() {
    const bool changed = dirty();
    if (journalWritten) {
        QString err;
        const QString jp = dbf::journalPathFor(path);
        if (!journal::removeFile(jp, &err)) {
            // A journal left behind would undo this commit later: make it unusable instead.
            QFile f(jp);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
        }
    }
    if (changed) {
        QString err;
        keepIndexesAfterCommit();
        // A header that cannot be read again now is read by the next statement: every lock
        // taken starts with checkChanged, which sees the header on disk differ.
        (void)file->refresh(&err);
    }
    endTx();
}

// The equality indexes describe the file as it was before the commit (it cannot change under
// the exclusive lock): moving the changed records to their new keys makes them describe it as it
// is now, at the cost of the changed records instead of a new scan of the whole file.
void Table::keepIndexesAfterCommit() {
    overlayKeys.clear();
    dropBlocks(); // the records changed; the blocks are read again when needed
    if (indexes.empty()) return;
    const auto& h = file->header();
    const auto& changedRecords = changedInOrder();
    dbf::Cell cell;
    std::string key;
    auto keyOf = [&](const dbf::FieldDef& field, const char* bytes, qint64 size) {
        if (size < h.recordLength || bytes[0] == '*') return false; // deleted records are not indexed
        dbf::decodeCell(field, bytes, file->codec(), cell);
        return cellKey(cell, key);
    };
    QByteArray oldRecord;
    for (auto& [column, idx] : indexes) {
        const int f = fieldOf[size_t(column)];
        if (f < 0) continue;
        const dbf::FieldDef& field = h.fields[f];
        auto before = image.records.begin(); // sorted by record, as the changed records are
        for (const auto& [r, version] : changedRecords) {
            const QByteArray* bytes = &version->bytes;
            while (before != image.records.end() && before->index < r)
                ++before;
            std::string oldKey;
            bool hadKey = false;
            if (r < baseCount) {
                if (before == image.records.end() ||
                    before->index != r) { // its old bytes unknown: scan again
                    dropIndexes();
                    return;
                }
                // The old record is the new one with the journalled span put back: a span that
                // leaves the field's bytes alone leaves its key as it was.
                const qint64 lo = before->offset, hi = lo + before->bytes.size();
                if (!spanTouchesField(field, lo, hi)) continue;
                if (hi > bytes->size()) { // not a whole record: scan again
                    dropIndexes();
                    return;
                }
                oldRecord = *bytes;
                std::memcpy(oldRecord.data() + lo, before->bytes.constData(), size_t(hi - lo));
                if ((hadKey = keyOf(field, oldRecord.constData(), oldRecord.size()))) oldKey = key;
            }
            const bool hasKey = keyOf(field, bytes->constData(), bytes->size());
            if (hadKey && hasKey && oldKey == key) continue;
            if (hadKey) {
                if (auto* v = idx.find(oldKey)) {
                    auto at = std::lower_bound(v->begin(), v->end(), r);
                    if (at != v->end() && *at == r) v->erase(at);
                }
            }
            if (hasKey) {
                auto& v = idx[key];
                auto at = std::lower_bound(v.begin(), v.end(), r);
                if (at == v.end() || *at != r) v.insert(at, r);
            }
        }
    }
}

void Table::finishRollback() {
    if (applied || journalWritten) {
        undoApplied();
        QString err;
        // A header that cannot be read again now is read by the next statement: every lock
        // taken starts with checkChanged, which sees the header on disk differ.
        (void)file->refresh(&err);
        dropIndexes();
    }
    endTx();
}

void Table::endTx() {
    inTx = false;
    // The changed records' buffers serve the next transaction's (up to 4 MiB of them).
    const int len = file ? file->header().recordLength : 0;
    if (len > 0) {
        const size_t keep = size_t((4 << 20) / len);
        for (auto& [r, v] : overlay) {
            if (spareRecords.size() >= keep) break;
            if (v.bytes.size() == len) spareRecords.push_back(std::move(v.bytes));
        }
    }
    overlay.clear();
    ordered.clear();
    orderedValid = false;
    undo.clear();
    if (undo.capacity() * sizeof(Undo) > (1u << 20)) undo.shrink_to_fit();
    overlayKeys.clear();
    savepoints.clear();
    image = journal::Image{};
    imageBlocks.clear();
    if (writeBuffer.capacity() > (4u << 20)) Bytes().swap(writeBuffer);
    applied = journalWritten = false;
    baseCount = count = 0;
    if (file) {
        QString err;
        // Narrowing to shared for the open cursors never waits (see acquireRead).
        if (openCursors > 0)
            (void)file->lock(dbf::LockKind::Shared, engine->busyTimeoutMs, &err);
        else
            file->unlock();
    }
    engine->leaveTransaction(this);
}

const KeyIndex* Table::index(int column, QString* error) {
    auto it = indexes.find(column);
    if (it != indexes.end()) return &it->second;
    const int f = fieldOf[size_t(column)];
    auto& idx = indexes[column];
    if (f < 0) return &idx;
    const auto& h = file->header();
    const auto& field = h.fields[f];
    const qint64 n = h.recordCount;
    const int len = h.recordLength;
    const qint64 per = std::max<qint64>(1, kChunkBytes / std::max(1, len));
    std::vector<char> buf(size_t(per * len));
    dbf::Cell cell;
    std::string key;
    for (qint64 start = 0; start < n; start += per) {
        const qint64 k = std::min(per, n - start);
        if (!file->readRecords(start, k, buf.data(), error)) {
            indexes.erase(column);
            return nullptr;
        }
        for (qint64 i = 0; i < k; ++i) {
            const char* rec = buf.data() + i * len;
            if (rec[0] == '*') continue;
            dbf::decodeCell(field, rec, file->codec(), cell);
            if (cellKey(cell, key)) idx[key].push_back(start + i);
        }
    }
    // Built in the middle of a transaction: note the keys of every version changed so far.
    overlayKeys[column];
    for (const auto& [r, v] : overlay)
        noteOverlayKey(column, r, v.bytes);
    for (const auto& u : undo)
        if (u.had) noteOverlayKey(column, u.index, u.prev);
    return &idx;
}

// ---- Engine ----

namespace {

// SQL reaches the attached tables only: no other database file is opened or written, and no
// function hands out a pointer into the process.
int authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        for (const char* f : {"fts3_tokenizer", "load_extension", "readfile", "writefile", "edit", "zipfile"})
            if (arg2 && sqlite3_stricmp(arg2, f) == 0) return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_PRAGMA: // these open, write or hand over files or memory
        for (const char* p :
             {"writable_schema", "temp_store_directory", "data_store_directory", "key", "rekey"})
            if (arg1 && sqlite3_stricmp(arg1, p) == 0) return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

Engine::Engine() {
    sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(db_, authorize, nullptr);
    sqlite3_create_module_v2(db_, kModuleName, &kModule, this, nullptr);
}

Engine::~Engine() {
    sqlite3_close_v2(db_); // disconnects every virtual table
}

Table* Engine::find(const QString& name) const {
    auto it = tables_.find(name.toLower());
    return it == tables_.end() ? nullptr : it->second;
}

QStringList Engine::names() const {
    QStringList r;
    for (const auto& [k, t] : tables_)
        r << t->name;
    return r;
}

bool Engine::attach(const QString& name, const QString& path, QString* error) {
    if (name.trimmed().isEmpty()) {
        *error = QStringLiteral("Numele tabelei lipseste");
        return false;
    }
    if (!sqlite3_get_autocommit(db_)) {
        *error = QStringLiteral("Tabela %1 nu poate fi atasata in timpul unei tranzactii").arg(name);
        return false;
    }
    auto t = std::make_unique<Table>();
    t->engine = this;
    t->name = name;
    t->path = QFileInfo(path).absoluteFilePath();
    t->writable = true;
    t->scratch = isScratch(t->path);
    QString err;
    t->file = dbf::DbfFile::open(t->path, true, &err);
    if (!t->file) {
        t->writable = false;
        t->file = dbf::DbfFile::open(t->path, false, error);
        if (!t->file) return false;
    }
    // Recover a crashed writer's journal now, so the columns we declare are the real ones.
    if (journal::exists(dbf::journalPathFor(t->path)) && t->writable) {
        if (!t->file->lock(dbf::LockKind::Exclusive, busyTimeoutMs, &err)) {
            *error = t->busyMessage();
            return false;
        }
        const bool ok = journal::recover(*t->file, error);
        t->file->unlock();
        if (!ok) return false;
    }
    for (const auto& f : t->file->header().fields) {
        t->columns << f.name;
        t->affinity.push_back(affinityOf(f));
        t->fieldOf.push_back(int(t->fieldOf.size()));
    }
    detach(name);
    const int id = nextId_++;
    t->serial = id;
    pending_[id] = std::move(t);
    const QByteArray sql = QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2(%3)")
                               .arg(quoteIdent(name), QLatin1String(kModuleName))
                               .arg(id)
                               .toUtf8();
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &msg);
    pending_.erase(id);
    if (rc != SQLITE_OK) {
        *error =
            QStringLiteral("Tabela %1 nu poate fi atasata: %2").arg(name, QString::fromUtf8(msg ? msg : ""));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

void Engine::setScratchFolder(const QString& path) {
    scratchFolder = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const auto& [k, t] : tables_)
        t->scratch = isScratch(t->path);
}

bool Engine::isScratch(const QString& path) const {
    if (scratchFolder.isEmpty()) return false;
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return p.size() > scratchFolder.size() && p.startsWith(scratchFolder, cs) &&
           (scratchFolder.endsWith(QLatin1Char('/')) || p[scratchFolder.size()] == QLatin1Char('/'));
}

void Engine::detach(const QString& name) {
    Table* t = find(name);
    if (!t) return;
    const QByteArray sql = ("DROP TABLE temp." + quoteIdent(t->name)).toUtf8();
    sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
}

void Engine::close(const QString& name) {
    if (Table* t = find(name)) {
        t->dropIndexes();
        t->file.reset();
    }
}

bool Engine::reattachStale(QString* error) {
    std::vector<std::pair<QString, QString>> todo;
    for (const auto& [k, t] : tables_)
        if (t->stale || !t->file ||
            (!t->inTx && t->openCursors == 0 && t->file->replacedOnDisk())) // restructured by someone else
            todo.emplace_back(t->name, t->path);
    bool ok = true;
    for (const auto& [name, path] : todo) {
        QString err;
        if (!attach(name, path, &err)) {
            ok = false;
            if (error) *error = err;
        }
    }
    return ok;
}

std::unique_ptr<Table> Engine::takePending(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return nullptr;
    auto t = std::move(it->second);
    pending_.erase(it);
    return t;
}

void Engine::registered(Table* t) {
    tables_[t->name.toLower()] = t;
}

void Engine::unregistered(Table* t) {
    auto it = tables_.find(t->name.toLower());
    if (it != tables_.end() && it->second == t) tables_.erase(it);
    leaveTransaction(t);
}

void Engine::joinTransaction(Table* t) {
    if (std::find(txTables_.begin(), txTables_.end(), t) == txTables_.end()) txTables_.push_back(t);
}

void Engine::leaveTransaction(Table* t) {
    txTables_.erase(std::remove(txTables_.begin(), txTables_.end(), t), txTables_.end());
    if (txTables_.empty()) synced_ = false;
}

bool Engine::syncAll(QString* error) {
    if (synced_ || txTables_.empty()) return true;
    synced_ = true;
    std::vector<Table*> dirty;
    for (Table* t : txTables_)
        if (t->dirty()) dirty.push_back(t);
    if (dirty.empty()) return true;
    // Work tables first, then the real ones: a super-journal only when several real tables commit.
    std::stable_partition(dirty.begin(), dirty.end(), [](const Table* t) { return t->scratch; });
    const auto firstReal =
        std::find_if(dirty.begin(), dirty.end(), [](const Table* t) { return !t->scratch; });
    // With several real tables a super-journal decides the commit. Each journal names one in its
    // own folder (a journal never names a file elsewhere); those of further folders name the
    // first folder's, whose removal is the commit point.
    QString superPath;
    std::map<QString, QString> folderSuper; // folder -> its super-journal
    std::map<QString, QStringList> folderJournals;
    if (dirty.end() - firstReal > 1) {
        const QString first = QFileInfo((*firstReal)->path).absolutePath();
        const quint64 random = QRandomGenerator::global()->generate64();
        superPath = journal::superPathFor(first, qint64(QCoreApplication::applicationPid()), random);
        for (auto it = firstReal; it != dirty.end(); ++it) {
            const QString folder = QFileInfo((*it)->path).absolutePath();
            folderSuper.emplace(
                folder, journal::superPathFor(folder, qint64(QCoreApplication::applicationPid()), random));
            folderJournals[folder] << dbf::journalPathFor((*it)->path);
        }
    }
    auto superOf = [&](const Table* t) {
        return t->scratch || superPath.isEmpty() ? QString() : folderSuper[QFileInfo(t->path).absolutePath()];
    };
    auto removeSupers = [&](QString* err) {
        bool done = true;
        if (!superPath.isEmpty() && !journal::removeFile(superPath, err)) done = false; // the commit point
        for (const auto& [folder, s] : folderSuper)
            // Past the commit point the other folders' super-journals name nothing to roll back.
            if (done && s != superPath) (void)journal::removeFile(s, nullptr);
        return done;
    };
    bool ok = true;
    for (Table* t : dirty)
        if (ok && !t->prepareJournal(superOf(t), error)) ok = false;
    // The super-journals go last, before anything is applied (the first folder's at the very end):
    // until it exists, journals naming them read as committed, which is right while no table has
    // been touched, and a crash can never leave one behind with no journal to remove it.
    if (ok && !superPath.isEmpty()) {
        QStringList all;
        for (const auto& [folder, js] : folderJournals)
            all += js;
        for (const auto& [folder, s] : folderSuper)
            if (ok && s != superPath &&
                !journal::writeSuper(s, QStringList{QLatin1Char('=') + superPath} + folderJournals[folder],
                                     error))
                ok = false;
        if (ok && !journal::writeSuper(superPath, all, error)) ok = false;
    }
    for (Table* t : dirty)
        if (ok && !t->apply(error)) ok = false;
    if (ok && !removeSupers(error)) ok = false;
    if (!ok) {
        bool journalLeft = false; // a table not put back: its journal needs the super-journal to roll back
        for (Table* t : dirty) {
            t->undoApplied();
            journalLeft = journalLeft || journal::exists(dbf::journalPathFor(t->path));
        }
        // With no table journal left the super-journals name nothing to roll back; one left
        // behind is read only through a table journal that names it, and none does.
        if (!superPath.isEmpty() && !journalLeft) {
            (void)journal::removeFile(superPath, nullptr);
            for (const auto& [folder, s] : folderSuper)
                (void)journal::removeFile(s, nullptr);
        }
        synced_ = false;
        return false;
    }
    return true;
}

} // namespace sql
