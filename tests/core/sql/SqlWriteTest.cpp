// Tests of writes through the SQL engine: same-table statements, all-or-nothing failures, transactions, DDL,
// locks.
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString one(sql::Database& db, const QString& sqlText) {
    sql::Query q(db, sqlText);
    if (!q.exec() || !q.next()) return QStringLiteral("ERROR ") + q.lastError();
    return q.value(0).toString();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SqlWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QString err;
        ASSERT_TRUE(sqltest::makeFixture(dir.path(), &err)) << err.toStdString();
        ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    }
    QString cereri() const { return db.tablePath(QStringLiteral("Cereri")); }
    QTemporaryDir dir;
    sql::Database db;
};

TEST_F(SqlWrite, SameTableStatementsSeeTheTableAsItWasBefore) {
    QString err;
    const QString sums = one(db, QStringLiteral("SELECT GROUP_CONCAT(S) FROM (SELECT SUM(CUANTUM) AS S FROM "
                                                "Cereri GROUP BY LUNACRT ORDER BY LUNACRT)"));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET CUANTUM = (SELECT SUM(B.CUANTUM) FROM Cereri B "
                                       "WHERE B.LUNACRT = Cereri.LUNACRT)"),
                        {}, &err))
        << err.toStdString();
    EXPECT_EQ(db.changes(), 60);
    EXPECT_EQ(
        one(db,
            QStringLiteral(
                "SELECT GROUP_CONCAT(S) FROM (SELECT DISTINCT CUANTUM AS S FROM Cereri ORDER BY LUNACRT)")),
        sums);

    ASSERT_TRUE(
        db.exec(QStringLiteral(
                    "INSERT INTO Cereri SELECT NRCRT + 100, LUNACRT, SUBSEMN, CUANTUM, DATACERE FROM Cereri"),
                {}, &err))
        << err.toStdString();
    EXPECT_EQ(db.changes(), 60);
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri")), QStringLiteral("120"));

    ASSERT_TRUE(
        db.exec(QStringLiteral(
                    "DELETE FROM Cereri WHERE NRCRT IN (SELECT NRCRT + 100 FROM Cereri WHERE NRCRT <= 10)"),
                {}, &err))
        << err.toStdString();
    EXPECT_EQ(db.changes(), 10);
    EXPECT_EQ(
        one(db,
            QStringLiteral(
                "SELECT COUNT(*) || '/' || MIN(NRCRT) || '/' || MAX(NRCRT) FROM Cereri WHERE NRCRT > 100")),
        QStringLiteral("50/111/160"));
}

TEST_F(SqlWrite, ValueThatDoesNotFitFailsTheWholeStatement) {
    const QByteArray before = bytesOf(cereri());
    QString err;
    // Row 1 fits, later rows overflow DECIMAL(10,2).
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE Cereri SET CUANTUM = CUANTUM * 200000"), {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("CUANTUM"))) << err.toStdString();
    EXPECT_FALSE(db.exec(
        QStringLiteral("INSERT INTO Cereri (NRCRT, DATACERE) VALUES (500, '2022-01-01'), (501, 'ieri')"), {},
        &err));
    EXPECT_EQ(bytesOf(cereri()), before);

    // Inside a transaction only the failing statement is undone.
    ASSERT_TRUE(db.begin(&err));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'Primul' WHERE NRCRT = 1"), {}, &err));
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE Cereri SET CUANTUM = CUANTUM * 200000, SUBSEMN = 'Gresit'"),
                         {}, &err));
    ASSERT_TRUE(db.commit(&err)) << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral(
                          "SELECT GROUP_CONCAT(SUBSEMN) FROM Cereri WHERE SUBSEMN IN ('Primul', 'Gresit')")),
              QStringLiteral("Primul"));
    EXPECT_EQ(one(db, QStringLiteral("SELECT SUM(CUANTUM) FROM Cereri")), QStringLiteral("2745"));
}

TEST_F(SqlWrite, RollbackAndSavepointsRestoreExactly) {
    const QByteArray before = bytesOf(cereri());
    QString err;
    {
        sql::Transaction tx(db);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Cereri WHERE LUNACRT = 24264"), {}, &err));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT) VALUES (777)"), {}, &err));
        EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri")), QStringLiteral("41"));
    } // not committed
    EXPECT_EQ(bytesOf(cereri()), before);
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri")), QStringLiteral("60"));

    ASSERT_TRUE(db.begin(&err));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'A' WHERE NRCRT = 1")));
    ASSERT_TRUE(db.exec(QStringLiteral("SAVEPOINT s1")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'B' WHERE NRCRT <= 2")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Oameni (NROM) VALUES (999)")));
    ASSERT_TRUE(db.exec(QStringLiteral("ROLLBACK TO s1")));
    ASSERT_TRUE(db.commit(&err)) << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT GROUP_CONCAT(SUBSEMN, '|') FROM Cereri WHERE NRCRT <= 2")),
              QStringLiteral("A|Nume 2"));
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NROM = 999")), QStringLiteral("0"));
}

TEST_F(SqlWrite, OutsideReaderSeesCommittedRows) {
    QString err;
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = ?1, CUANTUM = ?2 WHERE NRCRT = 2"),
                        {QStringLiteral("Șerban Țurcanu"), 1234567.5}, &err))
        << err.toStdString();
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT > 3"), {}, &err));
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO Cereri (NRCRT, SUBSEMN, DATACERE) VALUES (70, 'Nou', ?1)"),
                {QDate(2023, 3, 4)}, &err));
    QProcess p;
    p.start(QStringLiteral(TERMIVA_PYTHON),
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread, sys\n"
                            "for r in dbfread.DBF(sys.argv[1], encoding='cp1250'):\n"
                            "    print(r['NRCRT'], r['SUBSEMN'], r['CUANTUM'], r['DATACERE'], sep='|')\n"),
             cereri()});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(),
              "1|Nume 1|1.5|2022-01-02\n"
              "2|Şerban Ţurcanu|1234567.5|2022-01-03\n"
              "3|Nume 3|4.5|2022-01-04\n"
              "70|Nou|None|2023-03-04\n");
}

TEST_F(SqlWrite, DdlCreatesAltersAndDropsFiles) {
    QString err;
    ASSERT_TRUE(db.exec(
        QStringLiteral("ALTER TABLE Cereri ADD MOTIV CHAR(20), DROP DATACERE, ADD NR_LUNI DECIMAL(5,0)"), {},
        &err))
        << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT SUBSEMN || '|' || MOTIV || '|' || COALESCE(NR_LUNI, 'null') "
                                     "FROM Cereri WHERE NRCRT = 7")),
              QStringLiteral("Nume 7||null"));
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT DATACERE FROM Cereri")));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Cereri SET MOTIV = 'mutat' WHERE NRCRT = 7"), {}, &err))
        << err.toStdString();
    EXPECT_FALSE(db.exec(QStringLiteral("ALTER TABLE Cereri DROP LIPSA"), {}, &err));
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE MOTIV = 'mutat'")),
              QStringLiteral("1"));

    // Another workstation restructures the table: the next statement sees the new columns.
    sql::Database other;
    ASSERT_TRUE(other.open(dir.path(), &err));
    ASSERT_TRUE(other.exec(QStringLiteral("ALTER TABLE Cereri ADD CONT CHAR(24)"), {}, &err))
        << err.toStdString();
    ASSERT_TRUE(other.exec(QStringLiteral("UPDATE Cereri SET CONT = 'RO49' WHERE NRCRT = 7"), {}, &err))
        << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT CONT || MOTIV FROM Cereri WHERE NRCRT = 7")),
              QStringLiteral("RO49mutat"));

    const QString work = dir.filePath(QStringLiteral("lucru/Tmp1.dbf"));
    QDir().mkpath(QFileInfo(work).absolutePath());
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TABLE \"%1\" (A CHAR(3), B DECIMAL(4,1))").arg(work), {}, &err))
        << err.toStdString();
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_EQ(db.tablePath(QStringLiteral("Tmp1")), work);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Tmp1 SELECT 'x', 2.5"), {}, &err)) << err.toStdString();
    EXPECT_FALSE(db.exec(QStringLiteral("CREATE TABLE Cereri (X CHAR(1))"), {}, &err));
    EXPECT_FALSE(db.exec(QStringLiteral("CREATE TABLE Rau (X CHAR(0))"), {}, &err));
    {
        sql::Query reading(db, QStringLiteral("SELECT * FROM Tmp1"));
        ASSERT_TRUE(reading.exec() && reading.next());
        EXPECT_FALSE(db.exec(QStringLiteral("DROP TABLE Tmp1"), {}, &err));
        EXPECT_FALSE(db.exec(QStringLiteral("ALTER TABLE Tmp1 ADD C CHAR(1)"), {}, &err));
        EXPECT_EQ(reading.text(QStringLiteral("A")), QStringLiteral("x"));
    }
    EXPECT_TRUE(QFile::exists(work));
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE Tmp1"), {}, &err)) << err.toStdString();
    EXPECT_FALSE(QFile::exists(work));
    EXPECT_FALSE(db.hasTable(QStringLiteral("Tmp1")));
}

TEST_F(SqlWrite, TableLockedLongerThanTheTimeoutNamesTheFile) {
    QProcess holder;
    holder.start(QStringLiteral(SQL_TEST_CHILD), {QStringLiteral("lock"), cereri(), QStringLiteral("4000")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("locked"));
    db.setBusyTimeout(200);
    QString err;
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT COUNT(*) FROM Cereri"), {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("Cereri.dbf")) && err.contains(QStringLiteral("blocata")))
        << err.toStdString();
    EXPECT_FALSE(db.exec(QStringLiteral("UPDATE Cereri SET SUBSEMN = 'x'"), {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("Cereri.dbf"))) << err.toStdString();
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Oameni")),
              QStringLiteral("120")); // other tables still work
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(one(db, QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE SUBSEMN = 'x'")),
              QStringLiteral("0"));
}

} // namespace
