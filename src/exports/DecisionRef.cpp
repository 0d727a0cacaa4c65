// The decision reference table shared by the supplier, AJPIS and county reports.
#include "DecisionRef.h"

#include "Database.h"
#include "FileRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace reports {

// Formats a decision's number and date as one reference, once for C++ values and once as an SQL
// expression, so the two forms must change together. MakeDecisionRefTable uses the SQL form to
// fill an attached .dbf work table from the source table. DecisionRefTable holds that table
// through path_: while the path is not empty there is a table to detach and a file to delete,
// which the next make or the destructor does.
QString DecisionRef(const QString& number, const QDate& date) {
    const QString n = number.trimmed();
    if (n.isEmpty() || n == QLatin1String("0")) return {};
    if (!date.isValid()) return n;
    return n + u'/' + date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The date column is cut as yyyy-MM-dd text: for 2022-01-05 the pieces at 9, 6 and 1 give
// 05.01.2022. A null number passes through ifnull and ends as an empty reference.
QString DecisionRefSql(const QString& number, const QString& date) {
    return QStringLiteral("CASE WHEN trim(ifnull(%1,''))='' OR trim(%1)='0' THEN '' "
                          "WHEN %2 IS NULL THEN trim(%1) "
                          "ELSE trim(%1)||'/'||substr(%2,9,2)||'.'||substr(%2,6,2)||'.'||substr(%2,1,4) END")
        .arg(number, date);
}

QString MakeDecisionRefTable(sql::Database& db, QString* error, const QString& source) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return QString();
    };
    // The source name is spliced into the INSERT, where a table name cannot be bound, so it has to
    // be a bare identifier.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(source).hasMatch() || !db.hasTable(source))
        return fail(QStringLiteral("Nu gasesc tabela ") + source);
    const QString path = WorkFileName(db.scratchFolder(), QStringLiteral("NrData"), QStringLiteral(".dbf"));
    if (path.isEmpty()) return fail(QStringLiteral("Nu gasesc un nume liber pentru tabelele de lucru."));
    const QString name = QFileInfo(path).completeBaseName();
    if (db.hasTable(name)) db.detach(name); // a table left by an earlier report under the reused name
    QString err;
    // CHAR(27) fits the longest reference: 16 characters of number, the slash and a ten-character
    // date.
    if (!db.exec(QStringLiteral(
                     "CREATE TABLE \"%1\" (NRCRT DECIMAL(12,0), NRD CHAR(16), DATAD DATE, NR_DISP CHAR(27))")
                     .arg(path),
                 {}, &err) ||
        !db.attach(name, path, &err)) {
        QFile::remove(path);
        return fail(err);
    }
    // The same rule as DecisionRef, in the one statement that copies the rows.
    const QString ref = DecisionRefSql(QStringLiteral("NR_DISP"), QStringLiteral("DATADISP"));
    if (!db.exec(
            QStringLiteral(
                "INSERT INTO %1 (NRCRT, NRD, DATAD, NR_DISP) SELECT NRCRT, NR_DISP, DATADISP, %2 FROM %3")
                .arg(name, ref, source),
            {}, &err)) {
        db.detach(name);
        QFile::remove(path);
        return fail(err);
    }
    return path;
}

DecisionRefTable::~DecisionRefTable() {
    if (path_.isEmpty()) return;
    db_.detach(table());
    QFile::remove(path_);
}

bool DecisionRefTable::make(QString* error, const QString& source) {
    if (!path_.isEmpty()) {
        db_.detach(table());
        QFile::remove(path_);
    }
    // On failure path_ becomes empty, so the destructor has nothing to release.
    path_ = MakeDecisionRefTable(db_, error, source);
    return !path_.isEmpty();
}

QString DecisionRefTable::table() const {
    return QFileInfo(path_).completeBaseName();
}

} // namespace reports
