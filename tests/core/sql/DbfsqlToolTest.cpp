// Tests of the dbfsql command-line tool: SQL with parameters to CSV, table maintenance, errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    int code;
    QString out, err;
};

ToolRun dbfsql(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DBFSQL_BINARY), args);
    p.waitForFinished(20000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(Dbfsql, RunsStatementsAndMaintainsTables) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PERS.DBF"));
    ASSERT_EQ(dbfsql({QStringLiteral("--create"), file,
                      QStringLiteral("NUME CHAR(20), SUMA DECIMAL(8,2), ZI DATE")})
                  .code,
              0);
    ToolRun r = dbfsql(
        {dir.path(), QStringLiteral("INSERT INTO pers VALUES (?1, ?2, ?3), ('Ion, \"zis\" Bau', NULL, NULL)"),
         QStringLiteral("Ștefan"), QStringLiteral("12.5"), QStringLiteral("2022-03-01")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = dbfsql(
        {dir.path(),
         QStringLiteral("SELECT NUME, SUMA, ZI FROM Pers WHERE SUMA > ?1 OR SUMA IS NULL ORDER BY rowid"),
         QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "NUME,SUMA,ZI\nŞtefan,12.5,2022-03-01\n\"Ion, \"\"zis\"\" Bau\",,\n");

    ASSERT_EQ(dbfsql({dir.path(), QStringLiteral("DELETE FROM Pers WHERE SUMA IS NULL")}).code, 0);
    ASSERT_EQ(dbfsql({QStringLiteral("--pack"), file}).code, 0);
    ASSERT_EQ(
        dbfsql({QStringLiteral("--add-columns"), file, QStringLiteral("COD CHAR(4), NR DECIMAL(3,0)")}).code,
        0);
    ASSERT_EQ(dbfsql({QStringLiteral("--drop-columns"), file, QStringLiteral("ZI,NR")}).code, 0);
    ASSERT_EQ(dbfsql({QStringLiteral("--set-width"), file, QStringLiteral("NUME"), QStringLiteral("4")}).code,
              0);
    r = dbfsql({QStringLiteral("--info"), file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Inregistrari: 1\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("NUME C(4)\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("SUMA N(8,2)\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("COD C(4)\n"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("ZI ")));
    r = dbfsql({dir.path(), QStringLiteral("SELECT * FROM Pers")});
    EXPECT_EQ(r.out.toStdString(), "NUME,SUMA,COD\nŞtef,12.5,\n");

    // Errors: a non-zero status and one line.
    for (const QStringList& bad :
         {QStringList{dir.path(), QStringLiteral("SELECT * FROM Lipsa")},
          QStringList{dir.path(), QStringLiteral("UPDATE Pers SET SUMA = 123456789")},
          QStringList{QStringLiteral("--info"), dir.filePath(QStringLiteral("nu.dbf"))},
          QStringList{QStringLiteral("--set-width"), file, QStringLiteral("NUME"), QStringLiteral("zero")}}) {
        r = dbfsql(bad);
        EXPECT_NE(r.code, 0) << bad.join(' ').toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    EXPECT_EQ(dbfsql({dir.path(), QStringLiteral("SELECT SUMA FROM Pers")}).out.toStdString(),
              "SUMA\n12.5\n");
}

} // namespace
