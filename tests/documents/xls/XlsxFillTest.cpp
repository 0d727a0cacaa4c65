// Filling an .xlsx template's data row, checked through Gnumeric and through the file's own XML.
#include "ExpXLSOLEU.h"
#include "TestSupport.h"

#include <QDate>

using namespace xlstest;

namespace {

using K = TRowSource::Kind;

// The engine, and .xlsx templates made by another program.
struct XlsxEngine : Engine {
    // A template turned into .xlsx by ssconvert from a file it reads, so the model is laid out
    // the way another program lays it out (inline strings, its own format numbers).
    QString convert(const QString& name, const QByteArray& content) {
        // Source and result both sit in the engine's own folder under fixed names, so a second
        // conversion on the same engine overwrites the first.
        const QString src = dir.filePath(name);
        QFile f(src);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // The file is closed before the converter runs so that buffered bytes are on disk when the
        // other process reads them.
        f.close();
        const QString xlsx = dir.filePath(QStringLiteral("model.xlsx"));
        // Any earlier result is removed first; otherwise the existence check below would pass on
        // an old file even if this conversion had written nothing.
        QFile::remove(xlsx);
        oracle(QStringLiteral("model"), src, xlsx);
        EXPECT_TRUE(QFile::exists(xlsx));
        return xlsx;
    }

    // The payments sheet "Plăți" in SpreadsheetML 2003 with the given rows.
    QString model(const QString& rows) {
        // The rows are pasted in as ready XML, not as text, and encoded as UTF-8 to match the
        // declaration. The style IDs defined here (head, money, date) are the ones a caller may
        // pass to cell(); the number formats of money and date are checked again in the filled
        // file.
        return convert(QStringLiteral("model.xml"), QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
<Styles>
 <Style ss:ID="head"><Font ss:Bold="1"/><Interior ss:Color="#D9E1F2" ss:Pattern="Solid"/><Alignment ss:Horizontal="Center"/></Style>
 <Style ss:ID="money"><NumberFormat ss:Format="0.00"/></Style>
 <Style ss:ID="date"><NumberFormat ss:Format="dd\.mm\.yyyy"/></Style>
</Styles>
<Worksheet ss:Name="Plăți"><Table><Column ss:Width="30"/><Column ss:Width="150"/>
)") + rows.toUtf8() + "</Table></Worksheet></Workbook>\n");
    }
};

// Builds one string cell. The text is inserted without escaping, so it must not contain XML
// characters such as & or <. A marker like "%nrcrt" is unharmed by arg(), because it comes in as
// the argument and not as part of the pattern. With no style the attribute is left out altogether.
QString cell(const QString& text, const QString& style = {}) {
    return (style.isEmpty() ? QStringLiteral("<Cell>")
                            : QStringLiteral("<Cell ss:StyleID=\"%1\">").arg(style)) +
           QStringLiteral("<Data ss:Type=\"String\">%1</Data></Cell>").arg(text);
}

// These five styled cells become A1:E1, which the tests check for bold, fill and alignment.
// kPayments is built from this constant at start-up, so it has to stay defined above it: within
// one source file such objects are initialised in order of definition.
const QString kHeader = QStringLiteral("<Row>") + cell(QStringLiteral("Nr."), QStringLiteral("head")) +
                        cell(QStringLiteral("Nume"), QStringLiteral("head")) +
                        cell(QStringLiteral("CNP"), QStringLiteral("head")) +
                        cell(QStringLiteral("Suma"), QStringLiteral("head")) +
                        cell(QStringLiteral("Data"), QStringLiteral("head")) + QStringLiteral("</Row>\n");

// Header, the data row (with a formula on its own row), a total over the header and data rows,
// a footer with a placeholder.
const QString kPayments =
    kHeader + QStringLiteral("<Row>") + cell(QStringLiteral("%nrcrt")) + cell(QStringLiteral("#NUME")) +
    cell(QStringLiteral(" #cnp ")) + cell(QStringLiteral("#SUMA"), QStringLiteral("money")) +
    cell(QStringLiteral("#DATA"), QStringLiteral("date")) + cell(QStringLiteral("#DBF")) +
    cell(QStringLiteral("#ALTCEVA")) +
    QStringLiteral(
        "<Cell ss:StyleID=\"money\" ss:Formula=\"=RC[-4]*2\"><Data ss:Type=\"Number\">0</Data></Cell>") +
    QStringLiteral("</Row>\n<Row>") + cell(QStringLiteral("TOTAL")) +
    QStringLiteral("<Cell ss:Index=\"4\" ss:StyleID=\"money\" ss:Formula=\"=SUM(R[-2]C:R[-1]C)\"><Data "
                   "ss:Type=\"Number\">0</Data></Cell>"
                   "</Row>\n<Row>") +
    cell(QStringLiteral("Intocmit, [NUMEOP]")) + QStringLiteral("</Row>\n");

// Every record must list its values in this field order, since they are matched by position: name,
// CNP, sum, date. The parameterised test relies on it too when it reads index 1 of a record as the
// CNP.
TVectorRows payments(std::vector<QVariantList> rows) {
    return TVectorRows({{QStringLiteral("NUME"), K::Text},
                        {QStringLiteral("CNP"), K::Text},
                        {QStringLiteral("SUMA"), K::Number},
                        {QStringLiteral("DATA"), K::Date}},
                       std::move(rows));
}

// Rows as Gnumeric shows them, formats applied, after recalculation; trailing empty cells dropped.
std::vector<QStringList> shown(const QString& path) {
    // Works on the recalculated view of the sheet, so formula cells arrive as formatted results
    // such as "501.00" and not as formulas.
    std::vector<QStringList> out;
    for (const auto& row : oracle(QStringLiteral("shown"), path).array()) {
        QStringList r;
        for (const auto& c : row.toArray())
            r << c.toString();
        // Only the tail is cut. Empty cells between filled ones stay as "", so position in the
        // list still equals column: a total row reads {"TOTAL", "", "", "12.00"}.
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
        out.push_back(r);
    }
    // This relies on the trimming above, which has already turned a row of blanks into an empty
    // list. An empty row in the middle is kept, as the case without records expects between header
    // and total.
    while (!out.empty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

// Looks up a cell by its A1-style reference. A reference that is not in the dump gives an empty
// object instead of a failure, and its fields then read as "", false or 0.
QJsonObject xmlCell(const QJsonDocument& d, const QString& ref) {
    return d.object()[QStringLiteral("cells")].toObject()[ref].toObject();
}

struct FillCase {
    const char* name;
    // Values in the field order of payments(); an empty list stands for a source with no records.
    std::vector<QVariantList> records;
    bool zeroAsNumber;             // the caller sets the empty value to 0, as the gas supplier report does
    // Written the way shown() returns it: trailing blanks dropped, inner blanks kept as "".
    std::vector<QStringList> rows; // the whole sheet as shown
};

// GoogleTest finds this overload by argument type and uses it when it prints the parameter, so
// reports carry the case name and not a dump of the struct's bytes.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

// Column widths as the files store them, to within a pixel (the writer keeps whole pixels).
void expectSameColumns(const QJsonDocument& before, const QJsonDocument& after) {
    // Each entry is an array whose third element is the width. The first two elements must match
    // exactly; the width may differ by 1/7, which takes one width unit as seven pixels.
    const QJsonArray b = before.object()[QStringLiteral("cols")].toArray();
    const QJsonArray a = after.object()[QStringLiteral("cols")].toArray();
    // The sizes are asserted before indexing, because the loop runs over b and reads a at the same
    // positions. A failure here leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        EXPECT_EQ(a[i].toArray()[0], b[i].toArray()[0]);
        EXPECT_EQ(a[i].toArray()[1], b[i].toArray()[1]);
        EXPECT_NEAR(a[i].toArray()[2].toDouble(), b[i].toArray()[2].toDouble(), 1.0 / 7) << i;
    }
}

// Carries the parameter and no state; each test body creates its own engine, so cases do not share
// a workbook.
class XlsxFill : public ::testing::TestWithParam<FillCase> {};

// Runs the whole path once per case: build the template, open it, fill it, finish it, then read
// the result in two ways. The shown view proves values and recalculation, while the XML view
// proves what the first cannot: stored types, formulas, formats and styles. A number stored as
// text could look right in the first view and still fail in the second.
TEST_P(XlsxFill, DataRowBecomesOneRowPerRecord) {
    const FillCase& fc = GetParam();
    XlsxEngine e;
    const QString model = e.model(kPayments);
    ASSERT_TRUE(e.xls.OpenTemplate(model, true)) << e.xls.lastError().toStdString();
    // This has to come before FillRows, which does the writing. With it a sum of 0 appears as
    // "0.00"; without it the same 0 leaves the cell blank, as the second record of ThreeRecords
    // shows.
    if (fc.zeroAsNumber) e.xls.emptyValue = 0;
    TVectorRows src = payments(fc.records);
    ASSERT_TRUE(e.xls.FillRows(src)) << e.xls.lastError().toStdString();
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();

    EXPECT_EQ(shown(e.xls.workFile()), fc.rows);

    // The look and the types, from the file's own XML.
    const QJsonDocument x = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    EXPECT_EQ(x.object()[QStringLiteral("sheet")].toString(), QStringLiteral("Plăți"));
    expectSameColumns(oracle(QStringLiteral("xlsxxml"), model), x);
    for (const char* h : {"A1", "B1", "C1", "D1", "E1"}) {
        const QJsonObject c = xmlCell(x, QLatin1String(h));
        EXPECT_TRUE(c[QStringLiteral("bold")].toBool()) << h;
        // Only the last six digits are compared, so an alpha pair in front of the colour makes no
        // difference.
        EXPECT_EQ(c[QStringLiteral("fill")].toString().right(6), QStringLiteral("D9E1F2")) << h;
        EXPECT_EQ(c[QStringLiteral("halign")].toString(), QStringLiteral("center")) << h;
    }
    const int n = int(fc.records.size());
    // With no records the template's data row is still there with its markers cleared, so row 2 is
    // checked for its formats at least once. With three records the loop covers rows 2, 3 and 4.
    for (int i = 0; i < std::max(n, 1); ++i) {
        const QString r = QString::number(2 + i);
        SCOPED_TRACE(r.toStdString());
        EXPECT_FALSE(xmlCell(x, QStringLiteral("A") + r)[QStringLiteral("bold")].toBool());
        EXPECT_EQ(xmlCell(x, QStringLiteral("D") + r)[QStringLiteral("fmt")].toString(),
                  QStringLiteral("0.00"));
        EXPECT_EQ(xmlCell(x, QStringLiteral("E") + r)[QStringLiteral("fmt")].toString(),
                  QStringLiteral("dd\\.mm\\.yyyy"));
        EXPECT_TRUE(
            xmlCell(x, QStringLiteral("F") + r)[QStringLiteral("v")].isNull()); // the "#DBF" cell is blank
        // Beyond this point the checks need a record behind the row. In the empty case the row has
        // no running number and its formula cell shows nothing.
        if (i >= n) continue;
        // Each copy's formula points at its own row.
        EXPECT_EQ(xmlCell(x, QStringLiteral("H") + r)[QStringLiteral("f")].toString(),
                  QStringLiteral("D%1*2").arg(r));
        // The running number starts at 1 and is stored as a number, although its marker in the
        // template was a text cell.
        EXPECT_EQ(xmlCell(x, QStringLiteral("A") + r)[QStringLiteral("t")].toString(), QStringLiteral("n"));
        EXPECT_EQ(xmlCell(x, QStringLiteral("A") + r)[QStringLiteral("v")].toDouble(), i + 1.0);
        // A personal code is text, leading zeros and all, never a number.
        const QJsonObject cnp = xmlCell(x, QStringLiteral("C") + r);
        // A record may have no CNP, like the third one in ThreeRecords, and then there is no value
        // whose type could be checked.
        if (!fc.records[size_t(i)][1].toString().isEmpty()) {
            EXPECT_EQ(cnp[QStringLiteral("t")].toString(), QStringLiteral("s"));
        }
        // A blank sum is allowed here, because a 0 is left out unless emptyValue is set. Whether
        // it should be blank is settled by the comparison of the shown rows.
        const QJsonObject sum = xmlCell(x, QStringLiteral("D") + r);
        if (!sum[QStringLiteral("v")].isNull()) {
            EXPECT_EQ(sum[QStringLiteral("t")].toString(), QStringLiteral("n"));
        }
        // Dates are stored as day numbers and get their look from the cell format. This also holds
        // for a date supplied as text: "2024-02-29" must end up as a number shown as 29.02.2024.
        const QJsonObject date = xmlCell(x, QStringLiteral("E") + r);
        if (!date[QStringLiteral("v")].isNull()) {
            EXPECT_EQ(date[QStringLiteral("t")].toString(), QStringLiteral("n"));
        }
    }
    // The total sums the header row through the last record, as the template's range did.
    const QString total = QStringLiteral("D") + QString::number(2 + std::max(n, 1));
    // The template has its total in row 3 over D1:D2. Three records push it to D5 with SUM(D1:D4);
    // no records leave it at D3 with SUM(D1:D2). The heading in D1 is text, which SUM ignores.
    EXPECT_EQ(xmlCell(x, total)[QStringLiteral("f")].toString(),
              QStringLiteral("SUM(D1:D%1)").arg(1 + std::max(n, 1)));
}

const QStringList kHeadShown{QStringLiteral("Nr."), QStringLiteral("Nume"), QStringLiteral("CNP"),
                             QStringLiteral("Suma"), QStringLiteral("Data")};
// The bracketed placeholder is expected untouched, since FillRows works on the data row;
// ReplaceText is the call that fills it in.
const QStringList kFooterShown{QStringLiteral("Intocmit, [NUMEOP]")};

// In ThreeRecords the total is 250.5 + 1234 = 1484.50, and the doubling formula gives 501.00 and
// 2468.00, or 0.00 where the sum is blank. "#ALTCEVA" names no field of the source, so it is
// copied unchanged to each record's row, but it is cleared with the rest when there are no
// records. The lambda turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxFill,
    ::testing::Values(
        FillCase{
            "ThreeRecords",
            {{QStringLiteral("Ștefănescu Ioana"), QStringLiteral("0850101223344"), 250.5, QDate(2024, 1, 15)},
             {QStringLiteral("Țăranu Mircea-Ân"), QStringLiteral("2900229334455"), 0,
              QStringLiteral("2024-02-29")},
             {QStringLiteral("Îndrei Ștefan"), QString(), 1234, QVariant()}},
            false,
            {kHeadShown,
             {"1", "Ștefănescu Ioana", "0850101223344", "250.50", "15.01.2024", "", "#ALTCEVA", "501.00"},
             {"2", "Țăranu Mircea-Ân", "2900229334455", "", "29.02.2024", "", "#ALTCEVA", "0.00"},
             {"3", "Îndrei Ștefan", "", "1234.00", "", "", "#ALTCEVA", "2468.00"},
             {"TOTAL", "", "", "1484.50"},
             kFooterShown}},
        FillCase{"OneRecord",
                 {{QStringLiteral("Ană Ițu"), QStringLiteral("1700101010101"), 12.25, QDate(2023, 12, 31)}},
                 false,
                 {kHeadShown,
                  {"1", "Ană Ițu", "1700101010101", "12.25", "31.12.2023", "", "#ALTCEVA", "24.50"},
                  {"TOTAL", "", "", "12.25"},
                  kFooterShown}},
        FillCase{"EmptySourceClearsTheMarkers",
                 {},
                 false,
                 {kHeadShown, {}, {"TOTAL", "", "", "0.00"}, kFooterShown}},
        FillCase{"ZeroWrittenAsNumberWhenAsked",
                 {{QStringLiteral("Băluță Ion"), QStringLiteral("1600101010101"), 0, QDate(2024, 3, 1)},
                  {QStringLiteral("Șerban Ana"), QStringLiteral("2600101010101"), 10, QDate(2024, 3, 2)}},
                 true,
                 {kHeadShown,
                  {"1", "Băluță Ion", "1600101010101", "0.00", "01.03.2024", "", "#ALTCEVA", "0.00"},
                  {"2", "Șerban Ana", "2600101010101", "10.00", "02.03.2024", "", "#ALTCEVA", "20.00"},
                  {"TOTAL", "", "", "10.00"},
                  kFooterShown}}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// Without "#DBF" nothing is filled: every cell comes out as the template has it.
TEST(XlsxFillRows, TemplateWithoutDataRowStaysAsItIs) {
    XlsxEngine e;
    const QString model = e.model(
        kHeader + QStringLiteral("<Row>") + cell(QStringLiteral("%NRCRT")) + cell(QStringLiteral("#NUME")) +
        cell(QStringLiteral("#SUMA"), QStringLiteral("money")) + QStringLiteral("</Row>\n"));
    ASSERT_TRUE(e.xls.OpenTemplate(model, false)) << e.xls.lastError().toStdString();
    TVectorRows src = payments({{QStringLiteral("Ion"), QStringLiteral("1"), 5, QDate(2024, 1, 1)}});
    // Having no data row counts as success, not as an error, even though the source does hold a
    // record.
    ASSERT_TRUE(e.xls.FillRows(src));
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    const QJsonObject before =
        oracle(QStringLiteral("xlsxxml"), model).object()[QStringLiteral("cells")].toObject();
    const QJsonObject after =
        oracle(QStringLiteral("xlsxxml"), e.xls.workFile()).object()[QStringLiteral("cells")].toObject();
    // The key lists are compared first, so a cell that was added or lost is caught here; the loop
    // below only visits cells the template had.
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString& ref : before.keys())
        for (const char* what : {"v", "f", "bold", "fill", "fmt", "halign"})
            EXPECT_EQ(after[ref].toObject()[QLatin1String(what)], before[ref].toObject()[QLatin1String(what)])
                << ref.toStdString() << " " << what;
}

// Headings and single cells written around a filled data row land where the caller means.
TEST(XlsxFillRows, ReplaceTextAndSetCellBesideTheRecords) {
    XlsxEngine e;
    ASSERT_TRUE(e.xls.OpenTemplate(e.model(kPayments), true)) << e.xls.lastError().toStdString();
    TVectorRows src = payments({{QStringLiteral("Ion"), QStringLiteral("1"), 5, QDate(2024, 1, 1)},
                                {QStringLiteral("Ana"), QStringLiteral("2"), 7, QDate(2024, 1, 2)}});
    ASSERT_TRUE(e.xls.FillRows(src));
    // The search text is in lower case while the template has "[NUMEOP]", so this also proves that
    // matching ignores case.
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("[numeop]"), QStringLiteral("Țurcanu Ștefănică")));
    // Coming after FillRows, this finds the marker in both copied rows, and both must show the new
    // text.
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("#altceva"), QStringLiteral("vazut")));
    // Rows and columns count from 1. With two records the header is row 1, the records are rows 2
    // and 3, the total is row 4 and the footer row 5, so row 6 is the first free one and this is
    // D6.
    EXPECT_TRUE(e.xls.SetCell(6, 4, 99.5));
    EXPECT_TRUE(e.xls.SetCell(6, 5, QDate(2024, 11, 30)));
    EXPECT_TRUE(e.xls.SetCell(6, 2, QStringLiteral("Întocmit în 2 exemplare")));
    EXPECT_TRUE(e.xls.SetCell(3, 2, QString())); // a written empty text clears the cell
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    const std::vector<QStringList> rows = shown(e.xls.workFile());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], (QStringList{"1", "Ion", "1", "5.00", "01.01.2024", "", "vazut", "10.00"}));
    EXPECT_EQ(rows[2], (QStringList{"2", "", "2", "7.00", "02.01.2024", "", "vazut", "14.00"}));
    EXPECT_EQ(rows[3], (QStringList{"TOTAL", "", "", "12.00"}));
    EXPECT_EQ(rows[4], (QStringList{"Intocmit, Țurcanu Ștefănică"}));
    // Row 6 has none of the template's formats, so the sum appears as 99.5 and not 99.50, and the
    // date appears as its bare day number.
    EXPECT_EQ(rows[5], (QStringList{"", "Întocmit în 2 exemplare", "", "99.5", "45626"}));
    const QJsonDocument x = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    EXPECT_EQ(xmlCell(x, QStringLiteral("D6"))[QStringLiteral("t")].toString(), QStringLiteral("n"));
    // 1 January 2024 is day 45292, and 30 November comes 334 days later in that leap year.
    EXPECT_EQ(xmlCell(x, QStringLiteral("E6"))[QStringLiteral("v")].toDouble(),
              45626.0); // day number of 30.11.2024
}

// A formula that shows a placeholder's cell stays a formula when the placeholder is replaced.
TEST(XlsxFillRows, ReplaceTextLeavesFormulasAlone) {
    XlsxEngine e;
    const QString model =
        e.model(kHeader + QStringLiteral("<Row>") + cell(QStringLiteral("Intocmit, [NUMEOP]")) +
                QStringLiteral(
                    "<Cell ss:Formula=\"=RC[-1]\"><Data ss:Type=\"String\">Intocmit, [NUMEOP]</Data></Cell>"
                    "</Row>\n"));
    // Checks the starting point: B2 must have survived the conversion as a formula. If it had
    // become plain text, the rest of the test would say nothing about formulas.
    ASSERT_EQ(xmlCell(oracle(QStringLiteral("xlsxxml"), model), QStringLiteral("B2"))[QStringLiteral("f")]
                  .toString(),
              QStringLiteral("A2"));
    ASSERT_TRUE(e.xls.OpenTemplate(model, false)) << e.xls.lastError().toStdString();
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("[NUMEOP]"), QStringLiteral("Pop Ana")));
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    const QJsonDocument x = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    EXPECT_EQ(xmlCell(x, QStringLiteral("B2"))[QStringLiteral("f")].toString(), QStringLiteral("A2"));
    // B2 shows the new name although only A2 was rewritten, because its formula is recalculated
    // from A2. The placeholder text stored as its old result must not come through.
    EXPECT_EQ(shown(e.xls.workFile())[1], (QStringList{"Intocmit, Pop Ana", "Intocmit, Pop Ana"}));
}

// The shipped gas supplier model (written by another program, with shared strings): its
// bold header and font come through, and the rows set below it are numbers and texts.
TEST(XlsxFillRows, ShippedModelKeepsItsLook) {
    XlsxEngine e;
    const QString model = QStringLiteral(TERMIVA_SOURCE_DIR "/resources/misc/EonGaz.xlsx");
    ASSERT_TRUE(e.xls.OpenTemplate(model, true)) << e.xls.lastError().toStdString();
    // Read before anything is written, so it gives the width of the template's own header, which
    // the loop below walks. The three cells set next stay within that width.
    const int cols = e.xls.LastCol();
    ASSERT_GT(cols, 3);
    ASSERT_TRUE(e.xls.SetCell(2, 1, QStringLiteral("0123")));
    ASSERT_TRUE(e.xls.SetCell(2, 2, QStringLiteral("Primăria Târgu Mureș")));
    // A 0 given straight to SetCell is written as a number and shows "0", though emptyValue is not
    // set here. That differs from FillRows, which leaves a 0 blank by default.
    ASSERT_TRUE(e.xls.SetCell(2, 3, 0));
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    const QJsonDocument before = oracle(QStringLiteral("xlsxxml"), model);
    const QJsonDocument after = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    EXPECT_EQ(after.object()[QStringLiteral("sheet")], before.object()[QStringLiteral("sheet")]);
    expectSameColumns(before, after);
    for (int c = 0; c < cols; ++c) {
        QString ref;
        // Turns a column number into letters from the right. There is no zero digit, hence the n -
        // 1 in both places: 26 gives "Z" and stops, while 27 gives "A", continues with n = 1 and
        // ends as "AA".
        for (int n = c + 1; n > 0; n = (n - 1) / 26)
            ref.prepend(QChar('A' + (n - 1) % 26));
        ref += QLatin1Char('1');
        const QJsonObject b = xmlCell(before, ref), a = xmlCell(after, ref);
        EXPECT_EQ(a[QStringLiteral("v")], b[QStringLiteral("v")]) << ref.toStdString();
        // Bold is required outright instead of being compared with the template, so every header
        // cell of the shipped model has to be bold.
        EXPECT_TRUE(a[QStringLiteral("bold")].toBool()) << ref.toStdString();
        EXPECT_EQ(a[QStringLiteral("font")], b[QStringLiteral("font")]) << ref.toStdString();
    }
    EXPECT_EQ(xmlCell(after, QStringLiteral("A2"))[QStringLiteral("t")].toString(), QStringLiteral("s"));
    EXPECT_EQ(xmlCell(after, QStringLiteral("A2"))[QStringLiteral("v")].toString(), QStringLiteral("0123"));
    // The new row under the header must not take over its bold.
    EXPECT_FALSE(xmlCell(after, QStringLiteral("A2"))[QStringLiteral("bold")].toBool());
    EXPECT_EQ(xmlCell(after, QStringLiteral("C2"))[QStringLiteral("t")].toString(), QStringLiteral("n"));
    EXPECT_EQ(shown(e.xls.workFile())[1], (QStringList{"0123", "Primăria Târgu Mureș", "0"}));
}

// Merged cells, row heights and borders of a Gnumeric-made model follow the data row: the
// copies get them, the rows below move with theirs, and the title merge above stays.
TEST(XlsxFillRows, MergesHeightsAndBordersFollowTheRows) {
    XlsxEngine e;
    // This format counts rows and columns from 0 but writes merges in A1 style, so Row="2" is the
    // same row as merge B3:C3. The sheet has the title in row 1, the header in row 2, the data row
    // in row 3 with "#DBF" in F3, and the footer in row 4.
    const QString model =
        e.convert(QStringLiteral("model.gnumeric"), QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
 <gnm:SheetNameIndex><gnm:SheetName>Stat</gnm:SheetName></gnm:SheetNameIndex>
 <gnm:Sheets><gnm:Sheet><gnm:Name>Stat</gnm:Name><gnm:MaxCol>5</gnm:MaxCol><gnm:MaxRow>3</gnm:MaxRow>
  <gnm:Styles>
   <gnm:StyleRegion startCol="0" startRow="1" endCol="4" endRow="1">
    <gnm:Style HAlign="GNM_HALIGN_CENTER"><gnm:Font Unit="10" Bold="1">Sans</gnm:Font></gnm:Style></gnm:StyleRegion>
   <gnm:StyleRegion startCol="3" startRow="2" endCol="3" endRow="2">
    <gnm:Style Format="0.00"><gnm:Font Unit="10">Sans</gnm:Font>
     <gnm:StyleBorder><gnm:Bottom Style="1" Color="0:0:0"/><gnm:Left Style="2" Color="0:0:0"/></gnm:StyleBorder>
    </gnm:Style></gnm:StyleRegion>
  </gnm:Styles>
  <gnm:Rows DefaultSizePts="12.8"><gnm:RowInfo No="0" Unit="30" HardSize="1"/><gnm:RowInfo No="2" Unit="20" HardSize="1"/></gnm:Rows>
  <gnm:Cells>
   <gnm:Cell Row="0" Col="0" ValueType="60">STAT DE PLATA [LUNA]</gnm:Cell>
   <gnm:Cell Row="1" Col="0" ValueType="60">Nr.</gnm:Cell><gnm:Cell Row="1" Col="1" ValueType="60">Nume</gnm:Cell>
   <gnm:Cell Row="1" Col="3" ValueType="60">Suma</gnm:Cell>
   <gnm:Cell Row="2" Col="0" ValueType="60">%NRCRT</gnm:Cell><gnm:Cell Row="2" Col="1" ValueType="60">#NUME</gnm:Cell>
   <gnm:Cell Row="2" Col="3" ValueType="60">#SUMA</gnm:Cell><gnm:Cell Row="2" Col="5" ValueType="60">#DBF</gnm:Cell>
   <gnm:Cell Row="3" Col="0" ValueType="60">Intocmit</gnm:Cell>
  </gnm:Cells>
  <gnm:MergedRegions><gnm:Merge>A1:E1</gnm:Merge><gnm:Merge>B3:C3</gnm:Merge><gnm:Merge>A4:C4</gnm:Merge></gnm:MergedRegions>
 </gnm:Sheet></gnm:Sheets>
</gnm:Workbook>
)"));
    ASSERT_TRUE(e.xls.OpenTemplate(model, false)) << e.xls.lastError().toStdString();
    EXPECT_TRUE(e.xls.ReplaceText(QStringLiteral("[LUNA]"), QStringLiteral("noiembrie 2024")));
    // The template has no marker for the CNP or the date, so those fields go unused and can stay
    // empty.
    TVectorRows src = payments({{QStringLiteral("Ion Șerb"), QString(), 1.5, QVariant()},
                                {QStringLiteral("Ana Țuțu"), QString(), 2, QVariant()},
                                {QStringLiteral("Dan Îtu"), QString(), 3, QVariant()}});
    ASSERT_TRUE(e.xls.FillRows(src));
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    const QJsonDocument x = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    // Three records add two rows. B3:C3 is repeated as B4:C4 and B5:C5, the footer's A4:C4 moves
    // down by two to A6:C6, and A1:E1 stays. Arrays compare in order, so the expected list follows
    // the order of the dump.
    EXPECT_EQ(x.object()[QStringLiteral("merges")].toArray(),
              (QJsonArray{"A1:E1", "A6:C6", "B3:C3", "B4:C4", "B5:C5"}));
    // The data row's 20 points are repeated on rows 4 and 5. Rows 2 and 6 must not be listed, so
    // the footer, which now sits lower, has not picked up a height on the way.
    EXPECT_EQ(x.object()[QStringLiteral("heights")].toObject(),
              (QJsonObject{{"1", 30.0}, {"3", 20.0}, {"4", 20.0}, {"5", 20.0}}));
    for (const char* ref : {"D3", "D4", "D5"}) {
        // The template's left border of style 2 comes out as "medium" in first place and its
        // bottom border of style 1 as "thin" in last place; the two sides between have none.
        EXPECT_EQ(xmlCell(x, QLatin1String(ref))[QStringLiteral("border")].toArray(),
                  (QJsonArray{"medium", "none", "none", "thin"}))
            << ref;
        EXPECT_EQ(xmlCell(x, QLatin1String(ref))[QStringLiteral("fmt")].toString(), QStringLiteral("0.00"))
            << ref;
    }
    EXPECT_TRUE(xmlCell(x, QStringLiteral("B2"))[QStringLiteral("bold")].toBool());
    const std::vector<QStringList> rows = shown(e.xls.workFile());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (QStringList{"STAT DE PLATA noiembrie 2024"}));
    // Column C is the covered half of the merge B3:C3, so it reads as empty and the sum stays in
    // fourth place.
    EXPECT_EQ(rows[2], (QStringList{"1", "Ion Șerb", "", "1.50"}));
    EXPECT_EQ(rows[4], (QStringList{"3", "Dan Îtu", "", "3.00"}));
    EXPECT_EQ(rows[5], (QStringList{"Intocmit"}));
}

// Rows far down the sheet keep their own place; they never land on the header.
TEST(XlsxFillRows, FarRowsKeepTheirPlace) {
    XlsxEngine e;
    ASSERT_TRUE(e.xls.OpenTemplate(QStringLiteral(TERMIVA_SOURCE_DIR "/resources/misc/EonGaz.xlsx"), true));
    // Kept from before the far writes, so that any write landing on the header would show up as a
    // difference.
    const QVariant head = e.xls.CellValue(1, 1);
    // 262145 is 262144 + 1, so a row number cut to 18 bits would turn into row 1 and overwrite the
    // header.
    ASSERT_TRUE(e.xls.SetCell(262145, 1, QStringLiteral("jos")));
    ASSERT_TRUE(e.xls.SetCell(1048576, 2, 7));
    // 1048576 is the last row an .xlsx sheet can have. One row further must be refused, and the
    // LastRow check below confirms that the refused call did not extend the sheet.
    EXPECT_FALSE(e.xls.SetCell(1048577, 1, 1));
    EXPECT_EQ(e.xls.CellValue(1, 1), head);
    EXPECT_EQ(e.xls.CellValue(262145, 1).toString(), QStringLiteral("jos"));
    EXPECT_EQ(e.xls.LastRow(), 1048576);
    ASSERT_TRUE(e.xls.FinishWorkbook(false)) << e.xls.lastError().toStdString();
    // The same cells are read again from the finished file, since correct values in memory do not
    // prove that the row references were written correctly.
    const QJsonDocument x = oracle(QStringLiteral("xlsxxml"), e.xls.workFile());
    EXPECT_EQ(xmlCell(x, QStringLiteral("A1"))[QStringLiteral("v")].toString(), head.toString());
    EXPECT_EQ(xmlCell(x, QStringLiteral("A262145"))[QStringLiteral("v")].toString(), QStringLiteral("jos"));
    EXPECT_EQ(xmlCell(x, QStringLiteral("B1048576"))[QStringLiteral("v")].toDouble(), 7.0);
}

} // namespace
