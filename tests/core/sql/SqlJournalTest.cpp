// The journal file format: spans of records written and read back, and journals left by earlier
// versions of the engine rolled back after an upgrade.
#include "DbfFormat.h"
#include "Journal.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A table half updated when its writer died, with the journal that version of the engine wrote
// (whole records, word-wise checksum): opening the folder puts back the very bytes it had.
TEST(SqlJournal, JournalOfTheEarlierFormatRollsBack) {
    QTemporaryDir dir;
    const QString from = QStringLiteral(TERMIVA_TEST_DATA "/core/sql/journal-v2/");
    const QString table = dir.filePath(QStringLiteral("Cereri.dbf"));
    ASSERT_TRUE(QFile::copy(from + QStringLiteral("Cereri.dbf"), table));
    ASSERT_TRUE(QFile::copy(from + QStringLiteral("Cereri.dbf-journal"), dbf::journalPathFor(table)));
    const QByteArray before = bytesOf(from + QStringLiteral("Cereri-before.dbf"));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_NE(bytesOf(table), before);

    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    EXPECT_EQ(bytesOf(table), before);
    EXPECT_FALSE(QFile::exists(dbf::journalPathFor(table)));
    sql::Query q(db,
                 QStringLiteral("SELECT COUNT(*) || '/' || SUM(CUANTUM) || '/' || SUM(SUBSEMN LIKE '% M') "
                                "FROM Cereri"));
    ASSERT_TRUE(q.exec(&err) && q.next()) << err.toStdString();
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("60/2745.0/0"));
}

// Spans anywhere in a record (none, inside, up to its end, the whole of it) come back as written
// and restore exactly those bytes; a span reaching past its record makes the journal unusable.
TEST(SqlJournal, SpansRoundTripAndRestoreOnlyTheirBytes) {
    QTemporaryDir dir;
    QString err;
    ASSERT_TRUE(sqltest::makeFixture(dir.path(), &err)) << err.toStdString();
    const QString table = dir.filePath(QStringLiteral("Cereri.dbf"));
    const QByteArray before = bytesOf(table);
    auto file = dbf::DbfFile::open(table, true, &err);
    ASSERT_TRUE(file) << err.toStdString();
    const auto& h = file->header();
    const int len = h.recordLength;

    sql::journal::Image img;
    img.size = file->size();
    img.header = before.left(h.headerLength);
    img.recordCount = h.recordCount;
    img.recordLength = quint32(len);
    img.recordsOffset = h.headerLength;
    img.records.emplace_back(0, QByteArray());
    img.records.emplace_back(1, QByteArray(5, 'A'), 7);
    img.records.emplace_back(2, QByteArray(3, 'B'), quint32(len - 3));
    img.records.emplace_back(3, QByteArray(len, 'C'));
    const QString journal = dbf::journalPathFor(table);
    qint64 size = 0;
    ASSERT_TRUE(sql::journal::write(journal, img, &err, &size)) << err.toStdString();
    EXPECT_EQ(size, bytesOf(journal).size());

    sql::journal::Image back;
    ASSERT_EQ(sql::journal::read(journal, &back), sql::journal::ReadResult::Valid);
    ASSERT_EQ(back.records.size(), img.records.size());
    for (size_t i = 0; i < img.records.size(); ++i) {
        EXPECT_EQ(back.records[i].index, img.records[i].index) << i;
        EXPECT_EQ(back.records[i].offset, img.records[i].offset) << i;
        EXPECT_EQ(back.records[i].bytes, img.records[i].bytes) << i;
    }
    ASSERT_TRUE(sql::journal::restore(*file, back, &err)) << err.toStdString();
    QByteArray expected = before;
    auto at = [&](qint64 record, int offset) { return int(h.headerLength + record * len + offset); };
    expected.replace(at(1, 7), 5, QByteArray(5, 'A'));
    expected.replace(at(2, len - 3), 3, QByteArray(3, 'B'));
    expected.replace(at(3, 0), len, QByteArray(len, 'C'));
    EXPECT_EQ(bytesOf(table), expected);

    img.records = {{4, QByteArray(4, 'D'), quint32(len - 3)}};
    ASSERT_TRUE(sql::journal::write(journal, img, &err)) << err.toStdString();
    EXPECT_EQ(sql::journal::read(journal, &back), sql::journal::ReadResult::Invalid);
}

// A transaction that writes a record's fields in several statements, part of them rolled back to a
// savepoint, journals every byte it wrote: killed at any point of its commit, the table reopens
// byte for byte as before or as after.
TEST(SqlJournal, RecordsWrittenInPartsRollBackWhole) {
    QTemporaryDir dir;
    const QString pristine = dir.filePath(QStringLiteral("pristine")),
                  work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(pristine);
    QString err;
    ASSERT_TRUE(sqltest::makeFixture(pristine, &err)) << err.toStdString();
    auto copyTo = [&](const QString& to) {
        QDir(to).removeRecursively();
        QDir().mkpath(to);
        for (const QString& f : QDir(pristine).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(pristine + QLatin1Char('/') + f, to + QLatin1Char('/') + f);
    };
    auto run = [&](int point) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TERMIVA_CRASH_POINT"), QString::number(point));
        env.insert(QStringLiteral("TERMIVA_CRASH_TORN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SQL_TEST_CHILD),
                {QStringLiteral("scenario"), work, QStringLiteral("rewrite_in_parts")});
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // The table's bytes as a reader finds them after opening the folder (date of last update left out).
    auto table = [&] {
        sql::Database db;
        QString e;
        EXPECT_TRUE(db.open(work, &e)) << e.toStdString();
        QByteArray b = bytesOf(work + QStringLiteral("/Cereri.dbf"));
        if (b.size() > 4) b.replace(1, 3, "\0\0\0", 3);
        return b;
    };
    copyTo(work);
    const QByteArray before = table();
    ASSERT_EQ(run(0), 0);
    const QByteArray after = table();
    ASSERT_NE(before, after);
    for (int point = 1;; ++point) {
        ASSERT_LT(point, 100) << "the commit never finished";
        copyTo(work);
        const int rc = run(point);
        const QByteArray seen = table();
        if (rc == 0) {
            EXPECT_EQ(seen, after);
            break;
        }
        ASSERT_EQ(rc, 137) << "point " << point;
        EXPECT_TRUE(seen == before || seen == after) << "killed at point " << point;
    }
}

} // namespace
