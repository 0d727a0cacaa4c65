// The applications list's column table, its query and its row operations.
#include "ApplicationsList.h"

#include "ActionLog.h"
#include "AppContext.h"
#include "Database.h"

#include <QDir>
#include <QFile>

// Defines the columns of the applications list and runs the database work behind it. The column
// table drives the rest: ApplicationListQuery takes its sort columns from it, and
// LoadApplicationRows uses it to find, convert and order the values of each row, so position k in
// ListRow::values is always column k of the table. DeleteApplication and SetRequestDates change
// the stored rows and do not touch rows already loaded, so a list on display has to be read again
// afterwards.
const QList<ListColumn>& ApplicationListColumns() {
    using K = ListColumn::Kind;
    // Built on the first call and kept for the life of the program, so references to it stay
    // valid. The "X" columns are of kind Text, since that is how they are stored.
    static const QList<ListColumn> columns{
        {"NR_CERE", "Nr.", "Cererea", K::Number, 6},
        {"DATACERE", "Data", "Cererea", K::Date, 10},
        {"LUNADECLS", "Incepand cu luna", "", K::Text, 9},
        {"NR_LUNI", "Nr. luni", "", K::Number, 5},
        {"SUBSEMN", "Nume si prenume", "Solicitant", K::Text, 26},
        {"CNP", "CNP", "Solicitant", K::Text, 13},
        {"TITG", "Titular", "", K::Text, 22},
        {"LOCALIT", "Localitatea", "", K::Text, 14},
        {"ADRESA", "Adresa", "", K::Text, 28},
        {"NR_DISP", "Nr.", "Dispozitia", K::Text, 6},
        {"DATADISP", "Data", "Dispozitia", K::Date, 10},
        {"CUMODIF", "Cu modif.", "Dispozitia", K::Text, 6},
        {"STATUT", "Statut", "", K::Text, 11},
        {"CUAJUT", "Cu ajut.", "", K::Text, 6},
        {"NR_MEMBRI", "Nr. membri", "", K::Number, 7},
        {"TVENIT", "Total venit", "", K::Money, 9},
        {"VENITM", "Venit mediu", "", K::Money, 9},
        {"CUANTUM", "Cuantum lunar", "", K::Money, 9},
        {"TOTAL", "Total ajutor", "", K::Money, 9},
        {"SUMAL", "Lemne", "Suplimente", K::Money, 7},
        {"SUMAG", "Gaze", "Suplimente", K::Money, 7},
        {"SUMAT", "Termica", "Suplimente", K::Money, 7},
        {"SUMAE", "Electrica", "Suplimente", K::Money, 7},
        {"FURNG", "Furnizor", "Detalii Contract", K::Text, 18},
        {"CODCLG", "Cod de client", "Detalii Contract", K::Text, 14},
        {"PODG", "CLC (POD)", "Detalii Contract", K::Text, 14},
        {"L416", "Ajut. incl.", "V.M.I.", K::Text, 7},
        {"ASF", "ASF", "V.M.I.", K::Text, 5},
        {"STCIV", "Stare civila", "Situatie control", K::Text, 8},
        {"SITSCOL", "Situatie scolara", "Situatie control", K::Text, 8},
        {"NRCAM", "Numar camere", "Situatie control", K::Number, 7},
        {"ASIG", "Asigurare locuinta", "Situatie control", K::Text, 8},
        {"SITPROF", "Situatie profesionala", "Situatie control", K::Text, 14},
        {"COPII14", "0-14 ani", "Numar copii", K::Number, 6},
        {"COPII18", "14-18 ani", "Numar copii", K::Number, 6},
        {"CONT", "IBAN", "Cont bancar", K::Text, 24},
        {"BANCA", "Banca", "Cont bancar", K::Text, 22},
    };
    return columns;
}

QString ApplicationListQuery(const QString& orderColumn) {
    // Texts in Romanian alphabetical order (Ă after A, Ş after S), not in byte order.
    QString order = QStringLiteral("SUBSEMN COLLATE RO");
    // The requested name is only compared; the text that enters the SQL is the table's own field.
    // An unknown name, or LUNADECLS, leaves the order by SUBSEMN. LUNADECLS is left out because as
    // "MM.YYYY" text it would put 01.2025 before 10.2024.
    for (const ListColumn& c : ApplicationListColumns())
        if (c.field == orderColumn && c.field != QLatin1String("LUNADECLS"))
            order = c.kind == ListColumn::Text ? c.field + QStringLiteral(" COLLATE RO") : c.field;
    // LUNADECLS: MonthLabel(LUNADEC), "MM.YYYY" (empty for a blank LUNADEC).
    return QStringLiteral("SELECT *, CASE WHEN LUNADEC IS NULL THEN '' ELSE "
                          "substr('0'||(LUNADEC%12+1),-2)||'.'||(LUNADEC/12) END AS LUNADECLS "
                          "FROM Cereri WHERE LUNACRT=?1\nORDER BY ") +
           order;
}

QString DeletionLogText(const DeletedApplication& a) {
    // Request 12 of 5 March 2024 gives "Stergere Cerere 12/05.03.2024 - " and the name; without a
    // valid date the part after the slash is empty. The name is filled in last, so a percent sign
    // in it is not taken for a placeholder.
    return QStringLiteral("Stergere Cerere %1/%2 - %3")
        .arg(a.nrCere)
        .arg(a.datacere.isValid() ? a.datacere.toString(QStringLiteral("dd.MM.yyyy")) : QString())
        .arg(a.subsemn);
}

// Number 57 gives A57.rtf, C57.rtf and CS57.rtf. These are bare names; the caller adds the folder.
QStringList StoredDocumentNames(qint64 nrcrt) {
    const QString n = QString::number(nrcrt);
    return {QStringLiteral("A") + n + QStringLiteral(".rtf"),
            QStringLiteral("C") + n + QStringLiteral(".rtf"),
            QStringLiteral("CS") + n + QStringLiteral(".rtf")};
}

bool DeleteApplication(AppContext& context, const DeletedApplication& a, QString* error) {
    // The log line is a condition of the deletion: when it cannot be written, files and rows all
    // stay as they are.
    if (!LogAction(context, DeletionLogText(a), error)) return false;
    const QDir folder(context.dataFolder);
    sql::Database& db = context.db();
    for (const QString& name : StoredDocumentNames(a.nrcrt))
        QFile::remove(folder.filePath(name));
    sql::Transaction tx(db);
    if (!tx.ok()) {
        if (error) *error = db.lastError();
        return false;
    }
    // The second DELETE runs only if the first succeeded. Either failure returns before commit, so
    // members are not left behind without their application.
    if (!db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT=?1"), {a.nrcrt}, error) ||
        !db.exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT=?1"), {a.nrcrt}, error))
        return false;
    return tx.commit(error);
}

qint64 SetRequestDates(sql::Database& db, int monthCode, qint64 first, qint64 last, const QDate& date,
                       QString* error) {
    // Both ends are included, so first equal to last dates a single number. A range that matches
    // nothing, such as first above last, returns 0, which is distinct from the -1 of a failed
    // statement.
    if (!db.exec(QStringLiteral("UPDATE Cereri SET DATACERE=?1 WHERE LUNACRT=?2 AND NR_CERE>=?3 "
                                "AND NR_CERE<=?4"),
                 {date, monthCode, first, last}, error))
        return -1;
    return db.changes();
}

bool LoadApplicationRows(sql::Database& db, int monthCode, const QString& orderColumn, QVector<ListRow>* rows,
                         QString* error) {
    // Cleared before the query runs, so a failed exec also leaves the caller with no old rows. The
    // pointer must not be null.
    rows->clear();
    const QList<ListColumn>& columns = ApplicationListColumns();
    sql::Query q(db, ApplicationListQuery(orderColumn));
    q.bind(1, monthCode);
    if (!q.exec(error)) return false;
    // Result positions of the shown columns, found once.
    QList<int> at;
    int nrcrtAt = -1;
    for (const ListColumn& c : columns) {
        int found = -1;
        // Names are matched without regard to case, and a column absent from the result is
        // recorded as -1, which later yields an empty cell instead of shifting the others.
        for (int i = 0; i < q.columnCount(); ++i)
            if (q.columnName(i).compare(c.field, Qt::CaseInsensitive) == 0) found = i;
        at << found;
    }
    // NRCRT is not a shown column, so its position is looked up separately; it comes from the
    // SELECT * part of the query.
    for (int i = 0; i < q.columnCount(); ++i)
        if (q.columnName(i).compare(QLatin1String("NRCRT"), Qt::CaseInsensitive) == 0) nrcrtAt = i;
    while (q.next()) {
        ListRow r;
        r.nrcrt = q.value(nrcrtAt).toLongLong();
        r.values.reserve(columns.size());
        for (int k = 0; k < columns.size(); ++k) {
            const QVariant v = at[k] >= 0 ? q.value(at[k]) : QVariant();
            // Each branch appends exactly one value, empty or not, because the model addresses
            // values by column position. Null numbers and amounts stay null, so a blank cell
            // remains different from a stored 0.
            switch (columns[k].kind) {
            case ListColumn::Text:
                r.values << (v.isNull() ? QString() : v.toString());
                break;
            case ListColumn::Number:
                r.values << (v.isNull() ? QVariant() : QVariant(v.toLongLong()));
                break;
            case ListColumn::Money:
                r.values << (v.isNull() ? QVariant() : QVariant(v.toDouble()));
                break;
            case ListColumn::Date: {
                // Dates are parsed from ISO text such as "2024-03-05"; anything that does not
                // parse becomes an empty value.
                const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
                r.values << (d.isValid() ? QVariant(d) : QVariant());
                break;
            }
            }
        }
        rows->push_back(std::move(r));
    }
    // A walk that stops on an error is no list: the rows read so far are dropped.
    if (!q.lastError().isEmpty()) {
        rows->clear();
        if (error) *error = q.lastError();
        return false;
    }
    return true;
}
