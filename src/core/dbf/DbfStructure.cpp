// Structural operations: create, pack, add/drop columns, change a width, detach the index file.
// Each rewrite goes to a temporary file in the same folder that is renamed over the original.
#include "DbfFileUtil.h"
#include "Clock.h"
#include "DbfFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

using namespace fileutil;

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool journalPresent(const QString& path, QString* error)
{
    if (!QFileInfo::exists(journalPathFor(path)))
        return false;
    fail(error, QStringLiteral("Tabela %1 are o scriere neterminata (jurnalul %2); deschideti intai baza "
                               "de date in program pentru a fi refacuta, apoi reluati operatia.")
                    .arg(shown(path), shown(journalPathFor(path))));
    return true;
}

void syncFolder(const QString& path)
{
    const QByteArray dir = encoded(QFileInfo(path).absolutePath());
    int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A temporary sibling file, removed unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(const QString& target) : target_(target) {}
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }
    // keepMode: the mode of the file being replaced; 0 for a new table (the umask decides).
    bool create(mode_t keepMode, QString* error)
    {
        const QFileInfo fi(target_);
        const QString stem = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".tmp");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = encoded(stem + QString::number(QRandomGenerator::global()->generate(), 36));
            fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                name_ = name;
                if (keepMode)
                    ::fchmod(fd_, keepMode & 07777);
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        return fail(error, QStringLiteral("Nu se poate crea un fisier temporar langa %1: %2").arg(shown(target_), sysError()));
    }
    int fd() const { return fd_; }
    bool write(const char* p, qint64 len, qint64 offset, QString* error)
    {
        if (!pwriteAll(fd_, p, len, offset))
            return fail(error, QStringLiteral("Nu se poate scrie fisierul temporar pentru %1: %2").arg(shown(target_), sysError()));
        return true;
    }
    bool finish(QString* error)
    {
        if (::fsync(fd_) != 0 && errno != EINVAL)
            return fail(error, QStringLiteral("Nu se poate salva pe disc fisierul temporar pentru %1: %2").arg(shown(target_), sysError()));
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    // Atomically replaces the target.
    bool renameOver(QString* error)
    {
        if (::rename(name_.constData(), encoded(target_).constData()) != 0)
            return fail(error, QStringLiteral("Tabela %1 nu poate fi inlocuita: %2").arg(shown(target_), sysError()));
        name_.clear();
        syncFolder(target_);
        return true;
    }
    // Puts the file at the target only when no file is there yet.
    bool linkNew(QString* error)
    {
        const QByteArray target = encoded(target_);
        if (::link(name_.constData(), target.constData()) == 0) {
            syncFolder(target_);
            return true; // the temporary name is removed by the destructor
        }
        if (errno == EEXIST)
            return fail(error, QStringLiteral("Tabela %1 exista deja.").arg(shown(target_)));
        // Some network file systems have no hard links: fall back to a checked rename.
        struct stat st;
        if (::stat(target.constData(), &st) == 0)
            return fail(error, QStringLiteral("Tabela %1 exista deja.").arg(shown(target_)));
        return renameOver(error);
    }

private:
    QString target_;
    QByteArray name_;
    int fd_ = -1;
};

// Opens the table for a rewrite: exclusive lock on the file the path names now, no pending journal.
std::unique_ptr<DbfFile> openExclusive(const QString& path, int timeoutMs, QString* error)
{
    if (journalPresent(path, error))
        return nullptr;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::unique_ptr<DbfFile> f = DbfFile::open(path, true, error);
        if (!f)
            return nullptr;
        if (!f->lock(LockKind::Exclusive, timeoutMs, error))
            return nullptr;
        if (f->replacedOnDisk())
            continue; // another rewrite finished while we waited: lock the new file
        if (!f->refresh(error))
            return nullptr;
        if (journalPresent(path, error))
            return nullptr;
        return f;
    }
    fail(error, QStringLiteral("Tabela %1 este rescrisa continuu de alt program; incercati din nou.").arg(shown(path)));
    return nullptr;
}

mode_t modeOf(const DbfFile& f)
{
    struct stat st;
    if (::fstat(f.fd(), &st) == 0)
        return st.st_mode;
    return 0644;
}

using RecordMapper = std::function<bool(const char* in, QByteArray& out)>; // false: drop the record

// Writes header (with the final count patched in) and mapped records to a temp file, renames it.
bool rewrite(DbfFile& src, QByteArray header, int newRecordLength, const RecordMapper& map, QString* error)
{
    TempFile tmp(src.path());
    if (!tmp.create(modeOf(src), error))
        return false;
    const Header& h = src.header();
    const qint64 chunk = qMax<qint64>(1, (1 << 20) / qMax<int>(1, h.recordLength));
    QByteArray in, out(newRecordLength, ' '), outBuf;
    qint64 written = 0;
    qint64 pos = header.size();
    for (qint64 i = 0; i < h.recordCount; i += chunk) {
        const qint64 n = qMin(chunk, h.recordCount - i);
        in.resize(n * h.recordLength);
        if (!src.readRecords(i, n, in.data(), error))
            return false;
        outBuf.clear();
        for (qint64 k = 0; k < n; ++k) {
            if (map(in.constData() + k * h.recordLength, out)) {
                outBuf.append(out);
                ++written;
            }
        }
        if (!tmp.write(outBuf.constData(), outBuf.size(), pos, error))
            return false;
        pos += outBuf.size();
    }
    if (written > qint64(UINT32_MAX))
        return fail(error, QStringLiteral("Tabela %1 are prea multe inregistrari.").arg(shown(src.path())));
    const QDate today = Clock::today();
    header[1] = char(qBound(0, today.year() - 1900, 255));
    header[2] = char(today.month());
    header[3] = char(today.day());
    for (int b = 0; b < 4; ++b)
        header[4 + b] = char((quint64(written) >> (8 * b)) & 0xFF);
    header[28] = 0; // any index file no longer matches the rows
    const char eof = 0x1A;
    if (!tmp.write(header.constData(), header.size(), 0, error) || !tmp.write(&eof, 1, pos, error))
        return false;
    return tmp.finish(error) && tmp.renameOver(error);
}

// Restructuring writes the plain layout; refuse tables whose columns that layout cannot keep.
bool plainLayout(const DbfFile& f, QString* error)
{
    for (const FieldDef& d : f.header().fields) {
        switch (d.type) {
        case FieldType::Character: case FieldType::Numeric: case FieldType::Float: case FieldType::Date:
        case FieldType::Logical:
            break;
        default:
            return fail(error, QStringLiteral("Tabela %1 are coloana %2 de un tip care nu poate fi pastrat "
                                              "la schimbarea structurii.")
                                   .arg(shown(f.path()), QString::fromLatin1(d.name)));
        }
    }
    if (!f.header().systemFields.isEmpty())
        return fail(error, QStringLiteral("Tabela %1 are coloane ascunse care nu pot fi pastrate la schimbarea "
                                          "structurii.")
                               .arg(shown(f.path())));
    return true;
}

FieldSpec specOf(const FieldDef& d)
{
    FieldSpec s;
    s.name = QString::fromLatin1(d.name);
    s.type = d.type;
    s.width = d.width;
    s.decimals = d.decimals;
    return s;
}

QByteArray headerFor(const DbfFile& f, const QList<FieldDef>& fields)
{
    QByteArray h = buildHeader(fields, 0, Clock::today());
    h[29] = char(f.header().languageDriver); // the bytes keep their code page
    return h;
}

bool withContext(const QString& path, QString* error)
{
    if (error && !error->contains(shown(path)))
        *error = QStringLiteral("Tabela %1: %2").arg(shown(path), *error);
    return false;
}

// Copies kept fields (old index -> new index) into a blank new record.
struct FieldCopy {
    int from;
    int to;
};

} // namespace

QString journalPathFor(const QString& tablePath) { return tablePath + QStringLiteral("-journal"); }

bool createTable(const QString& path, const QList<FieldSpec>& columns, QString* error)
{
    QList<FieldDef> fields;
    if (!layoutFields(columns, &fields, error))
        return withContext(path, error);
    if (QFileInfo::exists(path))
        return fail(error, QStringLiteral("Tabela %1 exista deja.").arg(shown(path)));
    if (journalPresent(path, error))
        return false;
    TempFile tmp(path);
    if (!tmp.create(0, error))
        return false;
    QByteArray bytes = buildHeader(fields, 0, Clock::today());
    bytes.append(char(0x1A));
    if (!tmp.write(bytes.constData(), bytes.size(), 0, error) || !tmp.finish(error))
        return false;
    return tmp.linkNew(error);
}

bool packTable(const QString& path, QString* error, int timeoutMs)
{
    std::unique_ptr<DbfFile> f = openExclusive(path, timeoutMs, error);
    if (!f)
        return false;
    const Header& h = f->header();
    QByteArray header(h.headerLength, '\0');
    if (!f->readAt(0, header.data(), header.size(), error))
        return false;
    return rewrite(*f, header, h.recordLength, [](const char* in, QByteArray& out) {
        if (in[0] == '*')
            return false;
        std::memcpy(out.data(), in, size_t(out.size()));
        return true;
    }, error);
}

namespace {

bool restructure(const QString& path, int timeoutMs, QString* error,
                 const std::function<bool(const DbfFile&, QList<FieldSpec>*, QList<FieldCopy>*)>& plan,
                 const std::function<void(const FieldDef&, const char*, const FieldDef&, char*)>& copy)
{
    std::unique_ptr<DbfFile> f = openExclusive(path, timeoutMs, error);
    if (!f)
        return false;
    if (!plainLayout(*f, error))
        return false;
    QList<FieldSpec> specs;
    QList<FieldCopy> copies;
    if (!plan(*f, &specs, &copies))
        return false;
    QList<FieldDef> fields;
    if (!layoutFields(specs, &fields, error))
        return withContext(path, error);
    Header nh;
    nh.fields = fields;
    nh.recordLength = quint16(fields.last().offset + fields.last().width);
    const QByteArray blank = blankRecord(nh);
    const QList<FieldDef> oldFields = f->header().fields;
    return rewrite(*f, headerFor(*f, fields), nh.recordLength, [&](const char* in, QByteArray& out) {
        std::memcpy(out.data(), blank.constData(), size_t(blank.size()));
        out[0] = in[0] == '*' ? '*' : ' ';
        for (const FieldCopy& c : copies)
            copy(oldFields[c.from], in, fields[c.to], out.data());
        return true;
    }, error);
}

void copySame(const FieldDef& from, const char* in, const FieldDef& to, char* out)
{
    std::memcpy(out + to.offset, in + from.offset, size_t(qMin(from.width, to.width)));
}

} // namespace

bool addColumns(const QString& path, const QList<FieldSpec>& columns, QString* error, int timeoutMs)
{
    if (columns.isEmpty())
        return fail(error, QStringLiteral("Nu s-a cerut nicio coloana noua pentru tabela %1.").arg(shown(path)));
    return restructure(path, timeoutMs, error, [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
        const QList<FieldDef>& old = f.header().fields;
        for (int i = 0; i < old.size(); ++i) {
            specs->append(specOf(old[i]));
            copies->append({i, i});
        }
        for (const FieldSpec& s : columns) {
            if (f.header().fieldIndex(s.name.trimmed().toLatin1()) >= 0)
                return fail(error, QStringLiteral("Tabela %1 are deja coloana %2.").arg(shown(path), s.name.trimmed().toUpper()));
            specs->append(s);
        }
        return true;
    }, copySame);
}

bool dropColumns(const QString& path, const QStringList& columns, QString* error, int timeoutMs)
{
    if (columns.isEmpty())
        return fail(error, QStringLiteral("Nu s-a cerut nicio coloana de sters din tabela %1.").arg(shown(path)));
    return restructure(path, timeoutMs, error, [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
        const QList<FieldDef>& old = f.header().fields;
        QList<bool> dropped(old.size(), false);
        for (const QString& c : columns) {
            const int i = f.header().fieldIndex(c.trimmed().toLatin1());
            if (i < 0)
                return fail(error, QStringLiteral("Tabela %1 nu are coloana %2.").arg(shown(path), c.trimmed().toUpper()));
            dropped[i] = true;
        }
        for (int i = 0; i < old.size(); ++i) {
            if (dropped[i])
                continue;
            copies->append({i, int(specs->size())});
            specs->append(specOf(old[i]));
        }
        if (specs->isEmpty())
            return fail(error, QStringLiteral("Tabela %1 nu poate ramane fara nicio coloana.").arg(shown(path)));
        return true;
    }, copySame);
}

bool setColumnWidth(const QString& path, const QString& column, int width, QString* error, int timeoutMs)
{
    return restructure(path, timeoutMs, error, [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
        const QList<FieldDef>& old = f.header().fields;
        const int target = f.header().fieldIndex(column.trimmed().toLatin1());
        if (target < 0)
            return fail(error, QStringLiteral("Tabela %1 nu are coloana %2.").arg(shown(path), column.trimmed().toUpper()));
        const FieldType t = old[target].type;
        if (t != FieldType::Character && t != FieldType::Numeric && t != FieldType::Float)
            return fail(error, QStringLiteral("Latimea coloanei %1 din tabela %2 nu poate fi schimbata (tipul ei are "
                                              "latime fixa).")
                                   .arg(QString::fromLatin1(old[target].name), shown(path)));
        for (int i = 0; i < old.size(); ++i) {
            FieldSpec s = specOf(old[i]);
            if (i == target)
                s.width = width;
            specs->append(s);
            copies->append({i, i});
        }
        return true;
    }, [](const FieldDef& from, const char* in, const FieldDef& to, char* out) {
        if (from.width == to.width || to.type == FieldType::Character) {
            copySame(from, in, to, out); // text is cut at the new width; the rest stays blank
            return;
        }
        // Numbers keep their stored text right-aligned; one that no longer fits becomes blank.
        const char* p = in + from.offset;
        int b = 0, e = from.width;
        while (b < e && (p[b] == ' ' || p[b] == '\0'))
            ++b;
        while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
            --e;
        if (e - b <= to.width)
            std::memcpy(out + to.offset + to.width - (e - b), p + b, size_t(e - b));
    });
}

void detachIndex(const QString& path)
{
    const QByteArray native = encoded(path);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 32) {
        ::close(fd);
        return;
    }
    // Best effort, as documented: a flag that cannot be cleared leaves the table as readable
    // as before (the index file is what the engine never uses), so a failure changes nothing.
    const char zero = 0;
    (void)pwriteAll(fd, &zero, 1, 28);
    ::fsync(fd);
    ::close(fd);
    const QFileInfo fi(path);
    QDir dir(fi.absolutePath());
    const QString stem = fi.completeBaseName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        const QFileInfo e(name);
        if (e.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0
            && e.suffix().compare(QLatin1String("mdx"), Qt::CaseInsensitive) == 0)
            dir.remove(name);
    }
}

} // namespace dbf
