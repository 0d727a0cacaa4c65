// The monthly carry-over and the removal of another month's applicants, through work tables.
#include "CarryOver.h"

#include "Counters.h"
#include "Database.h"
#include "FileRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A work table attached for one operation: detached and its file deleted when it goes, unless
// keep() was called (an engine error leaves the work files for inspection).
class WorkTable {
public:
    // Only the name is chosen here; nothing exists on disk or in the database until create(). The
    // file name without its extension doubles as the table name in the statements.
    WorkTable(sql::Database& db, const QString& stem) : db_(db) {
        path_ = WorkFileName(db.scratchFolder(), stem, QStringLiteral(".dbf"));
        name_ = QFileInfo(path_).completeBaseName();
    }
    // Detaching comes before the removal, because the database still uses the file while it is
    // attached. keep() saves the file but does not stop the detach.
    ~WorkTable() {
        if (attached_) db_.detach(name_);
        if (!keep_ && !path_.isEmpty()) QFile::remove(path_);
    }
    // attached_ is set last, so a failure at the name or at the copy leaves nothing to detach, and
    // the destructor deals with the file alone.
    bool create(const QString& layoutOf, QString* error) {
        if (path_.isEmpty()) {
            if (error) *error = QStringLiteral("Nu gasesc un nume liber pentru tabelele de lucru.");
            return false;
        }
        if (!MakeEmptyTableCopy(layoutOf, path_, error)) return false;
        attached_ = db_.attach(name_, path_, error);
        return attached_;
    }
    QString name() const { return name_; }
    void keep() { keep_ = true; }

private:
    sql::Database& db_;
    QString path_, name_;
    bool attached_ = false;
    bool keep_ = false;
};

bool Exec(sql::Database& db, const QString& text, const QVariantList& params, QString* error) {
    return db.exec(text, params, error);
}

// Gives the first column of the first row, or 0 when there is no row. A failure also gives 0, so
// callers must look at *ok before they use the value.
qint64 Scalar(sql::Database& db, const QString& text, const QVariantList& params, bool* ok, QString* error) {
    sql::Query q(db, text);
    // The parameters of a statement count from 1, the list from 0: params[0] goes to ?1.
    for (int i = 0; i < params.size(); ++i)
        q.bind(i + 1, params[i]);
    *ok = q.exec(error);
    if (!*ok) return 0;
    const qint64 v = q.next() ? q.value(0).toLongLong() : 0;
    // next() returns false both at the end of the rows and on an engine error; the error text
    // tells the two apart.
    if (!q.lastError().isEmpty()) {
        *ok = false;
        if (error) *error = q.lastError();
    }
    return v;
}

} // namespace

// Copies the header and column descriptions of a DBF file byte for byte, sets the record count to
// zero and ends the file there. No column is interpreted, so the layout stays exactly that of the
// source.
bool MakeEmptyTableCopy(const QString& source, const QString& target, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Nu pot citi tabela ") + source;
        return false;
    }
    QByteArray head = in.read(32);
    if (head.size() < 32) {
        if (error) *error = QStringLiteral("Tabela ") + source + QStringLiteral(" este deteriorata.");
        return false;
    }
    // The header length is stored low byte first: bytes 0x61 0x01 give 97 + 256 = 353, which is 32
    // + 10 columns x 32 + 1 end byte. The casts keep a byte above 127 from turning negative where
    // char is signed.
    const int headerLength = quint8(head[8]) | (quint8(head[9]) << 8);
    head += in.read(headerLength - 32);
    // A file cut short gives fewer bytes than announced, and an announced length below 32 cannot
    // equal the 32 bytes already read. Exactly 32 would pass the first test, so the second demands
    // at least the end byte after the fixed part.
    if (head.size() != headerLength || headerLength < 33) {
        if (error) *error = QStringLiteral("Tabela ") + source + QStringLiteral(" este deteriorata.");
        return false;
    }
    head[4] = head[5] = head[6] = head[7] = 0; // no records
    head[28] = 0;                              // no production index
    // The DBF end-of-file mark, directly after the header because there are no records.
    head.append(char(0x1A));
    QFile::remove(target);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(head) != head.size()) {
        if (error) *error = QStringLiteral("Nu pot crea tabela de lucru ") + target;
        return false;
    }
    return true;
}

// Builds the new rows completely in the work tables: applications first, then their members
// through the old identifier, then the duplicate check. Cereri and Oameni are only read until the
// two appends at the end, so a refusal has nothing there to undo.
CarryOverResult CarryOverMonth(sql::Database& db, const settings::Files& files, int source, int target,
                               const std::function<void()>& step) {
    CarryOverResult r;
    auto advance = [&] {
        if (step) step();
    };
    // Common exit for engine errors: r.error is already filled by the failing call, and both work
    // files stay on disk.
    auto fail = [&](WorkTable& a, WorkTable& m) {
        a.keep();
        m.keep();
        return r;
    };
    WorkTable apps(db, QStringLiteral("Temp"));
    WorkTable mems(db, QStringLiteral("TempOm"));
    if (!apps.create(db.tablePath(QStringLiteral("Cereri")), &r.error) ||
        !mems.create(db.tablePath(QStringLiteral("Oameni")), &r.error))
        return fail(apps, mems);
    const QString A = apps.name(), M = mems.name();

    // The layout's column names (checked to be plain names before they go into the statements).
    QStringList columns;
    {
        // Run for its column names; the table is still empty. It must come before NRCRTOLD is
        // added, so that the list matches Cereri and the final append leaves the helper column
        // out.
        sql::Query q(db, QStringLiteral("SELECT * FROM %1").arg(A));
        if (!q.exec(&r.error)) return fail(apps, mems);
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        for (int i = 0; i < q.columnCount(); ++i) {
            if (!plain.match(q.columnName(i)).hasMatch()) {
                r.error =
                    QStringLiteral("Tabela Cereri are o coloana cu nume neobisnuit: ") + q.columnName(i);
                return fail(apps, mems);
            }
            // Upper case, because the column names are compared with upper-case literals further
            // down.
            columns << q.columnName(i).toUpper();
        }
    }
    // The old identifier travels in NRCRTOLD so the members can follow their application.
    if (!Exec(db, QStringLiteral("ALTER TABLE %1 ADD NRCRTOLD DECIMAL(12,0)").arg(A), {}, &r.error))
        return fail(apps, mems);
    advance();

    // One transaction from here on, over the work tables, Cereri and Oameni: the rows are written
    // once, at the commit, and an error anywhere leaves the register as it was.
    sql::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError();
        return fail(apps, mems);
    }
    // The same condition serves the count and the insert, both inside the transaction, so the
    // reserved block has exactly one number for each row inserted.
    const QString chosen =
        QStringLiteral("FROM Cereri WHERE LUNACRT=?1 AND STATUT NOT IN ('INCETAT','RESPINS')");
    bool ok = true;
    const qint64 rows = Scalar(db, QStringLiteral("SELECT COUNT(*) ") + chosen, {source}, &ok, &r.error);
    if (!ok) return fail(apps, mems);
    // New identifiers in record order; one locked reservation stands for the row-by-row calls.
    const qint64 firstNrcrt = rows > 0 ? NextCounterBlock(files, settings::Nrcrt, rows, &r.error) : 1;
    if (firstNrcrt == 0) return fail(apps, mems);
    // One month of aid fewer: NR_LUNI - 1, not below 0; no aid at 0; TOTAL = NR_LUNI x CUANTUM.
    const QString months = QStringLiteral("MAX(NR_LUNI-1,0)");
    // One expression for each entry of columns, in the same order, since the insert pairs them by
    // position. The expressions read the source row, so TOTAL must repeat the month formula:
    // NR_LUNI there is still the old value. With firstNrcrt 5001, three rows get 5001, 5002 and
    // 5003.
    QStringList values;
    for (const QString& c : columns) {
        if (c == QLatin1String("NRCRT"))
            values << QStringLiteral("?2+ROW_NUMBER() OVER (ORDER BY rowid)-1");
        else if (c == QLatin1String("LUNACRT"))
            values << QStringLiteral("?3");
        else if (c == QLatin1String("NR_LUNI"))
            values << months;
        else if (c == QLatin1String("CUAJUT"))
            values << QStringLiteral("CASE WHEN %1=0 THEN '' ELSE CUAJUT END").arg(months);
        else if (c == QLatin1String("TOTAL"))
            values << QStringLiteral("ROUND(%1*CUANTUM,2)").arg(months);
        else
            values << c;
    }
    if (!Exec(db,
              QStringLiteral("INSERT INTO %1 (%2, NRCRTOLD) SELECT %3, NRCRT %4 ORDER BY rowid")
                  .arg(A, columns.join(u','), values.join(u','), chosen),
              {source, firstNrcrt, target}, &r.error))
        return fail(apps, mems);
    // Two calls in a row for this one insert keep the number of steps at the five the header
    // promises.
    advance();
    advance();

    // Inside this text A is Oameni and B the work table, whatever the C++ names say. The match is
    // on the old identifier; an application without members simply adds no row.
    const QString join = QStringLiteral("FROM %1 B JOIN Oameni A ON A.NRCRT=B.NRCRTOLD").arg(A);
    const qint64 memberRows = Scalar(db, QStringLiteral("SELECT COUNT(*) ") + join, {}, &ok, &r.error);
    if (!ok) return fail(apps, mems);
    const qint64 firstNrom =
        memberRows > 0 ? NextCounterBlock(files, settings::Nrom, memberRows, &r.error) : 1;
    // The insert runs only if the block was obtained. Members are numbered in the order of their
    // applications and receive the new NRCRT from B, not the old one.
    if (firstNrom == 0 ||
        !Exec(db,
              QStringLiteral("INSERT INTO %1 (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                             "SELECT ?1+ROW_NUMBER() OVER (ORDER BY B.rowid, A.rowid)-1, B.NRCRT, "
                             "A.TITULAR, A.CNP, A.VENIT, A.CALITATE %2 ORDER BY B.rowid, A.rowid")
                  .arg(M, join),
              {firstNrom}, &r.error))
        return fail(apps, mems);
    advance();

    {
        // Looks for staged rows whose CNP already has an application in the target month. The
        // braces end the query before the appends start.
        sql::Query q(db, QStringLiteral("SELECT SUBSEMN, CNP FROM %1 WHERE CNP IN "
                                        "(SELECT CNP FROM Cereri WHERE LUNACRT=?1) ORDER BY rowid")
                             .arg(A));
        q.bind(1, target);
        if (!q.exec(&r.error)) return fail(apps, mems);
        while (q.next()) {
            // Counts all matches but remembers the first in record order, as the example to show.
            if (r.duplicateCount++ == 0) {
                r.firstName = q.text(QStringLiteral("SUBSEMN"));
                r.firstCnp = q.text(QStringLiteral("CNP"));
            }
        }
        if (!q.lastError().isEmpty()) {
            r.error = q.lastError();
            return fail(apps, mems);
        }
    }
    if (r.duplicateCount > 0) {
        r.duplicates = true;
        return r; // the work tables go; the identifiers taken stay used
    }
    advance();

    // Both appends or neither: applications never arrive without their members.
    if (!Exec(db, QStringLiteral("INSERT INTO Cereri (%1) SELECT %1 FROM %2").arg(columns.join(u','), A), {},
              &r.error))
        return fail(apps, mems);
    // Must be read before the next statement, which replaces the count.
    r.applications = db.changes();
    // The star is enough here: the work table has the exact layout of Oameni and got no helper
    // column.
    if (!Exec(db, QStringLiteral("INSERT INTO Oameni SELECT * FROM %1").arg(M), {}, &r.error))
        return fail(apps, mems);
    r.members = db.changes();
    if (!tx.commit(&r.error)) {
        // Nothing reached the register, so the counts must not report rows.
        r.applications = r.members = 0;
        return fail(apps, mems);
    }
    r.ok = true;
    return r;
}

// The other month's rows are copied to a work table first, outside the transaction; the two
// deletions then run together inside it. A row of the working month goes when its CNP is in that
// copy, whatever its STATUT.
RemovalResult RemoveOtherMonthApplicants(sql::Database& db, int other, int working,
                                         const std::function<void(int)>& progress) {
    RemovalResult r;
    auto at = [&](int v) {
        if (progress) progress(v);
    };
    WorkTable work(db, QStringLiteral("Temp"));
    if (!work.create(db.tablePath(QStringLiteral("Cereri")), &r.error)) {
        work.keep();
        return r;
    }
    const QString W = work.name();
    if (!Exec(db, QStringLiteral("INSERT INTO %1 SELECT * FROM Cereri WHERE LUNACRT=?1").arg(W), {other},
              &r.error)) {
        work.keep();
        return r;
    }
    at(1);
    sql::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError();
        work.keep();
        return r;
    }
    if (!Exec(db,
              QStringLiteral("DELETE FROM Cereri WHERE LUNACRT=?1 AND CNP IN "
                             "(SELECT CNP FROM %1)")
                  .arg(W),
              {working}, &r.error)) {
        work.keep();
        return r;
    }
    r.applications = db.changes();
    at(4);
    // A blank NRCRT names no application: such members are orphans too.
    if (!Exec(db,
              QStringLiteral("DELETE FROM Oameni WHERE NRCRT IS NULL OR NRCRT NOT IN "
                             "(SELECT NRCRT FROM Cereri WHERE NRCRT IS NOT NULL)"),
              {}, &r.error)) {
        work.keep();
        return r;
    }
    r.members = db.changes();
    if (!tx.commit(&r.error)) {
        r.applications = r.members = 0;
        work.keep();
        return r;
    }
    // The last position is reported only after the commit has succeeded.
    at(10);
    r.ok = true;
    return r;
}
