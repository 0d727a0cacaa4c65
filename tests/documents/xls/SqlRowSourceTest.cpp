// The query adapter: rows of a real dBASE table, through the SQL engine, fill a template.
#include "SqlRowSource.h"
#include "TestSupport.h"

#include <QDate>

using namespace xlstest;

namespace {

// The two inserted rows differ on purpose: the first has every value, while the second has an
// amount of 0 and a null date, so one fill covers both filled and empty cells. The result is
// judged by xlrd reading the work file, not by asking the engine what it wrote.
TEST(SqlRowSource, QueryRowsFillTheDataRow) {
    QTemporaryDir dir;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    ASSERT_TRUE(db.exec(
        QStringLiteral(
            "CREATE TABLE Plati (TITULAR CHAR(40), CNP CHAR(13), CUANTUM DECIMAL(10,2), DATADISP DATE)"),
        {}, &err))
        << err.toStdString();
    const QVariantList rows[] = {
        {QStringLiteral("Pop Ion"), QStringLiteral("1800101260011"), 250, QDate(2024, 1, 15)},
        {QStringLiteral("Ilie Ana"), QStringLiteral("2900202260022"), 0, QVariant()}};
    for (const auto& r : rows)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Plati VALUES (?1, ?2, ?3, ?4)"), r, &err))
            << err.toStdString();
    // The descending order puts Pop Ion before Ilie Ana, which is what ties them to sheet rows 11
    // and 12 in the checks below.
    sql::Query q(db,
                 QStringLiteral("SELECT TITULAR, CNP, CUANTUM, DATADISP FROM Plati ORDER BY TITULAR DESC"));
    ASSERT_TRUE(q.exec(&err)) << err.toStdString();
    TSqlRowSource source(q, {QStringLiteral("DATADISP")});

    // The path routine captures dir by reference, so dir has to be declared before xls and outlive
    // it.
    TExpXLSOLE xls([&](const QString& stem, const QString& ext) { return dir.filePath(stem + ext); },
                   [](const QString&) {});
    ASSERT_TRUE(xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    ASSERT_TRUE(xls.FillRows(source)) << xls.lastError().toStdString();
    ASSERT_TRUE(xls.FinishWorkbook(false));
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), xls.workFile()), 0);
    EXPECT_EQ(xlrdCell(s, 11, 2).toString(), QStringLiteral("Pop Ion"));
    EXPECT_EQ(xlrdCell(s, 11, 3).toString(), QStringLiteral("1800101260011"));
    EXPECT_EQ(xlrdCell(s, 11, 4).toDouble(), 250.0);
    // The date arrives as a serial day number counted from 30 December 1899: 15 January 2024 gives
    // 45306.
    EXPECT_EQ(xlrdCell(s, 11, 5).toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 15))));
    EXPECT_TRUE(isEmptyCell(s, 12, 4)); // an amount of 0
    EXPECT_TRUE(isEmptyCell(s, 12, 5)); // no date
    // The data takes rows 11 and 12, so the total label has to stand directly below, in row 13.
    EXPECT_EQ(xlrdCell(s, 13, 1).toString(), QStringLiteral("TOTAL GENERAL"));
}

// A query that stops with an error part-way fills nothing: the fill fails with the engine's reason
// instead of writing a document with the rows read so far.
TEST(SqlRowSource, AQueryThatFailsWhileReadIsRefused) {
    QTemporaryDir dir;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TABLE Plati (TITULAR CHAR(40), CUANTUM DECIMAL(10,0))"), {}, &err))
        << err.toStdString();
    for (const char* name : {"Pop Ion", "Ilie Ana"})
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO Plati VALUES (?1, 1)"), {QString::fromLatin1(name)}, &err));
    // abs() of the smallest 64-bit number fails at the second row, when the first was read.
    sql::Query q(
        db, QStringLiteral("SELECT TITULAR, abs(CASE WHEN TITULAR='Ilie Ana' THEN -9223372036854775807 - 1 "
                           "ELSE CUANTUM END) FROM Plati"));
    // Starting the query succeeds because the bad value is only computed when its row is read. Its
    // absolute value would be 9223372036854775808, one more than a signed 64-bit integer holds.
    ASSERT_TRUE(q.exec(&err)) << err.toStdString();
    TSqlRowSource source(q);
    // The failure already shows in rewind(), before next() is called, so a caller learns of it
    // before it has used any row.
    EXPECT_FALSE(source.rewind());
    EXPECT_FALSE(source.next()) << "no row is lent after a failed read";
    EXPECT_FALSE(source.rewind()) << "a later rewind fails too";
    EXPECT_FALSE(source.readError().isEmpty());

    TExpXLSOLE xls([&](const QString& stem, const QString& ext) { return dir.filePath(stem + ext); },
                   [](const QString&) {});
    ASSERT_TRUE(xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    // The source has failed by now and stays failed, so the fill is refused when it asks for the
    // first row.
    EXPECT_FALSE(xls.FillRows(source));
    EXPECT_TRUE(xls.lastError().startsWith(QStringLiteral("Inregistrarile nu pot fi citite de la inceput\r")))
        << xls.lastError().toStdString();
    // The message joins a fixed sentence, a carriage return and the engine's own reason; both ends
    // are checked.
    EXPECT_TRUE(xls.lastError().contains(source.readError()));
}

} // namespace
