// A fresh data folder with the register's tables for one editor test, and valid personal codes.
#pragma once

#include "AppContext.h"
#include "Counters.h"
#include "Entitlement.h"
#include "Tables.h"
#include "WorkingMonths.h"
#include "sql/Database.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

// A valid CNP of someone born on `born` (first digit 1/2 for the 1900s, 5/6 for the 2000s).
inline QString MakeCnp(const QDate& born, int serial = 1, bool male = true)
{
    const bool modern = born.year() >= 2000;
    const int first = modern ? (male ? 5 : 6) : (male ? 1 : 2);
    QString s = QString::number(first) + born.toString(QStringLiteral("yyMMdd")) + QStringLiteral("04")
        + QStringLiteral("%1").arg(serial % 1000, 3, 10, QChar(u'0'));
    static const int w[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += s[i].digitValue() * w[i];
    const int c = sum % 11;
    return s + QString::number(c == 10 ? 1 : c);
}

class EditorFixture : public ::testing::Test {
public:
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
        SetCurrentEntitlementTable(EntitlementTable::defaults());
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
        ResetCounters(); // as every start does
        return nrcrt;
    }

    qint64 addMember(qint64 nrcrt, const QString& name, const QString& cnp, double income,
                     const QString& role)
    {
        QString error;
        EXPECT_TRUE(db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, "
                                             "CALITATE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                              {++lastNrom, nrcrt, name, cnp, income, role}, &error))
            << error.toStdString();
        ResetCounters();
        return lastNrom;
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
