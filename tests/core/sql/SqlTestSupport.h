// Shared by the SQL engine tests and their child process: small fixture tables, table dumps, write scenarios.
#pragma once

#include "Database.h"

#include <QDir>
#include <QStringList>

namespace sqltest {

// Cereri: 60 rows over three months; Oameni: two members per application.
inline bool makeFixture(const QString& folder, QString* error) {
    sql::Database db;
    if (!db.open(folder, error)) return false;
    if (!db.exec(QStringLiteral(
                     "CREATE TABLE Cereri (NRCRT DECIMAL(12,0), LUNACRT DECIMAL(10,0), SUBSEMN CHAR(32), "
                     "CUANTUM DECIMAL(10,2), DATACERE DATE)"),
                 {}, error))
        return false;
    if (!db.exec(
            QStringLiteral("CREATE TABLE Oameni (NROM DECIMAL(10,0), NRCRT DECIMAL(12,0), TITULAR CHAR(32), "
                           "VENIT DECIMAL(10,2))"),
            {}, error))
        return false;
    if (!db.exec(QStringLiteral("CREATE TABLE Totals (NAME CHAR(10), N DECIMAL(10,0))"), {}, error))
        return false;
    sql::Transaction tx(db);
    for (int i = 1; i <= 60; ++i) {
        if (!db.exec(
                QStringLiteral("INSERT INTO Cereri VALUES (?1, ?2, ?3, ?4, ?5)"),
                {i, 24264 + i % 3, QStringLiteral("Nume %1").arg(i), i * 1.5, QDate(2022, 1, i % 28 + 1)},
                error))
            return false;
        for (int k = 0; k < 2; ++k)
            if (!db.exec(QStringLiteral("INSERT INTO Oameni VALUES (?1, ?2, ?3, ?4)"),
                         {i * 2 + k, i, QStringLiteral("Membru %1-%2").arg(i).arg(k), 100 * k + i}, error))
                return false;
    }
    if (!db.exec(QStringLiteral("INSERT INTO Totals VALUES ('writes', 0)"), {}, error)) return false;
    return tx.commit(error);
}

// Every visible row with its rowid, one line each.
inline QString dump(sql::Database& db, const QString& table) {
    sql::Query q(db, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(table));
    if (!q.exec()) return QStringLiteral("ERROR ") + q.lastError();
    QStringList lines;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << q.value(i).toString();
        lines << cells.join(QLatin1Char('|'));
    }
    if (!q.lastError().isEmpty()) lines << QStringLiteral("ERROR ") + q.lastError();
    return lines.join(QLatin1Char('\n'));
}

// Writes a crash test interrupts; each is one statement or one explicit transaction.
inline QStringList scenarioStatements(const QString& name) {
    if (name == QLatin1String("update"))
        return {QStringLiteral(
            "UPDATE Cereri SET CUANTUM = CUANTUM + 100, SUBSEMN = SUBSEMN || ' M' WHERE NRCRT % 2 = 0")};
    if (name == QLatin1String("insert_select"))
        return {QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CUANTUM, DATACERE) "
                               "SELECT NRCRT + 1000, LUNACRT + 3, SUBSEMN, CUANTUM, DATACERE FROM Cereri "
                               "WHERE LUNACRT = 24264")};
    if (name == QLatin1String("delete"))
        return {QStringLiteral(
            "DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT = 24265)")};
    if (name == QLatin1String("update_members"))
        return {QStringLiteral(
            "UPDATE Oameni SET VENIT = VENIT + 0.5, TITULAR = upper(TITULAR) WHERE NROM % 3 <> 0")};
    if (name == QLatin1String("append_totals"))
        return {QStringLiteral("INSERT INTO Totals VALUES ('nou', 7)")};
    if (name == QLatin1String("two_tables"))
        return {
            QStringLiteral("BEGIN"),
            QStringLiteral("UPDATE Cereri SET CUANTUM = 0, SUBSEMN = 'Inchis' WHERE LUNACRT = 24266"),
            QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE CUANTUM = 0)"),
            QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, VENIT) VALUES (9001, 1, 'Nou', 1.25)"),
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (9001, 24270, 'Nou')"),
            QStringLiteral("COMMIT")};
    if (name == QLatin1String("rewrite_in_parts")) // a record written field by field, part of it undone
        return {QStringLiteral("BEGIN"),
                QStringLiteral("UPDATE Cereri SET DATACERE = NULL WHERE NRCRT % 4 = 0"),
                QStringLiteral("SAVEPOINT s"),
                QStringLiteral("UPDATE Cereri SET NRCRT = NRCRT + 1000 WHERE NRCRT % 3 = 0"),
                QStringLiteral("ROLLBACK TO s"),
                QStringLiteral("UPDATE Cereri SET LUNACRT = 1 WHERE NRCRT % 4 = 0 OR NRCRT % 5 = 0"),
                QStringLiteral("UPDATE Cereri SET CUANTUM = CUANTUM WHERE NRCRT % 7 = 0"),
                QStringLiteral("COMMIT")};
    return {};
}

// A work table's transaction: the work table is Work (NRCRT, SUBSEMN), attached from a scratch folder.
inline QStringList scratchStatements() {
    return {
        QStringLiteral("BEGIN"),
        QStringLiteral("INSERT INTO Work SELECT NRCRT + 500, SUBSEMN FROM Cereri WHERE LUNACRT = 24264"),
        QStringLiteral("UPDATE Work SET SUBSEMN = SUBSEMN || ' R'"),
        QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) SELECT NRCRT, 24270, SUBSEMN FROM Work"),
        QStringLiteral("COMMIT")};
}

} // namespace sqltest
