// The template-filling engine's two workbooks: the Excel 97 editor and the .xlsx writer.
#include "FillBackend.h"

#include "Workbook.h"
#include "XlsxBook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

namespace xls {

namespace {

const QDate kDayZero(1899, 12, 30);

class XlsBackend final : public FillBackend {
public:
    bool open(const QString& path, QString* error) {
        if (!book_.open(path, error)) return false;
        book_.setActiveSheet(0);
        return true;
    }

    int sheetCount() const override { return book_.sheetCount(); }
    int activeSheet() const override { return book_.activeSheet(); }
    void setActiveSheet(int index) override { book_.setActiveSheet(index); }
    QString sheetName() const override { return book_.sheetName(book_.activeSheet()); }
    bool setSheetName(const QString& name, QString* error) override {
        return book_.setSheetName(book_.activeSheet(), name, error);
    }
    bool insertSheetCopies(int sheet, int count, QString* error) override {
        return book_.insertSheetCopies(sheet, sheet + 1, count, error);
    }
    bool deleteSheets(int first, int count, QString* error) override {
        if (first < 0 || count < 0 || first + count > book_.sheetCount()) {
            if (error) *error = QStringLiteral("Foile cerute nu exista in registru");
            return false;
        }
        for (int k = 0; k < count; ++k)
            if (!book_.deleteSheet(first, error)) return false;
        return true;
    }

    int lastRow() const override { return book_.lastRow(book_.activeSheet()); }
    int lastCol() const override { return book_.lastCol(book_.activeSheet()); }
    QString text(int row, int col) const override { return book_.text(book_.activeSheet(), row, col); }
    bool isFormula(int row, int col) const override { return book_.isFormula(book_.activeSheet(), row, col); }
    QVariant value(int row, int col) const override {
        const CellValue v = book_.value(book_.activeSheet(), row, col);
        switch (v.kind) {
        case CellValue::Number:
            return v.number;
        case CellValue::Text:
            return v.text;
        case CellValue::Bool:
            return v.number != 0;
        default:
            return {};
        }
    }
    bool write(int row, int col, const QVariant& v, QString* error) override {
        Cell cell;
        return put(cell, col, v, error) && book_.setCell(book_.activeSheet(), row, col, cell, error);
    }

    void reserveTexts(size_t n) override { book_.reserveTexts(n); }
    bool fillRows(int row, int count, int columns, const RowValues& values, QString* error) override {
        // The copies are filled while they are made: each cell is written once, in order.
        auto fill = [&](int n, CellMap::value_type* cells, size_t len) {
            const FillValue* row = values(n);
            for (size_t i = 0; i < len; ++i) {
                const int c = int(cells[i].first & 0xFF);
                if (c >= columns || row[c].kind == FillValue::Keep) continue;
                const FillValue& p = row[c];
                Cell& cell = cells[i].second;
                const bool ok = p.kind == FillValue::Number ? Workbook::putNumber(cell, p.number, error)
                                : p.kind == FillValue::Text ? book_.putText(cell, *p.text, c, error)
                                                            : put(cell, c, *p.value, error);
                if (!ok) return false;
            }
            return true;
        };
        return book_.insertRowCopies(book_.activeSheet(), row, count, error, fill);
    }

    bool save(const QString& path, QString* error) override { return book_.save(path, error); }
    QString extension() const override { return QStringLiteral(".xls"); }
    Workbook* workbook() override { return &book_; }

private:
    // v as the cell's new value, the cell's format kept.
    bool put(Cell& cell, int col, const QVariant& v, QString* error) {
        double num = 0;
        if (!v.isValid() || v.isNull()) {
            Workbook::putBlank(cell);
            return true;
        }
        if (isNumberType(v)) return Workbook::putNumber(cell, v.toDouble(), error);
        if (v.typeId() == QMetaType::Bool) return Workbook::putNumber(cell, v.toBool() ? 1 : 0, error);
        if (v.typeId() == QMetaType::QString)
            return book_.putText(cell, *static_cast<const QString*>(v.constData()), col, error);
        if (dayNumber(v, &num)) return Workbook::putNumber(cell, num, error);
        return book_.putText(cell, v.toString(), col, error);
    }

    Workbook book_;
};

// An .xlsx template: its first sheet is the only one, and its sheets cannot be renamed, copied
// or deleted.
class XlsxBackend final : public FillBackend {
public:
    bool open(const QString& path, QString* error) { return book_.openTemplate(path, error); }

    int sheetCount() const override { return 1; }
    int activeSheet() const override { return 0; }
    void setActiveSheet(int) override {}
    QString sheetName() const override { return book_.sheetName(); }
    bool setSheetName(const QString&, QString* error) override {
        return refuse(error, QStringLiteral("Foile unui registru .xlsx nu pot fi redenumite"));
    }
    bool insertSheetCopies(int, int, QString* error) override {
        return refuse(error, QStringLiteral("Foile unui registru .xlsx nu pot fi copiate"));
    }
    bool deleteSheets(int, int, QString* error) override {
        return refuse(error, QStringLiteral("Foile unui registru .xlsx nu pot fi sterse"));
    }

    int lastRow() const override { return book_.lastRow(); }
    int lastCol() const override { return book_.lastCol(); }
    QString text(int row, int col) const override {
        const QVariant v = book_.value(row, col);
        return isNumberType(v) ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    }
    bool isFormula(int row, int col) const override { return book_.isFormula(row, col); }
    QVariant value(int row, int col) const override { return book_.value(row, col); }
    bool write(int row, int col, const QVariant& v, QString* error) override {
        double num = 0;
        if (dayNumber(v, &num) && v.typeId() != QMetaType::QString)
            return book_.setValue(row, col, num, error);
        return book_.setValue(row, col, v, error);
    }

    bool fillRows(int row, int count, int columns, const RowValues& values, QString* error) override {
        if (!book_.insertRowCopies(row, count, error)) return false;
        for (int n = 0; n <= count; ++n) {
            const FillValue* puts = values(n);
            for (int c = 0; c < columns; ++c) {
                const FillValue& p = puts[c];
                const bool ok = p.kind == FillValue::Keep     ? true
                                : p.kind == FillValue::Number ? write(row + n, c, p.number, error)
                                : p.kind == FillValue::Text   ? write(row + n, c, *p.text, error)
                                                              : write(row + n, c, *p.value, error);
                if (!ok) return false;
            }
        }
        return true;
    }

    bool save(const QString& path, QString* error) override { return book_.save(path, error); }
    QString extension() const override { return QStringLiteral(".xlsx"); }

private:
    static bool refuse(QString* error, const QString& why) {
        if (error) *error = why;
        return false;
    }

    XlsxBook book_;
};

} // namespace

std::unique_ptr<FillBackend> openFillBackend(const QString& path, QString* error) {
    QFile f(path);
    QByteArray magic;
    if (f.open(QIODevice::ReadOnly)) magic = f.read(4);
    f.close();
    if (magic.startsWith("PK\x03\x04")) {
        auto x = std::make_unique<XlsxBackend>();
        if (!x->open(path, error)) return nullptr;
        return x;
    }
    auto b = std::make_unique<XlsBackend>();
    if (!b->open(path, error)) return nullptr;
    return b;
}

bool isNumberType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool dayNumber(const QVariant& v, double* out) {
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QString) {
        // 'YYYY-MM-DD' read by hand: the general date parser costs more than the whole cell.
        const QString& t = *static_cast<const QString*>(v.constData());
        auto digits = [&](int from, int n, int* out) {
            int x = 0;
            for (int i = from; i < from + n; ++i) {
                const char16_t ch = t[i].unicode();
                if (ch < u'0' || ch > u'9') return false;
                x = x * 10 + (ch - u'0');
            }
            *out = x;
            return true;
        };
        int y = 0, m = 0, day = 0;
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') && digits(0, 4, &y) &&
            digits(5, 2, &m) && digits(8, 2, &day))
            d = QDate(y, m, day);
    }
    if (!d.isValid()) return false;
    *out = double(kDayZero.daysTo(d));
    return true;
}

} // namespace xls
