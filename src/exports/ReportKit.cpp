// Safe names, the report snapshot, output folders swapped into place and whole-file writes.
#include "ReportKit.h"

#include "Database.h"
#include "DbfFormat.h"
#include "FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace reports {

namespace {

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Free when nothing of that name exists (a broken link counts as taken).
bool isFree(const QString& path) {
    const QFileInfo fi(path);
    return !fi.exists() && !fi.isSymLink();
}

} // namespace

QString SafeFileName(const QString& text) {
    static const QString illegal = QStringLiteral("<>:\"/\\|?*");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F || illegal.contains(c)) ? QChar(u'_') : c;
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace()))
        out.chop(1);
    if (out.trimmed().isEmpty()) return QStringLiteral("nespecificat");
    return out;
}

QString SheetNames::take(const QString& text, const QString& fallback) {
    static const QString illegal = QStringLiteral("[]:*?/\\");
    auto clean = [](const QString& t) {
        QString s;
        for (const QChar c : t)
            s += (illegal.contains(c) || c.unicode() < 0x20) ? QChar(u'_') : c;
        s = s.trimmed();
        // A leading or trailing apostrophe is refused by spreadsheet programs.
        while (s.startsWith(u'\''))
            s.remove(0, 1);
        while (s.endsWith(u'\''))
            s.chop(1);
        return s.trimmed().left(31).trimmed();
    };
    QString base = clean(text);
    if (base.isEmpty()) base = clean(fallback);
    if (base.isEmpty()) base = QStringLiteral("Foaie");
    QString name = base;
    for (int n = 2; taken_.contains(name.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()).trimmed() + suffix;
    }
    taken_.insert(name.toCaseFolded());
    return name;
}

// ---------------------------------------------------------------------------------------------

ReportSnapshot::ReportSnapshot(sql::Database& db, QString tempFolder)
    : db_(db), tempFolder_(std::move(tempFolder)) {}

ReportSnapshot::~ReportSnapshot() {
    drop();
}

void ReportSnapshot::drop() {
    if (attached_) db_.detach(name_);
    attached_ = false;
    if (!path_.isEmpty()) QFile::remove(path_);
    path_.clear();
    name_.clear();
    rows_ = 0;
}

QString ReportSnapshot::table() const {
    return name_;
}
QString ReportSnapshot::path() const {
    return path_;
}

bool ReportSnapshot::copy(const QString& selectSql, const QVariantList& params, QString* error) {
    drop();
    // The copy's layout: each result column takes the type and width of the column it comes from.
    QList<dbf::FieldSpec> specs;
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = selectSql.toUtf8();
        if (sqlite3_prepare_v2(db_.handle(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK ||
            !st) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
            sqlite3_finalize(st);
            return fail(error, QStringLiteral("Interogarea raportului este gresita: ") + msg);
        }
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        std::map<QString, std::unique_ptr<dbf::DbfFile>> files;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const QString column = QString::fromUtf8(sqlite3_column_name(st, i));
            const char* table = sqlite3_column_table_name(st, i);
            const char* origin = sqlite3_column_origin_name(st, i);
            if (!table || !origin)
                return fail(
                    error,
                    QStringLiteral("Coloana %1 a copiei de lucru nu vine dintr-o tabela.").arg(column));
            const QString tableName = QString::fromUtf8(table);
            auto& file = files[tableName.toUpper()];
            if (!file) {
                const QString tablePath = db_.tablePath(tableName);
                if (tablePath.isEmpty()) return fail(error, QStringLiteral("Nu gasesc tabela ") + tableName);
                QString err;
                file = dbf::DbfFile::open(tablePath, false, &err);
                if (!file) return fail(error, err);
            }
            const int at = file->header().fieldIndex(QByteArray(origin).toUpper());
            if (at < 0)
                return fail(error, QStringLiteral("Nu gasesc coloana %1 in tabela %2")
                                       .arg(QString::fromUtf8(origin), tableName));
            const dbf::FieldDef& f = file->header().fields[at];
            dbf::FieldSpec field;
            field.name = column.toUpper();
            field.type = f.type == dbf::FieldType::Memo ? dbf::FieldType::Character : f.type;
            field.width = f.type == dbf::FieldType::Memo ? 254 : f.width;
            field.decimals = f.decimals;
            specs.append(field);
        }
    }
    if (!QDir().mkpath(tempFolder_))
        return fail(error, QStringLiteral("Nu pot crea dosarul de lucru ") + tempFolder_);
    for (int n = 0; n < 1000 && path_.isEmpty(); ++n) {
        const QString name = QStringLiteral("Snap%1").arg(n);
        const QString path = tempFolder_ + QStringLiteral("/") + name + QStringLiteral(".dbf");
        if (isFree(path) && !db_.hasTable(name)) {
            path_ = path;
            name_ = name;
        }
    }
    if (path_.isEmpty())
        return fail(error, QStringLiteral("Nu gasesc un nume liber pentru tabelele de lucru."));
    QString err;
    if (!dbf::createTable(path_, specs, &err) || !db_.attach(name_, path_, &err)) {
        QFile::remove(path_);
        path_.clear();
        name_.clear();
        return fail(error, err);
    }
    attached_ = true;
    // One statement: it reads every source table under one set of shared locks.
    if (!db_.exec(QStringLiteral("INSERT INTO %1 %2").arg(name_, selectSql), params, &err)) {
        drop();
        return fail(error, err);
    }
    rows_ = db_.changes();
    return true;
}

// ---------------------------------------------------------------------------------------------

OutputFolder::OutputFolder(QString target) : target_(QDir::cleanPath(std::move(target))) {}

OutputFolder::~OutputFolder() {
    // An unfinished build folder is a work folder next to the target; one that cannot be removed
    // now holds no part of the finished output, which was never put in place.
    if (!committed_ && !build_.isEmpty()) (void)DeleteFolder(build_);
}

QString OutputFolder::path() const {
    return build_;
}

bool OutputFolder::begin(QString* error) {
    const QFileInfo t(target_);
    const QString parent = t.absolutePath();
    if (t.fileName().isEmpty() || !QDir().mkpath(parent))
        return fail(error, QStringLiteral("\rNu pot crea directorul ") + parent);
    for (int n = 0; n < 100; ++n) {
        const QString candidate =
            parent + QStringLiteral("/.") + t.fileName() + QStringLiteral(".nou%1").arg(n);
        if (isFree(candidate) || DeleteFolder(candidate)) {
            if (QDir().mkdir(candidate)) {
                build_ = candidate;
                return true;
            }
        }
    }
    return fail(error, QStringLiteral("\rNu pot crea directorul ") + target_);
}

bool OutputFolder::commit(QString* error) {
    if (build_.isEmpty() || committed_)
        return fail(error,
                    QStringLiteral("\rDirectorul ") + target_ + QStringLiteral(" nu a fost pregatit."));
    const QString cannot = QStringLiteral("\rDirectorul ") + target_ +
                           QStringLiteral(" nu poate fi inlocuit!") + QStringLiteral("\r") +
                           QStringLiteral("Inchideti toate fisierele deschise din el si reincercati!");
    QString old;
    const QFileInfo t(target_);
    if (t.exists() || t.isSymLink()) {
        if (!t.isDir() || t.isSymLink()) return fail(error, cannot);
        for (int n = 0; n < 100 && old.isEmpty(); ++n) {
            const QString candidate =
                t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".vechi%1").arg(n);
            if (isFree(candidate) || DeleteFolder(candidate)) old = candidate;
        }
        if (old.isEmpty() || !QDir().rename(target_, old)) return fail(error, cannot);
    }
    if (!QDir().rename(build_, target_)) {
        // The old folder goes back where it was; the new build is removed by the destructor.
        if (!old.isEmpty()) QDir().rename(old, target_);
        return fail(error, cannot);
    }
    committed_ = true;
    build_ = target_;
    if (!old.isEmpty())
        (void)DeleteFolder(old); // the new one is in place; a leftover of the old one harms nothing
    return true;
}

// ---------------------------------------------------------------------------------------------

bool WriteFileAtomically(const QString& target, const QByteArray& bytes, QString* error) {
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("\rNu pot scrie fisierul ") + QDir::toNativeSeparators(target));
    if (out.write(bytes) != bytes.size() || !out.commit())
        return fail(error, QStringLiteral("\rNu pot scrie fisierul ") + QDir::toNativeSeparators(target));
    return true;
}

bool CopyFileAtomically(const QString& source, const QString& target, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("\rNu pot citi fisierul ") + QDir::toNativeSeparators(source));
    return WriteFileAtomically(target, in.readAll(), error);
}

// ---------------------------------------------------------------------------------------------

namespace {

QString cannotWrite(const QString& target) {
    return QStringLiteral("\rNu pot scrie fisierul ") + QDir::toNativeSeparators(target);
}

#ifndef Q_OS_WIN
// Asks the disk to start writing a range now, so the final sync has less to wait for.
void startWriting(int fd, qint64 from, qint64 to) {
#ifdef Q_OS_LINUX
    if (to > from) sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

bool syncData(int fd) {
#if defined(Q_OS_LINUX)
    return fdatasync(fd) == 0;
#else
    return fsync(fd) == 0;
#endif
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}

constexpr qint64 kStartEvery = qint64(1) << 20; // bytes written before the disk is asked to start

// The files replaced by new ones, removed on a thread of their own once the new ones are in place:
// freeing a large file's blocks can take longer than writing its successor, and the clerk need not
// wait for it. What is still queued when the program ends is removed before it exits.
class OldFiles {
public:
    static OldFiles& instance() {
        static OldFiles files;
        return files;
    }
    ~OldFiles() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // A free hidden name beside target for the old file, linked to it so that the rename of the new
    // file over target does not free the old one; empty when there is no old file or the file
    // system links no files (the rename then frees it, as it always did).
    std::string keepAside(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::string base = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".vechi";
        for (int n = 0; n < 1000; ++n) {
            const std::string aside = base + std::to_string(n);
            if (pending(aside)) continue;
            if (::link(target.c_str(), aside.c_str()) == 0) return aside;
            if (errno != EEXIST) return {};
            // Left by a run that ended before removing it: it goes too, under this name later.
            remove(aside);
        }
        return {};
    }

    void remove(const std::string& path) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(path);
            queued_.insert(path);
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        work_.notify_one();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return queued_.empty(); });
    }

private:
    OldFiles() = default;

    bool pending(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return queued_.count(path) != 0;
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return; // quitting with nothing left
            const std::string path = queue_.front();
            queue_.pop_front();
            lock.unlock();
            ::unlink(path.c_str()); // one that cannot go stays hidden and is taken again next time
            lock.lock();
            queued_.erase(path);
            if (queued_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, idle_;
    std::deque<std::string> queue_;
    std::set<std::string> queued_; // queued or being removed
    std::thread thread_;
    bool quit_ = false;
};
#endif

} // namespace

void WaitForReplacedFiles() {
#ifndef Q_OS_WIN
    OldFiles::instance().wait();
#endif
}

NewFiles::~NewFiles() {
    discard();
}

void NewFiles::discard() {
    for (File& f : files_) {
#ifndef Q_OS_WIN
        if (f.fd >= 0) ::close(f.fd);
#endif
        if (!f.temp.isEmpty()) QFile::remove(f.temp);
    }
    files_.clear();
}

int NewFiles::create(const QString& target, QString* error) {
    File f;
    f.target = QFileInfo(target).absoluteFilePath();
#ifndef Q_OS_WIN
    const QFileInfo t(f.target);
    const QByteArray base = QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName());
    for (int n = 0; n < 1000 && f.fd < 0; ++n) {
        const QByteArray temp = base + ".nou" + QByteArray::number(n);
        f.fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f.fd >= 0)
            f.temp = QFile::decodeName(temp);
        else if (errno != EEXIST)
            break;
    }
    if (f.fd < 0) {
        fail(error, cannotWrite(target));
        return -1;
    }
    // A file replaced keeps the permissions it had.
    struct stat old;
    if (::stat(QFile::encodeName(f.target).constData(), &old) == 0) fchmod(f.fd, old.st_mode & 07777);
#endif
    files_.push_back(std::move(f));
    return int(files_.size()) - 1;
}

bool NewFiles::append(int file, const char* data, qint64 size, QString* error) {
    if (file < 0 || size_t(file) >= files_.size()) return fail(error, QStringLiteral("\rFisier necunoscut"));
    File& f = files_[size_t(file)];
#ifdef Q_OS_WIN
    f.bytes.append(data, size);
#else
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(f.fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(error, cannotWrite(f.target));
        done += n;
    }
    f.size += size;
    if (f.size - f.started >= kStartEvery) {
        startWriting(f.fd, f.started, f.size);
        f.started = f.size;
    }
#endif
    return true;
}

bool NewFiles::commit(QStringList* renamed, QString* error) {
#ifdef Q_OS_WIN
    for (File& f : files_) {
        if (!WriteFileAtomically(f.target, f.bytes, error)) return false;
        if (renamed) *renamed << f.target;
    }
    files_.clear();
    return true;
#else
    // Every file's writing starts before the first wait, so the disk takes them together.
    for (File& f : files_)
        startWriting(f.fd, f.started, f.size);
    for (File& f : files_) {
        const bool synced = syncData(f.fd);
        const bool closed = ::close(f.fd) == 0;
        f.fd = -1;
        if (!synced || !closed) return fail(error, cannotWrite(f.target));
    }
    QStringList folders;
    OldFiles& old = OldFiles::instance();
    std::vector<std::string> replaced;
    // The replaced files go once the folders are synced, so their freeing does not delay that.
    const auto removeReplaced = [&] {
        for (const std::string& aside : replaced)
            old.remove(aside);
    };
    for (File& f : files_) {
        const QByteArray target = QFile::encodeName(f.target);
        const std::string aside = old.keepAside(target.toStdString());
        if (std::rename(QFile::encodeName(f.temp).constData(), target.constData()) != 0) {
            if (!aside.empty()) ::unlink(aside.c_str()); // the old file is still in place
            removeReplaced();
            return fail(error, cannotWrite(f.target));
        }
        if (!aside.empty()) replaced.push_back(aside);
        f.temp.clear();
        if (renamed) *renamed << f.target;
        const QString folder = QFileInfo(f.target).absolutePath();
        if (!folders.contains(folder)) folders << folder;
    }
    files_.clear();
    for (const QString& folder : folders)
        if (!syncFolder(folder)) {
            removeReplaced();
            return fail(error, QStringLiteral("\rNu pot scrie in ") + folder);
        }
    removeReplaced();
    return true;
#endif
}

} // namespace reports
