// Helpers of the workbook tests: fixtures, temporary folders and the outside readers.
#pragma once

#include "OleStorage.h"
#include "StructureCheck.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace xlstest {

inline QString fixture(const QString& name)
{
    return QStringLiteral(TERMIVA_TEST_DATA "/xls/") + name;
}

// Runs the oracle script: "xlrd", "formulas", "recalc" or "xlsx" on a file; JSON back.
inline QJsonDocument oracle(const QString& cmd, const QString& path, const QString& extra = {})
{
    QProcess p;
    QStringList args{QStringLiteral(TERMIVA_SOURCE_DIR "/tests/documents/xls/oracle.py"), cmd, path};
    if (!extra.isEmpty())
        args << extra;
    p.start(QStringLiteral(TERMIVA_PYTHON), args);
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out);
}

inline QJsonObject xlrdSheet(const QJsonDocument& d, int index)
{
    return d.object()[QStringLiteral("sheets")].toArray()[index].toObject();
}

// Cell value as xlrd sees it (1-based row and column): text, number or empty.
inline QJsonValue xlrdCell(const QJsonObject& sheet, int row, int col)
{
    const QJsonArray rows = sheet[QStringLiteral("cells")].toArray();
    if (row - 1 >= rows.size())
        return QJsonValue();
    const QJsonArray r = rows[row - 1].toArray();
    if (col - 1 >= r.size())
        return QJsonValue();
    return r[col - 1].toArray()[1];
}

inline int xlrdType(const QJsonObject& sheet, int row, int col)
{
    const QJsonArray rows = sheet[QStringLiteral("cells")].toArray();
    if (row - 1 >= rows.size())
        return 0;
    const QJsonArray r = rows[row - 1].toArray();
    return col - 1 < r.size() ? r[col - 1].toArray()[0].toInt() : 0;
}

// Empty or blank (formatted, no value).
inline bool isEmptyCell(const QJsonObject& sheet, int row, int col)
{
    const int t = xlrdType(sheet, row, col);
    return t == 0 || t == 6;
}

inline QString formulaAt(const QJsonDocument& f, const QString& sheet, int row, int col)
{
    return f.object()[sheet].toObject()[QStringLiteral("cells")].toObject()[QStringLiteral("%1,%2").arg(row).arg(col)].toString();
}

inline QString recalcAt(const QJsonDocument& r, int sheet, int row, int col)
{
    const QJsonArray rows = r.array()[sheet].toArray();
    if (row - 1 >= rows.size())
        return QString();
    const QJsonArray cells = rows[row - 1].toArray();
    return col - 1 < cells.size() ? cells[col - 1].toString() : QString();
}

inline QByteArray workbookStream(const QString& path)
{
    xls::OleFile f;
    QString err;
    if (!xls::readOleFile(path, f, &err))
        return {};
    const auto* e = f.find(QStringLiteral("Workbook"));
    return e ? e->data : QByteArray();
}

// Saves wb under dir and checks its structure; returns the path.
inline QString saveChecked(xls::Workbook& wb, const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QString err;
    EXPECT_TRUE(wb.save(path, &err)) << err.toStdString();
    const QStringList problems = xls::checkStructureFile(path);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    return path;
}

} // namespace xlstest
