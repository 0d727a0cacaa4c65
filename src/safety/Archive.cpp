// The .G21 backup archive: parallel deflate of the entries in listing order, streamed inflate with checks.
#include "Archive.h"

#include "DbfFormat.h"
#include "FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kBlock = 1 << 20;               // read and write blocks
constexpr qint64 kSpillBytes = 32ll << 20;       // a compressed entry beyond this waits in a work file
constexpr qint64 kMinEntryBytes = 4 + 1 + 4 + 8; // name length, 1-byte name, size, shortest stream
constexpr qint64 kMaxEntrySize = 0x7fffffff;

const dbf::TextCodec& codePage() {
    return dbf::TextCodec::forName("windows-1250");
}

void putInt(QByteArray& out, qint32 v) {
    const auto u = quint32(v);
    const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff)};
    out.append(b, 4);
}

qint32 getInt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return qint32(quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24));
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// ---- writing ----

// The compressed bytes of one entry: in memory, or past kSpillBytes in a work file.
class Compressed {
public:
    bool append(const char* data, qint64 n, QString* error) {
        if (!spill_ && mem_.size() + n > kSpillBytes) {
            spill_ =
                std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/termiva-g21-XXXXXX"));
            if (!spill_->open() || spill_->write(mem_) != mem_.size()) {
                setError(error, QStringLiteral("Nu pot scrie fisierul de lucru al arhivei."));
                return false;
            }
            mem_.clear();
        }
        if (spill_) {
            if (spill_->write(data, n) != n) {
                setError(error, QStringLiteral("Nu pot scrie fisierul de lucru al arhivei."));
                return false;
            }
            return true;
        }
        mem_.append(data, n);
        return true;
    }
    bool copyTo(QFile& out, QString* error) {
        if (!spill_) {
            if (out.write(mem_) != mem_.size()) {
                setError(error, QStringLiteral("Nu pot scrie arhiva %1").arg(out.fileName()));
                return false;
            }
            return true;
        }
        spill_->seek(0);
        QByteArray block;
        for (;;) {
            block = spill_->read(kBlock);
            if (block.isEmpty())
                return spill_->atEnd() ||
                       (setError(error, QStringLiteral("Nu pot citi fisierul de lucru al arhivei.")), false);
            if (out.write(block) != block.size()) {
                setError(error, QStringLiteral("Nu pot scrie arhiva %1").arg(out.fileName()));
                return false;
            }
        }
    }

private:
    QByteArray mem_;
    std::unique_ptr<QTemporaryFile> spill_;
};

struct Job {
    QString path;
    QByteArray name;
    qint64 size = 0; // bytes read
    Compressed data;
    bool done = false;
    bool ok = false;
    QString error;
};

// One complete zlib stream of the file, read in blocks.
bool compressFile(Job& job) {
    QFile in(job.path);
    if (!in.open(QIODevice::ReadOnly)) {
        job.error = QStringLiteral("Nu pot citi fisierul %1").arg(QDir::toNativeSeparators(job.path));
        return false;
    }
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        job.error = QStringLiteral("Compresia nu poate porni.");
        return false;
    }
    std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&z, [](z_stream* s) { deflateEnd(s); });
    QByteArray inBuf(int(kBlock), Qt::Uninitialized);
    QByteArray outBuf(int(kBlock), Qt::Uninitialized);
    qint64 total = 0;
    qint64 got = in.read(inBuf.data(), kBlock);
    for (;;) {
        if (got < 0) {
            job.error = QStringLiteral("Nu pot citi fisierul %1").arg(QDir::toNativeSeparators(job.path));
            return false;
        }
        total += got;
        if (total > kMaxEntrySize) {
            job.error = QStringLiteral("Fisierul %1 este prea mare pentru o salvare.")
                            .arg(QDir::toNativeSeparators(job.path));
            return false;
        }
        // Look one block ahead so the last block goes in with Z_FINISH.
        QByteArray next(int(kBlock), Qt::Uninitialized);
        const qint64 nextGot = got > 0 ? in.read(next.data(), kBlock) : 0;
        const int flush = (got == 0 || nextGot == 0) ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        z.avail_in = uInt(got);
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            z.avail_out = uInt(outBuf.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                job.error =
                    QStringLiteral("Compresia a esuat pentru %1").arg(QDir::toNativeSeparators(job.path));
                return false;
            }
            const qint64 produced = outBuf.size() - qint64(z.avail_out);
            if (produced > 0 && !job.data.append(outBuf.constData(), produced, &job.error)) return false;
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (flush == Z_FINISH) break;
        inBuf.swap(next);
        got = nextGot;
    }
    job.size = total;
    if (total < 1) {
        job.error = QStringLiteral("Fisierul %1 este gol.").arg(QDir::toNativeSeparators(job.path));
        return false;
    }
    return true;
}

// ---- reading ----

// Buffered bytes of the archive, from a file or from memory.
class Reader {
public:
    explicit Reader(QFile* file) : file_(file) {}
    explicit Reader(const QByteArray& bytes) : buf_(bytes), end_(bytes.size()), eof_(true) {}
    explicit Reader(const std::function<QByteArray()>& more) : more_(&more) {}

    qint64 available() const { return end_ - pos_; }
    const char* data() const { return buf_.constData() + pos_; }
    void consume(qint64 n) { pos_ += n; }
    // Reads more; false at the end of the file (or on a read error, see failed()).
    bool refill() {
        if (eof_) return false;
        if (more_) {
            const QByteArray block = (*more_)();
            if (block.isEmpty()) {
                eof_ = true;
                return false;
            }
            buf_ = available() == 0 ? block : buf_.mid(pos_, end_ - pos_) + block;
            pos_ = 0;
            end_ = buf_.size();
            return true;
        }
        if (pos_ > 0) {
            const qint64 keep = end_ - pos_;
            if (keep > 0) std::memmove(buf_.data(), buf_.constData() + pos_, size_t(keep));
            end_ = keep;
            pos_ = 0;
        }
        if (buf_.size() < end_ + kBlock) buf_.resize(end_ + kBlock);
        const qint64 n = file_->read(buf_.data() + end_, kBlock);
        if (n < 0) failed_ = true;
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        end_ += n;
        return true;
    }
    // Makes n bytes available; false when the archive ends first.
    bool need(qint64 n) {
        while (available() < n)
            if (!refill()) return false;
        return true;
    }
    bool failed() const { return failed_; }

private:
    QFile* file_ = nullptr;
    const std::function<QByteArray()>* more_ = nullptr;
    QByteArray buf_;
    qint64 pos_ = 0, end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

// Where the entries go. begin() may answer "skip" (the stream is still read to its end).
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool begin(const QString& name, qint64 size, bool skip, QString* error) = 0;
    virtual bool write(const char* data, qint64 n, QString* error) = 0;
    virtual bool end(bool ok, QString* error) = 0;
};

const QString kDamaged = QStringLiteral("Arhiva este deteriorata");

bool readEntries(Reader& r, qint64 fileSize, Sink& sink, QString* error, const ArchiveProgress& progress) {
    if (!r.need(4)) {
        setError(error, kDamaged + QStringLiteral(": lipseste numarul de fisiere."));
        return false;
    }
    const qint32 count = getInt(r.data());
    r.consume(4);
    if (count < 1 || (fileSize >= 0 && qint64(count) > (fileSize - 4) / kMinEntryBytes)) {
        setError(error, kDamaged + QStringLiteral(": numarul de fisiere (%1) nu este posibil.").arg(count));
        return false;
    }
    QSet<QString> seen;
    QByteArray out(int(kBlock), Qt::Uninitialized);
    for (qint32 i = 0; i < count; ++i) {
        if (progress) progress(i, count);
        if (!r.need(4)) {
            setError(error, kDamaged + QStringLiteral(": fisierul %1 lipseste.").arg(i + 1));
            return false;
        }
        const qint32 nameLength = getInt(r.data());
        r.consume(4);
        if (nameLength < 1 || nameLength > 255 || !r.need(nameLength + 4)) {
            setError(error, kDamaged + QStringLiteral(": numele fisierului %1 este incorect.").arg(i + 1));
            return false;
        }
        const QByteArray raw(r.data(), nameLength);
        r.consume(nameLength);
        const qint32 size = getInt(r.data());
        r.consume(4);
        if (!IsBareEntryName(raw)) {
            setError(error, kDamaged + QStringLiteral(": numele \"%1\" nu este un nume de fisier.")
                                           .arg(codePage().decode(raw.constData(), int(raw.size()))));
            return false;
        }
        const QString name = codePage().decode(raw.constData(), int(raw.size()));
        if (seen.contains(name.toUpper())) {
            setError(error, kDamaged + QStringLiteral(": fisierul %1 apare de doua ori.").arg(name));
            return false;
        }
        seen.insert(name.toUpper());
        if (size < 1) {
            setError(error, kDamaged + QStringLiteral(": marimea fisierului %1 este incorecta.").arg(name));
            return false;
        }
        if (!sink.begin(name, size, IsEngineSideFile(name), error)) return false;

        z_stream z{};
        if (inflateInit(&z) != Z_OK) {
            sink.end(false, nullptr);
            setError(error, QStringLiteral("Decompresia nu poate porni."));
            return false;
        }
        std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&z, [](z_stream* s) { inflateEnd(s); });
        qint64 left = size; // bytes still to write; the rest of a longer stream is dropped
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (r.available() == 0 && !r.refill()) break;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(r.data()));
            z.avail_in = uInt(std::min<qint64>(r.available(), 1 << 30));
            const uInt offered = z.avail_in;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            r.consume(offered - z.avail_in);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
            const qint64 produced = std::min<qint64>(out.size() - qint64(z.avail_out), left);
            if (produced > 0 && !sink.write(out.constData(), produced, error)) {
                sink.end(false, nullptr);
                return false;
            }
            left -= produced;
        }
        if (rc != Z_STREAM_END || left > 0) {
            sink.end(false, nullptr);
            setError(error,
                     r.failed()
                         ? QStringLiteral("Nu pot citi arhiva.")
                         : kDamaged + QStringLiteral(": datele fisierului %1 sunt incomplete.").arg(name));
            return false;
        }
        if (!sink.end(true, error)) return false;
    }
    if (progress) progress(count, count);
    return true;
}

// Each entry into folder/.name.part, renamed over folder/name when whole.
class FolderSink final : public Sink {
public:
    FolderSink(const QString& folder, QStringList* names) : folder_(folder), names_(names) {}
    ~FolderSink() override {
        if (file_.isOpen()) {
            file_.close();
            file_.remove();
        }
    }
    bool begin(const QString& name, qint64, bool skip, QString* error) override {
        skip_ = skip;
        name_ = name;
        if (skip) return true;
        file_.setFileName(QDir(folder_).filePath(QStringLiteral(".") + name + QStringLiteral(".part")));
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setError(
                error,
                QStringLiteral("Nu pot scrie fisierul %1").arg(QDir::toNativeSeparators(file_.fileName())));
            return false;
        }
        return true;
    }
    bool write(const char* data, qint64 n, QString* error) override {
        if (skip_) return true;
        if (file_.write(data, n) != n) {
            setError(
                error,
                QStringLiteral("Nu pot scrie fisierul %1").arg(QDir::toNativeSeparators(file_.fileName())));
            return false;
        }
        return true;
    }
    bool end(bool ok, QString* error) override {
        if (skip_) return true;
        const bool flushed = file_.flush();
        file_.close();
        const QString target = QDir(folder_).filePath(name_);
        if (!ok || !flushed || !RenameReplacing(file_.fileName(), target)) {
            file_.remove();
            if (ok)
                setError(error,
                         QStringLiteral("Nu pot scrie fisierul %1").arg(QDir::toNativeSeparators(target)));
            return false;
        }
        if (names_) names_->append(name_);
        return true;
    }

private:
    QString folder_;
    QStringList* names_;
    QFile file_;
    QString name_;
    bool skip_ = false;
};

class MemorySink final : public Sink {
public:
    explicit MemorySink(const std::function<void(const QString&, const QByteArray&)>& f) : f_(f) {}
    bool begin(const QString& name, qint64, bool skip, QString*) override {
        name_ = name;
        skip_ = skip;
        bytes_.clear();
        return true;
    }
    bool write(const char* data, qint64 n, QString*) override {
        if (f_ && !skip_) bytes_.append(data, n);
        return true;
    }
    bool end(bool ok, QString*) override {
        if (ok && f_ && !skip_) f_(name_, bytes_);
        return true;
    }

private:
    const std::function<void(const QString&, const QByteArray&)>& f_;
    QString name_;
    QByteArray bytes_;
    bool skip_ = false;
};

} // namespace

bool IsEngineSideFile(const QString& fileName) {
    const QString n = fileName.toLower();
    if (n.endsWith(QLatin1String("-journal")) || n.endsWith(QLatin1String(".lck"))) return true;
    if (n.startsWith(QLatin1String(".termiva-")) && n.endsWith(QLatin1String(".super"))) return true;
    return n.startsWith(QLatin1Char('.')) &&
           (n.contains(QLatin1String(".tmp")) || n.endsWith(QLatin1String(".part")));
}

bool IsBareEntryName(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = quint8(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':')
            return false; // separators, drive letters, NUL and control characters
    }
    // Names Windows cannot hold as given (a trailing dot or blank is dropped by the system).
    return !name.endsWith('.') && !name.endsWith(' ');
}

bool WriteArchive(const QStringList& files, const QString& target, QString* error,
                  const ArchiveProgress& progress, int threads) {
    if (files.isEmpty()) {
        setError(error, QStringLiteral("Nu am ce salva."));
        return false;
    }
    const int total = int(files.size());
    std::vector<std::unique_ptr<Job>> jobs;
    QSet<QString> seen;
    for (const QString& path : files) {
        auto job = std::make_unique<Job>();
        job->path = path;
        const QString name = QFileInfo(path).fileName();
        job->name = codePage().encode(name);
        if (!IsBareEntryName(job->name) ||
            codePage().decode(job->name.constData(), int(job->name.size())) != name ||
            seen.contains(name.toUpper())) {
            setError(error, QStringLiteral("Numele %1 nu poate intra intr-o salvare.").arg(name));
            return false;
        }
        seen.insert(name.toUpper());
        jobs.push_back(std::move(job));
    }

    const QFileInfo ti(target);
    const QString partial =
        ti.absoluteDir().filePath(QStringLiteral(".") + ti.fileName() + QStringLiteral(".tmp"));
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, QStringLiteral("Nu pot scrie arhiva %1").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    auto abandon = [&](const QString& why) {
        out.close();
        out.remove();
        setError(error, why);
        return false;
    };

    // Workers take entries in order; at most `window` finished entries wait for the writer, so
    // memory stays bounded whatever the folder holds.
    const int workers = std::max(1, std::min(threads > 0 ? threads : QThread::idealThreadCount(), total));
    const int window = workers * 2;
    std::mutex m;
    std::condition_variable cv;
    int next = 0, written = 0;
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (;;) {
            int i;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return stop || next >= total || next < written + window; });
                if (stop || next >= total) return;
                i = next++;
            }
            Job& job = *jobs[size_t(i)];
            const bool ok = compressFile(job);
            {
                std::lock_guard lock(m);
                job.ok = ok;
                job.done = true;
            }
            cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t)
        pool.emplace_back(work);
    auto finishPool = [&] {
        {
            std::lock_guard lock(m);
            stop = true;
        }
        cv.notify_all();
        for (std::thread& t : pool)
            t.join();
    };

    QByteArray head;
    putInt(head, total);
    bool ok = out.write(head) == head.size();
    QString why =
        ok ? QString() : QStringLiteral("Nu pot scrie arhiva %1").arg(QDir::toNativeSeparators(target));
    for (int i = 0; ok && i < total; ++i) {
        if (progress) progress(i, total);
        Job& job = *jobs[size_t(i)];
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return job.done; });
        }
        if (!job.ok) {
            ok = false;
            why = job.error;
            break;
        }
        QByteArray entry;
        putInt(entry, qint32(job.name.size()));
        entry.append(job.name);
        putInt(entry, qint32(job.size));
        if (out.write(entry) != entry.size() || !job.data.copyTo(out, &why)) {
            ok = false;
            if (why.isEmpty())
                why = QStringLiteral("Nu pot scrie arhiva %1").arg(QDir::toNativeSeparators(target));
            break;
        }
        job.data = Compressed();
        {
            std::lock_guard lock(m);
            written = i + 1;
        }
        cv.notify_all();
    }
    finishPool();
    if (!ok) return abandon(why);
    if (!out.flush() || !SyncFile(out)) {
        return abandon(QStringLiteral("Nu pot scrie arhiva %1").arg(QDir::toNativeSeparators(target)));
    }
    out.close();
    if (!RenameReplacing(partial, target)) {
        out.remove();
        setError(error, QStringLiteral("Nu pot inlocui arhiva %1").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    if (progress) progress(total, total);
    return true;
}

bool ExtractArchive(const QString& archive, const QString& folder, QString* error,
                    const ArchiveProgress& progress, QStringList* names) {
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Nu pot deschide arhiva %1").arg(QDir::toNativeSeparators(archive)));
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("Dosarul %1 nu exista.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    Reader r(&in);
    FolderSink sink(folder, names);
    return readEntries(r, in.size(), sink, error, progress);
}

bool ReadArchiveBytes(const QByteArray& archive, QString* error,
                      const std::function<void(const QString&, const QByteArray&)>& sink) {
    Reader r(archive);
    MemorySink s(sink);
    return readEntries(r, archive.size(), s, error, {});
}

bool CheckArchiveStream(qint64 size, const std::function<QByteArray()>& more, QString* error) {
    static const std::function<void(const QString&, const QByteArray&)> none;
    Reader r(more);
    MemorySink s(none);
    return readEntries(r, size, s, error, {});
}
