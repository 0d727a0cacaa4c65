// The grid export formats: HTML, Excel 97, Word and RTF tables, text, CSV, tab-separated, DIF, SYLK.
#include "GridExport.h"

#include "Cp1250.h"
#include "Workbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// A column without an entry in decimals gets two places.
int Decimals(const ExportGrid& g, int col) {
    return col < g.decimals.size() ? g.decimals[col] : 2;
}

// Decides by the stored type, not the content: a text made of digits stays a text and is aligned
// and exported as one.
bool IsNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The formatted text of a cell. A row shorter than the titles yields empty cells instead of an
// index error.
QString Cell(const ExportGrid& g, int row, int col) {
    const QVariantList& r = g.rows[row];
    return col < r.size() ? ExportCellText(r[col], Decimals(g, col)) : QString();
}

// The raw value beside the text of Cell, for callers that must know its type. A missing cell is an
// invalid QVariant, which counts as null and not as a number.
QVariant Value(const ExportGrid& g, int row, int col) {
    const QVariantList& r = g.rows[row];
    return col < r.size() ? r[col] : QVariant();
}

// ---- delimited texts ----
QString Delimited(const ExportGrid& g, QChar sep, bool quote) {
    // Two ways to keep a separator inside a value from splitting it. With quoting, a"b becomes
    // "a""b"; without it, tabs and line breaks turn into blanks, since the tab format here has no
    // quoting.
    auto field = [&](const QString& s) {
        if (!quote) return QString(s).replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        if (s.contains(sep) || s.contains(u'"') || s.contains(u'\r') || s.contains(u'\n'))
            return u'"' + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        return s;
    };
    QString out;
    QStringList line;
    for (const QString& t : g.titles)
        line << field(t);
    out += line.join(sep) + QStringLiteral("\r\n");
    for (int r = 0; r < g.rows.size(); ++r) {
        line.clear();
        // The titles fix the number of fields: a shorter row is filled up with empty ones and
        // surplus values are left out.
        for (int c = 0; c < g.titles.size(); ++c)
            line << field(Cell(g, r, c));
        out += line.join(sep) + QStringLiteral("\r\n");
    }
    return out;
}

// ---- fixed-width text ----
QString FixedText(const ExportGrid& g) {
    // Needs two passes: the widths and alignments depend on all rows, so they are settled before
    // the first line is written.
    const int n = int(g.titles.size());
    QList<int> width(n, 0);
    QList<bool> numeric(n, true);
    for (int c = 0; c < n; ++c)
        width[c] = int(g.titles[c].size());
    for (int r = 0; r < g.rows.size(); ++r)
        for (int c = 0; c < n; ++c) {
            width[c] = std::max(width[c], int(Cell(g, r, c).size()));
            const QVariant v = Value(g, r, c);
            // One value that is neither null nor a number makes the whole column left-aligned.
            // Nulls do not count, so a column of numbers with gaps stays right-aligned.
            if (!v.isNull() && !IsNumber(v)) numeric[c] = false;
        }
    // Lays out one line from any function that gives the text of column c, so titles, dashes and
    // rows share the same widths and alignment.
    auto line = [&](auto text) {
        QString s;
        for (int c = 0; c < n; ++c) {
            const QString t = text(c);
            s += numeric[c] ? t.rightJustified(width[c]) : t.leftJustified(width[c]);
            if (c + 1 < n) s += u' ';
        }
        // Padding of the last columns would otherwise leave blanks at the line end.
        while (s.endsWith(u' '))
            s.chop(1);
        return s + QStringLiteral("\r\n");
    };
    QString out = line([&](int c) { return g.titles[c]; });
    out += line([&](int c) { return QString(width[c], u'-'); });
    for (int r = 0; r < g.rows.size(); ++r)
        out += line([&](int c) { return Cell(g, r, c); });
    return out;
}

// ---- HTML ----
QByteArray Html(const ExportGrid& g) {
    // The page declares utf-8, which must agree with the encoding of the returned bytes. Titles
    // and cells pass through toHtmlEscaped, so a < or & in the data cannot turn into markup.
    QString s = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>") +
                g.title.toHtmlEscaped() +
                QStringLiteral("</title>\r\n<style>table{border-collapse:collapse;font-family:sans-serif;"
                               "font-size:10pt}th,td{border:1px solid #999;padding:2px 4px}"
                               "th{background:#e8e8e8}td.n{text-align:right}</style>\r\n"
                               "</head>\r\n<body>\r\n<table>\r\n<tr>");
    for (const QString& t : g.titles)
        s += QStringLiteral("<th>") + t.toHtmlEscaped() + QStringLiteral("</th>");
    s += QStringLiteral("</tr>\r\n");
    for (int r = 0; r < g.rows.size(); ++r) {
        s += QStringLiteral("<tr>");
        for (int c = 0; c < g.titles.size(); ++c)
            s += (IsNumber(Value(g, r, c)) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) +
                 Cell(g, r, c).toHtmlEscaped() + QStringLiteral("</td>");
        s += QStringLiteral("</tr>\r\n");
    }
    s += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    return s.toUtf8();
}

// ---- RTF table (also the Word document) ----
QByteArray RtfText(const QString& text) {
    // The bytes are cp1250 because the document header declares \ansicpg1250; changing one means
    // changing the other.
    QByteArray out;
    const QByteArray bytes = cp1250::encode(text);
    for (char ch : bytes) {
        const auto b = quint8(ch);
        // Backslash and braces are RTF syntax and need a backslash before them to appear as text.
        if (ch == '\\' || ch == '{' || ch == '}') {
            out += '\\';
            out += ch;
        } else if (b >= 0x80) {
            // Bytes above 127 are written as two hex digits: 0xBA becomes \'ba. The file itself
            // stays plain ASCII.
            out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        } else if (b < 0x20) {
            // A line break or tab in a value becomes a blank, so the cell remains a single
            // paragraph.
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// Column widths in twips that fit the printable width, and the font size (half-points) that lets
// every column hold at least its longest title word and a short value.
struct RtfLayout {
    QList<int> widths;
    // RTF counts font sizes in half-points: 16 is 8 pt.
    int fontHalfPoints = 16;
};

// First picks the largest font at which the minimum widths fit, then shares out the space left
// over. Widths are estimated from character counts, not measured.
RtfLayout FitColumns(const ExportGrid& g, int printable) {
    const int n = int(g.titles.size());
    constexpr int kGap = 120; // \trgaph60 on both sides of a cell
    QList<int> least(n, 3), natural(n, 3);
    for (int c = 0; c < n; ++c) {
        int longest = 0;
        // Titles can wrap at blanks, so the longest single word sets what a title needs at least.
        for (const QString& word : g.titles[c].split(u' ', Qt::SkipEmptyParts))
            longest = std::max<int>(longest, int(word.size()));
        int cells = 0;
        for (int r = 0; r < g.rows.size(); ++r)
            cells = std::max<int>(cells, int(Cell(g, r, c).size()));
        // Example: a title of 15 characters whose longest word has 10, over cells of up to 30,
        // gives a minimum of 10 and a natural width of 30. The caps of 10, 40 and 20 keep one long
        // text from taking the page.
        least[c] = std::max({3, longest, std::min(cells, 10)});
        natural[c] = std::max({least[c], std::min(cells, 40), std::min<int>(int(g.titles[c].size()), 20)});
    }
    RtfLayout layout;
    // An average character of Arial takes about 0.55 of the font size; 20 twips to the point.
    auto charTwips = [](int halfPoints) { return halfPoints * 11 / 2; };
    // Tries the sizes from large to small. If none fits, the loop ends with 8 still set and the
    // widths are scaled down at the end.
    for (int fs : {16, 14, 12, 10, 8}) {
        layout.fontHalfPoints = fs;
        int need = 0;
        for (int c = 0; c < n; ++c)
            need += least[c] * charTwips(fs) + kGap;
        if (need <= printable) break;
    }
    const int cw = charTwips(layout.fontHalfPoints);
    int used = 0, growth = 0;
    for (int c = 0; c < n; ++c) {
        layout.widths << least[c] * cw + kGap;
        used += layout.widths[c];
        growth += (natural[c] - least[c]) * cw;
    }
    // What is left goes to the columns with longer texts, up to their natural width, then evenly.
    int left = std::max(0, printable - used);
    if (growth > 0) {
        // The part of the wished growth that can be met, at most 1: with 3000 twips left and 6000
        // wished, each column gets half of its wish.
        const double share = std::min(1.0, double(left) / growth);
        for (int c = 0; c < n; ++c) {
            const int more = int((natural[c] - least[c]) * cw * share);
            layout.widths[c] += more;
            left -= more;
        }
    }
    if (n > 0 && left > 0)
        for (int c = 0; c < n; ++c)
            layout.widths[c] += left / n;
    // More columns than even the smallest letters hold: all narrower alike, the texts wrap.
    if (used > printable)
        for (int& w : layout.widths)
            w = int(qint64(w) * printable / used);
    return layout;
}

QByteArray Rtf(const ExportGrid& g) {
    const int n = int(g.titles.size());
    // A4 landscape with 1.27 cm margins: a list of many columns reads across the page.
    const int pageWidth = 16838, margin = 720;
    const RtfLayout layout = FitColumns(g, pageWidth - 2 * margin);
    // The row definition, built once: RTF wants it in front of every row, the title row included.
    QByteArray row = "\\trowd\\trgaph60\\trleft0";
    int x = 0;
    for (int c = 0; c < n; ++c) {
        // \cellx takes the right edge of the cell from the left margin, not its width: widths of
        // 1000 and 1500 give 1000 and 2500.
        x += layout.widths[c];
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
               "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
               QByteArray::number(x);
    }
    QByteArray s = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n";
    // The paper and margin figures repeat pageWidth and margin above and must change with them;
    // the columns were fitted to 16838 - 2 x 720 = 15398 twips.
    s += "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\\f0\\fs" +
         QByteArray::number(layout.fontHalfPoints) + "\r\n";
    // The braces confine the bold 12 pt to the title line.
    if (!g.title.isEmpty()) s += "{\\pard\\b\\fs24 " + RtfText(g.title) + "\\par}\r\n";
    // \trhdr marks the row as a heading, which is repeated when the table runs over to another
    // page.
    s += row + "\\trhdr\r\n";
    for (const QString& t : g.titles)
        s += "\\pard\\intbl\\b " + RtfText(t) + "\\b0\\cell\r\n";
    s += "\\row\r\n";
    for (int r = 0; r < g.rows.size(); ++r) {
        s += row + "\r\n";
        for (int c = 0; c < n; ++c)
            s += (IsNumber(Value(g, r, c)) ? "\\pard\\intbl\\qr " : "\\pard\\intbl ") +
                 RtfText(Cell(g, r, c)) + "\\cell\r\n";
        s += "\\row\r\n";
    }
    // An ordinary paragraph after the last row closes the table; the brace ends the document group
    // opened at the start.
    s += "\\pard\\par\r\n}\r\n";
    return s;
}

// ---- DIF ----
// DIF strings have no escape for a quote: it becomes an apostrophe, as in SYLK.
QString DifString(const QString& t) {
    return u'"' + QString(t).replace(u'"', u'\'').replace(u'\r', u' ').replace(u'\n', u' ') + u'"';
}

QString Dif(const ExportGrid& g) {
    const int n = int(g.titles.size());
    // The title row counts as a tuple too. In the header, VECTORS is the number of columns and
    // TUPLES the number of rows, and both must match the data that follows.
    const qsizetype rows = g.rows.size() + 1;
    QString s = QStringLiteral("TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,%1\r\n\"\"\r\nTUPLES\r\n0,%2\r\n\"\"\r\n"
                               "DATA\r\n0,0\r\n\"\"\r\n")
                    .arg(n)
                    .arg(rows);
    s += QStringLiteral("-1,0\r\nBOT\r\n");
    for (const QString& t : g.titles)
        s += QStringLiteral("1,0\r\n") + DifString(t) + QStringLiteral("\r\n");
    for (int r = 0; r < g.rows.size(); ++r) {
        s += QStringLiteral("-1,0\r\nBOT\r\n");
        for (int c = 0; c < n; ++c) {
            const QVariant v = Value(g, r, c);
            // A number is one line with its value and one with V; a text is 1,0 and then the
            // quoted string. Numbers are written as formatted, rounded to the decimals of their
            // column.
            if (IsNumber(v))
                s += QStringLiteral("0,") + Cell(g, r, c) + QStringLiteral("\r\nV\r\n");
            else
                s += QStringLiteral("1,0\r\n") + DifString(Cell(g, r, c)) + QStringLiteral("\r\n");
        }
    }
    s += QStringLiteral("-1,0\r\nEOD\r\n");
    return s;
}

// ---- SYLK ----
QString Sylk(const ExportGrid& g) {
    const int n = int(g.titles.size());
    QString s = QStringLiteral("ID;PTERMIVA\r\nB;Y%1;X%2\r\n").arg(g.rows.size() + 1).arg(n);
    // A semicolon separates the fields of a SYLK record, so inside a text it is doubled: a;b
    // becomes K"a;;b".
    auto text = [](const QString& t) {
        QString x = t;
        x.replace(u';', QStringLiteral(";;"));
        x.replace(u'"', u'\'');
        x.replace(u'\r', u' ').replace(u'\n', u' ');
        return QStringLiteral("K\"") + x + u'"';
    };
    for (int c = 0; c < n; ++c)
        s += QStringLiteral("C;Y1;X%1;").arg(c + 1) + text(g.titles[c]) + QStringLiteral("\r\n");
    for (int r = 0; r < g.rows.size(); ++r)
        for (int c = 0; c < n; ++c) {
            const QVariant v = Value(g, r, c);
            // Empty cells can be left out, because each record names its own row and column and
            // the others do not shift.
            if (v.isNull() || Cell(g, r, c).isEmpty()) continue;
            // Positions count from 1 and row 1 holds the titles, so the first data row, r = 0, is
            // Y2.
            s += QStringLiteral("C;Y%1;X%2;").arg(r + 2).arg(c + 1) +
                 (IsNumber(v) ? QStringLiteral("K") + Cell(g, r, c) : text(Cell(g, r, c))) +
                 QStringLiteral("\r\n");
        }
    s += QStringLiteral("E\r\n");
    return s;
}

// ---- Excel 97 ----
void Put16(QByteArray& b, quint16 v) {
    // Low byte first, as the Excel format requires on any machine: 0x0809 is written as 09 08.
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray& b, quint32 v) {
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}
// A record is its type, the length of its data and the data. The length has 16 bits, ample for the
// short records built here.
void Record(QByteArray& s, quint16 type, const QByteArray& data) {
    Put16(s, type);
    Put16(s, quint16(data.size()));
    s += data;
}

// Opens one of the two parts of the stream; kind is 0x0005 for the workbook globals and 0x0010 for
// the sheet.
QByteArray Bof(quint16 kind) {
    QByteArray d;
    Put16(d, 0x0600);
    Put16(d, kind);
    Put16(d, 0x0DBB);
    Put16(d, 0x07CC);
    Put32(d, 0);
    Put32(d, 0x06);
    return d;
}

QByteArray Font(bool bold) {
    QByteArray d;
    Put16(d, 200); // 10 pt
    // Bold is stated twice, as a flag here and as the weight 700 below; the two must agree.
    Put16(d, bold ? 0x0001 : 0);
    Put16(d, 0x7FFF);
    Put16(d, bold ? 700 : 400);
    Put16(d, 0);
    d.append(char(0));    // underline
    d.append(char(2));    // swiss family
    d.append(char(0xEE)); // East European character set
    d.append(char(0));
    const QByteArray name = "Arial";
    // The length is stored in one byte before the name and counts characters, here equal to bytes.
    d.append(char(name.size()));
    d.append(char(0)); // 8-bit characters
    d += name;
    return d;
}

// One cell format. font is an index into the font records written before it, and style separates
// the 15 style formats from those that cells use.
QByteArray Xf(quint16 font, bool style, quint8 used) {
    QByteArray d;
    Put16(d, font);
    Put16(d, 0);
    Put16(d, style ? 0xFFF5 : 0x0001);
    d.append(char(0x20)); // bottom aligned
    d.append(char(0));
    d.append(char(0));
    d.append(char(used));
    Put32(d, 0);
    Put32(d, 0);
    Put16(d, 0x20C0);
    return d;
}

// The position of the bold format among the format records: 0 to 14 are styles, 15 is for cells,
// 16 for titles. Adding or moving a format record means changing this number.
constexpr quint16 kBoldXf = 16;

// An empty one-sheet workbook: fonts, the 16 standard formats plus a bold one, the column widths
// and the title row in bold. Cells then go in through the workbook engine.
QByteArray EmptyWorkbookStream(const ExportGrid& g, const QList<int>& widthChars) {
    // The globals and the sheet are built apart and joined at the end, because the globals must
    // hold the position of the sheet, known only once they are complete.
    QByteArray globals;
    Record(globals, 0x0809, Bof(0x0005));
    {
        QByteArray d;
        Put16(d, 1200);
        Record(globals, 0x0042, d);
    } // CODEPAGE: UTF-16
    {
        QByteArray d; // WINDOW1
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x4000);
        Put16(d, 0x2000);
        Put16(d, 0x0038);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 1);
        Put16(d, 0x0258);
        Record(globals, 0x003D, d);
    }
    // Four plain fonts take the indexes 0 to 3, which makes the next one 5. The bold format refers
    // to that 5, so their number must not change by itself.
    for (int i = 0; i < 4; ++i)
        Record(globals, 0x0031, Font(false));
    Record(globals, 0x0031, Font(true)); // index 5 (4 is never used)
    for (int i = 0; i < 15; ++i)
        Record(globals, 0x00E0, Xf(0, true, 0));
    Record(globals, 0x00E0, Xf(0, false, 0));    // 15: cells
    Record(globals, 0x00E0, Xf(5, false, 0x08)); // 16: bold titles
    {
        QByteArray d;
        Put16(d, 0x8000);
        d.append(char(0));
        d.append(char(char(0xFF)));
        Record(globals, 0x0293, d);
    }
    // Remembers where the record starts, so its offset field can be filled in later.
    const qsizetype boundAt = globals.size();
    {
        QByteArray d; // BOUNDSHEET, its offset patched below
        Put32(d, 0);
        d.append(char(0));
        d.append(char(0));
        const QString name = QStringLiteral("Lista");
        d.append(char(name.size()));
        d.append(char(0));
        d += name.toLatin1();
        Record(globals, 0x0085, d);
    }
    Record(globals, 0x000A, {});

    QByteArray sheet;
    Record(sheet, 0x0809, Bof(0x0010));
    for (int c = 0; c < widthChars.size(); ++c) {
        QByteArray d; // COLINFO
        Put16(d, quint16(c));
        Put16(d, quint16(c));
        // Widths are in 1/256 of a character: a longest text of 30 becomes 32 x 256 = 8192. The
        // cap of 60 gives at most 15360, which fits 16 bits, and keeps one long text from
        // stretching the sheet.
        Put16(d, quint16(std::clamp(widthChars[c] + 2, 4, 60) * 256));
        Put16(d, 15);
        Put16(d, 0);
        Put16(d, 0);
        Record(sheet, 0x007D, d);
    }
    {
        QByteArray d; // DIMENSIONS (rebuilt on save)
        Put32(d, 0);
        Put32(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Record(sheet, 0x0200, d);
    }
    {
        QByteArray d; // ROW 0 formatted bold
        Put16(d, 0);
        Put16(d, 0);
        // One past the last column used, counted from 0, which equals the number of titles.
        Put16(d, quint16(g.titles.size()));
        Put16(d, 0x00FF);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x0180);
        Put16(d, kBoldXf);
        Record(sheet, 0x0208, d);
    }
    {
        QByteArray d; // WINDOW2
        Put16(d, 0x06B6);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x40);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 0);
        Record(sheet, 0x023E, d);
    }
    Record(sheet, 0x000A, {});

    // The sheet begins right after the globals. The 4 skips the type and length of the record;
    // overwriting bytes in place leaves the size, and so the position itself, unchanged.
    const quint32 sheetPos = quint32(globals.size());
    for (int k = 0; k < 4; ++k)
        globals[boundAt + 4 + k] = char((sheetPos >> (8 * k)) & 0xFF);
    return globals + sheet;
}

// Measures the columns, has the workbook engine parse an empty workbook built in memory, and then
// sets the cells through it. Every failure up to the last cell returns before a file is touched.
bool WriteExcel(const ExportGrid& g, const QString& path, QString* error) {
    const int n = int(g.titles.size());
    QList<int> width(n, 4);
    for (int c = 0; c < n; ++c)
        width[c] = std::max<int>(width[c], int(g.titles[c].size()));
    for (int r = 0; r < g.rows.size(); ++r)
        for (int c = 0; c < n; ++c)
            width[c] = std::max<int>(width[c], int(Cell(g, r, c).size()));
    xls::Workbook book;
    if (!book.parseStream(EmptyWorkbookStream(g, width), error)) return false;
    for (int c = 0; c < n; ++c)
        if (!book.setText(0, 0, c, g.titles[c], error)) return false;
    for (int r = 0; r < g.rows.size(); ++r)
        for (int c = 0; c < n; ++c) {
            // Numbers go in unrounded, as values Excel can calculate with; the decimals of the
            // column only influence the measured width. Dates become texts, and empty cells are
            // not written. Row 0 has the titles, hence r + 1.
            const QVariant v = Value(g, r, c);
            bool ok = true;
            if (IsNumber(v))
                ok = book.setNumber(0, r + 1, c, v.toDouble(), error);
            else if (const QString t = Cell(g, r, c); !t.isEmpty())
                ok = book.setText(0, r + 1, c, t, error);
            if (!ok) return false;
        }
    // The engine never overwrites: save beside the target, then put it in place.
    const QString temp = path + QStringLiteral(".tmp");
    // A file left over from an interrupted export would make the save fail.
    QFile::remove(temp);
    if (!book.save(temp, error)) return false;
    // The old file is removed only after the new one is completely saved, so a failed save leaves
    // it intact. It has to go first because QFile::rename does not replace an existing file.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(temp);
        if (error) *error = QStringLiteral("Nu pot inlocui fisierul ") + path;
        return false;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (error) *error = QStringLiteral("Nu pot scrie fisierul ") + path;
        return false;
    }
    return true;
}

} // namespace

QList<ExportFormat> ExportFormats() {
    return {ExportFormat::Excel, ExportFormat::Html,     ExportFormat::Word, ExportFormat::Text,
            ExportFormat::Csv,   ExportFormat::Tab,      ExportFormat::Rtf,  ExportFormat::Dif,
            ExportFormat::Sylk,  ExportFormat::Clipboard};
}

QString ExportFormatName(ExportFormat f) {
    // There is no default label, so a compiler can warn when a new format lacks its case here.
    switch (f) {
    case ExportFormat::Html:
        return QStringLiteral("HTML (*.html)");
    case ExportFormat::Excel:
        return QStringLiteral("Excel (*.xls)");
    case ExportFormat::Word:
        return QStringLiteral("Word (*.rtf)");
    case ExportFormat::Text:
        return QStringLiteral("Text (*.txt)");
    case ExportFormat::Csv:
        return QStringLiteral("CSV (*.csv)");
    case ExportFormat::Tab:
        return QStringLiteral("Text separat cu tab (*.tab)");
    case ExportFormat::Rtf:
        return QStringLiteral("RTF (*.rtf)");
    case ExportFormat::Dif:
        return QStringLiteral("DIF (*.dif)");
    case ExportFormat::Sylk:
        return QStringLiteral("SYLK (*.slk)");
    case ExportFormat::Clipboard:
        return QStringLiteral("Clipboard");
    }
    return {};
}

// Without the dot. Word and RTF share rtf because both produce the same document; the clipboard
// has no file and gives an empty text.
QString ExportFormatExtension(ExportFormat f) {
    switch (f) {
    case ExportFormat::Html:
        return QStringLiteral("html");
    case ExportFormat::Excel:
        return QStringLiteral("xls");
    case ExportFormat::Word:
        return QStringLiteral("rtf");
    case ExportFormat::Text:
        return QStringLiteral("txt");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Tab:
        return QStringLiteral("tab");
    case ExportFormat::Rtf:
        return QStringLiteral("rtf");
    case ExportFormat::Dif:
        return QStringLiteral("dif");
    case ExportFormat::Sylk:
        return QStringLiteral("slk");
    case ExportFormat::Clipboard:
        return {};
    }
    return {};
}

// The shared cell formatting of the formats: with 2 decimals 12.5 becomes 12.50, while whole
// numbers ignore the decimals. The 'f' form avoids exponents, and the decimal point does not
// depend on the system's language.
QString ExportCellText(const QVariant& v, int decimals) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'f', decimals);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

// Html and Rtf return finished bytes; the other builders return text that is encoded as cp1250
// here. Excel and the clipboard give nothing, since they go through ExportToFile and
// ExportClipboardText.
QByteArray ExportBytes(const ExportGrid& g, ExportFormat f) {
    switch (f) {
    case ExportFormat::Html:
        return Html(g);
    case ExportFormat::Word:
        return Rtf(g); // a Word document in RTF: no library here writes .doc
    case ExportFormat::Rtf:
        return Rtf(g);
    case ExportFormat::Text:
        return cp1250::encode(FixedText(g));
    case ExportFormat::Csv:
        return cp1250::encode(Delimited(g, u',', true));
    case ExportFormat::Tab:
        return cp1250::encode(Delimited(g, u'\t', false));
    case ExportFormat::Dif:
        return cp1250::encode(Dif(g));
    case ExportFormat::Sylk:
        return cp1250::encode(Sylk(g));
    case ExportFormat::Excel:
    case ExportFormat::Clipboard:
        return {};
    }
    return {};
}

// Returned as Unicode text, without the cp1250 step of the tab file, so no character is lost.
QString ExportClipboardText(const ExportGrid& g) {
    return Delimited(g, u'\t', false);
}

bool ExportToFile(const ExportGrid& g, ExportFormat f, const QString& path, QString* error) {
    if (f == ExportFormat::Clipboard) {
        if (error) *error = QStringLiteral("Clipboard-ul nu este un fisier.");
        return false;
    }
    if (f == ExportFormat::Excel) return WriteExcel(g, path, error);
    // QSaveFile writes beside the target and replaces it at commit(), so a failed export leaves an
    // existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Nu pot scrie fisierul ") + path;
        return false;
    }
    out.write(ExportBytes(g, f));
    // Also catches a failed write: QSaveFile remembers the error and commit() then returns false.
    if (!out.commit()) {
        if (error) *error = QStringLiteral("Nu pot scrie fisierul ") + path;
        return false;
    }
    return true;
}
