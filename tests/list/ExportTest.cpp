// The grid export formats, each file read back by a reader this program does not contain.
#include "ApplicationsList.h"
#include "GridExport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The values are picked for the awkward cases: a letter outside ASCII, a comma that forces CSV
// quoting, double quotes that must be doubled there, a missing date, an empty text and a zero
// amount. The expected bytes in the tests below depend on these exact rows.
ExportGrid SmallGrid() {
    ExportGrid g;
    g.title = QStringLiteral("Lista cererilor");
    g.titles = {"Nr.", "Data", "Nume si prenume", "Adresa", "Cuantum lunar"};
    g.rows = {
        {qint64(1), QDate(2022, 1, 5), QString::fromUtf8("ŞTEFAN IOANA"), "Str. Lunga, nr. 3", 123.5},
        {qint64(12), QVariant(), "POP \"MIC\" DAN", "", 0.0},
    };
    return g;
}

// A file that cannot be opened reads as empty, so a converter that wrote nothing shows up as a
// failed comparison.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.start(program, args);
    // A program that does not start, runs past the limit or exits with an error gives a marked
    // text with its error output in place of a result. Callers need no separate check: the marker
    // matches none of the expected texts.
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
        return QStringLiteral("<failed> ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Run with -c, so the kind and the path arrive as argv[1] and argv[2]. For xls one more row
// follows the cells, with the sheet name and whether the first cell is bold. For html, text
// outside td and th is dropped. The rows are printed as JSON for Oracle to parse.
const char* const kReader = R"PY(
import sys, json, html.parser
kind, path = sys.argv[1], sys.argv[2]
rows = []
if kind == 'xls':
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sh = book.sheet_by_index(0)
    for r in range(sh.nrows):
        rows.append([sh.cell_value(r, c) for c in range(sh.ncols)])
    bold = book.font_list[book.xf_list[sh.cell_xf_index(0, 0)].font_index].bold
    rows.append([sh.name, bool(bold)])
elif kind == 'html':
    class P(html.parser.HTMLParser):
        cell = None
        def handle_starttag(self, tag, a):
            if tag == 'tr': rows.append([])
            if tag in ('td', 'th'): self.cell = ''
        def handle_endtag(self, tag):
            if tag in ('td', 'th'): rows[-1].append(self.cell); self.cell = None
        def handle_data(self, d):
            if self.cell is not None: self.cell += d
    P().feed(open(path, encoding='utf-8').read())
print(json.dumps(rows))
)PY";

QJsonArray Oracle(const QString& kind, const QString& path) {
    const QString out = RunTool(QStringLiteral(TERMIVA_PYTHON), {"-c", kReader, kind, path});
    // The failure text from RunTool is not JSON and parses to an empty array. That is why callers
    // assert the number of rows before they index into them.
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

QStringList Row(const QJsonArray& rows, int i) {
    QStringList cells;
    // Numbers are turned into their shortest text, 1.0 into "1" and 123.5 into "123.5", to be
    // compared with plain strings. A boolean would come out empty here, so the bold flag is read
    // directly from the array.
    for (const QJsonValue& v : rows[i].toArray())
        cells << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
    return cells;
}

} // namespace

TEST(GridExport, CsvTabAndTextBytes) {
    const ExportGrid g = SmallGrid();
    const QByteArray sh = QByteArray("\xAA"); // S cedilla in CP1250
    // Dates are written day first, amounts with two decimals, and lines end in CR LF. A cell is
    // quoted just where it needs it: the address for its comma, the second name for its quotes,
    // which are doubled.
    EXPECT_EQ(ExportBytes(g, ExportFormat::Csv), "Nr.,Data,Nume si prenume,Adresa,Cuantum lunar\r\n"
                                                 "1,05.01.2022," +
                                                     sh +
                                                     "TEFAN IOANA,\"Str. Lunga, nr. 3\",123.50\r\n"
                                                     "12,,\"POP \"\"MIC\"\" DAN\",,0.00\r\n");
    // With tabs between the cells, neither the comma nor the double quotes need quoting, so both
    // texts stand as they are in the grid.
    EXPECT_EQ(ExportBytes(g, ExportFormat::Tab), "Nr.\tData\tNume si prenume\tAdresa\tCuantum lunar\r\n"
                                                 "1\t05.01.2022\t" +
                                                     sh +
                                                     "TEFAN IOANA\tStr. Lunga, nr. 3\t123.50\r\n"
                                                     "12\t\tPOP \"MIC\" DAN\t\t0.00\r\n");
    // The clipboard carries the same table as Unicode. Reading the bytes as Latin-1 keeps each
    // value as its code point, so 0xAA only has to be exchanged for U+015E to give the expected
    // text.
    EXPECT_EQ(
        ExportClipboardText(g).toUtf8(),
        QString::fromLatin1(ExportBytes(g, ExportFormat::Tab)).replace(QChar(0xAA), QChar(0x15E)).toUtf8());
    // Splitting at the line feed leaves the carriage return on the lines, hence the \r in the
    // expected texts. Four line ends make five pieces.
    const QList<QByteArray> text = ExportBytes(g, ExportFormat::Text).split('\n');
    ASSERT_EQ(text.size(), 5);
    // A column is as wide as its longest title or value, with one blank between columns: 3, 10,
    // 15, 17 and 13 characters here. Titles and texts start at the left, numbers end at the right.
    EXPECT_EQ(text[0], "Nr. Data       Nume si prenume Adresa            Cuantum lunar\r");
    EXPECT_EQ(text[2], "  1 05.01.2022 " + sh + "TEFAN IOANA    Str. Lunga, nr. 3        123.50\r");
    // The 30 blanks are 2 to fill the name to 15, 1 between columns, 17 for the empty address, 1
    // more between columns, and 9 before "0.00" in a column of 13.
    EXPECT_EQ(text[3], " 12            POP \"MIC\" DAN" + QByteArray(30, ' ') + "0.00\r");
}

TEST(GridExport, FilesReadBackByOtherReaders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Setting KEEP_EXPORTS to a value that is not empty leaves the folder in place, to open the
    // files by hand.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_EXPORTS"));
    const ExportGrid g = SmallGrid();
    auto file = [&](ExportFormat f) {
        // Word and RTF share the extension rtf. Without a name of its own the second file written
        // would replace the first, and the two could not be checked apart.
        const QString name = f == ExportFormat::Word ? "word" : ExportFormatExtension(f);
        return dir.filePath("lista_" + name + "." + ExportFormatExtension(f));
    };
    for (ExportFormat f : ExportFormats()) {
        if (f == ExportFormat::Clipboard) continue;
        QString error;
        ASSERT_TRUE(ExportToFile(g, f, file(f), &error)) << error.toStdString();
    }
    // Replacing an existing file works (the workbook engine itself never overwrites).
    QString error;
    ASSERT_TRUE(ExportToFile(g, ExportFormat::Excel, file(ExportFormat::Excel), &error))
        << error.toStdString();

    const QJsonArray xls = Oracle("xls", file(ExportFormat::Excel));
    // Four rows: the titles, two applications, and the row the reader adds for the sheet name and
    // the bold flag.
    ASSERT_EQ(xls.size(), 4) << dir.path().toStdString();
    EXPECT_EQ(Row(xls, 0), QStringList({"Nr.", "Data", "Nume si prenume", "Adresa", "Cuantum lunar"}));
    // The date comes back as the text the grid shows; xlrd would give a true Excel date as a
    // serial number. The amount has no fixed decimals here, while the HTML file below holds
    // "123.50".
    EXPECT_EQ(Row(xls, 1), QStringList({"1", "05.01.2022", QString::fromUtf8("ŞTEFAN IOANA"),
                                        "Str. Lunga, nr. 3", "123.5"}));
    EXPECT_EQ(Row(xls, 2), QStringList({"12", "", "POP \"MIC\" DAN", "", "0"}));
    EXPECT_EQ(xls[3].toArray()[0].toString(), "Lista");
    EXPECT_TRUE(xls[3].toArray()[1].toBool()); // titles in bold

    const QJsonArray html = Oracle("html", file(ExportFormat::Html));
    ASSERT_EQ(html.size(), 3);
    EXPECT_EQ(Row(html, 1), QStringList({"1", "05.01.2022", QString::fromUtf8("ŞTEFAN IOANA"),
                                         "Str. Lunga, nr. 3", "123.50"}));
    // The parser undoes HTML escapes, so the quotes must come back exactly as they were in the
    // grid.
    EXPECT_EQ(Row(html, 2)[2], "POP \"MIC\" DAN");

    // DIF and SYLK through the spreadsheet converter, to CSV.
    const QString ssconvert = QStandardPaths::findExecutable("ssconvert");
    // A machine without the converter fails the test here; the formats are not silently left
    // unchecked.
    ASSERT_FALSE(ssconvert.isEmpty());
    for (ExportFormat f : {ExportFormat::Dif, ExportFormat::Sylk}) {
        const QString csv = dir.filePath(ExportFormatExtension(f) + ".csv");
        // The result is not looked at: if the conversion fails there is no CSV file, ReadAll gives
        // an empty text and the checks below fail.
        RunTool(ssconvert, {file(f), csv});
        // These formats carry no code page; the converter takes Latin-1, so CP1250's S cedilla
        // (0xAA) comes back as the feminine ordinal.
        const QString back = QString::fromUtf8(ReadAll(csv)).replace(QChar(0xAA), QChar(0x15E));
        EXPECT_TRUE(back.startsWith("Nr.,Data,\"Nume si prenume\",Adresa,\"Cuantum lunar\"\n"))
            << ExportFormatExtension(f).toStdString() << ": " << back.toStdString();
        // The converter reads the date text as a date and shows it in its own format.
        EXPECT_TRUE(back.contains(QString::fromUtf8(",\"ŞTEFAN IOANA\",\"Str. Lunga, nr. 3\",123.5\n")))
            << ExportFormatExtension(f).toStdString() << ": " << back.toStdString();
        // The double quotes around MIC come back from both formats as apostrophes. The missing
        // date and the empty address stay empty cells, and the zero is still a number.
        EXPECT_TRUE(back.endsWith("12,,\"POP 'MIC' DAN\",,0\n")) << back.toStdString();
    }

    // RTF and Word through the word processor, to text: a table of the same cells.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    ASSERT_FALSE(soffice.isEmpty());
    const QString out = dir.filePath("txt");
    // A profile inside the temporary folder keeps this run apart from the user's own LibreOffice,
    // which could otherwise take over the request or hold the profile locked. One start converts
    // both files, with twice the usual time limit.
    RunTool(soffice,
            {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to", "html",
             "--outdir", out, file(ExportFormat::Rtf), file(ExportFormat::Word)},
            120000);
    for (const char* name : {"lista_rtf.html", "lista_word.html"}) {
        const QJsonArray rtf = Oracle("html", out + "/" + name);
        ASSERT_GE(rtf.size(), 3) << name;
        // Rows are counted from the end, so whatever precedes the applications does not matter:
        // the last row is the second application and the one before it is the first.
        QStringList first = Row(rtf, rtf.size() - 2);
        // The HTML may break and indent a text inside its cell; simplified() turns such runs of
        // white space into one blank before the comparison.
        for (QString& s : first)
            s = s.simplified();
        EXPECT_EQ(first, QStringList({"1", "05.01.2022", QString::fromUtf8("ŞTEFAN IOANA"),
                                      "Str. Lunga, nr. 3", "123.50"}));
    }
}

namespace {

// The list's columns as the grid shows them, with rows of plausible values.
ExportGrid ListGrid(int columns) {
    // Takes the first columns of the real list, so the count must not exceed
    // ApplicationListColumns().size(). A title under a band gets the band in front of it, which
    // gives the long headings the width calculation has to cope with.
    ExportGrid g;
    g.title = QStringLiteral("Lista cererilor - luna 01.2022");
    const QList<ListColumn>& all = ApplicationListColumns();
    for (int c = 0; c < columns; ++c)
        g.titles << (all[c].band.isEmpty() ? all[c].title : all[c].band + u' ' + all[c].title);
    for (int r = 0; r < 12; ++r) {
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            switch (all[c].kind) {
            case ListColumn::Number:
                row << qint64(r + 1);
                break;
            case ListColumn::Money:
                row << 123.5 * r;
                break;
            case ListColumn::Date:
                row << QDate(2022, 1, 5);
                break;
            default:
                // Fills the column to at least its stated width. "TEXT 3 " has 7 characters, so
                // for a width of 20 it is repeated 20 / 7 + 1 = 3 times, which leaves 20 once the
                // last blank is trimmed.
                row << QStringLiteral("TEXT %1 ").arg(r).repeated(all[c].chars / 7 + 1).trimmed();
            }
        }
        g.rows << row;
    }
    return g;
}

// Collects the right edges of the cells from the first table row, whose \cellx words stand between
// \trowd and \trhdr. The edges are measured from the left, so the last one is the table's width.
// Without a \trhdr the list stays empty, which the caller's check of the size catches.
QList<int> CellEdges(const QByteArray& rtf) {
    QList<int> edges;
    const int row = int(rtf.indexOf("\\trowd"));
    const int end = int(rtf.indexOf("\\trhdr", row));
    for (int at = int(rtf.indexOf("\\cellx", row)); at >= 0 && at < end;
         at = int(rtf.indexOf("\\cellx", at + 1))) {
        // The number follows the six characters of \cellx directly: "\cellx1440" gives 1440. The
        // scan stops at the first character that is not a digit or at the end of the text.
        int stop = at + 6;
        while (stop < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[stop])))
            ++stop;
        edges << rtf.mid(at + 6, stop - at - 6).toInt();
    }
    return edges;
}

} // namespace

// The RTF and "Word" exports: A4 landscape, the columns within the printable width whatever
// their number, each title word whole when the page can hold it; the word processor agrees.
TEST(GridExport, RtfIsLandscapeWithColumnsThatFitThePage) {
    EXPECT_EQ(ExportFormatExtension(ExportFormat::Word), "rtf"); // RTF inside: named so
    // RTF measures in twips, twentieths of a point. The long side of A4 is 16838 and 720, half an
    // inch, goes off at either side, which leaves 15398.
    const int printable = 16838 - 2 * 720;
    for (int columns : {5, 12, int(ApplicationListColumns().size())}) {
        SCOPED_TRACE(columns);
        const ExportGrid g = ListGrid(columns);
        const QByteArray rtf = ExportBytes(g, ExportFormat::Word);
        EXPECT_EQ(rtf, ExportBytes(g, ExportFormat::Rtf));
        EXPECT_TRUE(rtf.contains("\\paperw16838\\paperh11906\\landscape"));
        const QList<int> edges = CellEdges(rtf);
        ASSERT_EQ(edges.size(), columns);
        EXPECT_LE(edges.last(), printable);
        // The last edge may fall short by at most one twip per column: with 12 columns it lies
        // between 15386 and 15398.
        EXPECT_GE(edges.last(), printable - columns); // the whole width is used
        // No column of one letter: at least four of the small letters all 37 columns need.
        for (int c = 1; c < columns; ++c)
            EXPECT_GT(edges[c] - edges[c - 1], columns > 20 ? 200 : 400) << c;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lista.rtf");
    QString error;
    ASSERT_TRUE(ExportToFile(ListGrid(12), ExportFormat::Word, path, &error)) << error.toStdString();
    const QString soffice = QStandardPaths::findExecutable("soffice");
    ASSERT_FALSE(soffice.isEmpty());
    RunTool(soffice,
            {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to", "pdf",
             "--outdir", dir.path(), path},
            120000);
    const QString info = RunTool("pdfinfo", {dir.filePath("lista.pdf")});
    // The PDF gives its page in points, a twentieth of the RTF figures: 16838 / 20 = 841.9 by
    // 11906 / 20 = 595.3. The wider side first confirms landscape as the word processor understood
    // it.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+841\\.\\d+ x 595\\.\\d+")))
        << info.toStdString();
    const QString text = RunTool("pdftotext", {"-layout", dir.filePath("lista.pdf"), "-"});
    // A title word broken across two lines of its cell would not be found as one piece in the
    // extracted text, so finding these shows that the columns were wide enough for them.
    for (const char* word : {"Solicitant", "Localitatea", "Dispozitia", "prenume"})
        EXPECT_TRUE(text.contains(word)) << word << "\n" << text.toStdString();
}
