// Row insertion: references on every sheet, names and the sheet's own records follow the rows.
#include "TestSupport.h"

using namespace xlstest;

namespace {

struct Expect {
    const char* sheet;
    int row, col;
    const char* formula;
};

// Records a case adds to the fixture's stream ("Rezumat" is its last sheet, substream parts[2]).
using Build = void (*)(Substreams&);

struct InsertCase {
    const char* name;
    int sheet;
    int row; // 1-based
    int count;
    std::vector<Expect> formulas;
    Build build = nullptr;
    const char* refused = nullptr; // part of the error; the workbook must stay as it was
    void (*check)(const xls::Workbook&) = nullptr;
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int x : b)
        out.append(char(x));
    return out;
}

// A formula cell of "Rezumat" at row, col (0-based) holding rgce and its extra data.
xls::Record formulaCell(int row, int col, const QByteArray& rgce, const QByteArray& rgcb = {}) {
    QByteArray d;
    xls::put16(d, uint16_t(row));
    xls::put16(d, uint16_t(col));
    xls::put16(d, 15);
    d.append(QByteArray(8, '\0')); // cached result 0
    xls::put16(d, 0);
    xls::put32(d, 0);
    xls::put16(d, uint16_t(rgce.size()));
    return xls::Record{xls::rt::Formula, d + rgce + rgcb};
}

// =SUM((A1:A5,A8)) keeping its two rectangles as an area cache.
void addAreaCache(Substreams& s) {
    const QByteArray sub = bytes({0x25, 0, 0, 4, 0, 0, 0, 0, 0, 0x24, 7, 0, 0, 0, 0x10});
    const QByteArray rgce = bytes({0x26, 0, 0, 0, 0, int(sub.size()), 0}) + sub + bytes({0x42, 1, 4, 0});
    const QByteArray rgcb = bytes({2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 7, 0, 7, 0, 0, 0, 0, 0});
    s.insertBefore(2, xls::rt::DbCell, {formulaCell(9, 3, rgce, rgcb)});
}

// A rule of the newer kind over B2:B4 of "Rezumat" whose formula is =A6 (absolute row).
void addCf12(Substreams& s) {
    QByteArray fmt;
    xls::put16(fmt, xls::rt::CondFmt12);
    xls::put16(fmt, 1);
    fmt += bytes({1, 0, 3, 0, 1, 0, 1, 0}); // ref8: rows 1..3, column 1
    fmt += bytes({1, 0, 1, 0});             // one rule, id 0
    fmt += bytes({1, 0, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 3, 0, 1, 0, 1, 0});
    QByteArray cf;
    xls::put16(cf, xls::rt::Cf12);
    xls::put16(cf, 1);
    cf += bytes({1, 0, 3, 0, 1, 0, 1, 0});
    cf += bytes({2, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // formula rule, cce1 5, cce2 0, no format
    cf += bytes({0x24, 5, 0, 0, 0});                   // =A6
    cf += bytes({5, 0, 0x24, 5, 0, 0, 0});             // applies while =A6
    cf += bytes({1, 0, 0, 0, 0}) + QByteArray(16, '\0');
    s.insertBefore(2, xls::rt::Eof, {{xls::rt::CondFmt12, fmt}, {xls::rt::Cf12, cf}});
}

// One more XTI, over both sheets, and a cell of "Rezumat" summing rows r1..r2 of column D there.
template <int R1, int R2> void addSheetSpan(Substreams& s) {
    int supBook = -1, self = -1;
    for (auto& g : s.parts[0]) {
        if (g.type == xls::rt::SupBook) {
            ++supBook;
            if (g.data.size() == 4 && xls::rd16(g.data, 2) == 0x0401) self = supBook;
        }
        if (g.type == xls::rt::ExternSheet) {
            const int n = xls::rd16(g.data, 0);
            xls::wr16(g.data, 0, uint16_t(n + 1));
            xls::put16(g.data, uint16_t(self));
            xls::put16(g.data, 0);
            xls::put16(g.data, 1);
            const QByteArray rgce = bytes({0x3B, n & 0xFF, n >> 8, R1 & 0xFF, R1 >> 8, R2 & 0xFF, R2 >> 8, 3,
                                           0xC0, 3, 0xC0, 0x42, 1, 4, 0});
            s.insertBefore(2, xls::rt::DbCell, {formulaCell(9, 3, rgce)});
            return;
        }
    }
}

// An array formula over F21:F23 of "Rezumat".
void addArray(Substreams& s) {
    QByteArray a;
    a += bytes({20, 0, 22, 0, 5, 5, 0, 0, 0, 0, 0, 0, 3, 0});
    a += bytes({0x1E, 7, 0}); // ={7}
    s.insertBefore(2, xls::rt::DbCell, {formulaCell(20, 5, bytes({0x01, 20, 0, 5, 0})), {xls::rt::Array, a}});
}

// A rule of the newer kind on "Stat" cut short, so its formulas cannot be found.
void addCutRule(Substreams& s) {
    s.insertBefore(1, xls::rt::Eof, {{xls::rt::Cf12, bytes({0x7A, 8, 0, 0, 0, 0, 0, 0, 0, 0})}});
}

// A defined name, after the others, whose formula holds a token no reader knows.
void addUnreadableName(Substreams& s) {
    auto& g = s.parts[0];
    auto last =
        std::find_if(g.rbegin(), g.rend(), [](const xls::Record& r) { return r.type == xls::rt::Name; });
    const QByteArray d = bytes({0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'b', 'c', 0xFF});
    g.insert(last.base(), xls::Record{xls::rt::Name, d});
}

void checkCf12Moved(const xls::Workbook& wb) {
    for (const auto& r : wb.sheets()[1].post)
        if (r.type == xls::rt::Cf12) {
            EXPECT_EQ(xls::rd16(r.data, 4), 3);  // the range B2:B4 is now B4:B6
            EXPECT_EQ(xls::rd16(r.data, 25), 7); // both formulas read =A8
            EXPECT_EQ(xls::rd16(r.data, 32), 7);
            return;
        }
    ADD_FAILURE() << "the rule is gone";
}

void checkAreaCacheMoved(const xls::Workbook& wb) {
    const auto& cells = wb.sheets()[1].cells;
    auto it = cells.find(xls::Sheet::key(11, 3));
    ASSERT_TRUE(it != cells.end() && it->second.type == xls::Cell::Formula);
    const QByteArray& cb = wb.formula(it->second).rgcb;
    ASSERT_EQ(cb.size(), 18);
    EXPECT_EQ((std::vector<int>{xls::rd16(cb, 2), xls::rd16(cb, 4), xls::rd16(cb, 10), xls::rd16(cb, 12)}),
              (std::vector<int>{2, 6, 9, 9})); // the same rows as the tokens: A3:A7 and A10
}

class InsertRows : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertRows, ReferencesFollow) {
    const InsertCase& c = GetParam();
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    if (c.build) {
        Substreams parts(wb.serialize());
        c.build(parts);
        ASSERT_TRUE(wb.parseStream(parts.join(), &err)) << err.toStdString();
    }
    if (c.refused) {
        auto saved = [&](const QString& name) {
            QFile f(saveChecked(wb, dir, name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = saved(QStringLiteral("before.xls"));
        EXPECT_FALSE(wb.insertRowCopies(c.sheet, c.row - 1, c.count, &err));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.refused))) << err.toStdString();
        EXPECT_FALSE(before.isEmpty());
        EXPECT_EQ(saved(QStringLiteral("after.xls")), before);
        return;
    }
    ASSERT_TRUE(wb.insertRowCopies(c.sheet, c.row - 1, c.count, &err)) << err.toStdString();
    if (c.check) c.check(wb);
    const QString out = saveChecked(wb, dir, QStringLiteral("ins.xls"));
    const QJsonDocument f = oracle(QStringLiteral("formulas"), out);
    for (const auto& e : c.formulas)
        EXPECT_EQ(formulaAt(f, QString::fromLatin1(e.sheet), e.row, e.col), QString::fromLatin1(e.formula))
            << e.sheet << " row " << e.row << " col " << e.col;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertRows,
    ::testing::Values(
        InsertCase{"InsideARange",
                   0,
                   11,
                   2,
                   {{"Stat", 14, 4, "=SUM(D10:D13)"}, // total widened over the copies
                    {"Stat", 11, 6, "=D11*2"},
                    {"Stat", 12, 6, "=D12*2"},
                    {"Stat", 13, 6, "=D13*2"},
                    {"Stat", 15, 4, "=$D$14"}, // absolute reference moved with its cell
                    {"Stat", 15, 5, "=COUNT(E10:E13)"},
                    {"Stat", 14, 8, "=Rezumat!B1"}, // this sheet's reference to another sheet stays
                    {"Stat", 2, 9, "=H2+1"},        // shared formulas above, unshared, unchanged
                    {"Stat", 18, 2, "=A18*10"},
                    {"Stat", 22, 2, "=A22*10"}, // shared formulas below, moved
                    {"Rezumat", 1, 1, "=Stat!D14"},
                    {"Rezumat", 2, 1, "=Stat!$D$5"},
                    {"Rezumat", 3, 1, "=SUM(Stat!D10:D13)"},
                    {"Rezumat", 5, 1, "=SUM(Stat!D1:D65536)"},
                    {"Rezumat", 6, 1, "=Stat!D13"}}},
        InsertCase{"AtTheRangeFirstRow",
                   0,
                   10,
                   1,
                   {{"Stat", 13, 4, "=SUM(D11:D12)"},
                    {"Rezumat", 3, 1, "=SUM(Stat!D11:D12)"},
                    {"Stat", 14, 4, "=$D$13"}}},
        InsertCase{"BelowTheRangeLastRow",
                   0,
                   12,
                   3,
                   {{"Stat", 15, 4, "=SUM(D10:D11)"},
                    {"Stat", 16, 4, "=$D$15"},
                    {"Rezumat", 1, 1, "=Stat!D15"},
                    {"Rezumat", 3, 1, "=SUM(Stat!D10:D11)"},
                    {"Stat", 11, 6, "=D11*2"}}},
        InsertCase{"OnTheOtherSheet",
                   1,
                   1,
                   2,
                   {{"Stat", 12, 8, "=Rezumat!B3"},
                    {"Stat", 12, 4, "=SUM(D10:D11)"},
                    {"Rezumat", 3, 1, "=Stat!D12"}, // the moved cell keeps its reference; its copies above
                    {"Rezumat", 1, 1, "=Stat!D10"},
                    {"Rezumat", 2, 1, "=Stat!D11"}}},
        InsertCase{"RuleOfTheNewerKind", 1, 1, 2, {}, addCf12, nullptr, checkCf12Moved},
        InsertCase{"AreaCacheOfAUnion",
                   1,
                   1,
                   2,
                   {{"Rezumat", 12, 4, "=SUM(($A$3:$A$7;$A$10))"}},
                   addAreaCache,
                   nullptr,
                   checkAreaCacheMoved},
        InsertCase{"SpanOverSheetsCoversTheRows", 0, 11, 2, {}, addSheetSpan<3, 11>, "mai multe foi"},
        InsertCase{"ArrayAcrossTheRow", 1, 22, 2, {}, addArray, "ar desparti o formula matriceala"},
        InsertCase{"ArrayOnTheCopiedRow", 1, 21, 2, {}, addArray, "contine o formula matriceala"},
        // Refusals found last, after every other formula was seen: "Stat" keeps its shared
        // formulas and nothing on either sheet moves.
        InsertCase{"RuleThatCannotBeRead", 0, 11, 2, {}, addCutRule, "nu poate fi citita"},
        InsertCase{"NameThatCannotBeRead", 0, 11, 2, {}, addUnreadableName, "Un nume definit"},
        // The outside reader names a span over sheets by its first sheet.
        InsertCase{"SpanOverSheetsAboveTheRows",
                   0,
                   11,
                   2,
                   {{"Rezumat", 10, 4, "=SUM(Stat!D1:D3)"}},
                   addSheetSpan<0, 2>},
        InsertCase{"SpanOverSheetsWholeColumn",
                   0,
                   11,
                   2,
                   {{"Rezumat", 10, 4, "=SUM(Stat!D1:D65536)"}},
                   addSheetSpan<0, 65535>}));

// Merges, validations, conditional formats, links, notes, pictures and page breaks move too.
// ROW records (heights, formats) move with their rows and the copies take the data row's.
TEST(InsertRowsRecords, RowRecordsFollow) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    const int row = 10, count = 3;
    const auto before = wb.sheets()[0].rows;
    ASSERT_TRUE(before.count(row));
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& p) { return p.first > row; }));
    ASSERT_TRUE(wb.insertRowCopies(0, row, count, &err)) << err.toStdString();
    std::map<int, QByteArray> expected;
    for (const auto& [r, d] : before) {
        if (r == row)
            for (int k = 0; k < count; ++k)
                expected[row + k] = d.mid(6);
        expected[r >= row ? r + count : r] = d.mid(6);
    }
    xls::Workbook back;
    ASSERT_TRUE(back.open(saveChecked(wb, dir, QStringLiteral("rows.xls")), &err)) << err.toStdString();
    std::map<int, QByteArray> saved;
    for (const auto& [r, d] : back.sheets()[0].rows) {
        EXPECT_EQ(xls::rd16(d, 0), r);
        saved[r] = d.mid(6); // row number and column span are rewritten on save
    }
    EXPECT_EQ(saved, expected);
}

TEST(InsertRowsRecords, SheetRecordsFollow) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    const QJsonObject before =
        oracle(QStringLiteral("formulas"), fixture(QStringLiteral("stat-template.xls")))
            .object()[QStringLiteral("Stat")]
            .toObject();
    ASSERT_TRUE(wb.insertRowCopies(0, 10, 2, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("rec.xls"));
    const QJsonObject s = oracle(QStringLiteral("formulas"), out).object()[QStringLiteral("Stat")].toObject();
    SCOPED_TRACE(QJsonDocument(s).toJson(QJsonDocument::Compact).right(600).toStdString());
    EXPECT_EQ(s[QStringLiteral("merges")].toArray(),
              (QJsonArray{QStringLiteral("A1:G1"), QStringLiteral("A8:C8")}));
    EXPECT_EQ(s[QStringLiteral("regions")].toArray(),
              (QJsonArray{QJsonArray{QStringLiteral("Condition"), 11, 4, 13, 4},
                          QJsonArray{QStringLiteral("HyperLink"), 23, 2, 23, 2},
                          QJsonArray{QStringLiteral("Validation"), 11, 3, 13, 3}}));
    EXPECT_EQ(s[QStringLiteral("objects")].toArray(), QJsonArray{QStringLiteral("A23")});
    EXPECT_EQ(s[QStringLiteral("breaks")].toArray(), QJsonArray{16});
    const double top0 = before[QStringLiteral("imageTops")].toArray()[0].toDouble();
    const double top1 = s[QStringLiteral("imageTops")].toArray()[0].toDouble();
    EXPECT_NEAR(top1 - top0, 2 * 12.75, 1.0);
    // The chart on the other sheet still draws every amount.
    EXPECT_EQ(oracle(QStringLiteral("formulas"), out)
                  .object()[QStringLiteral("Rezumat")]
                  .toObject()[QStringLiteral("series")]
                  .toArray(),
              QJsonArray{QStringLiteral("Stat!$D$10:$D$13")});
    // The name over the amounts widens with the range it covers.
    const QJsonDocument names = oracle(QStringLiteral("xlrd"), out);
    int seen = 0;
    for (const auto& n : names.object()[QStringLiteral("names")].toArray()) {
        const QString name = n.toObject()[QStringLiteral("name")].toString();
        const QJsonArray area = n.toObject()[QStringLiteral("area")].toArray()[0].toArray();
        if (name == QLatin1String("Cuantumuri")) {
            ++seen;
            EXPECT_EQ(area, (QJsonArray{0, 1, 9, 13, 3, 4}));
        } else if (name == QLatin1String("Print_Area")) {
            ++seen;
            EXPECT_EQ(area, (QJsonArray{0, 1, 0, 23, 0, 9})); // the print area takes the new rows in
        }
    }
    EXPECT_EQ(seen, 2);
}

TEST(InsertRowsRecords, NothingInsertedLeavesTheFileAsSaved) {
    xls::Workbook a, b;
    QString err;
    ASSERT_TRUE(a.open(fixture(QStringLiteral("stat-template.xls")), &err));
    ASSERT_TRUE(b.open(fixture(QStringLiteral("stat-template.xls")), &err));
    ASSERT_TRUE(b.insertRowCopies(1, 3, 0, &err));
    EXPECT_EQ(a.serialize(), b.serialize());
}

TEST(InsertRowsRecords, RefusesWhatDoesNotFit) {
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    const QByteArray before = wb.serialize();
    EXPECT_FALSE(wb.insertRowCopies(0, 10, 65530, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("nu mai are loc"))) << err.toStdString();
    EXPECT_FALSE(wb.insertRowCopies(9, 1, 1, &err));
    EXPECT_EQ(wb.serialize(), before);
}

} // namespace
