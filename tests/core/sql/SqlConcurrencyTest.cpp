// Several processes write one folder at once: nothing is lost and no reader sees a half-written transaction.
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

TEST(SqlConcurrency, WritersLoseNothingAndReadersSeeWholeTransactions) {
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(sqltest::makeFixture(dir.path(), &err)) << err.toStdString();
    constexpr int kWriters = 4, kRounds = 25;
    std::vector<std::unique_ptr<QProcess>> procs;
    auto start = [&](const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(SQL_TEST_CHILD), args);
        procs.push_back(std::move(p));
    };
    for (int w = 0; w < kWriters; ++w)
        start({QStringLiteral("writer"), dir.path(), QString::number(w), QString::number(kRounds)});
    for (int r = 0; r < 2; ++r)
        start({QStringLiteral("reader"), dir.path(), QStringLiteral("60")});
    for (auto& p : procs) {
        ASSERT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->arguments().join(' ').toStdString() << ": "
                                    << p->readAllStandardError().toStdString();
    }
    sql::Database db;
    ASSERT_TRUE(db.open(dir.path(), &err));
    sql::Query q(
        db, QStringLiteral("SELECT (SELECT COUNT(DISTINCT NRCRT) FROM Cereri WHERE LUNACRT = 30000) AS C, "
                           "(SELECT COUNT(*) FROM Oameni WHERE NROM >= 100000) AS O, "
                           "(SELECT N FROM Totals WHERE NAME = 'writes') AS T, "
                           "(SELECT COUNT(*) FROM Cereri) AS ALLROWS"));
    ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
    EXPECT_EQ(q.integer(QStringLiteral("C")), kWriters * kRounds);
    EXPECT_EQ(q.integer(QStringLiteral("O")), 2 * kWriters * kRounds);
    EXPECT_EQ(q.integer(QStringLiteral("T")), kWriters * kRounds);
    EXPECT_EQ(q.integer(QStringLiteral("ALLROWS")), 60 + kWriters * kRounds);
}

} // namespace
