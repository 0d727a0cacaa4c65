// The SQLite virtual-table module over dBASE files: attached tables, their write overlay and commits.
#pragma once

#include "DbfFormat.h"
#include "Journal.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace sql {

enum class Affinity { Text, Integer, Real };

// Makes a vector's new elements default-initialised: a buffer sized to be read or copied over at
// once is not zeroed first.
template <typename T> struct NoInitAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = NoInitAllocator<U>; };
    using std::allocator<T>::allocator;
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};
using Bytes = std::vector<char, NoInitAllocator<char>>;

// An equality index: the records holding each key, in record order. Open addressing over the keys'
// hashes, so a lookup touches a slot, its entry and the records; a key whose records all went keeps
// its empty entry until the index is dropped.
class KeyIndex {
public:
    [[nodiscard]] const std::vector<qint64>* find(const std::string& key) const;
    [[nodiscard]] std::vector<qint64>* find(const std::string& key) {
        return const_cast<std::vector<qint64>*>(std::as_const(*this).find(key));
    }
    std::vector<qint64>& operator[](const std::string& key); // adds the key when it is missing
    [[nodiscard]] size_t size() const { return entries_.size(); }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 entry = 0; // index in entries_ + 1; 0 for a free slot
    };
    struct Entry {
        std::string key;
        std::vector<qint64> records;
    };
    std::vector<Slot> slots_; // a power of two, at most half full
    std::vector<Entry> entries_;
    static quint64 hashOf(const std::string& key);
    void grow();
};

// One attached table file. Owned by its virtual table; the engine keeps a pointer by name.
struct Table {
    class Engine* engine = nullptr;
    QString name; // logical name as attached
    QString path;
    std::unique_ptr<dbf::DbfFile> file;
    bool writable = false;
    bool scratch = false;           // a work file under the scratch folder: no journal, no fsync
    QList<QByteArray> columns;      // as declared to SQLite
    std::vector<Affinity> affinity; // per declared column
    std::vector<int> fieldOf;       // declared column -> field of the current header, -1 when gone
    bool stale = false;             // the file's columns changed on disk: re-attach before the next statement
    int serial = 0;                 // tells this attachment from earlier ones of the same name

    // Transaction state: changed records live in the overlay; the undo log serves savepoints and
    // gives open cursors the snapshot they started with.
    // A changed record; [lo, hi) holds every byte written to it in this transaction (the rest is
    // as in the file), which is all its journal keeps.
    struct Version {
        QByteArray bytes;
        size_t seq = 0;
        quint32 lo = 0, hi = 0;
    };
    struct Undo {
        qint64 index;
        bool had;
        QByteArray prev;
        size_t prevSeq;
        qint64 prevCount;
        quint32 prevLo = 0, prevHi = 0;
    };
    bool inTx = false;
    qint64 baseCount = 0; // records in the file when the transaction began
    qint64 count = 0;     // records including those appended
    std::unordered_map<qint64, Version> overlay;
    std::vector<Undo> undo;
    std::map<int, size_t> savepoints;
    bool journalWritten = false;
    bool applied = false;
    journal::Image image;
    std::vector<std::shared_ptr<const Bytes>> imageBlocks; // the blocks the image's records point into
    Bytes writeBuffer; // gathers runs of records for the file, kept between commits (at most 4 MiB)
    // The overlay in record order, sorted once for the journal, the writes and the indexes.
    std::vector<std::pair<qint64, const Version*>> ordered;
    bool orderedValid = false;
    const std::vector<std::pair<qint64, const Version*>>& changedInOrder();
    std::vector<QByteArray> spareRecords; // buffers of the last transaction's records, for the next one's
    qint64 journalBytes = 0;              // size of the last journal written
    QByteArray blank; // a blank record of the current layout, set when a write transaction begins
    std::vector<bool> nullIsBlank; // per field: writing NULL leaves a blank record's bytes as they are
    dbf::Cell cell;                // reused by writes, so long texts do not allocate per cell

    int openCursors = 0;
    // Equality indexes over the file's records (not the overlay), built on first use.
    std::unordered_map<int, KeyIndex> indexes;
    // For each indexed column, every key a changed record has held in this transaction (a superset:
    // SQLite checks each candidate again).
    std::unordered_map<int, std::unordered_map<std::string, std::vector<qint64>>> overlayKeys;
    // Blocks of the file's records kept for lookups (see cachedBlock); cursors hold theirs.
    std::unordered_map<qint64, std::shared_ptr<const Bytes>> blocks;
    qint64 blockBytes = 0;
    std::shared_ptr<const Bytes> cachedBlock(qint64 index, qint64* start, qint64* count, QString* error);
    void dropBlocks() {
        blocks.clear();
        blockBytes = 0;
    }
    // What we know of the file's contents, forgotten when someone else may have changed it.
    void dropIndexes() {
        indexes.clear();
        overlayKeys.clear();
        dropBlocks();
    }
    void noteOverlayKey(int column, qint64 index, const QByteArray& bytes);

    [[nodiscard]] bool dirty() const { return !overlay.empty() || count != baseCount; }
    qint64 pendingBytes() const // memory held for uncommitted changes
    {
        qint64 n = 0;
        for (const auto& [r, v] : overlay)
            n += v.bytes.size() + qint64(sizeof v) + 16;
        for (const auto& u : undo)
            n += u.prev.size() + qint64(sizeof u);
        return n;
    }
    qint64 fileCount() const { return file ? file->header().recordCount : 0; }
    qint64 visibleCount() const { return inTx ? count : fileCount(); }

    [[nodiscard]] bool acquireRead(QString* error); // shared lock, hot-journal recovery, refresh when changed
    void releaseRead();
    [[nodiscard]] bool beginWrite(QString* error); // exclusive lock for the whole write transaction
    [[nodiscard]] bool checkChanged(QString* error);
    [[nodiscard]] bool recoverHotJournal(QString* error); // the caller holds the exclusive lock
    void remapColumns();
    void noteBlank(); // blank and nullIsBlank for the current layout
    [[nodiscard]] bool recordBytes(qint64 index, QByteArray* out, QString* error);
    // Writes a value into declared column of a record's bytes as an UPDATE or INSERT stores it
    // (fresh: the bytes are a blank record), widening [lo, hi) to the bytes written. Fails on a
    // value the column cannot hold, with the message naming the table.
    [[nodiscard]] bool writeValue(int column, sqlite3_value* v, bool fresh, QByteArray* bytes, quint32* lo,
                                  quint32* hi, QString* error);
    // Record index as it now stands with declared columns columnsSet[k] set to values[k], and the
    // span [lo, hi) written; nothing is changed yet (setRecord does that).
    [[nodiscard]] bool updatedRecord(qint64 index, const std::vector<int>& columnsSet,
                                     sqlite3_value* const* values, QByteArray* bytes, quint32* lo,
                                     quint32* hi, QString* error);
    void setRecord(qint64 index, const QByteArray& bytes, quint32 lo, quint32 hi); // [lo, hi): bytes written
    void rollbackTo(int savepoint);
    void releaseSavepoint(int savepoint);
    [[nodiscard]] bool prepareJournal(const QString& superPath, QString* error);
    [[nodiscard]] bool apply(QString* error);
    void undoApplied();
    void finishCommit();
    void keepIndexesAfterCommit();
    void finishRollback();
    void endTx();
    const KeyIndex* index(int column, QString* error);
    QString busyMessage() const;
};

class Engine {
public:
    Engine();
    ~Engine();

    sqlite3* db() const { return db_; }
    int busyTimeoutMs = dbf::kDefaultBusyTimeoutMs;
    QString folder;
    // Tables whose file lies under this folder are work files of the run: their commits write no
    // journal and no fsync (a crash loses nothing the run still needs), but stay all or nothing.
    QString scratchFolder;
    void setScratchFolder(const QString& path);
    [[nodiscard]] bool isScratch(const QString& path) const;

    [[nodiscard]] bool attach(const QString& name, const QString& path, QString* error);
    void detach(const QString& name);
    Table* find(const QString& name) const;
    QStringList names() const;
    // Closes a table's file (before a structural change) and re-attaches it afterwards.
    void close(const QString& name);
    [[nodiscard]] bool reattachStale(QString* error);

    // Module callbacks reach these.
    std::unique_ptr<Table> takePending(int id);
    void registered(Table* t);
    void unregistered(Table* t);
    void joinTransaction(Table* t);
    void leaveTransaction(Table* t);
    [[nodiscard]] bool syncAll(QString* error);

private:
    sqlite3* db_ = nullptr;
    std::map<QString, Table*> tables_; // lower-case name -> table
    std::map<int, std::unique_ptr<Table>> pending_;
    int nextId_ = 1;
    std::vector<Table*> txTables_;
    bool synced_ = false;
};

} // namespace sql
