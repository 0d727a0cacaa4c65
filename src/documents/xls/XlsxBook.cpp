// Reads an .xlsx template's header row through libgsf's zip reader and writes with libxlsxwriter.
#include "XlsxBook.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <xlsxwriter.h>

#include <vector>

namespace xls {

namespace {

constexpr int kXlsxRows = 1048576;
constexpr int kXlsxCols = 16384;

QByteArray readMember(GsfInfile* zip, const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::vector<QByteArray> names;
    for (const auto& p : parts)
        names.push_back(p.toUtf8());
    GsfInput* cur = GSF_INPUT(g_object_ref(zip));
    for (const auto& n : names) {
        if (!GSF_IS_INFILE(cur)) {
            g_object_unref(cur);
            return {};
        }
        GsfInput* child = gsf_infile_child_by_name(GSF_INFILE(cur), n.constData());
        g_object_unref(cur);
        if (!child)
            return {};
        cur = child;
    }
    QByteArray data;
    const gsf_off_t size = gsf_input_size(cur);
    if (size > 0 && size < (gsf_off_t(1) << 28)) {
        data.resize(qsizetype(size));
        if (!gsf_input_read(cur, size, reinterpret_cast<guint8*>(data.data())))
            data.clear();
    }
    g_object_unref(cur);
    return data;
}

// "AB12" -> column 27 (0-based), row 11.
bool parseCellRef(QStringView ref, int* row, int* col)
{
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > kXlsxCols) return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c == 0 || r < 1)
        return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

} // namespace

bool XlsxBook::openTemplate(const QString& path, QString* error)
{
    cells_.clear();
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!in) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Nu pot citi fisierul ") + path;
        return false;
    }
    GsfInfile* zip = gsf_infile_zip_new(in, &err);
    g_object_unref(in);
    if (!zip) {
        if (err) g_error_free(err);
        if (error) *error = QStringLiteral("Fisierul ") + path + QStringLiteral(" nu este un registru .xlsx");
        return false;
    }
    const QByteArray wbXml = readMember(zip, QStringLiteral("xl/workbook.xml"));
    const QByteArray relsXml = readMember(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    QString rid, target = QStringLiteral("worksheets/sheet1.xml");
    {
        QXmlStreamReader x(wbXml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
                sheetName_ = x.attributes().value(QLatin1String("name")).toString();
                for (const auto& a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                break;
            }
    }
    if (!rid.isEmpty()) {
        QXmlStreamReader x(relsXml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QLatin1String("Id")) == rid) {
                target = x.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1String("/xl/")))
                    target = target.mid(4);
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
                cur += x.readElementText();
            } else if (tok == QXmlStreamReader::StartElement && x.name() == QLatin1String("rPh")) {
                x.skipCurrentElement(); // phonetic hints are not part of the text
            } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
                shared.push_back(cur);
                inSi = false;
            }
        }
    }
    const QByteArray sheetXml = readMember(zip, QStringLiteral("xl/") + target);
    g_object_unref(zip);
    if (sheetXml.isEmpty()) {
        if (error) *error = QStringLiteral("Registrul .xlsx ") + path + QStringLiteral(" nu are nicio foaie");
        return false;
    }
    QXmlStreamReader x(sheetXml);
    int row = -1, col = -1;
    QString type, val;
    bool inCell = false;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("row")) {
                if (x.attributes().value(QLatin1String("r")).toInt() > 1)
                    break; // only the header row is kept
            } else if (x.name() == QLatin1String("c")) {
                inCell = parseCellRef(x.attributes().value(QLatin1String("r")), &row, &col) && row == 0;
                type = x.attributes().value(QLatin1String("t")).toString();
                val.clear();
            } else if (inCell && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
                val += x.readElementText();
            }
        } else if (tok == QXmlStreamReader::EndElement && x.name() == QLatin1String("c") && inCell) {
            inCell = false;
            if (type == QLatin1String("s")) {
                const int idx = val.toInt();
                if (idx >= 0 && idx < int(shared.size()))
                    cells_[key(row, col)] = shared[idx];
            } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
                cells_[key(row, col)] = val;
            } else if (!val.isEmpty()) {
                bool ok = false;
                const double d = val.toDouble(&ok);
                cells_[key(row, col)] = ok ? QVariant(d) : QVariant(val);
            }
        }
    }
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        if (error) *error = QStringLiteral("Registrul .xlsx ") + path + QStringLiteral(" este deteriorat");
        return false;
    }
    headerRows_ = cells_.empty() ? 0 : 1;
    return true;
}

int XlsxBook::lastRow() const
{
    return cells_.empty() ? -1 : int(cells_.rbegin()->first >> 14);
}

int XlsxBook::lastCol() const
{
    int c = -1;
    for (const auto& [k, v] : cells_)
        c = std::max(c, int(k & 0x3FFF));
    return c;
}

QVariant XlsxBook::value(int row, int col) const
{
    auto it = cells_.find(key(row, col));
    return it == cells_.end() ? QVariant() : it->second;
}

bool XlsxBook::setValue(int row, int col, const QVariant& v, QString* error)
{
    if (row < 0 || row >= kXlsxRows || col < 0 || col >= kXlsxCols) {
        if (error) *error = QStringLiteral("Celula (%1, %2) este in afara foii").arg(row + 1).arg(col + 1);
        return false;
    }
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        cells_.erase(key(row, col));
    else
        cells_[key(row, col)] = v;
    return true;
}

bool XlsxBook::insertRowCopies(int row, int count, QString* error)
{
    if (count <= 0)
        return true;
    if (lastRow() + count >= kXlsxRows) {
        if (error) *error = QStringLiteral("Foaia nu mai are loc pentru %1 randuri noi").arg(count);
        return false;
    }
    std::map<quint32, QVariant> out;
    for (const auto& [k, v] : cells_) {
        const int r = int(k >> 14), c = int(k & 0x3FFF);
        out[key(r >= row ? r + count : r, c)] = v;
        if (r == row)
            for (int i = 0; i < count; ++i)
                out[key(row + i, c)] = v;
    }
    cells_ = std::move(out);
    return true;
}

bool XlsxBook::save(const QString& path, QString* error) const
{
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
    const QByteArray name = sheetName_.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.isEmpty() ? nullptr : name.constData());
    if (!ws)
        ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_error rc = LXW_NO_ERROR;
    for (const auto& [k, v] : cells_) {
        const lxw_row_t r = lxw_row_t(k >> 14);
        const lxw_col_t c = lxw_col_t(k & 0x3FFF);
        lxw_format* fmt = int(r) < headerRows_ ? bold : nullptr;
        const int t = v.typeId();
        if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
            || t == QMetaType::ULongLong || t == QMetaType::Float) {
            rc = worksheet_write_number(ws, r, c, v.toDouble(), fmt);
        } else {
            const QByteArray s = v.toString().toUtf8();
            rc = worksheet_write_string(ws, r, c, s.constData(), fmt);
        }
        if (rc != LXW_NO_ERROR)
            break;
    }
    const lxw_error closeRc = workbook_close(wb);
    if (rc != LXW_NO_ERROR || closeRc != LXW_NO_ERROR) {
        QFile::remove(path);
        if (error) *error = QStringLiteral("Nu pot scrie fisierul ") + path + QStringLiteral(": ")
                     + QString::fromUtf8(lxw_strerror(rc != LXW_NO_ERROR ? rc : closeRc));
        return false;
    }
    return true;
}

} // namespace xls
