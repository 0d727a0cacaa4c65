// Row insertion: references on every sheet, names and the sheet's own records follow the rows.
#include "TestSupport.h"

using namespace xlstest;

namespace {

struct Expect {
    const char* sheet;
    int row, col;
    const char* formula;
};

struct InsertCase {
    const char* name;
    int sheet;
    int row; // 1-based
    int count;
    std::vector<Expect> formulas;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class InsertRows : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertRows, ReferencesFollow)
{
    const InsertCase& c = GetParam();
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    ASSERT_TRUE(wb.insertRowCopies(c.sheet, c.row - 1, c.count, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("ins.xls"));
    const QJsonDocument f = oracle(QStringLiteral("formulas"), out);
    for (const auto& e : c.formulas)
        EXPECT_EQ(formulaAt(f, QString::fromLatin1(e.sheet), e.row, e.col), QString::fromLatin1(e.formula))
            << e.sheet << " row " << e.row << " col " << e.col;
}

INSTANTIATE_TEST_SUITE_P(Cases, InsertRows, ::testing::Values(
    InsertCase{"InsideARange", 0, 11, 2, {
        {"Stat", 14, 4, "=SUM(D10:D13)"},      // total widened over the copies
        {"Stat", 11, 6, "=D11*2"}, {"Stat", 12, 6, "=D12*2"}, {"Stat", 13, 6, "=D13*2"},
        {"Stat", 15, 4, "=$D$14"},              // absolute reference moved with its cell
        {"Stat", 15, 5, "=COUNT(E10:E13)"},
        {"Stat", 14, 8, "=Rezumat!B1"},         // this sheet's reference to another sheet stays
        {"Stat", 2, 9, "=H2+1"},                // shared formulas above, unshared, unchanged
        {"Stat", 18, 2, "=A18*10"}, {"Stat", 22, 2, "=A22*10"}, // shared formulas below, moved
        {"Rezumat", 1, 1, "=Stat!D14"}, {"Rezumat", 2, 1, "=Stat!$D$5"},
        {"Rezumat", 3, 1, "=SUM(Stat!D10:D13)"}, {"Rezumat", 5, 1, "=SUM(Stat!D1:D65536)"},
        {"Rezumat", 6, 1, "=Stat!D13"}}},
    InsertCase{"AtTheRangeFirstRow", 0, 10, 1, {
        {"Stat", 13, 4, "=SUM(D11:D12)"}, {"Rezumat", 3, 1, "=SUM(Stat!D11:D12)"}, {"Stat", 14, 4, "=$D$13"}}},
    InsertCase{"BelowTheRangeLastRow", 0, 12, 3, {
        {"Stat", 15, 4, "=SUM(D10:D11)"}, {"Stat", 16, 4, "=$D$15"}, {"Rezumat", 1, 1, "=Stat!D15"},
        {"Rezumat", 3, 1, "=SUM(Stat!D10:D11)"}, {"Stat", 11, 6, "=D11*2"}}},
    InsertCase{"OnTheOtherSheet", 1, 1, 2, {
        {"Stat", 12, 8, "=Rezumat!B3"}, {"Stat", 12, 4, "=SUM(D10:D11)"},
        {"Rezumat", 3, 1, "=Stat!D12"}, // the moved cell keeps its reference; its copies above
        {"Rezumat", 1, 1, "=Stat!D10"}, {"Rezumat", 2, 1, "=Stat!D11"}}}));

// Merges, validations, conditional formats, links, notes, pictures and page breaks move too.
TEST(InsertRowsRecords, SheetRecordsFollow)
{
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    const QJsonObject before = oracle(QStringLiteral("formulas"), fixture(QStringLiteral("stat-template.xls"))).object()[QStringLiteral("Stat")].toObject();
    ASSERT_TRUE(wb.insertRowCopies(0, 10, 2, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("rec.xls"));
    const QJsonObject s = oracle(QStringLiteral("formulas"), out).object()[QStringLiteral("Stat")].toObject();
    SCOPED_TRACE(QJsonDocument(s).toJson(QJsonDocument::Compact).right(600).toStdString());
    EXPECT_EQ(s[QStringLiteral("merges")].toArray(), (QJsonArray{QStringLiteral("A1:G1"), QStringLiteral("A8:C8")}));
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
    EXPECT_EQ(oracle(QStringLiteral("formulas"), out).object()[QStringLiteral("Rezumat")].toObject()[QStringLiteral("series")].toArray(),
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

TEST(InsertRowsRecords, NothingInsertedLeavesTheFileAsSaved)
{
    xls::Workbook a, b;
    QString err;
    ASSERT_TRUE(a.open(fixture(QStringLiteral("stat-template.xls")), &err));
    ASSERT_TRUE(b.open(fixture(QStringLiteral("stat-template.xls")), &err));
    ASSERT_TRUE(b.insertRowCopies(1, 3, 0, &err));
    EXPECT_EQ(a.serialize(), b.serialize());
}

TEST(InsertRowsRecords, RefusesWhatDoesNotFit)
{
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
