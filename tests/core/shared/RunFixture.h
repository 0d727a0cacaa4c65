// A run context on a temporary program folder, with its data folder, settings files and tables.
#pragma once

#include "AppContext.h"
#include "Database.h"
#include "Tables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        context.setProgramFolder(dir.path() + "/Termiva");
        context.stationFolder = dir.path() + "/statie";
        context.stationUser = "STATIA-CONTABILITATE - maria.popescu";
        QString error;
        ASSERT_TRUE(context.createFolders(&error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(context.stationFolder));
        AppContext::setInstance(&context);
    }
    void TearDown() override { AppContext::setInstance(nullptr); }

    void openTables() {
        QString error;
        ASSERT_TRUE(context.openDatabase(&error)) << error.toStdString();
        ASSERT_TRUE(EnsureTables(context, &error)) << error.toStdString();
    }
    sql::Database& db() { return context.db(); }
    qint64 count(const QString& sql) {
        sql::Query q(db(), sql);
        EXPECT_TRUE(q.exec());
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    QTemporaryDir dir;
    AppContext context;
};
