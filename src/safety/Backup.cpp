// Backups of the data folder: staging under the tables' shared locks, the archive, the restore by renames and
// its recovery.
#include "Backup.h"

#include "AppContext.h"
#include "Database.h"
#include "DbfFormat.h"
#include "FileRoutines.h"
#include "FolderLock.h"
#include "Journal.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void phase(const BackupProgress& p, const QString& caption) {
    if (p.phase) p.phase(caption);
}

bool isTable(const QString& name) {
    return name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}

// Copies source to target (a fresh file) and makes it durable when asked.
bool copyFile(const QString& source, const QString& target, bool durable) {
    QFile::remove(target);
    if (!QFile::copy(source, target)) return false;
    if (!durable) return true;
    QFile f(target);
    return f.open(QIODevice::ReadWrite) && SyncFile(f);
}

// Moves a file: a rename when both sides are on one file system, else a durable copy first.
bool moveFile(const QString& source, const QString& target) {
    if (RenameReplacing(source, target)) return true;
    return MoveByCopy(source, target);
}

// The marker of a restore's stage, written whole or not at all.
bool writeMarker(const QString& path, const QByteArray& bytes) {
    const QString partial = path + QStringLiteral(".new");
    QFile f(partial);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush() ||
        !SyncFile(f))
        return false;
    f.close();
    return RenameReplacing(partial, path);
}

QByteArray readMarker(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files a restore moves aside: the non-empty regular files directly in the folder, the
// empty ones a restored file replaces, and the journals (a journal must never meet the restored
// table); never the lock files, which other programs hold open.
QStringList filesToSetAside(const QString& folder, const QStringList& incoming) {
    QSet<QString> replaced;
    for (const QString& n : incoming)
        replaced.insert(n.toUpper());
    QStringList names;
    const QFileInfoList list = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : list) {
        const QString n = fi.fileName();
        if (fi.isSymLink() || n.endsWith(QLatin1String(".lck"), Qt::CaseInsensitive)) continue;
        if (fi.size() > 0 || replaced.contains(n.toUpper()) || IsEngineSideFile(n)) names << n;
    }
    return names;
}

// The stage a restore reached: 1 old files going aside, 2 new files going in, 3 every new file in
// place (the old ones still to go to DataBAK), 4 DataBAK emptied and receiving them.
const char* const kMarker = "stare";
const char* const kNewList = "noi.lst"; // names of the restored files, one a line

void crashPoint() {
    sql::journal::crashPoint();
}

} // namespace

QStringList ListDataFiles(const QString& folder) {
    QStringList names;
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : list)
        if (!fi.isSymLink() && fi.isFile() && fi.size() > 0 && !IsEngineSideFile(fi.fileName()))
            names << fi.fileName();
    return names;
}

bool ClearFolderFiles(const QString& folder) {
    bool ok = true;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ok = QFile::remove(dir.filePath(name)) && ok;
    return ok;
}

bool CheckRegisterFolder(const QString& folder, QString* error) {
    static const QList<QPair<const char*, QStringList>> required = {
        {"Cereri.dbf",
         {"NRCRT", "LUNADEC", "LUNACRT", "SUBSEMN", "CNP", "ADRESA", "NR_MEMBRI", "TVENIT", "CUANTUM",
          "NR_LUNI", "TOTAL", "STATUT", "NR_CERE", "DATACERE"}},
        {"Oameni.dbf", {"NROM", "NRCRT", "TITULAR", "CNP", "VENIT", "CALITATE"}},
        {"Log.dbf", {"IDLOG", "DATAL", "ORA", "ACTIUNE", "UTILIZATOR"}},
    };
    for (const auto& [table, columns] : required) {
        const QString path = ExistingTableFile(QDir(folder).filePath(QLatin1String(table)));
        if (path.isEmpty()) {
            setError(error, QStringLiteral("Lipseste tabela %1.").arg(QLatin1String(table)));
            return false;
        }
        QString why;
        const auto file = dbf::DbfFile::open(path, false, &why);
        if (!file) {
            setError(error, why);
            return false;
        }
        QSet<QString> have;
        for (const dbf::FieldDef& f : file->header().fields)
            have.insert(QString::fromLatin1(f.name).toUpper());
        for (const QString& c : columns) {
            if (!have.contains(c)) {
                setError(error, QStringLiteral("Tabela %1 nu are coloana %2.").arg(QLatin1String(table), c));
                return false;
            }
        }
    }
    return true;
}

QString StageDataFolder(AppContext& context, QString* error, bool* busy) {
    if (busy) *busy = false;
    const QString dataFolder = context.dataFolder;
    const QStringList names = ListDataFiles(dataFolder);
    if (names.isEmpty()) {
        setError(error, QStringLiteral("Dosarul de date %1 nu contine fisiere.").arg(native(dataFolder)));
        return {};
    }
    const QDir data(dataFolder);
    // A writer that died in a commit left a journal: reading the table through the engine puts
    // the table back first.
    sql::Database& db = context.db();
    for (const QString& name : db.tableNames()) {
        const QString path = db.tablePath(name);
        if (QFileInfo(path).absoluteDir() == QDir(data.absolutePath()) &&
            QFileInfo::exists(dbf::journalPathFor(path))) {
            sql::Query q(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(name));
            // Reading the table rolls a left-over journal back; the count is not needed, and a journal
            // that stays is caught just below.
            (void)q.exec();
            (void)q.next();
        }
    }
    const QString staging = NewTempDir(context.tempFolder, QStringLiteral("SaveRA"));
    if (staging.isEmpty()) {
        setError(error, QStringLiteral("Nu pot crea dosarul de lucru al salvarii."));
        return {};
    }
    // Every table under its shared lock, all held together while the files are copied.
    std::vector<std::unique_ptr<dbf::DbfFile>> locks;
    for (const QString& name : names) {
        if (!isTable(name)) continue;
        QString why;
        auto file = dbf::DbfFile::open(data.filePath(name), false, &why);
        if (!file) continue; // not a readable table: copied as any other file
        if (!file->lock(dbf::LockKind::Shared, dbf::kDefaultBusyTimeoutMs * 2, &why)) {
            // The staging copy only; nothing of the data folder is touched.
            (void)DeleteFolder(staging);
            setError(error, why);
            if (busy) *busy = true;
            return {};
        }
        if (QFileInfo::exists(dbf::journalPathFor(data.filePath(name)))) {
            // The staging copy only; nothing of the data folder is touched.
            (void)DeleteFolder(staging);
            setError(
                error,
                QStringLiteral("Tabela %1 are o scriere neterminata. Porniti programul din nou.").arg(name));
            return {};
        }
        locks.push_back(std::move(file));
    }
    for (const QString& name : names) {
        if (!copyFile(data.filePath(name), QDir(staging).filePath(name), false)) {
            // The staging copy only; nothing of the data folder is touched.
            (void)DeleteFolder(staging);
            setError(error, QStringLiteral("Nu pot copia fisierul %1").arg(native(data.filePath(name))));
            return {};
        }
    }
    return staging;
}

bool MakeBackupFile(AppContext& context, const QString& target, SafetyMessage* failure,
                    const BackupProgress& progress) {
    auto fail = [&](const QString& text, const QString& detail) {
        if (failure) *failure = {QStringLiteral("Salvare"), text, detail};
        return false;
    };
    phase(progress, QStringLiteral("Pregatesc datele..."));
    QString why;
    bool busy = false;
    const QString staging = StageDataFolder(context, &why, &busy);
    if (staging.isEmpty())
        return fail(busy ? QStringLiteral("\rBaza de date este ocupata\rde alt calculator!")
                         : QStringLiteral("Nu pot scrie pe harddisk!!"),
                    why);
    const QStringList names = ListDataFiles(staging);
    QStringList files;
    for (const QString& name : names)
        if (isTable(name)) DetachIndex(QDir(staging).filePath(name));
    for (const QString& name : ListDataFiles(staging)) // the detached indexes are gone
        files << QDir(staging).filePath(name);
    phase(progress, QStringLiteral("Salvez datele..."));
    const bool ok = WriteArchive(files, target, &why, progress.step);
    // The staging copy only; the archive is written or the failure is reported below.
    (void)DeleteFolder(staging);
    if (!ok) return fail(QStringLiteral("\rEroare la salvare!"), why);
    return true;
}

bool OpenBackupFile(const QString& archive, const QString& folder, QString* error,
                    const BackupProgress& progress) {
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("Nu pot crea dosarul %1").arg(native(folder)));
        return false;
    }
    phase(progress, QStringLiteral("Deschid baza de date..."));
    return ExtractArchive(archive, folder, error, progress.step);
}

QString RestoreWorkFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Restaurare.tmp"));
}

bool RecoverInterruptedRestore(const QString& dataFolder, const QString& backupFolder, QString* error) {
    const QString work = RestoreWorkFolder(dataFolder);
    if (!QFileInfo(work).isDir()) return true;
    const QDir data(dataFolder), w(work), oldDir(w.filePath(QStringLiteral("old"))),
        newDir(w.filePath(QStringLiteral("new")));
    const QByteArray stage = readMarker(w.filePath(QLatin1String(kMarker))).trimmed();
    bool ok = true;
    if (stage == "1" || stage == "2") {
        // Cut short while files moved: the restored ones that got in go, the old ones come back.
        if (stage == "2") {
            const QList<QByteArray> lines = readMarker(w.filePath(QLatin1String(kNewList))).split('\n');
            for (const QByteArray& line : lines) {
                const QString name = QString::fromUtf8(line).trimmed();
                if (!name.isEmpty() && !QFileInfo::exists(newDir.filePath(name)) &&
                    QFileInfo::exists(data.filePath(name)))
                    ok = QFile::remove(data.filePath(name)) && ok;
            }
        }
        for (const QString& name : oldDir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            ok = RenameReplacing(oldDir.filePath(name), data.filePath(name)) && ok;
        // As RenameReplacing: a folder that refuses fsync keeps the file system's own order.
        (void)SyncFolder(dataFolder);
    } else if (stage == "3" || stage == "4") {
        // Every new file is in place: only the move of the old ones into DataBAK was left. DataBAK
        // is emptied once (stage 4 records that), so a move cut short resumes without losing any.
        if (backupFolder.isEmpty() || !QDir().mkpath(backupFolder))
            return true; // the data folder is whole; the old files wait in the work folder
        if (stage == "3") {
            // A file of an earlier restore that cannot be removed only stays beside the ones
            // moved in now (a file of the same name is replaced by the move).
            (void)ClearFolderFiles(backupFolder);
            writeMarker(w.filePath(QLatin1String(kMarker)), "4");
        }
        bool moved = true;
        for (const QString& name : oldDir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            moved = moveFile(oldDir.filePath(name), QDir(backupFolder).filePath(name)) && moved;
        if (!moved) return true; // tried again at the next start
    }
    // No marker: only the staging of the new files had begun; the data folder was never touched.
    if (!ok) {
        setError(
            error,
            QStringLiteral("Restaurarea intrerupta nu a putut fi anulata in %1").arg(native(dataFolder)));
        return false;
    }
    // Only the spent work copy; the restored data are in place.
    (void)DeleteFolder(work);
    // As RenameReplacing: a folder that refuses fsync keeps the file system's own order.
    (void)SyncFolder(dataFolder);
    return true;
}

bool EnterDataFolder(const QString& dataFolder, const QString& backupFolder, QString* error, int timeoutMs) {
    DataFolderLock& lock = DataFolderLock::process();
    if (QFileInfo(RestoreWorkFolder(dataFolder)).isDir()) {
        if (!lock.acquire(dataFolder, DataFolderLock::Exclusive, timeoutMs, error)) return false;
        if (!RecoverInterruptedRestore(dataFolder, backupFolder, error)) return false;
    }
    return lock.acquire(dataFolder, DataFolderLock::Shared, timeoutMs, error);
}

bool RestoreBackup(AppContext& context, const QString& archive, SafetyMessage* failure,
                   const BackupProgress& progress) {
    const QString title = QStringLiteral("Restaurare date");
    auto fail = [&](const QString& t, const QString& text, const QString& detail) {
        if (failure) *failure = {t, text, detail};
        return false;
    };
    const QString dataFolder = context.dataFolder;
    const QString backupFolder = QDir(context.programFolder).filePath(QStringLiteral("DataBAK"));
    const QString unpacked = NewTempDir(context.tempFolder, QStringLiteral("GMT"));
    if (unpacked.isEmpty())
        return fail(QStringLiteral("Incarcare date"), QStringLiteral("\rNu pot scrie pe harddisk!"),
                    QStringLiteral("Nu pot crea dosarul temporar GMT."));
    struct Cleanup {
        QString path;
        ~Cleanup() { (void)DeleteFolder(path); }
    } cleanup{unpacked};

    // 1. The archive, whole, holding a register: nothing has been touched yet.
    phase(progress, QStringLiteral("Desfac baza de date..."));
    QString why;
    if (!ExtractArchive(archive, unpacked, &why, progress.step))
        return fail(title, QStringLiteral("Restaurare esuata!"), why);
    const QStringList incoming = ListDataFiles(unpacked);
    if (incoming.isEmpty())
        return fail(title, QStringLiteral("Restaurare esuata!"),
                    QStringLiteral("Arhiva nu contine fisiere."));
    if (!CheckRegisterFolder(unpacked, &why))
        return fail(title, QStringLiteral("\rSalvarea nu contine\ro baza de date Termiva!"), why);

    // 2. The run's tables closed, and no other program on the folder.
    sql::Database& db = context.db();
    const bool wasOpen = !db.tableNames().isEmpty();
    for (const QString& name : db.tableNames())
        db.detach(name);
    DataFolderLock& lock = DataFolderLock::process();
    const bool heldShared = lock.held() && !lock.exclusive() && lock.folder() == QDir::cleanPath(dataFolder);
    // The folder as the run held it before: the shared lock taken again (or the lock let go),
    // the tables reopened. A run that could not take its shared lock back works unguarded
    // against another program's restore, so the clerk is told to start the program again.
    auto failReopened = [&](const QString& text, const QString& detail) {
        bool relocked = true;
        if (heldShared)
            relocked = lock.acquire(dataFolder, DataFolderLock::Shared, 0);
        else if (lock.held())
            lock.release();
        // Reopening what was open before: a database that cannot be opened says so at its next use.
        if (wasOpen) (void)context.openDatabase();
        return fail(title, relocked ? text : text + QStringLiteral("\rPorniti programul din nou!"), detail);
    };
    if (!lock.acquire(dataFolder, DataFolderLock::Exclusive, 2000, &why))
        return failReopened(QStringLiteral("\rBaza de date este folosita\rsi de alt calculator!"), why);
    if (!RecoverInterruptedRestore(dataFolder, backupFolder, &why))
        return failReopened(QStringLiteral("Restaurare esuata!"), why);

    // 3. The new files staged in the data folder's work folder, on its own file system, synced.
    const QString work = RestoreWorkFolder(dataFolder);
    const QDir data(dataFolder), w(work), oldDir(w.filePath(QStringLiteral("old"))),
        newDir(w.filePath(QStringLiteral("new")));
    bool ok = QDir().mkpath(oldDir.path()) && QDir().mkpath(newDir.path());
    for (const QString& name : incoming) {
        if (!ok) break;
        ok = copyFile(QDir(unpacked).filePath(name), newDir.filePath(name), true);
        crashPoint();
    }
    QByteArray list;
    for (const QString& name : incoming)
        list += name.toUtf8() + '\n';
    ok = ok && SyncFolder(newDir.path()) && writeMarker(w.filePath(QLatin1String(kNewList)), list) &&
         writeMarker(w.filePath(QLatin1String(kMarker)), "1");
    crashPoint();
    if (!ok) {
        // A work folder left behind holds only a copy; the next restore starts with a new one.
        (void)DeleteFolder(work);
        return failReopened(QStringLiteral("Restaurare esuata!"),
                            QStringLiteral("Nu pot scrie in dosarul de date %1").arg(native(dataFolder)));
    }

    // 4. The current files aside, then the new ones in, by renames; each stage recorded first.
    for (const QString& name : filesToSetAside(dataFolder, incoming)) {
        if (!(ok = RenameReplacing(data.filePath(name), oldDir.filePath(name)))) break;
        crashPoint();
    }
    ok = ok && SyncFolder(oldDir.path()) && writeMarker(w.filePath(QLatin1String(kMarker)), "2");
    crashPoint();
    for (const QString& name : incoming) {
        if (!ok) break;
        ok = RenameReplacing(newDir.filePath(name), data.filePath(name));
        crashPoint();
    }
    ok = ok && SyncFolder(dataFolder) && writeMarker(w.filePath(QLatin1String(kMarker)), "3");
    crashPoint();
    if (!ok) {
        // Put back what was there: the same steps a later start takes after a crash.
        if (!RecoverInterruptedRestore(dataFolder, backupFolder, &why))
            // The folder holds old and new files mixed: the run keeps the exclusive lock and its
            // tables closed, so nobody works on it, and the next start puts the old files back.
            return fail(title, QStringLiteral("Restaurare esuata!\rPorniti programul din nou!"),
                        QStringLiteral("Fisierele nu au putut fi inlocuite, iar datele vechi nu au putut fi "
                                       "puse la loc: ") +
                            why);
        return failReopened(
            QStringLiteral("Restaurare esuata!"),
            QStringLiteral("Fisierele nu au putut fi inlocuite; datele vechi au fost puse la loc."));
    }

    // 5. Done: the replaced files go to DataBAK, the work folder away. Every new file is in place
    // already; a move into DataBAK that fails now is finished by the next start.
    (void)RecoverInterruptedRestore(dataFolder, backupFolder, nullptr);
    // The clerk is told to start the program again, and that start takes its lock anew.
    if (heldShared)
        (void)lock.acquire(dataFolder, DataFolderLock::Shared, 0);
    else
        lock.release();
    return true;
}
