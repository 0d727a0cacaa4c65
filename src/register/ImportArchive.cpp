// The import of the VMG and ASF registers' archives: unpack, select the taken files, replace the month's
// flagged rows in one transaction.
#include "ImportArchive.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "ApplicationsList.h"
#include "Archive.h"
#include "Counters.h"
#include "Database.h"
#include "FileRoutines.h"
#include "Tables.h"
#include "TextRoutines.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

// Income is held in whole cents so that summing it over a household stays exact; it becomes a
// double again only when bound for the insert.
struct SourceMember {
    QString name, cnp, role;
    qint64 incomeCents = 0;
};

// One application with its household, filled from several joined rows. The two sources fill it
// differently: a VMG file leaves rooms at 0 and asig empty, while an ASF file gets members and
// incomeCents from people once all rows are read.
struct SourceFile {
    QString id;
    qint64 number = 0;
    QVariant date;
    QString name, cnp, locality, stciv, sitscol, address, l416, asf, asig;
    qint64 members = 0, rooms = 0, incomeCents = 0;
    std::vector<SourceMember> people;
};

// Rounding matters because the product can fall just under the true amount: 0.29 * 100.0 is
// 28.999999999999996, which truncation would turn into 28 cents. A null amount converts to 0.
qint64 cents(const QVariant& v) {
    return std::llround(v.toDouble() * 100.0);
}

// Looks the value up by result column name, which is why the VMG query renames STR to STRADA and
// APART to APT: one piece of reading code then serves both queries.
QString text(const sql::Query& q, const char* column) {
    return q.text(QLatin1String(column)).trimmed();
}

// Attaches a table for the length of the import.
class Attached {
public:
    // Only records the name; nothing is attached until attach() is called, so the guards can be
    // declared together and attached one by one. The database must outlive the guard.
    Attached(sql::Database& db, const QString& name) : db_(db), name_(name) {}
    ~Attached() {
        if (on_) db_.detach(name_);
    }
    // The assignment inside the return remembers success, so the destructor never detaches a name
    // whose attach failed or was not reached.
    bool attach(const QString& path, QString* error) { return on_ = db_.attach(name_, path, error); }

private:
    sql::Database& db_;
    QString name_;
    bool on_ = false;
};

// Deletes the work folder on every way out of the import. An empty path means no folder was
// created, and then nothing is deleted.
struct Folder {
    QString path;
    ~Folder() {
        if (!path.isEmpty()) (void)DeleteFolder(path); // a work folder: a copy only
    }
};

} // namespace

QString ImportDialogTitle(ImportSource source) {
    return source == ImportSource::Vmg ? QStringLiteral("Alegeti o Salvare L416")
                                       : QStringLiteral("Alegeti o Salvare ASF");
}

QString ImportDialogFilter(ImportSource source) {
    return source == ImportSource::Vmg ? QStringLiteral("Salvare L416 (*.416)")
                                       : QStringLiteral("Salvare ASF (*.as2)");
}

// The caller converts the code from text with toInt, which gives 0 for an empty or non-numeric
// value, so such members end up as "adult" like any other unlisted code.
QString KinshipRole(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("beneficiar");
    case 2:
    case 3:
        return QStringLiteral("partener");
    case 4:
        return QStringLiteral("copil");
    default:
        return QStringLiteral("adult");
    }
}

QString ImportAddress(const QString& street, const QString& number, const QString& block,
                      const QString& staircase, const QString& floor, const QString& apartment) {
    QString a;
    // Each prefix after the first carries its own leading space, so a skipped part leaves no gap.
    // Street "Florilor", number "12" and apartment "4" give "str.Florilor nr.12 ap.4" before the
    // cleaning and capitals.
    const std::pair<const char*, const QString*> parts[] = {{"str.", &street}, {" nr.", &number},
                                                            {" bl.", &block},  {" sc.", &staircase},
                                                            {" et.", &floor},  {" ap.", &apartment}};
    for (const auto& [prefix, value] : parts)
        if (!value->trimmed().isEmpty()) a += QLatin1String(prefix) + value->trimmed();
    return CleanText(a).toUpper();
}

ImportResult ImportFromArchive(AppContext& context, ImportSource source, const QString& archive,
                               int monthCode, const ImportProgress& progress) {
    sql::Database& db = context.db();
    const settings::Files settingsFiles = context.settingsFiles();
    const bool vmg = source == ImportSource::Vmg;
    ImportResult r;
    r.title = vmg ? QStringLiteral("Preluare L416") : QStringLiteral("Preluare ASF");
    // Every early return goes through here. r.ok keeps its initial false, and the row counts are
    // still 0 because they are set only after the commit.
    auto fail = [&](const QString& message, const QString& detail = {}) {
        r.message = message;
        r.detail = detail;
        return r;
    };
    auto phase = [&](const QString& caption) {
        if (progress.phase) progress.phase(caption);
    };
    if (monthCode <= 0) return fail(QStringLiteral("\rAlegeti intai luna de lucru!"));

    // 1. The archive unpacked into a folder of its own.
    Folder unpacked{NewTempDir(context.tempFolder, vmg ? QStringLiteral("VMG") : QStringLiteral("ASF"))};
    if (unpacked.path.isEmpty()) return fail(QStringLiteral("\rNu pot scrie pe harddisk!"));
    phase(QStringLiteral("Desfac baza de date..."));
    QString why;
    if (!ExtractArchive(archive, unpacked.path, &why))
        return fail(QStringLiteral("\rArhiva este defecta!"), why);
    const QString incomplete = vmg ? QStringLiteral("\rBaza de date L416 incompleta!")
                                   : QStringLiteral("\rBaza de date ASF incompleta!");
    const QString cereriPath = ExistingTableFile(QDir(unpacked.path).filePath(QStringLiteral("Cereri.dbf")));
    const QString oameniPath = ExistingTableFile(QDir(unpacked.path).filePath(QStringLiteral("Oameni.dbf")));
    const QString anchetePath =
        ExistingTableFile(QDir(unpacked.path).filePath(QStringLiteral("Anchete.dbf")));
    // The inquiries table is required for ASF alone, since only that query joins through it to
    // find the members.
    if (cereriPath.isEmpty() || oameniPath.isEmpty() || (!vmg && anchetePath.isEmpty()))
        return fail(incomplete);

    // 2. The source tables under fixed names of their own.
    Attached files(db, QStringLiteral("ImportCereri")), people(db, QStringLiteral("ImportOameni")),
        inquiries(db, QStringLiteral("ImportAnchete"));
    // The chain stops at the first failure, and the guards already attached detach themselves on
    // return. They are declared after the work folder, so they are destroyed first: the tables are
    // detached before their files are deleted.
    if (!files.attach(cereriPath, &why) || !people.attach(oameniPath, &why) ||
        (!vmg && !inquiries.attach(anchetePath, &why)))
        return fail(incomplete, why);

    // 3. The taken files with their members, a file's members together.
    const QString select =
        vmg ? QStringLiteral(
                  "SELECT C.IDCERERE, C.CERENR, C.CEREDATA, C.NUME, C.CNP, C.LOCALIT, C.STCIV, C.SITSCOL, "
                  "C.STR AS STRADA, C.STRNR, C.BLOC, C.SCARA, C.ETAJ, C.APART AS APT, C.NRMEMBRI, C.VENITP, "
                  "C.VENITV, C.VENITA, C.ASF, O.NUME AS MNUME, O.CNPDATA, O.RUDACOD, "
                  "COALESCE(O.CUANTUMV,0)+COALESCE(O.CUANTUMP,0)+COALESCE(O.CUANTUMA,0) AS MVENIT "
                  "FROM ImportCereri C JOIN ImportOameni O ON O.IDCERERE=C.IDCERERE "
                  "WHERE C.STARE='APROBATA' AND C.CALDURA='G' "
                  "ORDER BY C.CERENR, C.CEREDATA, C.IDCERERE, O.RUDACOD, O.rowid")
            : QStringLiteral(
                  "SELECT C.IDCERERE, C.CERENR, C.CEREDATA, C.NUME, C.CNP, C.LOCALIT, C.STCIV, C.SITSCOL, "
                  "C.STRADA, C.STRNR, C.BLOC, C.SCARA, C.ETAJ, C.APT, C.L416, C.NRCAMERE, C.ASIG, "
                  "O.NUME AS MNUME, O.CNPDATA, O.RUDACOD, COALESCE(O.CUANTUMV,0)+COALESCE(O.CUANTUMA,0) AS "
                  "MVENIT "
                  "FROM ImportCereri C "
                  "JOIN (SELECT IDCERERE, IDANCHET FROM (SELECT IDCERERE, IDANCHET, ROW_NUMBER() OVER "
                  "(PARTITION BY IDCERERE ORDER BY LADATA DESC, IDANCHET DESC) AS RN FROM ImportAnchete) "
                  "WHERE RN=1) L ON L.IDCERERE=C.IDCERERE "
                  "JOIN ImportOameni O ON O.IDANCHET=L.IDANCHET "
                  "WHERE C.STARE='ACTIVA' AND C.CALDURA='G' "
                  "ORDER BY C.CERENR, C.CEREDATA, C.IDCERERE, O.RUDACOD, O.rowid");
    // The whole selection is read into memory before anything is written, because the counter
    // blocks reserved below need the final number of files and members.
    std::vector<SourceFile> taken;
    qint64 rows = 0;
    {
        // Both queries use inner joins, so an application without members yields no row and is not
        // imported. For ASF this applies to the latest inquiry: if that one has no members, an
        // older one is not used instead.
        sql::Query q(db, select);
        if (!q.exec(&why)) return fail(incomplete, why);
        QString previous;
        bool first = true;
        while (q.next()) {
            const QString id = q.value(0).toString();
            // A change of id starts a new file. This relies on the ORDER BY keeping the rows of
            // one IDCERERE adjacent. The first flag covers an empty id on the first row, which
            // would equal the initial previous and leave taken.back() without an element.
            if (first || id != previous) {
                first = false;
                previous = id;
                SourceFile f;
                f.id = id;
                f.number = q.value(1).toLongLong();
                f.date = q.value(2);
                f.name = text(q, "NUME");
                f.cnp = text(q, "CNP");
                f.locality = text(q, "LOCALIT");
                f.stciv = text(q, "STCIV");
                f.sitscol = text(q, "SITSCOL");
                f.address = ImportAddress(text(q, "STRADA"), text(q, "STRNR"), text(q, "BLOC"),
                                          text(q, "SCARA"), text(q, "ETAJ"), text(q, "APT"));
                if (vmg) {
                    f.members = q.integer(QStringLiteral("NRMEMBRI"));
                    // Each of the three amounts is rounded to cents before adding. VMG income
                    // comes from the application's own columns and is not recomputed from the
                    // members, and NRMEMBRI is likewise taken as stored.
                    f.incomeCents = cents(q.value(QStringLiteral("VENITP"))) +
                                    cents(q.value(QStringLiteral("VENITV"))) +
                                    cents(q.value(QStringLiteral("VENITA")));
                    // The source's own flag is always set, while the other one is copied from the
                    // archive. A row can therefore carry both, and a later import from either
                    // source will then replace it.
                    f.l416 = QStringLiteral("X");
                    f.asf = text(q, "ASF");
                } else {
                    f.rooms = q.integer(QStringLiteral("NRCAMERE"));
                    f.l416 = text(q, "L416");
                    f.asf = QStringLiteral("X");
                    f.asig = text(q, "ASIG");
                }
                taken.push_back(std::move(f));
            }
            SourceMember m;
            m.name = text(q, "MNUME");
            m.cnp = text(q, "CNPDATA");
            m.role = KinshipRole(q.value(QStringLiteral("RUDACOD")).toString().trimmed().toInt());
            m.incomeCents = cents(q.value(QStringLiteral("MVENIT")));
            taken.back().people.push_back(std::move(m));
            // Counts joined rows, which is one per member; it sizes the NROM block and the
            // progress maximum.
            ++rows;
        }
        // next() returns false at the end of the rows and also on an error, so the error is
        // checked here; otherwise a partly read archive would replace the month's rows.
        if (!q.lastError().isEmpty()) return fail(incomplete, q.lastError());
    }
    // Stops before any number is reserved or row deleted, so an archive with no matching
    // application leaves the month untouched.
    if (taken.empty())
        return fail(QStringLiteral("\rBaza de date nu contine nicio cerere activa cu ajutor!"));
    // Must run after the reading loop, when people is complete. Members with 1200.50 and 300.25
    // give 120050 + 30025 = 150075 cents, later bound as 1500.75.
    if (!vmg) {
        for (SourceFile& f : taken) { // the members imported for the row
            f.members = qint64(f.people.size());
            f.incomeCents = 0;
            for (const SourceMember& m : f.people)
                f.incomeCents += m.incomeCents;
        }
    }

    // 4. New rows, then the month's earlier flagged rows that are not new: one transaction.
    phase(QStringLiteral("Preluare date..."));
    // Integer division matches the calls to step: 47 members give a maximum of 4, with steps at
    // 10, 20, 30 and 40.
    if (progress.maximum) progress.maximum(int(rows / 10));
    // Reserves one contiguous block per counter, which the loops below walk by incrementing. A
    // result of 0 means failure; the second block is not requested after a failed first, so why
    // still holds the first error.
    const qint64 firstNrcrt = NextCounterBlock(settingsFiles, settings::Nrcrt, qint64(taken.size()), &why);
    const qint64 firstNrom = firstNrcrt ? NextCounterBlock(settingsFiles, settings::Nrom, rows, &why) : 0;
    if (!firstNrcrt || !firstNrom) return fail(QStringLiteral("\rImportul nu a putut fi facut!"), why);
    // A column name cannot be a bound parameter, so it is put into the SQL text; it can only be
    // one of these two literals.
    const QString flag = vmg ? QStringLiteral("L416") : QStringLiteral("ASF");
    // Declared outside the transaction's block because the ids are needed after the commit to find
    // the stored documents.
    QList<qint64> removed;
    {
        sql::Transaction tx(db);
        if (!tx.ok()) return fail(QStringLiteral("\rImportul nu a putut fi facut!"), db.lastError());
        sql::Query app(
            db, QStringLiteral(
                    "INSERT INTO Cereri (NRCRT, LUNADEC, LUNACRT, SUBSEMN, TITG, CNP, CNPG, LOCALIT, ADRESA, "
                    "NR_MEMBRI, TVENIT, L416, ASF, STCIV, SITSCOL, NRCAM, ASIG, CUANTUM, TOTAL, NR_LUNI, "
                    "NR_DISP, NR_CERE, DATACERE, STATUT, CUAJUT, SUMAL, SUMAG, SUMAE, SUMAT, CUMODIF, "
                    "SITPROF, MOTIVR, COPII14, COPII18) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?5, ?6, ?7, ?8, "
                    "?9, ?10, ?11, ?12, ?13, ?14, ?15, 0, 0, 5, '0', ?16, ?17, 'APROBAT', 'X', 0, 0, 0, "
                    "0, '', '', '', 0, 0)"));
        sql::Query member(db,
                          QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        qint64 nrcrt = firstNrcrt, nrom = firstNrom, walked = 0;
        for (const SourceFile& f : taken) {
            // The order must follow the placeholders: values[0] goes to ?1 and values[16] to ?17.
            // The name (?4) and the CNP (?5) each fill two columns, so there are fewer values than
            // columns.
            const QVariant values[] = {nrcrt,     monthCode + 1, monthCode,
                                       f.name,    f.cnp,         f.locality,
                                       f.address, f.members,     double(f.incomeCents) / 100.0,
                                       f.l416,    f.asf,         f.stciv,
                                       f.sitscol, f.rooms,       f.asig,
                                       f.number,  f.date};
            for (int i = 0; i < int(std::size(values)); ++i)
                app.bind(i + 1, values[i]);
            if (!app.exec(&why)) return fail(QStringLiteral("\rImportul nu a putut fi facut!"), why);
            for (const SourceMember& m : f.people) {
                // nrom runs on across applications without restarting; the current nrcrt ties the
                // member to its application.
                member.bind(1, nrom++);
                member.bind(2, nrcrt);
                member.bind(3, m.name);
                member.bind(4, m.cnp);
                member.bind(5, double(m.incomeCents) / 100.0);
                member.bind(6, m.role);
                if (!member.exec(&why)) return fail(QStringLiteral("\rImportul nu a putut fi facut!"), why);
                if (++walked % 10 == 0 && progress.step) progress.step();
            }
            ++nrcrt;
        }
        // Cereri is now held by this transaction: the flagged rows read here are those another
        // workstation has committed, and none can join before the commit.
        const QString earlier =
            QStringLiteral("FROM Cereri WHERE LUNACRT=?1 AND %1='X' AND (NRCRT<?2 OR NRCRT>=?3)").arg(flag);
        {
            // The ids are collected before the deletes, since afterwards nothing would tell whose
            // documents to remove. By now nrcrt is one past the last new row: with three files
            // from 501 the new rows are 501 to 503, and the condition spares them with NRCRT<501
            // OR NRCRT>=504.
            sql::Query q(db, QStringLiteral("SELECT NRCRT ") + earlier);
            q.bind(1, monthCode);
            q.bind(2, firstNrcrt);
            q.bind(3, nrcrt);
            if (!q.exec(&why)) return fail(QStringLiteral("\rImportul nu a putut fi facut!"), why);
            while (q.next())
                removed << q.value(0).toLongLong();
            if (!q.lastError().isEmpty())
                return fail(QStringLiteral("\rImportul nu a putut fi facut!"), q.lastError());
        }
        // Same values and order as the binds above, so both deletes match the rows just listed.
        // Members go first, because their subquery finds them through the Cereri rows that the
        // second delete removes.
        const QVariantList keys{monthCode, firstNrcrt, nrcrt};
        if (!db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT ") + earlier + u')',
                     keys, &why) ||
            !db.exec(QStringLiteral("DELETE ") + earlier, keys, &why) || !tx.commit(&why))
            return fail(QStringLiteral("\rImportul nu a putut fi facut!"), why);
        r.applications = nrcrt - firstNrcrt;
        r.members = nrom - firstNrom;
        r.removed = removed.size();
    }

    // 5. The removed applications' documents, the log line.
    const QDir folder(context.dataFolder);
    // Runs only after the commit, so a failed import keeps the documents of the rows it did not
    // replace. The result of remove is ignored: a file that stays behind does not turn a committed
    // import into an error.
    for (qint64 n : removed)
        for (const QString& name : StoredDocumentNames(n))
            QFile::remove(folder.filePath(name));
    QString logError;
    const bool logged = LogAction(
        context, vmg ? QStringLiteral("Import date din L416.") : QStringLiteral("Import date din ASF."),
        &logError);
    r.ok = true;
    r.title = vmg ? QStringLiteral("Import din Legea 416") : QStringLiteral("Import din ASF");
    r.message = QStringLiteral("\rCererile au fost importate cu succes!");
    // The import is committed and stays; the clerk learns that the history lacks it.
    if (!logged) {
        r.message += QStringLiteral("\rImportul nu a putut fi notat in istoric.");
        r.detail = logError;
    }
    return r;
}
