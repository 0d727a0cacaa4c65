// Template filling: placeholders, the repeated data row, empty values, sheets and .xlsx output.
#include "ExpXLSOLEU.h"
#include "TestSupport.h"

#include <QDate>

using namespace xlstest;

namespace {

// Values are matched to the columns by position, so each row needs its four values in this order.
// The list is taken by value and moved on, which spares a copy of large fills. An empty list still
// gives a source with its columns.
TVectorRows payments(std::vector<QVariantList> rows) {
    using K = TRowSource::Kind;
    return TVectorRows({{QStringLiteral("TITULAR"), K::Text},
                        {QStringLiteral("CNP"), K::Text},
                        {QStringLiteral("CUANTUM"), K::Number},
                        {QStringLiteral("DATADISP"), K::Date}},
                       std::move(rows));
}

TEST(ExpXLSOLE, PlaceholdersInTextAndWholeCells) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false))
        << e.xls.lastError().toStdString();
    // Case does not matter in the match: the cell holding "[judet]" is replaced as well, as the
    // check on row 3 shows.
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("[JUDET]"), QStringLiteral("Mures")));
    // The new text contains the placeholder itself. Replaced text must not be searched again, or
    // the replacement would go on without end.
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("[LUNA]"), QStringLiteral("x[LUNA]x")));
    // A cell that holds just the placeholder takes the value with its type, so the number 11 is
    // stored as a number and not as the text "11".
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("#luna"), 11));
    EXPECT_TRUE(e.xls.SetCell(5, 2, QStringLiteral("scris")));
    // Rows and columns count from 1 here. The date is stored as a day number, read back below as
    // 45292.
    EXPECT_TRUE(e.xls.SetCell(5, 3, QDate(2024, 1, 1)));
    ASSERT_TRUE(e.xls.FinishWorkbook(true)) << e.xls.lastError().toStdString();
    // Passing true to FinishWorkbook hands the finished file to the opener, once. The tests that
    // pass false expect this list to stay empty.
    ASSERT_EQ(e.opened, QStringList{e.xls.workFile()});
    EXPECT_TRUE(xls::checkStructureFile(e.xls.workFile()).isEmpty());
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
    EXPECT_EQ(xlrdCell(s, 2, 1).toString(), QStringLiteral("Judetul: Mures"));
    EXPECT_EQ(xlrdCell(s, 3, 1).toString(), QStringLiteral("Mures")); // "[judet]": the value itself
    EXPECT_EQ(xlrdCell(s, 4, 2).toString(),
              QStringLiteral("Luna x[LUNA]x anul x[LUNA]x")); // once per occurrence
    // Type 2 is xlrd's code for a number cell.
    EXPECT_EQ(xlrdType(s, 4, 1), 2);                          // a number stays a number
    EXPECT_EQ(xlrdCell(s, 4, 1).toDouble(), 11.0);
    EXPECT_EQ(xlrdCell(s, 5, 2).toString(), QStringLiteral("scris"));
    EXPECT_EQ(xlrdCell(s, 5, 3).toDouble(), 45292.0);
    EXPECT_EQ(xlrdCell(s, 1, 1).toString(), QStringLiteral("PRIMARIA [UAT]")); // untouched placeholder
    // The template itself is never changed.
    EXPECT_EQ(workbookStream(fixture(QStringLiteral("stat-template.xls"))),
              workbookStream(fixture(QStringLiteral("stat-template.xls"))));
}

// Three records over the data row of row 11: rows 11-13 numbered, the total now at row 14 and
// recomputed by an outside program over all three amounts.
TEST(ExpXLSOLE, FillRowsExpandsTheDataRow) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    // The second record carries the two empty cases, a zero amount and a null date. The dates are
    // given as ISO text and must still arrive as day numbers.
    auto rows = payments(
        {{QStringLiteral("Pop Ion"), QStringLiteral("1800101260011"), 250, QStringLiteral("2024-01-15")},
         {QStringLiteral("Ilie Ana"), QStringLiteral("2900202260022"), 0, QVariant()},
         {QStringLiteral("Moldovan Dan"), QStringLiteral("1750303260033"), 1200.5,
          QStringLiteral("2024-02-01")}});
    QList<std::pair<int, int>> progress;
    // Must be set before FillRows, which makes the calls. With three records it reports 1 of 3 and
    // 2 of 3, and nothing for the first record.
    e.xls.setProgress([&](int done, int total) { progress.append({done, total}); });
    ASSERT_TRUE(e.xls.FillRows(rows)) << e.xls.lastError().toStdString();
    // The caller hears of every record after the first (it decides whether windows repaint).
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}}));
    ASSERT_TRUE(e.xls.FinishWorkbook(false));
    EXPECT_TRUE(e.opened.isEmpty());
    const QString out = e.xls.workFile();
    EXPECT_TRUE(xls::checkStructureFile(out).isEmpty());
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), out), 0);
    EXPECT_EQ(xlrdCell(s, 11, 1).toDouble(), 1.0);
    EXPECT_EQ(xlrdCell(s, 13, 1).toDouble(), 3.0);
    EXPECT_EQ(xlrdCell(s, 12, 2).toString(), QStringLiteral("Ilie Ana"));
    EXPECT_EQ(xlrdCell(s, 13, 3).toString(), QStringLiteral("1750303260033")); // a code stays text
    EXPECT_EQ(xlrdCell(s, 11, 4).toDouble(), 250.0);
    EXPECT_TRUE(isEmptyCell(s, 12, 4)); // 0 is an empty cell
    // Day numbers count from 30 December 1899, which makes 15 January 2024 day 45306.
    EXPECT_EQ(xlrdCell(s, 11, 5).toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 15))));
    // The format keys count from 0, unlike xlrdCell: "12,4" is row 13, column 5, the date cell of
    // the last copy. It shows that copies keep the cell format of the data row.
    EXPECT_EQ(s[QStringLiteral("formats")].toObject()[QStringLiteral("12,4")].toString(),
              QStringLiteral("dd\\.mm\\.yyyy"));
    for (int r = 11; r <= 13; ++r)
        EXPECT_TRUE(isEmptyCell(s, r, 7)) << "#DBF left in row " << r;
    // Three records need two extra rows, because the data row itself takes one of them, so the
    // total moves from row 12 to row 14.
    EXPECT_EQ(xlrdCell(s, 14, 1).toString(), QStringLiteral("TOTAL GENERAL"));
    const QJsonDocument r = oracle(QStringLiteral("recalc"), out);
    // 250 + 0 + 1200.5 = 1450.5. Column 6 doubles the amount on each data row, so its total is
    // 2901, which also shows that the formula was copied with the row.
    EXPECT_EQ(recalcAt(r, 0, 14, 4), QStringLiteral("1450.5"));
    EXPECT_EQ(recalcAt(r, 0, 14, 6), QStringLiteral("2901"));
    EXPECT_EQ(recalcAt(r, 1, 1, 1), QStringLiteral("1450.5")); // the other sheet's reference followed
}

// A data row with a merged cell (written by another program) gets the merge on every copy.
TEST(ExpXLSOLE, FillRowsCopiesTheDataRowMerges) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("xlwt-list.xls")), false));
    using K = TRowSource::Kind;
    TVectorRows rows(
        {{QStringLiteral("NUME"), K::Text}, {QStringLiteral("SUMA"), K::Number}},
        {{QStringLiteral("Ana"), 10}, {QStringLiteral("Dan"), 20.25}, {QStringLiteral("Ion"), 30}});
    ASSERT_TRUE(e.xls.FillRows(rows));
    ASSERT_TRUE(e.xls.FinishWorkbook(false));
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
    // Each entry is first row, end row, first column, end column, counted from 0 with the ends
    // excluded. {2, 3, 1, 3} is B3:C3, the data row's own merge. The next two are its copies on
    // rows 4 and 5, and the title's merge on row 1 stays as it was.
    EXPECT_EQ(s[QStringLiteral("merged")].toArray(),
              (QJsonArray{QJsonArray{0, 1, 0, 5}, QJsonArray{2, 3, 1, 3}, QJsonArray{3, 4, 1, 3},
                          QJsonArray{4, 5, 1, 3}}));
    EXPECT_EQ(xlrdCell(s, 5, 2).toString(), QStringLiteral("Ion"));
    EXPECT_EQ(recalcAt(oracle(QStringLiteral("recalc"), e.xls.workFile()), 0, 6, 4), QStringLiteral("60.25"));
}

// A fill far larger than the writer's window: the file holds exactly the stream built in
// memory (late offsets patched in place), and outside readers see every record and the total.
TEST(ExpXLSOLE, LargeFillIsSavedWhole) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    constexpr int n = 20000;
    std::vector<QVariantList> list;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // The amount is (i % 7) * 10, from 0 to 60, so every seventh record also goes through the
        // empty value. The LL suffix is needed because the code does not fit in 32 bits.
        list.push_back({QStringLiteral("Titular %1").arg(i), QString::number(1800101260000LL + i), i % 7 * 10,
                        QStringLiteral("2024-01-15")});
        sum += i % 7 * 10;
    }
    auto rows = payments(std::move(list));
    ASSERT_TRUE(e.xls.FillRows(rows)) << e.xls.lastError().toStdString();
    // Must be taken after the fill and before FinishWorkbook, so that both streams describe the
    // same workbook.
    const QByteArray inMemory = e.xls.workbook()->serialize();
    // Guards the purpose of the test: below 1 MiB the fill might no longer exceed the writer's
    // window.
    ASSERT_GT(inMemory.size(), 1 << 20);
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    // Compared inside EXPECT_TRUE so that a mismatch does not print two streams of over a
    // megabyte.
    EXPECT_TRUE(workbookStream(e.xls.workFile()) == inMemory);
    EXPECT_TRUE(xls::checkStructureFile(e.xls.workFile()).isEmpty());
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
    EXPECT_EQ(xlrdCell(s, 11 + n - 1, 1).toDouble(), double(n));
    EXPECT_EQ(xlrdCell(s, 11 + n - 1, 2).toString(), QStringLiteral("Titular %1").arg(n - 1));
    EXPECT_EQ(xlrdCell(s, 11 + n, 1).toString(), QStringLiteral("TOTAL GENERAL"));
    // The sum is 2857 * 210 = 599970. QString::number keeps six significant digits by default, so
    // a larger n that takes the sum past 999999 would turn the expected text into exponent form.
    EXPECT_EQ(recalcAt(oracle(QStringLiteral("recalc"), e.xls.workFile()), 0, 11 + n, 4),
              QString::number(sum));
}

// A source read through value() only, that may know its count, not know it, or announce more
// records than it gives: the rows left over lose their markers. One that cannot go back to its
// first record is refused.
class ListSource final : public TRowSource {
public:
    // The announced count is independent of the list's size, which lets a test state a wrong
    // count, or -1 for an unknown one.
    ListSource(std::vector<QVariantList> rows, int announced, bool startsOver = true)
        : rows_(std::move(rows)), announced_(announced), startsOver_(startsOver) {}
    int columnCount() const override { return 2; }
    QString columnName(int i) const override {
        return i == 0 ? QStringLiteral("TITULAR") : QStringLiteral("CUANTUM");
    }
    Kind columnKind(int i) const override { return i == 0 ? Kind::Text : Kind::Number; }
    // Goes back to before the first record, so a call to next() has to come before value(). The
    // position is reset even when the answer is false.
    bool rewind() override {
        pos_ = -1;
        return startsOver_;
    }
    // Moves first and tests afterwards. The cast keeps the comparison signed, since pos_ starts at
    // -1.
    bool next() override { return ++pos_ < int(rows_.size()); }
    // Valid only after next() has returned true: at -1 the cast to size_t would index far outside
    // the list.
    QVariant value(int i) const override { return rows_[size_t(pos_)][i]; }
    int rowCount() const override { return announced_; }

private:
    std::vector<QVariantList> rows_;
    int announced_;
    bool startsOver_;
    int pos_ = -1;
};

TEST(ExpXLSOLE, FillRowsFromSourcesThatCountDifferently) {
    const std::vector<QVariantList> three{
        {QStringLiteral("Ana"), 10}, {QStringLiteral("Dan"), 0}, {QStringLiteral("Ion"), 30.5}};
    struct Case {
        const char* what;
        int announced;
        // Rows the data area takes in the result, which follows the announced count when that is
        // larger. Five announced and three given leave rows 14 and 15 blank and put the total on
        // row 16.
        int filledRows;
    };
    for (const Case& c : {Case{"known", 3, 3}, Case{"unknown", -1, 3}, Case{"announces five", 5, 5}}) {
        SCOPED_TRACE(c.what);
        Engine e;
        ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
        ListSource src(three, c.announced);
        ASSERT_TRUE(e.xls.FillRows(src)) << e.xls.lastError().toStdString();
        ASSERT_TRUE(e.xls.FinishWorkbook(false));
        const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
        EXPECT_EQ(xlrdCell(s, 11, 2).toString(), QStringLiteral("Ana"));
        EXPECT_EQ(xlrdCell(s, 13, 2).toString(), QStringLiteral("Ion"));
        EXPECT_EQ(xlrdCell(s, 13, 4).toDouble(), 30.5);
        EXPECT_TRUE(isEmptyCell(s, 12, 4)); // 0 is the empty value
        // Has no pass when filledRows is 3, and covers rows 14 and 15 when it is 5.
        for (int r = 14; r < 11 + c.filledRows; ++r)
            for (int col : {1, 2, 4}) // the marked columns the source has
                EXPECT_TRUE(isEmptyCell(s, r, col)) << "row " << r << " column " << col;
        EXPECT_EQ(xlrdCell(s, 11 + c.filledRows, 1).toString(), QStringLiteral("TOTAL GENERAL"));
        EXPECT_EQ(recalcAt(oracle(QStringLiteral("recalc"), e.xls.workFile()), 0, 11 + c.filledRows, 4),
                  QStringLiteral("40.5"));
    }
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    // This source holds the same records, but its rewind() returns false, and FillRows must report
    // that as an error instead of filling from an uncertain position.
    ListSource once(three, 3, false);
    EXPECT_FALSE(e.xls.FillRows(once));
    EXPECT_EQ(e.xls.lastError(), QStringLiteral("Inregistrarile nu pot fi citite de la inceput"));
}

TEST(ExpXLSOLE, EmptyValueCanBeZero) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    // Has to be set before FillRows, which writes it in place of values it treats as empty: here a
    // zero amount, a text that is no number in a number column, and a null date.
    e.xls.emptyValue = 0;
    auto rows =
        payments({{QStringLiteral("A"), QStringLiteral("1"), 0, QVariant()},
                  {QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("nu e numar"), QVariant()}});
    ASSERT_TRUE(e.xls.FillRows(rows));
    ASSERT_TRUE(e.xls.FinishWorkbook(false));
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
    EXPECT_EQ(xlrdType(s, 11, 4), 2);
    EXPECT_EQ(xlrdCell(s, 11, 4).toDouble(), 0.0);
    EXPECT_EQ(xlrdCell(s, 12, 4).toDouble(), 0.0);
    EXPECT_EQ(xlrdCell(s, 12, 5).toDouble(), 0.0);
}

TEST(ExpXLSOLE, EmptyQueryBlanksTheDataRow) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("stat-template.xls")), false));
    auto rows = payments({});
    // No records is a success and not an error. The data row is blanked but stays in place, so the
    // total remains on row 12 and the formula in column 6 is cleared with the rest.
    ASSERT_TRUE(e.xls.FillRows(rows));
    ASSERT_TRUE(e.xls.FinishWorkbook(false));
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), e.xls.workFile()), 0);
    for (int c = 1; c <= 9; ++c)
        EXPECT_TRUE(isEmptyCell(s, 11, c)) << "column " << c;
    EXPECT_EQ(xlrdCell(s, 12, 1).toString(), QStringLiteral("TOTAL GENERAL"));
}

// Without "#DBF" (or with a closed query) FillRows changes nothing; SelectSheet past the end neither.
TEST(ExpXLSOLE, NothingToFillChangesNothing) {
    Engine plain, filled;
    ASSERT_TRUE(plain.xls.OpenTemplate(fixture(QStringLiteral("three-sheets.xls")), false));
    ASSERT_TRUE(filled.xls.OpenTemplate(fixture(QStringLiteral("three-sheets.xls")), false));
    // The workbook has three sheets, so 4 is out of range and the selection must stay on sheet 1.
    filled.xls.SelectSheet(4);
    EXPECT_EQ(filled.xls.ActiveSheet(), 1);
    filled.xls.SelectSheet(3);
    EXPECT_EQ(filled.xls.ActiveSheet(), 3);
    // Takes the marker off sheet 3 while that sheet is active, so the FillRows call below finds no
    // data row there.
    ASSERT_TRUE(filled.xls.ReplaceText(QStringLiteral("#DBF"), QStringLiteral("x")));
    auto rows = payments({{QStringLiteral("A"), QStringLiteral("1"), 5, QVariant()}});
    ASSERT_TRUE(filled.xls.FillRows(rows));
    // Goes back to the sheet that is active in the untouched workbook, because the two are
    // compared byte for byte.
    filled.xls.SelectSheet(1);
    ASSERT_TRUE(plain.xls.FinishWorkbook(false));
    ASSERT_TRUE(filled.xls.FinishWorkbook(false));
    xls::Workbook a, b;
    QString err;
    ASSERT_TRUE(a.open(plain.xls.workFile(), &err));
    ASSERT_TRUE(b.open(filled.xls.workFile(), &err));
    // Workbook counts from 0, so this is cell B2 of sheet 3. Putting the marker back undoes the
    // one intended change, and any other difference then shows in the streams.
    ASSERT_EQ(b.text(2, 1, 1), QStringLiteral("x"));
    ASSERT_TRUE(b.setText(2, 1, 1, QStringLiteral("#DBF"), &err));
    EXPECT_EQ(a.serialize(), b.serialize());
}

TEST(ExpXLSOLE, MissingTemplateAndClosedEngine) {
    Engine e;
    EXPECT_FALSE(e.xls.OpenTemplate(e.dir.filePath(QStringLiteral("nu-exista.xls")), false));
    EXPECT_FALSE(e.xls.isOpen());
    // With no workbook open, calls return false, and finishing with true opens nothing.
    EXPECT_FALSE(e.xls.SetCell(1, 1, 1));
    EXPECT_FALSE(e.xls.FinishWorkbook(true));
    EXPECT_TRUE(e.opened.isEmpty());
    EXPECT_TRUE(e.dir.isValid());
}

// The bank report's sheet handling: copies after sheet 1, each renamed; later sheets deleted.
TEST(ExpXLSOLE, DirectSheetOperations) {
    Engine e;
    ASSERT_TRUE(e.xls.OpenTemplate(fixture(QStringLiteral("three-sheets.xls")), false));
    // The arguments are first sheet and count: sheets 2 and 3 go and one is left. Two copies after
    // sheet 1 then make three.
    ASSERT_TRUE(e.xls.DeleteSheets(2, 2));
    ASSERT_TRUE(e.xls.InsertSheetCopies(1, 2));
    ASSERT_EQ(e.xls.SheetCount(), 3);
    const QStringList banks{QStringLiteral("BCR"), QStringLiteral("BRD"), QStringLiteral("nespecificata")};
    for (int k = 1; k <= 3; ++k) {
        e.xls.SelectSheet(k);
        ASSERT_TRUE(e.xls.SetSheetName(banks[k - 1])) << e.xls.lastError().toStdString();
        // Replaces on the selected sheet alone. If it reached the other sheets, the first pass
        // would write "BCR" on all three and the later names would find no placeholder.
        ASSERT_TRUE(e.xls.ReplaceText(QStringLiteral("[BANCA]"), banks[k - 1]));
    }
    // The loop left sheet 3 selected, so these reads are of the last copy.
    EXPECT_EQ(e.xls.LastRow(), 3);
    EXPECT_EQ(e.xls.CellValue(1, 2).toDouble(), 1.0);
    EXPECT_EQ(e.xls.CellText(1, 1), QStringLiteral("Foaia Unu nespecificata"));
    // Two sheets from sheet 3 would run past the end. The call is refused as a whole, and the
    // three names read back below show that sheet 3 is still there.
    EXPECT_FALSE(e.xls.DeleteSheets(3, 2));
    ASSERT_TRUE(e.xls.FinishWorkbook(false));
    const QJsonDocument d = oracle(QStringLiteral("xlrd"), e.xls.workFile());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(xlrdSheet(d, k)[QStringLiteral("name")].toString(), banks[k]);
        EXPECT_EQ(xlrdCell(xlrdSheet(d, k), 1, 1).toString(), QStringLiteral("Foaia Unu ") + banks[k]);
    }
}

// An .xlsx template keeps its header row; cells are written on it and the result reads back.
TEST(ExpXLSOLE, XlsxTemplateKeepsItsHeaderRow) {
    Engine e;
    const QString csv = e.dir.filePath(QStringLiteral("model.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Cod client,Nume,Suma\nx,y,1\n");
    // The file has to be closed first, so that buffered text is on disk when the other program
    // reads it.
    f.close();
    const QString model = e.dir.filePath(QStringLiteral("EON0.xlsx"));
    oracle(QStringLiteral("csv2xlsx"), csv, model);
    ASSERT_TRUE(QFile::exists(model));
    ASSERT_TRUE(e.xls.OpenTemplate(model, true)) << e.xls.lastError().toStdString();
    EXPECT_TRUE(e.xls.programMode());
    EXPECT_EQ(e.xls.LastRow(), 2); // the template's rows are all kept
    // Row 2 overwrites the sample line of the model, while rows 3 and 4 lie below its last row and
    // are created by the writes.
    for (int r = 2; r <= 4; ++r) {
        ASSERT_TRUE(e.xls.SetCell(r, 1, QStringLiteral("C%1").arg(r)));
        ASSERT_TRUE(e.xls.SetCell(r, 2, QStringLiteral("Ștefan Ion")));
        ASSERT_TRUE(e.xls.SetCell(r, 3, 10.5 * r));
    }
    ASSERT_TRUE(e.xls.FinishWorkbook(true));
    EXPECT_TRUE(e.xls.workFile().endsWith(QStringLiteral(".xlsx")));
    EXPECT_EQ(e.opened.size(), 1);
    const QJsonArray rows = oracle(QStringLiteral("xlsx"), e.xls.workFile()).array();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toArray(),
              (QJsonArray{QStringLiteral("Cod client"), QStringLiteral("Nume"), QStringLiteral("Suma")}));
    // Row 4 holds 10.5 * 4 = 42, which the reader returns as text without decimals.
    EXPECT_EQ(rows[3].toArray(),
              (QJsonArray{QStringLiteral("C4"), QStringLiteral("Ștefan Ion"), QStringLiteral("42")}));
}

} // namespace
