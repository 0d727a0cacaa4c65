// A fresh program folder with the register's tables, installed as the run's context for one test, and row
// helpers.
#pragma once

#include "AppContext.h"
#include "Database.h"
#include "Tables.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

class RegisterTestFixture : public ::testing::Test {
public: // table-driven tests reach the helpers through a pointer to the fixture
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ctx.setProgramFolder(dir.path());
        ctx.stationFolder = dir.path() + QStringLiteral("/station");
        QDir().mkpath(ctx.stationFolder);
        QString error;
        ASSERT_TRUE(ctx.createFolders(&error)) << error.toStdString();
        AppContext::setInstance(&ctx);
        ASSERT_TRUE(ctx.openDatabase(&error)) << error.toStdString();
        ASSERT_TRUE(EnsureTables(ctx, &error)) << error.toStdString();
    }
    void TearDown() override { AppContext::setInstance(nullptr); }

    sql::Database& db() { return ctx.db(); }

    // Inserts one application; columns not named stay blank. Returns its NRCRT.
    qint64 addApplication(int monthCode, const QVariantMap& columns) {
        const qint64 nrcrt = ++lastNrcrt;
        insertRow(QStringLiteral("Cereri"), {QStringLiteral("NRCRT"), QStringLiteral("LUNACRT")},
                  {nrcrt, monthCode}, columns);
        return nrcrt;
    }

    // Inserts one member of application `nrcrt`; columns not named stay blank. Returns its NROM.
    qint64 insertMember(qint64 nrcrt, const QVariantMap& columns) {
        const qint64 nrom = ++lastNrom;
        insertRow(QStringLiteral("Oameni"), {QStringLiteral("NROM"), QStringLiteral("NRCRT")}, {nrom, nrcrt},
                  columns);
        return nrom;
    }

    // One column of one application.
    QVariant column(qint64 nrcrt, const QString& name) {
        sql::Query q(db(), QStringLiteral("SELECT %1 FROM Cereri WHERE NRCRT=?1").arg(name));
        q.bind(1, nrcrt);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }

    // The first column of a query's first row as a number, -1 when there is none.
    qint64 count(const QString& sqlText, const QVariantList& params = {}) {
        sql::Query q(db(), sqlText);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i + 1, params[i]);
        if (!q.exec() || !q.next()) return -1;
        return q.value(0).toLongLong();
    }

    // The action log's texts, oldest first.
    QStringList logLines() {
        QStringList lines;
        sql::Query q(db(), QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG"));
        if (q.exec())
            while (q.next())
                lines << q.text(QStringLiteral("ACTIUNE"));
        return lines;
    }

    QTemporaryDir dir;
    AppContext ctx;
    qint64 lastNrcrt = 0;
    qint64 lastNrom = 0;

private:
    // One INSERT of the key columns followed by the named ones, every value bound.
    void insertRow(const QString& table, QStringList names, QVariantList values, const QVariantMap& columns) {
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        QStringList marks;
        for (int i = 1; i <= values.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        QString error;
        EXPECT_TRUE(db().exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')),
            values, &error))
            << error.toStdString();
    }
};
