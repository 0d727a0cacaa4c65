// Helpers of the payment report tests: a register fixture with an identity, and outside readers.
#pragma once

#include "RegisterTestFixture.h"
#include "ReportSelection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

constexpr int kDec2021 = 24263; // 12.2021

inline reports::ReportIdentity TestIdentity() {
    reports::ReportIdentity id;
    id.uat = QStringLiteral("Comuna");
    id.localit = QStringLiteral("Sâncraiu de Mureş");
    id.codFiscal = QStringLiteral("RO 4321");
    id.judet = QStringLiteral("MURES");
    id.codJud = QStringLiteral("1");
    id.countyAbbreviation = QStringLiteral("MS");
    id.localityType = QStringLiteral("COMUNA");
    id.primar = QStringLiteral("ION PRIMARU");
    return id;
}

// Runs a program; its standard output, or "<failed> ..." with its error output.
inline QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<failed> ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every sheet of a workbook as xlrd reads it: {"sheets": [name...], "<name>": [[cell...]...]}.
inline QJsonObject XlrdBook(const QString& path) {
    static const char* const script = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
out = {"sheets": book.sheet_names()}
for sh in book.sheets():
    out[sh.name] = [[sh.cell_value(r, c) for c in range(sh.ncols)] for r in range(sh.nrows)]
print(json.dumps(out))
)PY";
    const QString text =
        RunTool(QStringLiteral(TERMIVA_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Every record of a dBASE file as python3-dbfread reads it, with the header facts.
inline QJsonObject DbfreadTable(const QString& path, const QString& encoding = QStringLiteral("cp1250")) {
    static const char* const script = R"PY(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], char_decode_errors='strict')
fields = [[f.name, f.type, f.length, f.decimal_count] for f in t.fields]
rows = [[(v.isoformat() if hasattr(v, 'isoformat') else v) for v in r.values()] for r in t]
print(json.dumps({"version": t.header.dbversion, "headerlen": t.header.headerlen,
                  "recordlen": t.header.recordlen, "ldid": t.header.language_driver,
                  "count": t.header.numrecords, "fields": fields, "rows": rows}))
)PY";
    const QString text = RunTool(QStringLiteral(TERMIVA_PYTHON),
                                 {QStringLiteral("-c"), QString::fromLatin1(script), path, encoding});
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Each sheet recalculated by LibreOffice and written as CSV: the rows of every sheet, by name.
inline QHash<QString, QList<QStringList>> LibreOfficeSheets(const QString& path, const QString& work) {
    QDir().mkpath(work);
    RunTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
             QStringLiteral("--outdir"), work, path},
            180000);
    QHash<QString, QList<QStringList>> sheets;
    const QString base = QFileInfo(path).completeBaseName();
    for (const QFileInfo& f : QDir(work).entryInfoList({base + QStringLiteral("-*.csv")})) {
        QFile in(f.filePath());
        if (!in.open(QIODevice::ReadOnly)) continue;
        QList<QStringList> rows;
        for (const QByteArray& line : in.readAll().split('\n')) {
            QStringList cells;
            QString cell;
            bool quoted = false;
            for (QChar c : QString::fromUtf8(line)) {
                if (c == u'"')
                    quoted = !quoted;
                else if (c == u',' && !quoted) {
                    cells << cell;
                    cell.clear();
                } else if (c != u'\r')
                    cell += c;
            }
            cells << cell;
            rows << cells;
        }
        sheets.insert(f.completeBaseName().mid(base.size() + 1), rows);
    }
    return sheets;
}

// The rows of a sheet whose second cell is a name (data rows), as read by xlrd.
inline QStringList NamesOf(const QJsonArray& rows, int column = 1) {
    QStringList names;
    for (const QJsonValue& r : rows) {
        const QJsonArray a = r.toArray();
        if (a.size() > column && a[0].isDouble() && a[0].toDouble() >= 1) names << a[column].toString();
    }
    return names;
}
