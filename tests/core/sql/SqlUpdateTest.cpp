// Tests of UPDATE statements the engine runs itself: which statements take that way, and that they
// leave the table, the count and the messages exactly as SQLite's own UPDATE does.
#include "DirectUpdate.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SqlUpdateShape, SimpleUpdatesBecomeASelectOfRowsAndValues) {
    struct Case {
        const char* sql;
        const char* table;
        QList<QByteArray> columns;
        const char* select;
    } cases[] = {
        {"UPDATE T SET A = 1", "T", {"A"}, "SELECT rowid, (1) FROM T\n"},
        {"  /* c */ update \"Ce\"\"r\" set a=b+1, \"B\" == (x, y) IN (SELECT 1) where c = ?1 ; -- end",
         "Ce\"r",
         {"a", "B"},
         "SELECT rowid, (b+1), ((x, y) IN (SELECT 1)) FROM \"Ce\"\"r\" WHERE c = ?1\n"},
        {"UPDATE [T] SET `A` = 'it''s, WHERE' -- x\n, C = f(1, 2) WHERE D = 'a;b' -- tail",
         "T",
         {"A", "C"},
         "SELECT rowid, ('it''s, WHERE'), (f(1, 2)) FROM [T] WHERE D = 'a;b'\n"},
        {"UPDATE T SET A = :a, B = @b WHERE C = $c AND D IS NOT DISTINCT FROM ?",
         "T",
         {"A", "B"},
         "SELECT rowid, (:a), (@b) FROM T WHERE C = $c AND D IS NOT DISTINCT FROM ?\n"},
    };
    for (const Case& c : cases) {
        sql::UpdateShape shape;
        ASSERT_TRUE(sql::ParseColumnUpdate(c.sql, &shape)) << c.sql;
        EXPECT_EQ(shape.table, QByteArray(c.table)) << c.sql;
        EXPECT_EQ(shape.columns, c.columns) << c.sql;
        EXPECT_EQ(shape.select, QByteArray(c.select)) << c.sql;
    }
    for (const char* sql : {
             "UPDATE T AS x SET A = 1",
             "UPDATE main.T SET A = 1",
             "UPDATE OR REPLACE T SET A = 1",
             "UPDATE T INDEXED BY i SET A = 1",
             "UPDATE T SET (A, B) = (1, 2)",
             "UPDATE T SET A = 1, a = 2",
             "UPDATE T SET A = B.X FROM B WHERE B.N = T.N",
             "UPDATE T SET A = 1 WHERE B = 2 RETURNING A",
             "UPDATE T SET A = 1 WHERE B = 2 ORDER BY C LIMIT 1",
             "UPDATE T SET A = 1 LIMIT 1",
             "WITH x AS (SELECT 1) UPDATE T SET A = 1",
             "UPDATE T SET A = 'unterminated",
             "UPDATE T SET A = 1; UPDATE T SET A = 2",
             "UPDATE T SET A = (1",
             "UPDATE T SET A =",
         }) {
        sql::UpdateShape shape;
        EXPECT_FALSE(sql::ParseColumnUpdate(sql, &shape)) << sql;
    }
}

// The same statements through the program's call and through SQLite's own UPDATE, on two copies of
// one table.
class SqlUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(a.isValid() && b.isValid());
        for (QTemporaryDir* d : {&a, &b}) {
            sql::Database db;
            QString err;
            ASSERT_TRUE(db.open(d->path(), &err));
            ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE U (NR DECIMAL(6,0), NUME CHAR(12), SUMA "
                                               "DECIMAL(8,2), ZI DATE, OK LOGICAL, F FLOAT(12,4))"),
                                {}, &err))
                << err.toStdString();
            sql::Transaction tx(db);
            for (int i = 1; i <= 30; ++i)
                ASSERT_TRUE(
                    db.exec(QStringLiteral("INSERT INTO U VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                            {i, QStringLiteral("Nume %1").arg(i), i % 4 ? QVariant(i * 2.25) : QVariant(),
                             i % 5 ? QVariant(QDate(2023, 1, i)) : QVariant(), i % 2, i / 3.0},
                            &err))
                    << err.toStdString();
            ASSERT_TRUE(tx.commit(&err));
        }
        QString err;
        ASSERT_TRUE(ours.open(a.path(), &err) && theirs.open(b.path(), &err)) << err.toStdString();
        // Rows deleted: SQLite's lookups skip them as ours must.
        ASSERT_TRUE(ours.exec(QStringLiteral("DELETE FROM U WHERE NR IN (6, 16)")));
        ASSERT_TRUE(theirs.exec(QStringLiteral("DELETE FROM U WHERE NR IN (6, 16)")));
    }

    struct Outcome {
        bool ok = false;
        QString error;
        qint64 changes = 0;
    };
    // SQLite's own UPDATE of a virtual table, bypassing the program's call.
    Outcome bySqlite(const QString& text, const QVariantList& params) {
        Outcome o;
        sqlite3* h = theirs.handle();
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(h, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) {
            o.error = QString::fromUtf8(sqlite3_errmsg(h));
            return o;
        }
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.metaType().id() == QMetaType::Int)
                sqlite3_bind_int64(st, i + 1, v.toInt());
            else if (v.metaType().id() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else
                sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        o.ok = rc == SQLITE_DONE;
        if (!o.ok) o.error = QString::fromUtf8(sqlite3_errmsg(h));
        o.changes = sqlite3_changes64(h);
        sqlite3_finalize(st);
        return o;
    }
    QString ourFile() const { return ours.tablePath(QStringLiteral("U")); }
    QString theirFile() const { return theirs.tablePath(QStringLiteral("U")); }

    QTemporaryDir a, b;
    sql::Database ours, theirs;
};

TEST_F(SqlUpdate, WritesWhatSqlitesOwnUpdateWrites) {
    struct Case {
        const char* sql;
        QVariantList params;
        bool direct; // runs past SQLite's UPDATE
    } cases[] = {
        {"UPDATE U SET SUMA = SUMA + 1, NUME = 'MODIFICAT' WHERE NR = ?1", {5}, true},
        {"UPDATE U SET SUMA = ?2 WHERE NR % ?1 = 0", {3, 12.345}, true},
        {"UPDATE U SET NUME = NUME || ' si un text prea lung'", {}, true},
        {"update u set zi = date(zi, '+1 month'), ok = NOT ok where zi is not null -- note", {}, true},
        {"UPDATE \"U\" SET [SUMA] = NULL, `NUME` = '' WHERE NR BETWEEN 3 AND 7;", {}, true},
        {"UPDATE U SET NR == NR + 100 WHERE NUME LIKE 'Nume 1%'", {}, true},
        {"UPDATE U SET SUMA = (SELECT MAX(SUMA) FROM U) + NR, F = NR / 7.0", {}, true},
        // Every row's values come from the table as it was before the statement.
        {"UPDATE U SET SUMA = (SELECT COUNT(*) FROM U B WHERE B.SUMA > U.SUMA) + 1", {}, true},
        {"UPDATE U SET NUME = :nume, SUMA = @suma WHERE NR = $nr", {QStringLiteral("Numit"), 4.5, 9}, true},
        {"UPDATE U SET SUMA = '12.5', NR = '7', ZI = '2024-02-29' WHERE NR = 1", {}, true},
        {"UPDATE U SET OK = 1, F = -0.0 WHERE NR IN (1, 2, 3)", {}, true},
        {"UPDATE U SET NUME = 'Știință' WHERE NR = 4", {}, true}, // comma-below letters as cedilla ones
        {"UPDATE U SET NUME = 'x' WHERE NR = 999", {}, true},
        {"UPDATE U SET SUMA = NR WHERE rowid = 3", {}, true},
        // Failures: nothing is written, with SQLite's message.
        {"UPDATE U SET SUMA = CASE WHEN NR > 10 THEN 1 ELSE 2 END, ZI = '2023-02-30'", {}, true},
        {"UPDATE U SET SUMA = SUMA * 1000000 WHERE NR > 2", {}, true},
        {"UPDATE U SET NUME = '日本' WHERE NR = 4", {}, true},
        {"UPDATE U SET NIMIC = 1", {}, false},
        // Shapes SQLite keeps.
        {"UPDATE U SET NUME = B.NUME FROM U AS B WHERE B.NR = U.NR + 1", {}, false},
        {"UPDATE OR IGNORE U SET NUME = 'y' WHERE NR = 2", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const sqlite3_int64 before = sqlite3_total_changes64(ours.handle());
        QString err;
        const bool ok = ours.exec(QString::fromUtf8(c.sql), c.params, &err);
        const Outcome ref = bySqlite(QString::fromUtf8(c.sql), c.params);
        EXPECT_EQ(ok, ref.ok);
        // A statement that does not prepare gets the program's prefix.
        EXPECT_EQ(err.toStdString(), (ref.error.startsWith(QLatin1String("no such column"))
                                          ? QStringLiteral("Eroare SQL: ") + ref.error
                                          : ref.error)
                                         .toStdString());
        if (ok) {
            EXPECT_EQ(ours.changes(), ref.changes);
            // SQLite counts only the rows its own UPDATE wrote.
            if (ref.changes > 0) {
                EXPECT_EQ(sqlite3_total_changes64(ours.handle()) == before, c.direct);
            }
        }
        EXPECT_EQ(bytesOf(ourFile()), bytesOf(theirFile()));
    }
    EXPECT_EQ(sqltest::dump(ours, QStringLiteral("U")), sqltest::dump(theirs, QStringLiteral("U")));
}

TEST_F(SqlUpdate, KeepsTransactionsSavepointsAndOpenReaders) {
    const QByteArray start = bytesOf(ourFile());
    QString err;
    // Rolled back: the file as it was.
    ASSERT_TRUE(ours.begin(&err));
    ASSERT_TRUE(ours.exec(QStringLiteral("UPDATE U SET NUME = 'A' WHERE NR < 10"), {}, &err));
    EXPECT_EQ(ours.changes(), 8);
    ours.rollback();
    EXPECT_EQ(bytesOf(ourFile()), start);

    // A reader walking the table sees it as it was when it started; a savepoint undone takes back
    // only what followed it; a failing statement takes back only itself.
    const QString steps[] = {
        QStringLiteral("BEGIN"),
        QStringLiteral("UPDATE U SET NUME = 'Inainte' WHERE NR = 2"),
        QStringLiteral("SAVEPOINT s1"),
        QStringLiteral("UPDATE U SET NUME = 'Anulat', SUMA = 0"),
        QStringLiteral("ROLLBACK TO s1"),
        QStringLiteral("UPDATE U SET SUMA = 99999999 WHERE NR = 3"),
        QStringLiteral("UPDATE U SET SUMA = 1 WHERE NR = 5"),
        QStringLiteral("COMMIT"),
    };
    sql::Query reader(ours, QStringLiteral("SELECT NR, NUME, SUMA FROM U ORDER BY rowid"));
    ASSERT_TRUE(reader.exec(&err));
    ASSERT_TRUE(reader.next());
    QStringList seen;
    for (const QString& s : steps) {
        const bool ok = ours.exec(s, {}, &err);
        const Outcome ref = bySqlite(s, {});
        EXPECT_EQ(ok, ref.ok) << s.toStdString();
        EXPECT_EQ((ok ? QString() : err).toStdString(), (ref.ok ? QString() : ref.error).toStdString())
            << s.toStdString();
        if (reader.next()) seen << reader.value(1).toString() + QLatin1Char('/') + reader.value(2).toString();
    }
    while (reader.next())
        seen << reader.value(1).toString() + QLatin1Char('/') + reader.value(2).toString();
    EXPECT_EQ(seen.size(), 27);
    EXPECT_FALSE(seen.join(QLatin1Char(',')).contains(QStringLiteral("Inainte")));
    EXPECT_EQ(bytesOf(ourFile()), bytesOf(theirFile()));
    EXPECT_EQ(sqltest::dump(ours, QStringLiteral("U")).section(QLatin1Char('\n'), 0, 4),
              sqltest::dump(theirs, QStringLiteral("U")).section(QLatin1Char('\n'), 0, 4));
}

} // namespace
