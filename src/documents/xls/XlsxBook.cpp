// Reads an .xlsx template's first sheet through libgsf's zip reader and writes the result with libxlsxwriter.
#include "XlsxBook.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <functional>

namespace xls {

namespace {

// Keeps one worksheet in memory as a sorted map of cells, with cell formats, row heights, column
// widths and merges in containers beside it. openTemplate unpacks the zip's XML parts and fills
// them; setValue and insertRowCopies then change only this memory, and save builds a new file from
// it. A map key packs the row above the low 14 bits and the column into them, so iteration runs
// row by row. Cells refer to formats by index into styles_, with a negative index standing for
// format 0. Positions are 0-based in memory, while the XML and formula texts count rows from 1.
constexpr int kXlsxRows = 1048576;
constexpr int kXlsxCols = 16384;
// The flag sits just above the 24 colour bits, so black is stored as 0x1000000 and stays distinct
// from 0, which means that no colour was given.
constexpr quint32 kColorSet = 1u << 24;

// Descends one path component at a time, since the zip reader presents folders as nested
// containers. A missing member, an empty one, one of 256 MiB or more and a failed read all give an
// empty array, so callers cannot tell these cases apart.
QByteArray readMember(GsfInfile* zip, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Takes a reference of its own, so that the loop can release cur at each step in the same way
    // while the caller's zip stays open.
    GsfInput* cur = GSF_INPUT(g_object_ref(zip));
    for (const auto& p : parts) {
        if (!GSF_IS_INFILE(cur)) {
            g_object_unref(cur);
            return {};
        }
        // The child comes with its own reference, which is why the parent can be released before
        // the result is tested.
        GsfInput* child = gsf_infile_child_by_name(GSF_INFILE(cur), p.toUtf8().constData());
        g_object_unref(cur);
        if (!child) return {};
        cur = child;
    }
    QByteArray data;
    const gsf_off_t size = gsf_input_size(cur);
    if (size > 0 && size < (gsf_off_t(1) << 28)) {
        data.resize(qsizetype(size));
        if (!gsf_input_read(cur, size, reinterpret_cast<guint8*>(data.data()))) data.clear();
    }
    g_object_unref(cur);
    return data;
}

// "AB12" -> column 27 (0-based), row 11; "AB" alone gives the column only.
bool parseCellRef(QStringView ref, int* row, int* col, bool needRow = true) {
    // Letters are base-26 digits running from 1 to 26: for "AB", A gives 1 and B gives 1 * 26 + 2
    // = 28, stored as column 27. A value of 0 after the loop means that there were no letters.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Testing inside the loop also keeps a long run of letters from overflowing c.
        if (c > kXlsxCols) return false;
        ++i;
    }
    while (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    bool ok = false;
    // toInt wants the whole remainder to be a number, so "A1x" fails. On failure row and col stay
    // untouched, which the cell reader relies on; with needRow false and no digits, row becomes
    // -1.
    const int r = ref.mid(i).toInt(&ok);
    if (c == 0 || (needRow && (!ok || r < 1 || r > kXlsxRows))) return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

// An OOXML on/off property: present without val means on.
bool flag(const QXmlStreamAttributes& a) {
    if (!a.hasAttribute(QLatin1String("val"))) return true;
    const auto v = a.value(QLatin1String("val"));
    return v != QLatin1String("0") && v != QLatin1String("false");
}

// "FF1F4E79" -> 0x1F4E79 | set; theme and indexed colours are left to the writer's default.
quint32 rgb(const QXmlStreamAttributes& a) {
    bool ok = false;
    // The leading alpha byte is masked off below. An absent rgb attribute is an empty text, fails
    // to parse and gives 0.
    const quint32 v = a.value(QLatin1String("rgb")).toUInt(&ok, 16);
    return ok ? (v & 0xFFFFFF) | kColorSet : 0;
}

// An unknown or missing style name maps to LXW_BORDER_NONE, which is zero; save tests for zero and
// then leaves that edge unset.
int borderStyle(QStringView s) {
    static const QHash<QString, int> m{{QStringLiteral("thin"), LXW_BORDER_THIN},
                                       {QStringLiteral("medium"), LXW_BORDER_MEDIUM},
                                       {QStringLiteral("dashed"), LXW_BORDER_DASHED},
                                       {QStringLiteral("dotted"), LXW_BORDER_DOTTED},
                                       {QStringLiteral("thick"), LXW_BORDER_THICK},
                                       {QStringLiteral("double"), LXW_BORDER_DOUBLE},
                                       {QStringLiteral("hair"), LXW_BORDER_HAIR},
                                       {QStringLiteral("mediumDashed"), LXW_BORDER_MEDIUM_DASHED},
                                       {QStringLiteral("dashDot"), LXW_BORDER_DASH_DOT},
                                       {QStringLiteral("mediumDashDot"), LXW_BORDER_MEDIUM_DASH_DOT},
                                       {QStringLiteral("dashDotDot"), LXW_BORDER_DASH_DOT_DOT},
                                       {QStringLiteral("mediumDashDotDot"), LXW_BORDER_MEDIUM_DASH_DOT_DOT},
                                       {QStringLiteral("slantDashDot"), LXW_BORDER_SLANT_DASH_DOT}};
    return m.value(s.toString(), LXW_BORDER_NONE);
}

// Names outside the table, "general" among them, give zero, and save then sets no horizontal
// alignment.
int hAlign(QStringView s) {
    static const QHash<QString, int> m{{QStringLiteral("left"), LXW_ALIGN_LEFT},
                                       {QStringLiteral("center"), LXW_ALIGN_CENTER},
                                       {QStringLiteral("right"), LXW_ALIGN_RIGHT},
                                       {QStringLiteral("fill"), LXW_ALIGN_FILL},
                                       {QStringLiteral("justify"), LXW_ALIGN_JUSTIFY},
                                       {QStringLiteral("centerContinuous"), LXW_ALIGN_CENTER_ACROSS},
                                       {QStringLiteral("distributed"), LXW_ALIGN_DISTRIBUTED}};
    return m.value(s.toString(), LXW_ALIGN_NONE);
}

// The vertical constants have values distinct from the horizontal ones, which lets save pass both
// kinds to the same format_set_align.
int vAlign(QStringView s) {
    static const QHash<QString, int> m{{QStringLiteral("top"), LXW_ALIGN_VERTICAL_TOP},
                                       {QStringLiteral("center"), LXW_ALIGN_VERTICAL_CENTER},
                                       {QStringLiteral("justify"), LXW_ALIGN_VERTICAL_JUSTIFY},
                                       {QStringLiteral("distributed"), LXW_ALIGN_VERTICAL_DISTRIBUTED}};
    return m.value(s.toString(), LXW_ALIGN_NONE); // bottom is the default
}

// The cell formats (cellXfs) of styles.xml with the fonts, fills, borders and number formats they name.
std::vector<XlsxBook::Style> readStyles(const QByteArray& xml) {
    struct Font {
        QString name;
        double size = 0;
        bool bold = false, italic = false, strike = false;
        int underline = 0;
        quint32 color = 0;
    };
    // Formats name their parts by position in these lists, so each font, fill and border element
    // must add an entry even when nothing in it is understood. One dropped entry would shift the
    // later indexes.
    std::vector<Font> fonts;
    std::vector<quint32> fills;
    std::vector<std::array<int, 4>> borders;
    QHash<int, QString> numFmts;
    struct Xf {
        int font = 0, fill = 0, border = 0, numFmt = 0, h = 0, v = 0;
        bool wrap = false;
    };
    std::vector<Xf> xfs;
    // Name of the collection being read. It tells the xf elements of cellXfs from those of
    // cellStyleXfs, and keeps the fonts, fills and borders inside dxfs out of the lists, where
    // they would upset the numbering.
    QString section;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::EndElement) {
            if (x.name() == section) section.clear();
            continue;
        }
        if (tok != QXmlStreamReader::StartElement) continue;
        const auto n = x.name();
        const auto a = x.attributes();
        if (n == QLatin1String("numFmts") || n == QLatin1String("fonts") || n == QLatin1String("fills") ||
            n == QLatin1String("borders") || n == QLatin1String("cellXfs") ||
            n == QLatin1String("cellStyleXfs") || n == QLatin1String("dxfs")) {
            section = n.toString();
        } else if (section == QLatin1String("numFmts") && n == QLatin1String("numFmt")) {
            // Number formats are looked up by their declared id, unlike fonts, fills and borders,
            // which go by position.
            numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(),
                           a.value(QLatin1String("formatCode")).toString());
        } else if (section == QLatin1String("fonts")) {
            if (n == QLatin1String("font"))
                fonts.emplace_back();
            else if (fonts.empty())
                continue;
            else if (n == QLatin1String("b"))
                fonts.back().bold = flag(a);
            else if (n == QLatin1String("i"))
                fonts.back().italic = flag(a);
            else if (n == QLatin1String("strike"))
                fonts.back().strike = flag(a);
            else if (n == QLatin1String("u")) {
                // A u element without val means a single underline, which the last branch covers.
                // "doubleAccounting" counts as double and "singleAccounting" as single.
                const auto v = a.value(QLatin1String("val"));
                fonts.back().underline = v == QLatin1String("none")              ? 0
                                         : v.startsWith(QLatin1String("double")) ? 2
                                                                                 : 1;
            } else if (n == QLatin1String("sz"))
                fonts.back().size = a.value(QLatin1String("val")).toDouble();
            else if (n == QLatin1String("name"))
                fonts.back().name = a.value(QLatin1String("val")).toString();
            else if (n == QLatin1String("color"))
                fonts.back().color = rgb(a);
        } else if (section == QLatin1String("fills")) {
            // Only a solid pattern keeps a colour. For other patterns the element is skipped
            // together with its children, so that a later fgColor cannot set the entry, which
            // stays 0.
            if (n == QLatin1String("fill"))
                fills.push_back(0);
            else if (!fills.empty() && n == QLatin1String("patternFill") &&
                     a.value(QLatin1String("patternType")) != QLatin1String("solid"))
                fills.back() = 0, x.skipCurrentElement();
            else if (!fills.empty() && n == QLatin1String("fgColor"))
                fills.back() = rgb(a);
        } else if (section == QLatin1String("borders")) {
            // The slots run left, right, top, bottom, and save reads Style::border in the same
            // order. "start" and "end" are accepted as other names for left and right.
            if (n == QLatin1String("border"))
                borders.push_back({0, 0, 0, 0});
            else if (borders.empty())
                continue;
            else if (n == QLatin1String("left") || n == QLatin1String("start"))
                borders.back()[0] = borderStyle(a.value(QLatin1String("style")));
            else if (n == QLatin1String("right") || n == QLatin1String("end"))
                borders.back()[1] = borderStyle(a.value(QLatin1String("style")));
            else if (n == QLatin1String("top"))
                borders.back()[2] = borderStyle(a.value(QLatin1String("style")));
            else if (n == QLatin1String("bottom"))
                borders.back()[3] = borderStyle(a.value(QLatin1String("style")));
        } else if (section == QLatin1String("cellXfs")) {
            if (n == QLatin1String("xf")) {
                Xf f;
                // A missing id reads as 0 and so selects the first entry of its list.
                f.font = a.value(QLatin1String("fontId")).toInt();
                f.fill = a.value(QLatin1String("fillId")).toInt();
                f.border = a.value(QLatin1String("borderId")).toInt();
                f.numFmt = a.value(QLatin1String("numFmtId")).toInt();
                xfs.push_back(f);
            } else if (n == QLatin1String("alignment") && !xfs.empty()) {
                // alignment is a child of xf, so it belongs to the format added last.
                xfs.back().h = hAlign(a.value(QLatin1String("horizontal")));
                xfs.back().v = vAlign(a.value(QLatin1String("vertical")));
                const auto w = a.value(QLatin1String("wrapText"));
                xfs.back().wrap = w == QLatin1String("1") || w == QLatin1String("true");
            }
        }
    }
    // Ids are resolved after the whole file has been read, so the order of the collections in the
    // XML does not matter. The result keeps the order of cellXfs, because a cell's s attribute is
    // an index into it.
    std::vector<XlsxBook::Style> out;
    out.reserve(xfs.size());
    for (const auto& f : xfs) {
        XlsxBook::Style s;
        // An index outside its list leaves that part of the style at its initial value instead of
        // failing the open.
        if (f.font >= 0 && f.font < int(fonts.size())) {
            const Font& ft = fonts[size_t(f.font)];
            s.font = ft.name;
            s.size = ft.size;
            s.bold = ft.bold;
            s.italic = ft.italic;
            s.strike = ft.strike;
            s.underline = ft.underline;
            s.color = ft.color;
        }
        if (f.fill >= 0 && f.fill < int(fills.size())) s.fill = fills[size_t(f.fill)];
        if (f.border >= 0 && f.border < int(borders.size()))
            std::copy(borders[size_t(f.border)].begin(), borders[size_t(f.border)].end(), s.border);
        // A template's own formats may reuse numbers below 164, so its list is asked first.
        if (numFmts.contains(f.numFmt))
            s.numFmt = numFmts.value(f.numFmt);
        else if (f.numFmt > 0 && f.numFmt < 164)
            s.numFmtId = f.numFmt;
        s.hAlign = f.h;
        s.vAlign = f.v;
        s.wrap = f.wrap;
        out.push_back(std::move(s));
    }
    return out;
}

// Rewrites the row numbers of the cell references in a formula; text in quotes is left alone.
QString mapRows(const QString& formula, const std::function<int(int row0, bool absolute)>& map) {
    // Group 1 is the column with its optional $, group 2 the row's $ and group 3 the row number.
    // The look-behind and look-ahead reject pieces of longer names and function calls: in "LOG10("
    // the digits are followed by a bracket, so it is not taken for column LOG, row 10.
    static const QRegularExpression ref(
        QStringLiteral("(?<![A-Za-z0-9_.])(\\$?[A-Za-z]{1,3})(\\$?)([0-9]{1,7})(?![A-Za-z0-9_(])"));
    QString out;
    // Pieces with an odd index lie inside quotes. A doubled quote within a literal keeps the count
    // right: "a""b" splits into an empty piece, a, an empty piece, b and an empty piece, so a and
    // b still land on odd indexes.
    const QStringList parts = formula.split(QLatin1Char('"'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) out += QLatin1Char('"');
        if (i % 2 == 1) { // inside a string literal
            out += parts[i];
            continue;
        }
        const QString& p = parts[i];
        qsizetype last = 0;
        auto it = ref.globalMatch(p);
        while (it.hasNext()) {
            const auto m = it.next();
            // Copies the text between the previous reference and this one; last marks how far the
            // input has been consumed.
            out += QStringView(p).mid(last, m.capturedStart() - last);
            const bool absolute = !m.captured(2).isEmpty();
            const int row0 = m.captured(3).toInt() - 1;
            const int moved = map(row0, absolute);
            out += m.captured(1) + m.captured(2) +
                   (moved < 0 || moved >= kXlsxRows ? QStringLiteral("#REF!") : QString::number(moved + 1));
            last = m.capturedEnd();
        }
        out += QStringView(p).mid(last);
    }
    return out;
}

// A width as the file stores it (padding included) -> as the writer takes it, which adds the
// padding again: 7-pixel digits, 5 pixels of padding, widths under one digit scaled by 12.
double userWidth(double fileWidth) {
    // A stored width of 9.140625 is about 64 pixels and gives (64 - 5) / 7 = 8.43. The two
    // branches meet at 12 pixels, where both give 1.
    const double px = fileWidth * 7;
    return px >= 12 ? (px - 5) / 7 : px / 12;
}

} // namespace

// The old cells, formats, heights, widths and merges are dropped before the new file is touched,
// so a failed call does not bring them back. error may be null.
bool XlsxBook::openTemplate(const QString& path, QString* error) {
    cells_.clear();
    styles_.clear();
    rowHeights_.clear();
    colWidths_.clear();
    merges_.clear();
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!in) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Nu pot citi fisierul ") + path;
        return false;
    }
    GsfInfile* zip = gsf_infile_zip_new(in, &err);
    // The zip reader holds its own reference to the input, so ours is released here for both the
    // success and the failure path.
    g_object_unref(in);
    if (!zip) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Fisierul ") + path + QStringLiteral(" nu este un registru .xlsx");
        return false;
    }
    const QByteArray wbXml = readMember(zip, QStringLiteral("xl/workbook.xml"));
    const QByteArray relsXml = readMember(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // This usual location is used when workbook.xml gives no relation id or when the relations
    // hold no match for it.
    QString rid, target = QStringLiteral("worksheets/sheet1.xml");
    {
        QXmlStreamReader x(wbXml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
                sheetName_ = x.attributes().value(QLatin1String("name")).toString();
                // name() leaves out the namespace prefix, so this finds r:id whatever prefix the
                // file uses; sheetId has a different local name and does not match.
                for (const auto& a : x.attributes())
                    if (a.name() == QLatin1String("id")) rid = a.value().toString();
                break;
            }
    }
    if (!rid.isEmpty()) {
        QXmlStreamReader x(relsXml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship") &&
                x.attributes().value(QLatin1String("Id")) == rid) {
                target = x.attributes().value(QLatin1String("Target")).toString();
                // Targets are normally relative to xl/. An absolute "/xl/worksheets/sheet1.xml"
                // loses its first four characters, so that "xl/" can be put in front of both forms
                // below.
                if (target.startsWith(QLatin1String("/xl/"))) target = target.mid(4);
                break;
            }
    }
    std::vector<QString> shared;
    {
        QXmlStreamReader x(readMember(zip, QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            const auto tok = x.readNext();
            if (tok == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (tok == QXmlStreamReader::StartElement && inSi && x.name() == QLatin1String("t")) {
                // Rich text splits one string over several t elements, so the pieces are joined
                // and their formatting is dropped.
                cur += x.readElementText();
            } else if (tok == QXmlStreamReader::StartElement && x.name() == QLatin1String("rPh")) {
                x.skipCurrentElement(); // phonetic hints are not part of the text
            } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
                // An empty string is added too, because cells refer to these texts by position.
                shared.push_back(cur);
                inSi = false;
            }
        }
    }
    styles_ = readStyles(readMember(zip, QStringLiteral("xl/styles.xml")));
    const QByteArray sheetXml = readMember(zip, QStringLiteral("xl/") + target);
    // The parts still needed have been copied into byte arrays by now, so the archive can be
    // closed before the sheet is parsed.
    g_object_unref(zip);
    if (sheetXml.isEmpty()) {
        if (error) *error = QStringLiteral("Registrul .xlsx ") + path + QStringLiteral(" nu are nicio foaie");
        return false;
    }
    QXmlStreamReader x(sheetXml);
    // Starting at -1 lets a first row or cell without a position land on index 0.
    int row = -1, col = -1, style = 0;
    QString type, val, formula, inlineText;
    bool inCell = false;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            const auto n = x.name();
            const auto a = x.attributes();
            if (n == QLatin1String("row")) {
                // Rows and cells may leave out their positions: then they follow the previous one.
                row = a.hasAttribute(QLatin1String("r")) ? a.value(QLatin1String("r")).toInt() - 1 : row + 1;
                col = -1;
                // Only heights marked as custom are kept; other rows are left to the writer's
                // default height.
                const auto custom = a.value(QLatin1String("customHeight"));
                if (row >= 0 && row < kXlsxRows &&
                    (custom == QLatin1String("1") || custom == QLatin1String("true")))
                    rowHeights_[row] = a.value(QLatin1String("ht")).toDouble();
            } else if (n == QLatin1String("c")) {
                // The defaults are the place right after the previous cell. If the reference
                // cannot be parsed they stay in r and c: the cell's contents are ignored, but the
                // position still moves on for the cells after it.
                int r = row, c = col + 1;
                inCell =
                    !a.hasAttribute(QLatin1String("r")) || parseCellRef(a.value(QLatin1String("r")), &r, &c);
                inCell = inCell && r >= 0 && r < kXlsxRows && c >= 0 && c < kXlsxCols;
                row = r;
                col = c;
                type = a.value(QLatin1String("t")).toString();
                style = a.value(QLatin1String("s")).toInt();
                // Cleared for each cell, since v, f and t may be absent and the previous cell's
                // contents would otherwise carry over.
                val.clear();
                formula.clear();
                inlineText.clear();
            } else if (inCell && n == QLatin1String("v")) {
                val = x.readElementText();
            } else if (inCell && n == QLatin1String("f")) {
                formula = x.readElementText(); // a shared formula's followers are empty: their value stays
            } else if (inCell && n == QLatin1String("t")) {
                inlineText += x.readElementText();
            } else if (n == QLatin1String("rPh")) {
                x.skipCurrentElement();
            } else if (n == QLatin1String("col")) {
                // min and max are 1-based and inclusive: min 2 and max 4 become columns 1 to 3. A
                // hidden column without a width is kept with width 0, which save replaces by the
                // default width.
                const int first = a.value(QLatin1String("min")).toInt() - 1;
                const int last = std::min(a.value(QLatin1String("max")).toInt(), kXlsxCols) - 1;
                const bool hidden = a.value(QLatin1String("hidden")) == QLatin1String("1") ||
                                    a.value(QLatin1String("hidden")) == QLatin1String("true");
                if (first >= 0 && last >= first && (a.hasAttribute(QLatin1String("width")) || hidden))
                    colWidths_.push_back(
                        {first, last, userWidth(a.value(QLatin1String("width")).toDouble()), hidden});
            } else if (n == QLatin1String("mergeCell")) {
                // A range must have two ends in top-left to bottom-right order; other refs are
                // skipped without failing the open.
                const QStringList ends = a.value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
                Merge m{};
                if (ends.size() == 2 && parseCellRef(ends[0], &m.r1, &m.c1) &&
                    parseCellRef(ends[1], &m.r2, &m.c2) && m.r1 <= m.r2 && m.c1 <= m.c2)
                    merges_.push_back(m);
            }
        } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("c") && inCell) {
            inCell = false;
            // The value is settled at the closing tag because its meaning depends on the type
            // together with whichever of v, f and t appeared inside.
            Cell cell;
            // Format 0 and out-of-range indexes both become -1, so a non-negative style can index
            // styles_ without another check.
            cell.style = style > 0 && style < int(styles_.size()) ? style : -1;
            cell.formula = formula;
            if (type == QLatin1String("s")) {
                // toInt turns an empty text into 0, so without the isEmpty test a cell lacking a
                // value would show the first shared string.
                const int idx = val.toInt();
                if (!val.isEmpty() && idx >= 0 && idx < int(shared.size())) cell.value = shared[size_t(idx)];
            } else if (type == QLatin1String("inlineStr")) {
                cell.value = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                       type == QLatin1String("d")) {
                // Formula texts, error codes such as #N/A and ISO dates are kept as plain text.
                cell.value = val;
            } else if (type == QLatin1String("b")) {
                if (!val.isEmpty()) cell.value = val == QLatin1String("1") || val == QLatin1String("true");
            } else if (!val.isEmpty()) {
                // Cells without a type are numbers; a value that does not parse as one is kept as
                // text rather than lost.
                bool ok = false;
                const double d = val.toDouble(&ok);
                cell.value = ok ? QVariant(d) : QVariant(val);
            }
            // Empty texts become invalid values, so the test below treats them as no content.
            if (cell.value.toString().isEmpty() && cell.value.typeId() == QMetaType::QString)
                cell.value = QVariant();
            // A cell with no value, formula or format of its own is not stored, so it does not
            // extend lastRow or lastCol. A formatted blank is stored and does count.
            if (cell.value.isValid() || !cell.formula.isEmpty() || cell.style >= 0)
                cells_[key(row, col)] = std::move(cell);
        }
    }
    // A sheet that merely ends early keeps the cells read so far; other XML errors reject the
    // file.
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        cells_.clear();
        if (error) *error = QStringLiteral("Registrul .xlsx ") + path + QStringLiteral(" este deteriorat");
        return false;
    }
    // Cell format 0 is the template's default look (its font); cells written later get it too.
    if (styles_.empty()) styles_.emplace_back();
    return true;
}

// Rows fill the high bits of the key, so the last entry lies in the lowest used row of the sheet.
// Formatted blanks count as used.
int XlsxBook::lastRow() const {
    return cells_.empty() ? -1 : int(cells_.rbegin()->first >> 14);
}

// Keys sort by row first, so the widest row can be anywhere and the whole map is scanned. The mask
// 0x3FFF is 16383, the last column index.
int XlsxBook::lastCol() const {
    int c = -1;
    for (const auto& [k, v] : cells_)
        c = std::max(c, int(k & 0x3FFF));
    return c;
}

// For a formula this is the result stored in the template; it is not recomputed after edits. A
// missing cell gives an invalid QVariant.
QVariant XlsxBook::value(int row, int col) const {
    auto it = cells_.find(key(row, col));
    return it == cells_.end() ? QVariant() : it->second.value;
}

// Cells that follow a shared formula were read with an empty formula text, so they answer false
// and act as plain values.
bool XlsxBook::isFormula(int row, int col) const {
    auto it = cells_.find(key(row, col));
    return it != cells_.end() && !it->second.formula.isEmpty();
}

// Returns null for a missing cell and for one in the default format. The pointer leads into
// styles_, so it must not be kept across another openTemplate.
const XlsxBook::Style* XlsxBook::styleAt(int row, int col) const {
    auto it = cells_.find(key(row, col));
    return it == cells_.end() || it->second.style < 0 ? nullptr : &styles_[size_t(it->second.style)];
}

bool XlsxBook::setValue(int row, int col, const QVariant& v, QString* error) {
    // The range check also protects the key: a column of 16384 or more would not fit in its 14
    // bits and would run into the row.
    if (row < 0 || row >= kXlsxRows || col < 0 || col >= kXlsxCols) {
        if (error) *error = QStringLiteral("Celula (%1, %2) este in afara foii").arg(row + 1).arg(col + 1);
        return false;
    }
    const bool empty =
        !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    auto it = cells_.find(key(row, col));
    if (empty) {
        // Blanking a cell that does not exist succeeds without creating an entry.
        if (it == cells_.end()) return true;
        if (it->second.style < 0) {
            cells_.erase(it);
        } else { // a blanked cell keeps its borders and format
            it->second.value = QVariant();
            it->second.formula.clear();
        }
        return true;
    }
    Cell& c = cells_[key(row, col)];
    // Only the value and formula are replaced, so an existing cell keeps its format. The formula
    // must go, because save writes it in preference to the value.
    c.value = v;
    c.formula.clear();
    return true;
}

// Puts count copies at row and moves the original, with the rows below it, down by count. Cells,
// heights and merges are each rebuilt in a new container, since shifting keys in place could run
// into entries not moved yet.
bool XlsxBook::insertRowCopies(int row, int count, QString* error) {
    if (count <= 0) return true;
    // The last used row may end at index 1048575 at most. With lastRow 1048570, a count of 5 fits
    // and 6 is refused.
    if (lastRow() + count >= kXlsxRows) {
        if (error) *error = QStringLiteral("Foaia nu mai are loc pentru %1 randuri noi").arg(count);
        return false;
    }
    // Absolute and relative references shift alike here, because the rows they point to have
    // really moved. With row 4 and count 3, index 4 becomes 7 and 3 stays.
    const auto moved = [&](int r, bool) { return r >= row ? r + count : r; };
    std::map<quint64, Cell> out;
    for (auto& [k, cell] : cells_) {
        const int r = int(k >> 14), c = int(k & 0x3FFF);
        // This must come before the copies are made, since their offset is counted from the
        // shifted formula. With row 4 and count 2, B5 first becomes B7; copy 0 then subtracts 2
        // and gets B5, and copy 1 subtracts 1 and gets B6.
        if (!cell.formula.isEmpty()) cell.formula = mapRows(cell.formula, moved);
        if (r == row)
            for (int i = 0; i < count; ++i) {
                // A copy placed i - count rows above the moved original: its relative rows follow.
                Cell copy = cell;
                if (!copy.formula.isEmpty())
                    copy.formula = mapRows(
                        copy.formula, [&](int fr, bool absolute) { return absolute ? fr : fr + i - count; });
                out.emplace(key(row + i, c), std::move(copy));
            }
        // The cell is moved from only after its copies are taken. Copies occupy rows row to row +
        // count - 1 and the original lands on row + count, so the keys cannot collide.
        out.emplace(key(moved(r, false), c), std::move(cell));
    }
    cells_ = std::move(out);

    std::map<int, double> heights;
    for (const auto& [r, h] : rowHeights_) {
        // The shifted row keeps its height, and the copies of the inserted row take the same one.
        heights[moved(r, false)] = h;
        if (r == row)
            for (int i = 0; i < count; ++i)
                heights[row + i] = h;
    }
    rowHeights_ = std::move(heights);

    std::vector<Merge> merges;
    for (Merge m : merges_) {
        // A merge lying wholly in the copied row is repeated in each copy, using its columns from
        // before the shift.
        if (m.r1 == row && m.r2 == row)
            for (int i = 0; i < count; ++i)
                merges.push_back({row + i, m.c1, row + i, m.c2});
        // A merge that spans the data row grows with the inserted rows.
        m.r1 = m.r1 >= row ? m.r1 + count : m.r1;
        // A merge over rows 3 to 6 with row 4 and count 2 keeps its start and ends at 8; one that
        // starts at or below row moves as a whole.
        m.r2 = m.r2 >= row ? m.r2 + count : m.r2;
        merges.push_back(m);
    }
    merges_ = std::move(merges);
    return true;
}

bool XlsxBook::save(const QString& path, QString* error) const {
    if (QFile::exists(path)) {
        if (error) *error = QStringLiteral("Fisierul ") + path + QStringLiteral(" exista deja");
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error) *error = QStringLiteral("Nu pot crea fisierul ") + path;
        return false;
    }
    // Excel limits sheet names to 31 characters. An empty name is passed as null, which lets the
    // writer choose its own.
    const QByteArray name = sheetName_.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.isEmpty() ? nullptr : name.constData());
    // If the writer refuses the template's name, the sheet is added again under a default one.
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);

    // One writer format per template format, made when a cell first uses it.
    std::vector<lxw_format*> formats(styles_.size(), nullptr);
    std::vector<QByteArray> keep; // the writer keeps pointers to these texts until it closes
    auto formatOf = [&](int style) -> lxw_format* {
        // Cells without a format of their own share the template's format 0, so they get its font
        // rather than the writer's.
        const int s = style < 0 ? 0 : style;
        if (s >= int(styles_.size())) return nullptr;
        if (formats[size_t(s)]) return formats[size_t(s)];
        const Style& st = styles_[size_t(s)];
        lxw_format* f = workbook_add_format(wb);
        if (!st.font.isEmpty()) {
            keep.push_back(st.font.toUtf8());
            format_set_font_name(f, keep.back().constData());
        }
        if (st.size > 0) format_set_font_size(f, st.size);
        if (st.bold) format_set_bold(f);
        if (st.italic) format_set_italic(f);
        if (st.strike) format_set_font_strikeout(f);
        if (st.underline)
            format_set_underline(f, st.underline == 2 ? LXW_UNDERLINE_DOUBLE : LXW_UNDERLINE_SINGLE);
        if (st.color & kColorSet) format_set_font_color(f, st.color & 0xFFFFFF);
        if (st.fill & kColorSet) {
            // The template's foreground colour goes in as the background: with a solid pattern and
            // no foreground set, libxlsxwriter paints the cell in the background colour.
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, st.fill & 0xFFFFFF);
        }
        // readStyles fills in either the format text or the built-in number. That number is below
        // 164, so it fits in the eight bits used here.
        if (!st.numFmt.isEmpty()) {
            keep.push_back(st.numFmt.toUtf8());
            format_set_num_format(f, keep.back().constData());
        } else if (st.numFmtId > 0) {
            format_set_num_format_index(f, uint8_t(st.numFmtId));
        }
        if (st.hAlign) format_set_align(f, uint8_t(st.hAlign));
        if (st.vAlign) format_set_align(f, uint8_t(st.vAlign));
        if (st.wrap) format_set_text_wrap(f);
        if (st.border[0]) format_set_left(f, uint8_t(st.border[0]));
        if (st.border[1]) format_set_right(f, uint8_t(st.border[1]));
        if (st.border[2]) format_set_top(f, uint8_t(st.border[2]));
        if (st.border[3]) format_set_bottom(f, uint8_t(st.border[3]));
        formats[size_t(s)] = f;
        return f;
    };

    // Holds the first failure. Later steps are then skipped, but control still reaches
    // workbook_close.
    lxw_error rc = LXW_NO_ERROR;
    for (const auto& w : colWidths_) {
        lxw_row_col_options opt{};
        opt.hidden = w.hidden ? 1 : 0;
        rc = worksheet_set_column_opt(ws, lxw_col_t(w.first), lxw_col_t(w.last),
                                      w.width > 0 ? w.width : LXW_DEF_COL_WIDTH, nullptr, &opt);
        if (rc != LXW_NO_ERROR) break;
    }
    for (const auto& [r, h] : rowHeights_)
        if (rc == LXW_NO_ERROR) rc = worksheet_set_row(ws, lxw_row_t(r), h, nullptr);
    // Merges first: the writer blanks a merged range, the cells' values come after.
    for (const auto& m : merges_)
        if (rc == LXW_NO_ERROR && (m.r1 != m.r2 || m.c1 != m.c2)) {
            // The range takes the format of its top-left cell. Merges of a single cell are
            // filtered out above because the writer rejects them.
            auto it = cells_.find(key(m.r1, m.c1));
            rc = worksheet_merge_range(ws, lxw_row_t(m.r1), lxw_col_t(m.c1), lxw_row_t(m.r2), lxw_col_t(m.c2),
                                       "", formatOf(it == cells_.end() ? 0 : it->second.style));
        }
    for (const auto& [k, cell] : cells_) {
        if (rc != LXW_NO_ERROR) break;
        const lxw_row_t r = lxw_row_t(k >> 14);
        const lxw_col_t c = lxw_col_t(k & 0x3FFF);
        lxw_format* fmt = formatOf(cell.style);
        const QVariant& v = cell.value;
        const int t = v.typeId();
        // setValue accepts arbitrary variants, so the common numeric types are listed here; types
        // matched by no branch are written as their text.
        const bool number = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong ||
                            t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
        if (!cell.formula.isEmpty()) {
            // The file stores formulas without the leading equals sign, which the writer expects.
            const QByteArray f = (QLatin1Char('=') + cell.formula).toUtf8();
            // No stored result: the template's one is stale after the edits, and an empty one
            // makes every spreadsheet program compute the formula when it opens the file.
            rc = worksheet_write_formula_str(ws, r, c, f.constData(), fmt, "");
        } else if (number) {
            rc = worksheet_write_number(ws, r, c, v.toDouble(), fmt);
        } else if (t == QMetaType::Bool) {
            rc = worksheet_write_boolean(ws, r, c, v.toBool() ? 1 : 0, fmt);
        } else if (!v.isValid() || v.isNull()) {
            // A blank is written just to carry its format; one without a format needs no entry in
            // the file.
            rc = cell.style >= 0 ? worksheet_write_blank(ws, r, c, fmt) : LXW_NO_ERROR;
        } else {
            const QByteArray s = v.toString().toUtf8();
            rc = worksheet_write_string(ws, r, c, s.constData(), fmt);
        }
    }
    // Closing writes the file and frees the workbook with its sheet and formats, so it must run
    // after an error too, and ws and the formats must not be used afterwards.
    const lxw_error closeRc = workbook_close(wb);
    if (rc != LXW_NO_ERROR || closeRc != LXW_NO_ERROR) {
        // The path was unused when save began, so what is removed is this call's incomplete
        // output.
        QFile::remove(path);
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul ") + path + QStringLiteral(": ") +
                     QString::fromUtf8(lxw_strerror(rc != LXW_NO_ERROR ? rc : closeRc));
        return false;
    }
    return true;
}

} // namespace xls
