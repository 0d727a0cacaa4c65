// A fresh data folder with the register's tables installed as the run's context, and row helpers.
#pragma once

#include "AppContext.h"
#include "Tables.h"
#include "sql/Database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ctx.setProgramFolder(dir.path());
        ctx.stationFolder = dir.path() + QStringLiteral("/station");
        QDir().mkpath(ctx.stationFolder);
        QString error;
        ASSERT_TRUE(ctx.createFolders(&error)) << error.toStdString();
        AppContext::setInstance(&ctx);
        ASSERT_TRUE(ctx.openDatabase(&error)) << error.toStdString();
        ASSERT_TRUE(EnsureTables(&error)) << error.toStdString();
    }
    void TearDown() override { AppContext::setInstance(nullptr); }

    sql::Database& db() { return ctx.db(); }

    // Inserts one application; columns not named stay blank. Returns its NRCRT.
    qint64 addApplication(int monthCode, const QVariantMap& columns)
    {
        const qint64 nrcrt = ++lastNrcrt;
        QStringList names{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT")};
        QVariantList values{nrcrt, monthCode};
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            values << it.value();
        }
        QStringList marks;
        for (int i = 1; i <= values.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        QString error;
        EXPECT_TRUE(db().exec(QStringLiteral("INSERT INTO Cereri (%1) VALUES (%2)")
                                  .arg(names.join(u','), marks.join(u',')),
                              values, &error))
            << error.toStdString();
        return nrcrt;
    }

    void addMember(qint64 nrcrt, const QString& name, const QString& cnp = {})
    {
        QString error;
        EXPECT_TRUE(db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, "
                                             "VENIT, CALITATE) VALUES (?1, ?2, ?3, ?4, 100, 'adult')"),
                              {++lastNrom, nrcrt, name, cnp}, &error))
            << error.toStdString();
    }

    QVariant column(qint64 nrcrt, const QString& name)
    {
        sql::Query q(db(), QStringLiteral("SELECT %1 FROM Cereri WHERE NRCRT=?1").arg(name));
        q.bind(1, nrcrt);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    qint64 count(const QString& sqlText, const QVariantList& params = {})
    {
        sql::Query q(db(), sqlText);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i + 1, params[i]);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    QTemporaryDir dir;
    AppContext ctx;
    qint64 lastNrcrt = 0;
    qint64 lastNrom = 0;
};
