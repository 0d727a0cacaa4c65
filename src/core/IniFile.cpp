// INI settings files: parsing, lookups, atomic rewrites under an inter-process lock.
#include "IniFile.h"

#include "Cp1250.h"
#include "DbfFormat.h"
#include "Money.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cmath>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ini {
namespace {

struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // entry value, trimmed, quotes kept
};

Line classify(const QString& raw) {
    Line l;
    const QString t = raw.trimmed();
    if (t.isEmpty()) return l;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        l.kind = Line::Section;
        l.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return l;
    }
    if (t.startsWith(u';')) return l; // comment
    l.kind = Line::Entry;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) {
        l.name = t;
    } else {
        l.name = t.left(eq).trimmed();
        l.value = t.mid(eq + 1).trimmed();
    }
    return l;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquote(const QString& v) {
    if (v.size() > 1 &&
        ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
        return v.mid(1, v.size() - 2);
    return v;
}

// Index range [begin, end) of the lines of the first section named `section`; begin is the
// header line. Returns false when there is none.
bool findSection(const QStringList& lines, const QString& section, qsizetype* begin, qsizetype* end) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line l = classify(lines[i]);
        if (l.kind == Line::Section && sameName(l.name, section)) {
            qsizetype j = i + 1;
            while (j < lines.size() && classify(lines[j]).kind != Line::Section)
                ++j;
            *begin = i;
            *end = j;
            return true;
        }
    }
    return false;
}

qsizetype findKey(const QStringList& lines, qsizetype begin, qsizetype end, const QString& key) {
    for (qsizetype i = begin + 1; i < end; ++i) {
        const Line l = classify(lines[i]);
        if (l.kind == Line::Entry && sameName(l.name, key)) return i;
    }
    return -1;
}

#ifdef Q_OS_WIN
class FileLock {
public:
    bool acquire(const QString& path, const QString& shown, int timeoutMs, QString* error) {
        h_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h_ == INVALID_HANDLE_VALUE) {
            if (error) *error = QStringLiteral("Nu pot deschide fisierul de blocare %1").arg(path);
            return false;
        }
        QDeadlineTimer deadline(timeoutMs);
        OVERLAPPED ov = {};
        ov.OffsetHigh = 0x100; // 2^40, far beyond any data
        while (!LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
            if (deadline.hasExpired()) {
                if (error)
                    *error =
                        QStringLiteral("Fisierul de setari %1 este ocupat de alt calculator.").arg(shown);
                return false;
            }
            QThread::msleep(2);
        }
        locked_ = true;
        return true;
    }
    ~FileLock() {
        if (h_ != INVALID_HANDLE_VALUE) {
            if (locked_) {
                OVERLAPPED ov = {};
                ov.OffsetHigh = 0x100;
                UnlockFileEx(h_, 0, 1, 0, &ov);
            }
            CloseHandle(h_);
        }
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
    bool locked_ = false;
};
#else
class FileLock {
public:
    bool acquire(const QString& path, const QString& shown, int timeoutMs, QString* error) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            if (error) *error = QStringLiteral("Nu pot deschide fisierul de blocare %1").arg(path);
            return false;
        }
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = dbf::kLockOffset;
        fl.l_len = 1;
        QDeadlineTimer deadline(timeoutMs);
        int pause = 1;
        // OFD locks belong to this open file description, so two callers in one process
        // exclude each other too; a kernel or file system without them gets classic record
        // locks (safe here: this descriptor is the only one the process has on the lock file).
        int command = F_OFD_SETLK;
        while (::fcntl(fd_, command, &fl) != 0) {
            if (errno == EINVAL && command == F_OFD_SETLK) {
                command = F_SETLK;
                continue;
            }
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
                if (error)
                    *error = QStringLiteral("Nu pot bloca fisierul de setari %1: %2")
                                 .arg(shown, QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            if (deadline.hasExpired()) {
                if (error)
                    *error =
                        QStringLiteral("Fisierul de setari %1 este ocupat de alt calculator.").arg(shown);
                return false;
            }
            QThread::msleep(pause);
            pause = std::min(pause * 2, 8);
        }
        return true;
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_); // closing the only descriptor of the description releases the OFD lock
    }

private:
    int fd_ = -1;
};
#endif

// Writes bytes to a temporary file beside path, makes it durable and renames it over path.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QString tmp = path + QStringLiteral(".tmp");
    auto fail = [&](const QString& why) {
        QFile::remove(tmp);
        if (error) *error = QStringLiteral("Nu pot scrie fisierul de setari %1: %2").arg(path, why);
        return false;
    };
#ifdef Q_OS_WIN
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(f.errorString());
        if (f.write(bytes) != bytes.size() || !f.flush()) return fail(f.errorString());
        FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(f.handle())));
    }
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(tmp.utf16()),
                     reinterpret_cast<const wchar_t*>(path.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(QStringLiteral("redenumire esuata"));
    return true;
#else
    // Only the lock holder writes the temporary file, so its fixed name is safe.
    const QByteArray tmpName = QFile::encodeName(tmp);
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    const bool existed = ::stat(target.constData(), &st) == 0;
    int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(QString::fromLocal8Bit(strerror(errno)));
    if (existed) ::fchmod(fd, st.st_mode & 07777); // keep the shared file's permissions
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const QString why = QString::fromLocal8Bit(strerror(errno));
            ::close(fd);
            return fail(why);
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return fail(why);
    }
    ::close(fd);
    if (::rename(tmpName.constData(), target.constData()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
#endif
}

} // namespace

Document Document::fromBytes(const QByteArray& bytes) {
    Document d;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = cp1250::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    d.lines_ = text.split(u'\n');
    if (!d.lines_.isEmpty() && d.lines_.back().isEmpty()) d.lines_.removeLast(); // the final line end
    return d;
}

QByteArray Document::toBytes() const {
    QByteArray out;
    for (const QString& l : lines_) {
        out += cp1250::encode(l);
        out += "\r\n";
    }
    return out;
}

bool Document::hasKey(const QString& section, const QString& key) const {
    qsizetype b, e;
    return findSection(lines_, section, &b, &e) && findKey(lines_, b, e, key) >= 0;
}

QString Document::value(const QString& section, const QString& key, const QString& fallback) const {
    qsizetype b, e;
    if (!findSection(lines_, section, &b, &e)) return fallback;
    const qsizetype i = findKey(lines_, b, e, key);
    if (i < 0) return fallback;
    return unquote(classify(lines_[i]).value);
}

void Document::setValue(const QString& section, const QString& key, const QString& value) {
    const QString v = value.trimmed();
    qsizetype b, e;
    if (!findSection(lines_, section, &b, &e)) {
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty()) lines_.append(QString());
        lines_.append(u'[' + section + u']');
        lines_.append(key + u'=' + v);
        return;
    }
    const qsizetype i = findKey(lines_, b, e, key);
    if (i >= 0) {
        lines_[i] = classify(lines_[i]).name + u'=' + v; // the key keeps its spelling
        return;
    }
    qsizetype last = b;
    for (qsizetype j = b + 1; j < e; ++j)
        if (!lines_[j].trimmed().isEmpty()) last = j;
    lines_.insert(last + 1, key + u'=' + v);
}

void Document::removeKey(const QString& section, const QString& key) {
    qsizetype b, e;
    if (!findSection(lines_, section, &b, &e)) return;
    const qsizetype i = findKey(lines_, b, e, key);
    if (i >= 0) lines_.removeAt(i);
}

void Document::removeSection(const QString& section) {
    qsizetype b, e;
    while (findSection(lines_, section, &b, &e)) {
        // The section goes with its trailing blank line; at the end of the file the blank line
        // that separated it from the section before goes too.
        lines_.remove(b, e - b);
        if (b > 0 && b == lines_.size() && lines_[b - 1].trimmed().isEmpty()) lines_.removeLast();
    }
}

QStringList Document::sections() const {
    QStringList out;
    for (const QString& raw : lines_) {
        const Line l = classify(raw);
        if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive)) out.append(l.name);
    }
    return out;
}

QStringList Document::keys(const QString& section) const {
    QStringList out;
    qsizetype b, e;
    if (!findSection(lines_, section, &b, &e)) return out;
    for (qsizetype i = b + 1; i < e; ++i) {
        const Line l = classify(lines_[i]);
        if (l.kind == Line::Entry && !out.contains(l.name, Qt::CaseInsensitive)) out.append(l.name);
    }
    return out;
}

Document load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return Document::fromBytes(f.readAll());
}

QString readString(const QString& path, const QString& section, const QString& key, const QString& fallback) {
    return load(path).value(section, key, fallback);
}

bool update(const QString& path, const std::function<bool(Document&)>& change, QString* error,
            int timeoutMs) {
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Fisierul de setari nu este stabilit.");
        return false;
    }
    FileLock lock;
    if (!lock.acquire(path + QStringLiteral(".lck"), path, timeoutMs, error)) return false;
    Document doc;
    QFile f(path);
    QByteArray before;
    const bool existed = f.exists();
    if (existed) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("Nu pot citi fisierul de setari %1").arg(path);
            return false; // never overwrite a file we could not read
        }
        before = f.readAll();
        doc = Document::fromBytes(before);
        f.close();
    }
    if (!change(doc)) return true;
    const QByteArray after = doc.toBytes();
    if (existed && after == before) return true; // nothing changed: spare the synced rewrite
    return replaceFile(path, after, error);
}

bool writeString(const QString& path, const QString& section, const QString& key, const QString& value,
                 QString* error) {
    return update(
        path,
        [&](Document& d) {
            d.setValue(section, key, value);
            return true;
        },
        error);
}

bool removeKey(const QString& path, const QString& section, const QString& key, QString* error) {
    return update(
        path,
        [&](Document& d) {
            if (!d.hasKey(section, key)) return false;
            d.removeKey(section, key);
            return true;
        },
        error);
}

bool removeSection(const QString& path, const QString& section, QString* error) {
    return update(
        path,
        [&](Document& d) {
            if (!d.sections().contains(section, Qt::CaseInsensitive)) return false;
            d.removeSection(section);
            return true;
        },
        error);
}

QString formatNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    QString s = QString::number(value, 'f', 10);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    if (s == QStringLiteral("-0")) s = QStringLiteral("0");
    return s;
}

double parseNumber(const QString& text, bool* ok) {
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    bool good = re.match(t).hasMatch();
    double v = good ? t.toDouble(&good) : 0.0;
    if (!good || !std::isfinite(v)) {
        if (ok) *ok = false;
        return 0.0;
    }
    if (ok) *ok = true;
    // Plain decimal text rounds exactly on its digits (2.00005 is 2.0001, which the binary
    // double just below it would not give).
    double r;
    if (const std::optional<Money> exact = Money::parse(t))
        r = double(exact->units()) / Money::kScale;
    else
        r = std::round(v * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r; // no negative zero
}

} // namespace ini
