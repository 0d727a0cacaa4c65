// A run context on a fresh temporary program folder, installed for one test.
#pragma once

#include "AppContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Gives a test its own folders on disk and makes its context the current one until the test ends.
// The context is declared after the temporary folder, so it is destroyed before that folder is
// removed.
struct TestContext {
    QTemporaryDir dir;
    AppContext ctx;

    TestContext() {
        ctx.setProgramFolder(dir.path());
        ctx.stationFolder = dir.path() + QStringLiteral("/station");
        QDir().mkpath(ctx.stationFolder);
        EXPECT_TRUE(ctx.createFolders());
        AppContext::setInstance(&ctx);
    }
    ~TestContext() { AppContext::setInstance(nullptr); }

    QString data(const QString& name) const { return ctx.dataFolder + u'/' + name; }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
};
