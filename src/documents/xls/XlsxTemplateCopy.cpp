// The .xlsx template filler: parts read and written through libgsf's zip streams, the sheet's rows spliced as
// text.
#include "XlsxTemplateCopy.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <map>

namespace xls {

namespace {

// Upper bound for one unpacked part: 1 << 28 is 268435456 bytes, and a part of exactly that size
// still passes. The size is checked before the buffer is allocated, so an oversized entry costs no
// memory.
constexpr gsf_off_t kPartLimit = gsf_off_t(1) << 28;

// Every stream of the zip in the order the archive lists them, with its full name.
bool readParts(GsfInfile* dir, const QString& prefix, std::vector<std::pair<QString, QByteArray>>* out,
               std::vector<QDateTime>* times, QString* error) {
    // Appends to out and times in step: entry i of one belongs to entry i of the other, and open()
    // pairs them by index. On failure both hold what was read so far, and the caller drops them.
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) continue;
        const QString name = prefix + QString::fromUtf8(gsf_input_name(child));
        bool ok = true;
        // A child that reports a child count, even 0, is a folder and is walked recursively. Its
        // name plus '/' becomes the prefix, so xl, then worksheets, then sheet1.xml ends as
        // "xl/worksheets/sheet1.xml".
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            ok = readParts(GSF_INFILE(child), name + QLatin1Char('/'), out, times, error);
        } else {
            const gsf_off_t size = gsf_input_size(child);
            QByteArray data;
            if (size < 0 || size > kPartLimit) {
                ok = false;
            } else if (size > 0) {
                data.resize(qsizetype(size));
                ok = gsf_input_read(child, size, reinterpret_cast<guint8*>(data.data())) != nullptr;
            }
            if (!ok) {
                if (error) *error = QStringLiteral("Partea %1 a modelului nu poate fi citita.").arg(name);
            } else {
                // Stays invalid when the archive gives no time, but is pushed all the same to keep
                // times as long as out. build() then leaves the time out for that part.
                QDateTime when;
                if (GDateTime* t = gsf_input_get_modtime(child))
                    when = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(t));
                out->emplace_back(name, std::move(data));
                times->push_back(when);
            }
        }
        // The child is released before the result is looked at, so a failed read leaks nothing.
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

// Value of one attribute, taken from the text of a single start tag. The blank required before the
// name and the '=' after it keep "r" from matching inside another name and "s" from matching
// "spans". Entities are not decoded, and a missing attribute gives an empty string just like an
// empty one.
QString attribute(const QByteArray& tag, const char* name) {
    const QRegularExpression re(QStringLiteral("\\s%1\\s*=\\s*\"([^\"]*)\"").arg(QLatin1String(name)));
    const auto m = re.match(QString::fromUtf8(tag));
    return m.hasMatch() ? m.captured(1) : QString();
}

// "B12" -> row 12, column 2 (1-based); false when it is no cell reference.
bool cellRef(const QString& ref, int* row, int* col) {
    // The letters are digits of a base-26 number without a zero: "AB" gives 1, then 1 * 26 + 2 =
    // 28.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // 16384 is column XFD, the last one the format has. Testing inside the loop also stops a
        // long run of letters before c can overflow.
        if (c > 16384) return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // Refuses "12" (no letters), "B" (no number) and "B0". The outputs are written only after this
    // test, so a caller's values survive a failure.
    if (c == 0 || !ok || r < 1) return false;
    *row = r;
    *col = c;
    return true;
}

// Appends text as XML element content in UTF-8. Quotes are not escaped, so it must not be used for
// attribute values.
void appendText(QByteArray& out, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        // A surrogate pair has to be converted as one character, since neither half has a UTF-8
        // form of its own. A half without its partner falls through to the test below and is
        // dropped.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QStringView(text).mid(i, 2).toUtf8();
            ++i;
            continue;
        }
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || ch.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue; // not allowed in XML 1.0
        switch (u) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A raw carriage return would be turned into a line feed by any XML parser; the
            // character reference brings it back unchanged.
            out += "&#13;";
            break;
        default:
            out += QStringView(text).mid(i, 1).toUtf8();
        }
    }
}

// A tag of the sheet's namespace prefix: "<" + prefix + name.
QByteArray startOf(const QByteArray& prefix, const char* name) {
    // The prefix carries its own colon: "x:" and "row" give "<x:row", an empty prefix gives
    // "<row".
    return "<" + prefix + name;
}

// Index just after the start tag beginning at `at` (its '>'), or -1.
qsizetype tagEnd(const QByteArray& xml, qsizetype at) {
    return xml.indexOf('>', at);
}

// The next start of element `tag` (e.g. "<row") at or after from: followed by a blank, '>' or '/'.
qsizetype findElement(const QByteArray& xml, const QByteArray& tag, qsizetype from, qsizetype limit) {
    // The character after the name decides, so a search for "<c" passes over "<col" and "<cols".
    // The limit bounds only where the element starts, not where it ends.
    for (qsizetype at = xml.indexOf(tag, from); at >= 0 && at < limit; at = xml.indexOf(tag, at + 1)) {
        const qsizetype next = at + tag.size();
        if (next < xml.size() && (xml[next] == ' ' || xml[next] == '>' || xml[next] == '/' ||
                                  xml[next] == '\t' || xml[next] == '\n' || xml[next] == '\r'))
            return at;
    }
    return -1;
}

} // namespace

// Inverse of the letter part of cellRef(), with 1-based columns: for 28, 27 % 26 = 1 gives 'B',
// then 27 / 26 = 1 gives 'A', so "AB". Zero or less gives an empty string.
QString ColumnLetters(int col) {
    QString s;
    while (col > 0) {
        const int d = (col - 1) % 26;
        s.prepend(QChar(u'A' + d));
        col = (col - 1) / 26;
    }
    return s;
}

// Loads the whole archive into memory, then finds the first sheet, the shared strings and the
// widest column. Rows given earlier are forgotten, so setRows() has to come after open().
bool XlsxTemplateCopy::open(const QString& templatePath, QString* error) {
    parts_.clear();
    shared_.clear();
    sheetIndex_ = -1;
    rows_.clear();
    firstRow_ = 0;
    lastTemplateCol_ = 0;
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(QFile::encodeName(templatePath).constData(), &err);
    if (!in) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Nu pot deschide modelul %1").arg(templatePath);
        return false;
    }
    GsfInfile* zip = gsf_infile_zip_new(in, &err);
    // The zip object holds its own reference to the input, so ours can go at once, whether or not
    // the zip was opened.
    g_object_unref(in);
    if (!zip) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Modelul %1 nu este un registru .xlsx.").arg(templatePath);
        return false;
    }
    std::vector<std::pair<QString, QByteArray>> raw;
    std::vector<QDateTime> times;
    const bool ok = readParts(zip, QString(), &raw, &times, error);
    g_object_unref(zip);
    if (!ok) return false;
    // Maps a part's full name to its index in parts_. The indexes match because parts_ was emptied
    // above; if a name occurs twice, the later part wins.
    QHash<QString, int> byName;
    for (size_t i = 0; i < raw.size(); ++i) {
        byName.insert(raw[i].first, int(i));
        parts_.push_back({raw[i].first, std::move(raw[i].second), times[i]});
    }
    // Gives a pointer into parts_, valid only while that vector is not changed; nothing is added
    // to it from here on.
    const auto part = [&](const QString& name) -> const QByteArray* {
        const auto it = byName.constFind(name);
        return it == byName.constEnd() ? nullptr : &parts_[size_t(*it)].data;
    };

    // The first sheet of the workbook and the part its relationship names.
    const QByteArray* workbook = part(QStringLiteral("xl/workbook.xml"));
    const QByteArray* rels = part(QStringLiteral("xl/_rels/workbook.xml.rels"));
    QString relId;
    if (workbook) {
        QXmlStreamReader x(*workbook);
        // Stops at the first sheet element that has a relationship id, which is the first in
        // workbook order, not necessarily sheet1.xml.
        while (!x.atEnd() && relId.isEmpty()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
                sheetName_ = x.attributes().value(QLatin1String("name")).toString();
                // Compares the local name, so r:id matches under whatever prefix the file uses,
                // while sheetId does not.
                for (const auto& a : x.attributes())
                    if (a.name() == QLatin1String("id")) relId = a.value().toString();
            }
        }
    }
    QString target;
    if (rels && !relId.isEmpty()) {
        QXmlStreamReader x(*rels);
        while (!x.atEnd() && target.isEmpty()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship") &&
                x.attributes().value(QLatin1String("Id")) == relId)
                target = x.attributes().value(QLatin1String("Target")).toString();
        }
    }
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("Modelul %1 nu are nicio foaie.").arg(templatePath);
        return false;
    }
    // A relative target counts from the workbook's folder: "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml". An absolute one, "/xl/worksheets/sheet1.xml", only loses its
    // slash, as part names have none in front.
    sheetPart_ = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    const auto it = byName.constFind(sheetPart_);
    if (it == byName.constEnd()) {
        if (error) *error = QStringLiteral("Modelul %1 nu are foaia %2.").arg(templatePath, sheetPart_);
        return false;
    }
    sheetIndex_ = *it;

    // Cells refer to these strings by position, so each si element must add exactly one entry,
    // even an empty one. The part is optional: without it shared_ stays empty.
    if (const QByteArray* sst = part(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(*sst);
        QString cur;
        bool inSi = false, inRun = false;
        while (!x.atEnd()) {
            const auto tok = x.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("si"))
                    inSi = true, cur.clear();
                else if (x.name() == QLatin1String("rPh"))
                    x.skipCurrentElement(); // phonetic hints are no part of the text
                else if (inSi && x.name() == QLatin1String("t"))
                    inRun = true;
            } else if (tok == QXmlStreamReader::Characters && inRun) {
                // Appended, not assigned: a formatted string is split over several runs, so runs
                // "Ab" and "cd" make one entry "Abcd". Blanks between the elements are left out
                // because inRun is false there.
                cur += x.text();
            } else if (tok == QXmlStreamReader::EndElement) {
                if (x.name() == QLatin1String("t"))
                    inRun = false;
                else if (x.name() == QLatin1String("si"))
                    inSi = false, shared_.push_back(cur);
            }
        }
    }
    // The widest template row.
    QXmlStreamReader x(parts_[size_t(sheetIndex_)].data);
    // Reads the sheet to its end even though only cell references matter: with cells A1, F3 and C9
    // the result is 6. The full pass also proves the XML well formed, which sheetXml() leans on
    // when it cuts the same bytes as plain text.
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("c")) {
            int r = 0, c = 0;
            if (cellRef(x.attributes().value(QLatin1String("r")).toString(), &r, &c))
                lastTemplateCol_ = std::max(lastTemplateCol_, c);
        }
    }
    if (x.hasError()) {
        if (error)
            *error =
                QStringLiteral("Foaia modelului %1 este deteriorata: %2").arg(templatePath, x.errorString());
        return false;
    }
    return true;
}

// Text of one template cell, row and column 1-based; empty when there is no such cell. Each call
// parses the sheet again from the top, so it suits a few lookups rather than a scan of the sheet.
QString XlsxTemplateCopy::templateText(int row, int col) const {
    if (sheetIndex_ < 0) return QString();
    const QString want = ColumnLetters(col) + QString::number(row);
    QXmlStreamReader x(parts_[size_t(sheetIndex_)].data);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("c") ||
            x.attributes().value(QLatin1String("r")) != want)
            continue;
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        QString text;
        while (!x.atEnd()) {
            const auto tok = x.readNext();
            if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) break;
            // v holds a stored value and t the text of an inline string. A formula's own text is
            // in neither, so a formula cell gives its last computed result, and a number comes
            // back as the file spells it.
            if (tok == QXmlStreamReader::StartElement &&
                (x.name() == QLatin1String("v") || x.name() == QLatin1String("t")))
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        // For type "s" the text is an index into shared_, not the content; an index that is no
        // number or out of range gives an empty string.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = text.toInt(&ok);
            return ok && i >= 0 && size_t(i) < shared_.size() ? shared_[size_t(i)] : QString();
        }
        return text;
    }
    return QString();
}

void XlsxTemplateCopy::setRows(int firstRow, std::vector<QVariantList> rows) {
    // At least 1, because sheetXml() takes 0 to mean that no rows were set. An empty list is
    // therefore not the same as no call: it still removes the template's rows from firstRow on.
    firstRow_ = std::max(1, firstRow);
    rows_ = std::move(rows);
}

// Builds the new sheet by splicing text, so what lies outside sheetData keeps its bytes, except
// the dimension's ref. It needs an open template, which build() checks. Where the expected
// structure is not found, the template's sheet is returned as it is.
QByteArray XlsxTemplateCopy::sheetXml() const {
    const QByteArray& src = parts_[size_t(sheetIndex_)].data;
    if (firstRow_ <= 0) return src;
    static const QRegularExpression root(QStringLiteral("<([A-Za-z_][\\w.-]*:)?worksheet[\\s>]"));
    // The capture includes the colon, "x:" for <x:worksheet>, and is empty for a plain
    // <worksheet>. Every tag searched for or written below uses it, so old and new rows share one
    // namespace.
    const auto m = root.match(QString::fromUtf8(src));
    const QByteArray prefix = m.hasMatch() ? m.captured(1).toUtf8() : QByteArray();

    const qsizetype dataStart = findElement(src, startOf(prefix, "sheetData"), 0, src.size());
    if (dataStart < 0) return src;
    const qsizetype dataTagEnd = tagEnd(src, dataStart);
    const bool selfClosed = dataTagEnd > 0 && src[dataTagEnd - 1] == '/';
    const QByteArray closeData = "</" + prefix + "sheetData>";
    // The meaning differs by case: for <sheetData/> it is the index just past the tag, otherwise
    // the index where the closing tag begins. The copy of the sheet's tail below depends on this.
    const qsizetype dataEnd = selfClosed ? dataTagEnd + 1 : src.indexOf(closeData, dataTagEnd);
    if (dataTagEnd < 0 || dataEnd < 0) return src;

    // Template rows: those above firstRow kept as they are; row firstRow lends its formats.
    QByteArray kept;
    QByteArray rowAttrs;               // the data row's attributes other than r and spans
    std::map<int, QString> cellStyles; // column -> s of the data row's cells
    int lastKeptRow = 0, lastCol = 0;
    const QByteArray rowTag = startOf(prefix, "row"), cellTag = startOf(prefix, "c");
    const QByteArray closeRow = "</" + prefix + "row>";
    if (!selfClosed) {
        qsizetype at = findElement(src, rowTag, dataTagEnd, dataEnd);
        int implied = 0;
        while (at >= 0) {
            const qsizetype startEnd = tagEnd(src, at);
            if (startEnd < 0) break;
            const bool empty = src[startEnd - 1] == '/';
            qsizetype end = empty ? startEnd + 1 : src.indexOf(closeRow, startEnd);
            if (end < 0) break;
            if (!empty) end += closeRow.size();
            const QByteArray startTag = src.mid(at, startEnd + 1 - at);
            bool ok = false;
            int r = attribute(startTag, "r").toInt(&ok);
            // The r attribute is optional; a row without it follows the previous one, so after row
            // 4 it counts as row 5.
            if (!ok) r = implied + 1;
            implied = r;
            // Rows beyond firstRow_ match neither branch and are not carried over.
            if (r < firstRow_) {
                kept += src.mid(at, end - at);
                lastKeptRow = r;
            } else if (r == firstRow_) {
                // r is written anew for each output row, and spans describes the old row's width.
                // From r="5" spans="1:8" ht="18" only ht="18" remains, so height and row format
                // repeat on each new row.
                static const QRegularExpression drop(QStringLiteral("\\s(r|spans)\\s*=\\s*\"[^\"]*\""));
                QString attrs = QString::fromUtf8(startTag.mid(rowTag.size()));
                attrs.chop(empty ? 2 : 1);
                rowAttrs = attrs.remove(drop).trimmed().toUtf8();
                int col = 0;
                // A cell without a reference sits right of the one before it: after B5 comes
                // column 3. Only the format index is taken; the cell's content is not.
                for (qsizetype c = findElement(src, cellTag, startEnd, end); c >= 0;
                     c = findElement(src, cellTag, c + 1, end)) {
                    const QByteArray ctag = src.mid(c, tagEnd(src, c) + 1 - c);
                    int rr = 0, cc = 0;
                    if (cellRef(attribute(ctag, "r"), &rr, &cc))
                        col = cc;
                    else
                        ++col;
                    const QString s = attribute(ctag, "s");
                    if (!s.isEmpty()) cellStyles[col] = s;
                }
            }
            at = findElement(src, rowTag, end, dataEnd);
        }
        // The kept rows count towards the used range too, as a heading may be wider than the data.
        for (qsizetype c = findElement(kept, cellTag, 0, kept.size()); c >= 0;
             c = findElement(kept, cellTag, c + 1, kept.size())) {
            int rr = 0, cc = 0;
            if (cellRef(attribute(kept.mid(c, tagEnd(kept, c) + 1 - c), "r"), &rr, &cc))
                lastCol = std::max(lastCol, cc);
        }
    }
    // Column formats, for the columns the data row does not format.
    std::vector<std::pair<std::pair<int, int>, QString>> colStyles;
    const QByteArray colTag = startOf(prefix, "col");
    // Bounded by dataStart, since column definitions come before the rows. min and max are 1-based
    // and both included.
    for (qsizetype c = findElement(src, colTag, 0, dataStart); c >= 0;
         c = findElement(src, colTag, c + 1, dataStart)) {
        const QByteArray tag = src.mid(c, tagEnd(src, c) + 1 - c);
        const QString s = attribute(tag, "style");
        if (!s.isEmpty() && s != QLatin1String("0")) // 0 is the default format
            colStyles.push_back({{attribute(tag, "min").toInt(), attribute(tag, "max").toInt()}, s});
    }
    // The data row's own cell format goes first, then the first column range that holds the
    // column. With a range 3 to 5 of style 7, column 4 gets "7" unless the data row formats it.
    const auto styleOf = [&](int col) -> QString {
        const auto it = cellStyles.find(col);
        if (it != cellStyles.end()) return it->second;
        for (const auto& cs : colStyles)
            if (col >= cs.first.first && col <= cs.first.second) return cs.second;
        return QString();
    };

    QByteArray rows;
    // A rough guess of 600 bytes per row, to save reallocations; a wrong guess does no harm.
    rows.reserve(qsizetype(rows_.size()) * 600);
    int r = firstRow_;
    std::vector<QByteArray> refs; // column letters, made once
    for (const QVariantList& values : rows_) {
        const QByteArray rn = QByteArray::number(r);
        rows += rowTag + " r=\"" + rn + '"';
        if (!rowAttrs.isEmpty()) rows += ' ' + rowAttrs;
        rows += '>';
        for (int c = 1; c <= values.size(); ++c) {
            // Must stay ahead of the skip of null values below: each column adds its letters in
            // turn, so refs[c - 1] belongs to column c even when earlier cells were left out.
            if (size_t(c) > refs.size()) refs.push_back(ColumnLetters(c).toLatin1());
            const QVariant& v = values[c - 1];
            const QString style = styleOf(c);
            const bool isNull = v.isNull() || !v.isValid();
            // A null in a formatted column is still written, as an empty cell, so that borders and
            // fills run on; without a format there is nothing to show.
            if (isNull && style.isEmpty()) continue;
            rows += cellTag + " r=\"" + refs[size_t(c - 1)] + rn + '"';
            if (!style.isEmpty()) rows += " s=\"" + style.toLatin1() + '"';
            const int type = v.typeId();
            if (isNull) {
                rows += "/>";
            } else if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::LongLong ||
                       type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::ULongLong) {
                rows += "><" + prefix + "v>";
                // The shortest form that reads back as the same double, with a point whatever the
                // locale: 0.1 is written as 0.1. Types not listed above, bool among them, go out
                // as text.
                rows += type == QMetaType::Double || type == QMetaType::Float
                            ? QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                            : QByteArray::number(v.toLongLong());
                rows += "</" + prefix + "v></" + prefix + "c>";
            } else {
                const QString text = v.toString();
                // The text is stored in the cell itself, so sharedStrings.xml can be copied
                // unchanged and the indexes in the kept rows stay valid.
                rows += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t";
                // Without this mark a reader may trim the blanks at either end.
                if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
                    rows += " xml:space=\"preserve\"";
                rows += '>';
                appendText(rows, text);
                rows += "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
            }
            lastCol = std::max(lastCol, c);
        }
        rows += closeRow;
        ++r;
    }
    // r is already one past the last row written: three rows from row 5 leave r at 8, so the last
    // is 7.
    const int lastRow = rows_.empty() ? lastKeptRow : r - 1;

    QByteArray out;
    out.reserve(src.size() + rows.size());
    const QByteArray openData = startOf(prefix, "sheetData") + ">";
    out += src.left(dataStart);
    // The start tag is written fresh, which also turns a self-closed sheetData into a pair that
    // can hold rows.
    out += openData;
    out += kept;
    out += rows;
    out += closeData;
    out += src.mid(selfClosed ? dataEnd : dataEnd + closeData.size());

    // The used range.
    const QByteArray dimTag = startOf(prefix, "dimension");
    const qsizetype d = findElement(out, dimTag, 0, out.indexOf(openData));
    // With no row or no column in use there is no valid range to write, so the template's ref
    // stays.
    if (d >= 0 && lastRow > 0 && lastCol > 0) {
        const qsizetype e = tagEnd(out, d);
        QByteArray tag = out.mid(d, e + 1 - d);
        static const QRegularExpression ref(QStringLiteral("\\sref\\s*=\\s*\"[^\"]*\""));
        QString t = QString::fromUtf8(tag);
        // The range starts at A1 whatever the first used cell is: a widest column of 6 and a last
        // row of 7 give "A1:F7".
        t.replace(ref, QStringLiteral(" ref=\"A1:%1%2\"").arg(ColumnLetters(lastCol)).arg(lastRow));
        out.replace(d, tag.size(), t.toUtf8());
    }
    return out;
}

// Packs the parts into a new zip in memory, in the template's order and with their names and
// times, swapping only the sheet. error may be null, result may not.
bool XlsxTemplateCopy::build(QByteArray* result, QString* error) const {
    if (sheetIndex_ < 0) {
        if (error) *error = QStringLiteral("Nu este deschis niciun model .xlsx.");
        return false;
    }
    const QByteArray sheet = sheetXml();
    GsfOutput* sink = gsf_output_memory_new();
    GError* err = nullptr;
    GsfOutfile* zip = gsf_outfile_zip_new(sink, &err);
    if (!zip) {
        if (err) g_error_free(err);
        g_object_unref(sink);
        if (error) *error = QStringLiteral("Nu pot scrie registrul .xlsx.");
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < parts_.size() && ok; ++i) {
        const Part& p = parts_[i];
        const QByteArray& data = int(i) == sheetIndex_ ? sheet : p.data;
        GDateTime* when =
            p.modified.isValid() ? g_date_time_new_from_unix_utc(p.modified.toSecsSinceEpoch()) : nullptr;
        GsfOutput* child =
            when ? gsf_outfile_new_child_full(zip, p.name.toUtf8().constData(), FALSE, "compression-level",
                                              GSF_ZIP_DEFLATED, "modtime", when, nullptr)
                 : gsf_outfile_new_child_full(zip, p.name.toUtf8().constData(), FALSE, "compression-level",
                                              GSF_ZIP_DEFLATED, nullptr);
        if (when) g_date_time_unref(when);
        // An empty part skips the write but still gets its entry.
        ok = child && (data.isEmpty() || gsf_output_write(child, size_t(data.size()),
                                                          reinterpret_cast<const guint8*>(data.constData())));
        if (child) {
            // Close stands first in the condition so that it runs even after a failed write; the
            // same holds for the zip below.
            ok = gsf_output_close(child) && ok;
            g_object_unref(child);
        }
    }
    // Closing writes the zip's directory at the end, so the size and bytes may be taken from the
    // sink only after this.
    ok = gsf_output_close(GSF_OUTPUT(zip)) && ok;
    g_object_unref(zip);
    if (ok) {
        const gsf_off_t size = gsf_output_size(sink);
        // This memory belongs to the sink, so it is copied into result before the sink is
        // released. If packing failed earlier, result is left untouched.
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        result->clear();
        if (bytes && size > 0)
            *result = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
        else
            ok = false;
    }
    g_object_unref(sink);
    if (!ok && error) *error = QStringLiteral("Nu pot scrie registrul .xlsx.");
    return ok;
}

} // namespace xls
