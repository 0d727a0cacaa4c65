// The three tables of the data folder: layouts, creation, maxima, weekly pack and upkeep.
#include "Tables.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "Database.h"
#include "DbfFormat.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

// Holds the column lists of Cereri, Oameni and Log and does the file-level work on those tables.
// Paths are first resolved to the name found on disk, then matched against the tables attached to
// the database by file rather than by logical name. Creation, maxima and structural changes build
// on those two lookups. Packing and width changes also let go of the attached table, rewrite the
// file and attach it again under its old name. Loops over the three tables go on after a failure
// and keep the first error message.
const char* const kApplicationsColumns =
    "NRCRT DECIMAL(12,0),\nLUNADEC DECIMAL(10,0),\nLUNACRT DECIMAL(10,0),\nSUBSEMN CHAR(32),\n"
    "CNP CHAR(13),\nLOCALIT CHAR(60),\nADRESA CHAR(60),\nNR_MEMBRI DECIMAL(5,0),\n"
    "TVENIT DECIMAL(10,2),\nVENITM DECIMAL(10,2),\nL416 CHAR(1),\nASF CHAR(1),\nCUAJUT CHAR(1),\n"
    "SUMAL DECIMAL(10,2),\nTITG CHAR(32),\nCNPG CHAR(13),\nFURNG CHAR(60),\nCODCLG CHAR(40),\n"
    "PODG CHAR(40),\nSUMAG DECIMAL(10,2),\nTITE CHAR(32),\nCNPE CHAR(13),\nFURNE CHAR(60),\n"
    "CODCLE CHAR(40),\nPODE CHAR(40),\nSUMAE DECIMAL(10,2),\nTITT CHAR(32),\nCNPT CHAR(13),\n"
    "FURNT CHAR(60),\nCODCLT CHAR(40),\nSUMAT DECIMAL(10,2),\nCUANTUM DECIMAL(10,2),\n"
    "NR_LUNI DECIMAL(5,0),\nTOTAL DECIMAL(10,2),\nNR_DISP CHAR(16),\nNR_CERE DECIMAL(10,0),\n"
    "DATACERE DATE,\nDATADISP DATE,\nSTATUT CHAR(10),\nCUMODIF CHAR(1),\nMOTIVR CHAR(80),\n"
    "STCIV CHAR(2),\nSITSCOL CHAR(2),\nNRCAM DECIMAL(6,0),\nASIG CHAR(1),\nCOPII14 DECIMAL(6,0),\n"
    "COPII18 DECIMAL(6,0),\nSITPROF CHAR(24),\nCONT CHAR(24),\nBANCA CHAR(80)";

const char* const kMembersColumns =
    "NROM DECIMAL(10,0),\nNRCRT DECIMAL(12,0),\nTITULAR CHAR(32),\nCNP CHAR(13),\n"
    "VENIT DECIMAL(10,2),\nCALITATE CHAR(12)";

const char* const kLogColumns =
    "IDLOG DECIMAL(10,0),\nDATAL DATE,\nORA CHAR(12),\nACTIUNE CHAR(120),\nUTILIZATOR CHAR(16)";

namespace {

// The file of that name in its folder whatever the case of its letters, or empty.
QString existingFile(const QString& path) {
    // The exact name is tried first, so the folder is listed only when that fails. On a
    // case-sensitive file system a request for Log.dbf then still finds LOG.DBF.
    const QFileInfo fi(path);
    if (fi.exists()) return fi.filePath();
    const QDir dir = fi.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& n : names)
        if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(n);
    return {};
}

bool samePath(const QString& a, const QString& b) {
    // Canonical paths resolve links and ".." parts, so two spellings of one file compare equal. Qt
    // gives an empty canonical path for a file that does not exist, hence the test: two missing
    // files must not count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// The logical name under which a table file is attached, or empty.
QString attachedName(sql::Database& db, const QString& path) {
    for (const QString& n : db.tableNames())
        if (samePath(db.tablePath(n), path)) return n;
    return {};
}

bool createTable(sql::Database& db, const QString& path, const char* columns, QString* error) {
    // An existing file is kept whatever its layout, so a changed column list reaches only tables
    // created afterwards. Columns of an older Cereri are brought up to date by UpgradeDataFolder.
    if (!existingFile(path).isEmpty()) return true;
    const QString full = QFileInfo(path).absoluteFilePath();
    // The path stands between double quotes in the statement, so a quote inside it would end the
    // name early.
    if (full.contains(u'"')) {
        if (error) *error = QStringLiteral("Calea tabelei %1 contine ghilimele.").arg(full);
        return false;
    }
    // Both values go into a single arg() call, so a folder name that itself contains "%2" is not
    // taken for a placeholder.
    const QString statement =
        QStringLiteral("CREATE TABLE \"%1\"\n(\n%2\n)").arg(full, QString::fromLatin1(columns));
    if (!db.exec(statement, {}, error)) return false;
    // The table is looked up by path after the statement, and attached under its base name (Log
    // for Log.dbf) if no logical name leads to the file yet.
    if (attachedName(db, full).isEmpty()) {
        const QString name = QFileInfo(full).completeBaseName();
        if (!db.hasTable(name)) return db.attach(name, full, error);
    }
    return true;
}

// Runs a structural change on a table file with the database's handles on it let go, then
// attaches it again under the same name.
template <typename Fn> bool withDetached(sql::Database& db, const QString& path, Fn&& fn, QString* error) {
    // The name must be read before the detach, because afterwards nothing links the path to it. A
    // table that was not attached stays so at the end.
    const QString name = attachedName(db, path);
    if (!name.isEmpty()) db.detach(name);
    const bool ok = fn();
    if (!name.isEmpty()) {
        QString again;
        // The table is attached again even when fn failed. A failing attach reports its own
        // message only if fn succeeded; otherwise the message fn left in error stands.
        if (!db.attach(name, path, &again) && ok) {
            if (error) *error = again;
            return false;
        }
    }
    return ok;
}

} // namespace

QString ExistingTableFile(const QString& path) {
    return existingFile(path);
}

bool RepairTableCounts(AppContext& context, const QString& folder, QStringList* repaired, QString* error) {
    bool ok = true;
    for (const char* table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        const QString path = existingFile(folder + u'/' + QString::fromLatin1(table));
        // A missing table is no failure here; EnsureTables is what creates it.
        if (path.isEmpty()) continue;
        QString backup, err;
        if (!dbf::repairRecordCount(path, &backup, &err)) {
            // Only the first failure fills error, while ok stays false for the whole call and the
            // remaining tables are still examined.
            if (ok && error) *error = err;
            ok = false;
            continue;
        }
        if (!backup.isEmpty()) {
            if (repaired)
                *repaired << QDir::toNativeSeparators(path) + QStringLiteral(" -> ") +
                                 QDir::toNativeSeparators(backup);
            // The log says what was mended; a log that cannot be written does not undo the repair.
            if (!LogAction(context, QStringLiteral("Tabela %1 reparata (numarul de inregistrari); copia: %2")
                                        .arg(QFileInfo(path).fileName(), QFileInfo(backup).fileName())))
                continue;
        }
    }
    return ok;
}

bool IsDataFolder(const QString& folder) {
    // With an empty folder the paths below would become "/Cereri.dbf" and so on, and the root of
    // the drive would be searched.
    if (folder.isEmpty()) return false;
    for (const char* table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"})
        if (existingFile(folder + u'/' + QString::fromLatin1(table)).isEmpty()) return false;
    return true;
}

bool CreateApplicationsTable(sql::Database& db, const QString& path, QString* error) {
    return createTable(db, path, kApplicationsColumns, error);
}

bool CreateMembersTable(sql::Database& db, const QString& path, QString* error) {
    return createTable(db, path, kMembersColumns, error);
}

bool CreateLogTable(sql::Database& db, const QString& path, QString* error) {
    return createTable(db, path, kLogColumns, error);
}

bool EnsureTables(AppContext& context, QString* error) {
    const QString folder = context.dataFolder;
    sql::Database& db = context.db();
    // Cleaned paths are compared, so a trailing slash or a "." part does not cause the database to
    // be opened again.
    if (QDir::cleanPath(db.folder()) != QDir::cleanPath(folder) && !context.openDatabase(error)) return false;
    return CreateLogTable(db, folder + QStringLiteral("/Log.dbf"), error) &&
           CreateApplicationsTable(db, folder + QStringLiteral("/Cereri.dbf"), error) &&
           CreateMembersTable(db, folder + QStringLiteral("/Oameni.dbf"), error);
}

qint64 MaxColumnValue(sql::Database& db, const QString& tablePath, const QString& column, bool* ok) {
    // Set to false up front, so each early return below reports a failed read without further
    // code.
    if (ok) *ok = false;
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,30}$"));
    if (!plainName.match(column).hasMatch()) return 0; // the column name goes into the statement text
    const QString path = existingFile(tablePath);
    if (path.isEmpty()) return 0;
    QString name = attachedName(db, path);
    if (name.isEmpty()) {
        // A table that db does not hold is attached under a working name for this one query and
        // detached at the end.
        name = QStringLiteral("MaxColumnValue_work");
        if (!db.attach(name, path)) return 0;
    }
    qint64 result = 0;
    {
        // The inner block destroys the query before the working table is detached, so no open
        // query still refers to it.
        sql::Query q(db, QStringLiteral("SELECT MAX(%1) AS CODEX_\nFROM %2").arg(column, name));
        // A query that fails is not an empty table: the caller must not take 0 for a maximum.
        if (q.exec() && q.next()) {
            if (ok) *ok = true;
            if (!q.isNull(QStringLiteral("CODEX_"))) {
                const QVariant v = q.value(QStringLiteral("CODEX_"));
                bool number = false;
                const double d = v.toDouble(&number);
                // Below 9e15 a double holds whole numbers exactly, so the cast loses nothing. A
                // fractional, non-numeric or larger maximum gives 0 with ok left true, just as an
                // empty table does.
                if (number && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15)
                    result = qint64(d);
            }
        }
    }
    if (name == QStringLiteral("MaxColumnValue_work")) db.detach(name);
    return result;
}

qint64 PackWeekNumber(const QDateTime& now) {
    // Day 0 is a Saturday, so the number changes on Saturdays: Friday 5 January 2024 is day 45296
    // and gives 6470, the next day is 45297 and gives 6471.
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return days / 7;
}

bool PackTable(sql::Database& db, const QString& tablePath, QString* error) {
    const QString path = existingFile(tablePath);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Tabela %1 nu exista.").arg(tablePath);
        return false;
    }
    return withDetached(
        db, path, [&] { return dbf::packTable(path, error); }, error);
}

bool WeeklyPack(AppContext& context, const QDateTime& now, const std::function<void()>& step, bool* packed,
                QString* error) {
    if (packed) *packed = false;
    const qint64 week = PackWeekNumber(now);
    const settings::Files files = context.settingsFiles();
    const qint64 stored = qint64(std::llround(settings::LastPackWeek.read(files)));
    // Any difference starts a pack, so a clock set back to an earlier week does so too.
    if (stored == week) return true;
    // The week goes first, so no other start of this week packs again, even if a pack fails.
    if (!settings::LastPackWeek.write(files, double(week), error)) return false;
    // Reports that the pack was started, and stays true even if a table then fails.
    if (packed) *packed = true;
    bool ok = true;
    for (const char* table : {"Cereri.dbf", "Oameni.dbf", "Log.dbf"}) {
        QString why;
        if (!PackTable(context.db(), context.dataFolder + u'/' + QString::fromLatin1(table), &why) && ok) {
            ok = false;
            if (error) *error = why;
        }
        // Called after a failed table as well, so a caller counting steps gets the same number
        // either way.
        if (step) step();
    }
    return ok;
}

void DetachIndex(const QString& tablePath) {
    dbf::detachIndex(tablePath);
}

bool SetColumnWidth(AppContext& context, const QString& tableName, const QString& column, int width,
                    QString* error) {
    sql::Database& db = context.db();
    QString path;
    // The attached file wins over one of the same name in the data folder, so the change lands on
    // the table that queries use.
    if (db.hasTable(tableName)) path = db.tablePath(tableName);
    if (path.isEmpty()) {
        QString file = tableName;
        // Both "Cereri" and "Cereri.dbf" are accepted and lead to the same file.
        if (!file.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) file += QStringLiteral(".dbf");
        path = existingFile(context.dataFolder + u'/' + file);
    }
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("Tabela %1 nu exista.").arg(tableName);
        return false;
    }
    // The file is rewritten under its resolved path with the handles of db released, as in
    // PackTable.
    return withDetached(
        db, path, [&] { return dbf::setColumnWidth(path, column, width, error); }, error);
}
