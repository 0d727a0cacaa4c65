// Helpers of the safety tests: files, the outside archive tool (g21.py), the tool termiva-cli.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Every file directly in folder with the hash of its bytes: two equal maps are equal folders.
inline QMap<QString, QByteArray> FolderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        state.insert(n,
                     QCryptographicHash::hash(ReadBytes(dir.filePath(n)), QCryptographicHash::Sha1).toHex());
    return state;
}

struct ProcessRun {
    int code = -1;
    QString out, err;
};

inline ProcessRun RunProgram(const QString& program, const QStringList& args, const QStringList& env = {},
                             int timeoutMs = 120000) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QString G21Tool() {
    return QStringLiteral(TERMIVA_SAFETY_TESTS "/g21.py");
}

// g21.py with its arguments, through the system's Python and its zlib.
inline ProcessRun Python(const QStringList& args) {
    return RunProgram(QStringLiteral(TERMIVA_PYTHON), args);
}

inline QString Cli() {
    return QStringLiteral(TERMIVA_BINARY_DIR "/bin/termiva-cli");
}
