// Helpers of the workbook tests: fixtures, temporary folders and the outside readers.
#pragma once

#include "ExpXLSOLEU.h"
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

#include <algorithm>
#include <functional>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace xlstest {

inline QString fixture(const QString& name) {
    return QStringLiteral(TERMIVA_TEST_DATA "/xls/") + name;
}

// An engine whose work files go to a temporary folder, as the program's work-file routine does;
// the documents it would show are recorded.
struct Engine {
    QTemporaryDir dir;
    QStringList opened;
    TExpXLSOLE xls{[this](const QString& stem, const QString& ext) {
                       for (int n = 0; n < 1000; ++n) {
                           const QString p = dir.filePath(stem + QString::number(n) + ext);
                           if (!QFile::exists(p)) return p;
                       }
                       return QString();
                   },
                   [this](const QString& path) { opened << path; }};
};

// Runs the oracle script: "xlrd", "formulas", "recalc" or "xlsx" on a file; JSON back.
inline QJsonDocument oracle(const QString& cmd, const QString& path, const QString& extra = {}) {
    QProcess p;
    QStringList args{QStringLiteral(TERMIVA_SOURCE_DIR "/tests/documents/xls/oracle.py"), cmd, path};
    if (!extra.isEmpty()) args << extra;
    p.start(QStringLiteral(TERMIVA_PYTHON), args);
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out);
}

inline QJsonObject xlrdSheet(const QJsonDocument& d, int index) {
    return d.object()[QStringLiteral("sheets")].toArray()[index].toObject();
}

// Cell value as xlrd sees it (1-based row and column): text, number or empty.
inline QJsonValue xlrdCell(const QJsonObject& sheet, int row, int col) {
    const QJsonArray rows = sheet[QStringLiteral("cells")].toArray();
    if (row - 1 >= rows.size()) return QJsonValue();
    const QJsonArray r = rows[row - 1].toArray();
    if (col - 1 >= r.size()) return QJsonValue();
    return r[col - 1].toArray()[1];
}

inline int xlrdType(const QJsonObject& sheet, int row, int col) {
    const QJsonArray rows = sheet[QStringLiteral("cells")].toArray();
    if (row - 1 >= rows.size()) return 0;
    const QJsonArray r = rows[row - 1].toArray();
    return col - 1 < r.size() ? r[col - 1].toArray()[0].toInt() : 0;
}

// Empty or blank (formatted, no value).
inline bool isEmptyCell(const QJsonObject& sheet, int row, int col) {
    const int t = xlrdType(sheet, row, col);
    return t == 0 || t == 6;
}

inline QString formulaAt(const QJsonDocument& f, const QString& sheet, int row, int col) {
    return f.object()[sheet]
        .toObject()[QStringLiteral("cells")]
        .toObject()[QStringLiteral("%1,%2").arg(row).arg(col)]
        .toString();
}

inline QString recalcAt(const QJsonDocument& r, int sheet, int row, int col) {
    const QJsonArray rows = r.array()[sheet].toArray();
    if (row - 1 >= rows.size()) return QString();
    const QJsonArray cells = rows[row - 1].toArray();
    return col - 1 < cells.size() ? cells[col - 1].toString() : QString();
}

inline QByteArray workbookStream(const QString& path) {
    xls::OleFile f;
    QString err;
    if (!xls::readOleFile(path, f, &err)) return {};
    const auto* e = f.find(QStringLiteral("Workbook"));
    return e ? e->data : QByteArray();
}

// Saves wb under dir and checks its structure; returns the path.
inline QString saveChecked(xls::Workbook& wb, const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QString err;
    EXPECT_TRUE(wb.save(path, &err)) << err.toStdString();
    const QStringList problems = xls::checkStructureFile(path);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    return path;
}

// A workbook stream cut into its substreams (globals first, then one per sheet), so a case can
// add the records it needs; join() puts it back with the sheet positions recomputed.
struct Substreams {
    std::vector<std::vector<xls::Record>> parts;

    explicit Substreams(const QByteArray& s) {
        int depth = 0;
        for (int off = 0; off + 4 <= s.size();) {
            xls::Record r{xls::rd16(s, off), s.mid(off + 4, xls::rd16(s, off + 2))};
            off += 4 + int(r.data.size());
            if (r.type == xls::rt::Bof && depth++ == 0) parts.emplace_back();
            if (r.type == xls::rt::Eof) --depth;
            parts.back().push_back(std::move(r));
        }
    }
    // Inserts recs before the first record of the given type in part p; EOF means the part's
    // own end, after any chart inside it.
    void insertBefore(size_t p, uint16_t type, const std::vector<xls::Record>& recs) {
        auto& v = parts[p];
        auto it = type == xls::rt::Eof ? v.end() - 1
                                       : std::find_if(v.begin(), v.end(),
                                                      [&](const xls::Record& r) { return r.type == type; });
        v.insert(it, recs.begin(), recs.end());
    }
    QByteArray join() const {
        std::vector<uint32_t> starts;
        uint32_t pos = 0;
        for (const auto& part : parts) {
            starts.push_back(pos);
            for (const auto& r : part)
                pos += 4 + uint32_t(r.data.size());
        }
        QByteArray out;
        size_t sheet = 1;
        for (const auto& part : parts)
            for (auto r : part) {
                if (r.type == xls::rt::BoundSheet && &part == &parts.front() && sheet < starts.size())
                    xls::wr32(r.data, 0, starts[sheet++]);
                xls::put16(out, r.type);
                xls::put16(out, uint16_t(r.data.size()));
                out += r.data;
            }
        return out;
    }
};

// Reference counts of the images in the drawing group, in their order.
inline std::vector<uint32_t> imageRefCounts(const xls::Workbook& wb) {
    QByteArray group;
    bool in = false;
    for (const auto& g : wb.globals()) {
        if (g.type == xls::rt::MsoDrawingGroup || (in && g.type == xls::rt::Continue)) {
            group += g.data;
            in = true;
        } else {
            in = false;
        }
    }
    std::vector<uint32_t> counts;
    std::function<void(int, int)> walk = [&](int off, int end) {
        while (off + 8 <= end) {
            const uint16_t ver = xls::rd16(group, off), type = xls::rd16(group, off + 2);
            const int stop = std::min<int>(end, off + 8 + int(xls::rd32(group, off + 4)));
            if ((ver & 0xF) == 0xF)
                walk(off + 8, stop);
            else if (type == 0xF007 && off + 36 <= stop)
                counts.push_back(xls::rd32(group, off + 32));
            off = stop;
        }
    };
    walk(0, int(group.size()));
    return counts;
}

} // namespace xlstest
