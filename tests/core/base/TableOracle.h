// The tables' expected layouts, and python3-dbfread as an independent reader of our files.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// Holds the expected column lists of three tables and runs Python scripts that read or write such
// files, so the tables are checked by a reader other than the program itself. Each entry is one
// column as name, type, width and decimals, in file order. A test gets a dump from
// readWithDbfread, then takes it apart with fieldsOf, whose strings have the form of these
// entries, and recordsOf. writeOldCereri goes the other way and produces an input file.
inline const QStringList kCereriLayout = {
    "NRCRT N 12 0",   "LUNADEC N 10 0", "LUNACRT N 10 0",  "SUBSEMN C 32 0", "CNP C 13 0",
    "LOCALIT C 60 0", "ADRESA C 60 0",  "NR_MEMBRI N 5 0", "TVENIT N 10 2",  "VENITM N 10 2",
    "L416 C 1 0",     "ASF C 1 0",      "CUAJUT C 1 0",    "SUMAL N 10 2",   "TITG C 32 0",
    "CNPG C 13 0",    "FURNG C 60 0",   "CODCLG C 40 0",   "PODG C 40 0",    "SUMAG N 10 2",
    "TITE C 32 0",    "CNPE C 13 0",    "FURNE C 60 0",    "CODCLE C 40 0",  "PODE C 40 0",
    "SUMAE N 10 2",   "TITT C 32 0",    "CNPT C 13 0",     "FURNT C 60 0",   "CODCLT C 40 0",
    "SUMAT N 10 2",   "CUANTUM N 10 2", "NR_LUNI N 5 0",   "TOTAL N 10 2",   "NR_DISP C 16 0",
    "NR_CERE N 10 0", "DATACERE D 8 0", "DATADISP D 8 0",  "STATUT C 10 0",  "CUMODIF C 1 0",
    "MOTIVR C 80 0",  "STCIV C 2 0",    "SITSCOL C 2 0",   "NRCAM N 6 0",    "ASIG C 1 0",
    "COPII14 N 6 0",  "COPII18 N 6 0",  "SITPROF C 24 0",  "CONT C 24 0",    "BANCA C 80 0",
};
inline const QStringList kOameniLayout = {
    "NROM N 10 0", "NRCRT N 12 0", "TITULAR C 32 0", "CNP C 13 0", "VENIT N 10 2", "CALITATE C 12 0",
};
inline const QStringList kLogLayout = {
    "IDLOG N 10 0", "DATAL D 8 0", "ORA C 12 0", "ACTIUNE C 120 0", "UTILIZATOR C 16 0",
};

// {"fields": ["NAME T W D", ...], "records": [{...}, ...]} as dbfread sees the file.
inline QJsonObject readWithDbfread(const QString& path) {
    QProcess p;
    p.start(QStringLiteral(TERMIVA_PYTHON),
            {QStringLiteral(TERMIVA_SOURCE_DIR "/tests/core/base/dbf_dump.py"), path});
    // The wait comes first because the exit code means something only once the script has ended; a
    // script that cannot start or runs past 30 seconds fails here too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dbfread failed on " << qPrintable(path) << ": "
                      << p.readAllStandardError().constData();
        // ADD_FAILURE does not stop the test, so the caller goes on with an empty object, from
        // which fieldsOf and recordsOf give empty lists.
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QStringList fieldsOf(const QJsonObject& dump) {
    QStringList out;
    for (const QJsonValue& v : dump.value(QStringLiteral("fields")).toArray())
        out << v.toString();
    return out;
}

inline QJsonArray recordsOf(const QJsonObject& dump) {
    return dump.value(QStringLiteral("records")).toArray();
}

// Writes an old Cereri.dbf with python3-dbf (variant "oldest" or "titular").
inline bool writeOldCereri(const QString& path, const char* variant) {
    QProcess p;
    p.start(QStringLiteral(TERMIVA_PYTHON),
            {QStringLiteral(TERMIVA_SOURCE_DIR "/tests/core/base/old_cereri.py"), path,
             QString::fromLatin1(variant)});
    const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
    // The script's own error text becomes the failure message; the caller still gets false and
    // decides whether to go on.
    if (!ok) ADD_FAILURE() << p.readAllStandardError().constData();
    return ok;
}
