// A register written by python3-dbf (tests/exports/register.py) in a fresh program folder, and the outside
// readers of the export tests.
#pragma once

#include "AppContext.h"
#include "Database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs a program; its exit code (-1 when it did not run) and its output.
inline int RunTool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline QString ExportsScript(const char* name) {
    return QStringLiteral(TERMIVA_SOURCE_DIR "/tests/exports/") + QLatin1String(name);
}

// The python checker of the export files: passes when it prints OK.
inline ::testing::AssertionResult OutsideReader(const QStringList& args) {
    QString out;
    const int code =
        RunTool(QStringLiteral(TERMIVA_PYTHON), QStringList{ExportsScript("check_xml.py")} + args, &out);
    if (code == 0 && out.trimmed() == QLatin1String("OK")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.toStdString();
}

inline ::testing::AssertionResult XmlLint(const QStringList& files) {
    QString out;
    if (RunTool(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + files, &out) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out.toStdString();
}

class PyRegisterTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ctx.setProgramFolder(dir.path());
        ctx.stationFolder = dir.path() + QStringLiteral("/station");
        QDir().mkpath(ctx.stationFolder);
        QString error;
        ASSERT_TRUE(ctx.createFolders(&error)) << error.toStdString();
        AppContext::setInstance(&ctx);
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(out);
    }
    void TearDown() override { AppContext::setInstance(nullptr); }

    // Writes the register `kind` (with its arguments) and opens the database on it.
    void write(const QString& kind, const QStringList& args = {}) {
        QString output;
        ASSERT_EQ(RunTool(QStringLiteral(TERMIVA_PYTHON),
                          QStringList{ExportsScript("register.py"), kind, ctx.dataFolder} + args, &output),
                  0)
            << output.toStdString();
        QString error;
        ASSERT_TRUE(ctx.openDatabase(&error)) << error.toStdString();
    }
    sql::Database& db() { return ctx.db(); }

    QTemporaryDir dir;
    AppContext ctx;
    QString out;
};
