// The template-filling engine over the Excel 97 editor, and over the .xlsx writer for .xlsx templates.
#include "ExpXLSOLEU.h"

#include "Workbook.h"
#include "XlsxBook.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QDate kDayZero(1899, 12, 30);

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

// A date as its day number; false when v is not a date.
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

} // namespace

TVectorRows::TVectorRows(std::vector<Column> columns, std::vector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

QVariant TVectorRows::value(int i) const {
    if (pos_ < 0 || pos_ >= int(rows_.size()) || i < 0 || i >= rows_[size_t(pos_)].size()) return {};
    return rows_[size_t(pos_)][i];
}

const QVariant* TVectorRows::currentRow() const {
    // Rows shorter than the column list are read through value(), which fills the gaps.
    if (pos_ < 0 || pos_ >= int(rows_.size()) || rows_[size_t(pos_)].size() < qsizetype(columns_.size()))
        return nullptr;
    return rows_[size_t(pos_)].constData();
}

TExpXLSOLE::TExpXLSOLE(WorkFileNameFn workFileName, OpenDocumentFn openDocument)
    : workFileName_(std::move(workFileName)), openDocument_(std::move(openDocument)) {
    if (!openDocument_)
        openDocument_ = [](const QString& path) {
#ifdef Q_OS_WIN
            QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
            QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
        };
}

TExpXLSOLE::~TExpXLSOLE() = default;

bool TExpXLSOLE::requireOpen() {
    if (open_) return true;
    error_ = QStringLiteral("Niciun registru nu este deschis");
    return false;
}

bool TExpXLSOLE::OpenTemplate(const QString& templatePath, bool programMode) {
    Q_UNUSED(programMode); // the template's own format decides; see the header
    error_.clear();
    if (!QFile::exists(templatePath)) {
        error_ = QStringLiteral("Nu gasesc modelul ") + templatePath;
        return false;
    }
    book_.reset();
    xlsx_.reset();
    open_ = false;
    QFile f(templatePath);
    QByteArray magic;
    if (f.open(QIODevice::ReadOnly)) magic = f.read(4);
    const bool isZip = magic.startsWith("PK\x03\x04");
    if (isZip) {
        auto x = std::make_unique<xls::XlsxBook>();
        if (!x->openTemplate(templatePath, &error_)) return false;
        xlsx_ = std::move(x);
    } else {
        auto b = std::make_unique<xls::Workbook>();
        if (!b->open(templatePath, &error_)) return false;
        b->setActiveSheet(0);
        book_ = std::move(b);
    }
    workFile_ = workFileName_ ? workFileName_(QStringLiteral("XLSTmp"),
                                              isZip ? QStringLiteral(".xlsx") : QStringLiteral(".xls"))
                              : QString();
    if (workFile_.isEmpty()) {
        book_.reset();
        xlsx_.reset();
        error_ = QStringLiteral("Nu gasesc un nume liber pentru fisierul de lucru");
        return false;
    }
    emptyValue = QString();
    open_ = true;
    return true;
}

void TExpXLSOLE::SelectSheet(int n) {
    if (open_ && book_ && n >= 1 && n <= book_->sheetCount()) book_->setActiveSheet(n - 1);
}

int TExpXLSOLE::lastRow0() const {
    return book_ ? book_->lastRow(book_->activeSheet()) : xlsx_ ? xlsx_->lastRow() : -1;
}

int TExpXLSOLE::lastCol0() const {
    return book_ ? book_->lastCol(book_->activeSheet()) : xlsx_ ? xlsx_->lastCol() : -1;
}

QString TExpXLSOLE::textAt(int r, int c) const {
    if (book_) return book_->text(book_->activeSheet(), r, c);
    if (xlsx_) {
        const QVariant v = xlsx_->value(r, c);
        return isNumberType(v) ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    }
    return {};
}

bool TExpXLSOLE::isFormulaAt(int r, int c) const {
    return book_ ? book_->isFormula(book_->activeSheet(), r, c) : xlsx_ && xlsx_->isFormula(r, c);
}

bool TExpXLSOLE::writeValue(int r, int c, const QVariant& v) {
    double num = 0;
    if (xlsx_) {
        if (dayNumber(v, &num) && v.typeId() != QMetaType::QString)
            return xlsx_->setValue(r, c, num, &error_);
        return xlsx_->setValue(r, c, v, &error_);
    }
    xls::Cell cell;
    return putValue(cell, c, v) && book_->setCell(book_->activeSheet(), r, c, cell, &error_);
}

bool TExpXLSOLE::putValue(xls::Cell& cell, int c, const QVariant& v) {
    double num = 0;
    if (!v.isValid() || v.isNull()) {
        xls::Workbook::putBlank(cell);
        return true;
    }
    if (isNumberType(v)) return xls::Workbook::putNumber(cell, v.toDouble(), &error_);
    if (v.typeId() == QMetaType::Bool) return xls::Workbook::putNumber(cell, v.toBool() ? 1 : 0, &error_);
    if (v.typeId() == QMetaType::QString)
        return book_->putText(cell, *static_cast<const QString*>(v.constData()), c, &error_);
    if (dayNumber(v, &num)) return xls::Workbook::putNumber(cell, num, &error_);
    return book_->putText(cell, v.toString(), c, &error_);
}

bool TExpXLSOLE::insertCopies(int row0, int count) {
    if (xlsx_) return xlsx_->insertRowCopies(row0, count, &error_);
    return book_->insertRowCopies(book_->activeSheet(), row0, count, &error_);
}

bool TExpXLSOLE::ReplaceText(const QString& name, const QVariant& value) {
    if (!requireOpen()) return false;
    if (name.isEmpty()) return true;
    const QString key = name.trimmed();
    const int lr = lastRow0(), lc = lastCol0();
    for (int r = 0; r <= lr; ++r)
        for (int c = 0; c <= lc; ++c) {
            if (isFormulaAt(r, c)) continue; // computed cells keep their formulas
            const QString t = textAt(r, c);
            if (t.isEmpty()) continue;
            if (t.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                if (!writeValue(r, c, value)) return false;
            } else if (t.contains(name, Qt::CaseInsensitive)) {
                QString out = t;
                out.replace(name, value.toString(), Qt::CaseInsensitive);
                if (!writeValue(r, c, out)) return false;
            }
        }
    return true;
}

bool TExpXLSOLE::SetCell(int row, int col, const QVariant& value) {
    if (!requireOpen()) return false;
    return writeValue(row - 1, col - 1, value);
}

bool TExpXLSOLE::FillRows(TRowSource& records) {
    if (!requireOpen()) return false;
    if (!records.isOpen()) return true;
    const int lr = lastRow0(), lc = lastCol0();
    int dataRow = -1, dbfCol = -1;
    for (int r = 0; r <= lr && dataRow < 0; ++r)
        for (int c = 0; c <= lc; ++c)
            if (!isFormulaAt(r, c) && textAt(r, c).trimmed().toUpper() == QLatin1String("#DBF")) {
                dataRow = r;
                dbfCol = c;
                break;
            }
    if (dataRow < 0) return true;
    if (!writeValue(dataRow, dbfCol, QVariant())) return false;

    // The rows are inserted in one operation, so their number comes first: from the source
    // when it knows it, otherwise by reading the records into memory.
    std::vector<QVariantList> rows;
    const int nc = records.columnCount();
    records.rewind();
    int count = records.rowCount();
    const bool buffered = count < 0;
    if (buffered) {
        while (records.next()) {
            QVariantList row;
            row.reserve(nc);
            for (int i = 0; i < nc; ++i)
                row.append(records.value(i));
            rows.push_back(std::move(row));
        }
        count = int(rows.size());
    }
    records.rewind();

    if (count == 0) {
        for (int c = 0; c <= lc; ++c)
            if (!writeValue(dataRow, c, QVariant())) return false;
        return true;
    }
    // The data row's markers, read once: the copies are identical to it.
    enum { Keep = -2, RowNumber = -1 };
    std::vector<int> action(size_t(lc + 1), Keep);
    for (int c = 0; c <= lc; ++c) {
        if (isFormulaAt(dataRow, c)) continue;
        const QString t = textAt(dataRow, c).trimmed().toUpper();
        if (t == QLatin1String("%NRCRT")) {
            action[size_t(c)] = RowNumber;
        } else if (t.startsWith(QLatin1Char('#'))) {
            for (int i = 0; i < nc; ++i)
                if (t == QLatin1Char('#') + records.columnName(i).trimmed().toUpper()) {
                    action[size_t(c)] = i;
                    break;
                }
        }
    }
    std::vector<TRowSource::Kind> kinds;
    for (int i = 0; i < nc; ++i)
        kinds.push_back(records.columnKind(i));
    if (book_) {
        size_t textCells = 0;
        for (int c = 0; c <= lc; ++c)
            if (action[size_t(c)] >= 0 && kinds[size_t(action[size_t(c)])] == TRowSource::Kind::Text)
                ++textCells;
        book_->reserveTexts(textCells * size_t(count));
    }

    // What record n puts in column c: a number, a text, or a value written as SetCell would.
    struct Put {
        enum { Number, Text, Value } kind = Value;
        double number = 0;
        const QString* text = nullptr;
        const QVariant* value = nullptr;
    };
    const QVariant none;
    // Values that are not lent by the source are held by column until their row is written.
    std::vector<QVariant> held(size_t(lc + 1));
    std::vector<QString> textHeld(size_t(lc + 1));
    bool exhausted = false;
    const QVariant* current = nullptr; // the record's values in place, when lent
    auto record = [&](int n) {
        exhausted = exhausted || (!buffered && !records.next());
        current = exhausted ? nullptr : buffered ? rows[size_t(n)].constData() : records.currentRow();
        if (n > 0 && progress_) progress_(n, count);
    };
    auto valueOf = [&](int n, int c) -> Put {
        const int a = action[size_t(c)];
        Put p;
        p.value = &none; // the rows left over, when the source had fewer records, lose their markers
        if (exhausted) return p;
        if (a == RowNumber) {
            p.kind = Put::Number;
            p.number = n + 1;
            return p;
        }
        const QVariant* pv = current ? current + a : nullptr;
        if (!pv) {
            held[size_t(c)] = records.value(a);
            pv = &held[size_t(c)];
        }
        const QVariant& v = *pv;
        switch (kinds[size_t(a)]) {
        case TRowSource::Kind::Text:
            p.kind = Put::Text;
            if (v.typeId() == QMetaType::QString) {
                p.text = static_cast<const QString*>(v.constData());
            } else {
                textHeld[size_t(c)] = v.isNull() ? QString() : v.toString();
                p.text = &textHeld[size_t(c)];
            }
            break;
        case TRowSource::Kind::Number: {
            bool isNum = true;
            const int type = v.typeId();
            const double d = type == QMetaType::Double ? *static_cast<const double*>(v.constData())
                             : type == QMetaType::Int  ? *static_cast<const int*>(v.constData())
                             : type == QMetaType::LongLong
                                 ? double(*static_cast<const qlonglong*>(v.constData()))
                                 : v.toDouble(&isNum);
            if (isNum && d != 0) {
                p.kind = Put::Number;
                p.number = d;
            } else {
                p.value = &emptyValue;
            }
            break;
        }
        case TRowSource::Kind::Date: {
            double d = 0;
            if (dayNumber(v, &d) && d != 0) {
                p.kind = Put::Number;
                p.number = d;
            } else {
                p.value = &emptyValue;
            }
            break;
        }
        }
        return p;
    };

    if (book_) {
        // The copies are filled while they are made: each cell is written once, in order.
        auto fill = [&](int n, xls::CellMap::value_type* cells, size_t len) {
            record(n);
            for (size_t i = 0; i < len; ++i) {
                const int c = int(cells[i].first & 0xFF);
                if (c > lc || action[size_t(c)] == Keep) continue;
                const Put p = valueOf(n, c);
                xls::Cell& cell = cells[i].second;
                const bool ok = p.kind == Put::Number ? xls::Workbook::putNumber(cell, p.number, &error_)
                                : p.kind == Put::Text ? book_->putText(cell, *p.text, c, &error_)
                                                      : putValue(cell, c, *p.value);
                if (!ok) return false;
            }
            return true;
        };
        const bool ok = book_->insertRowCopies(book_->activeSheet(), dataRow, count - 1, &error_, fill);
        records.rewind();
        return ok;
    }
    if (!insertCopies(dataRow, count - 1)) return false;
    for (int n = 0; n < count; ++n) {
        record(n);
        for (int c = 0; c <= lc; ++c) {
            if (action[size_t(c)] == Keep) continue;
            const Put p = valueOf(n, c);
            const bool ok = p.kind == Put::Number ? writeValue(dataRow + n, c, p.number)
                            : p.kind == Put::Text ? writeValue(dataRow + n, c, *p.text)
                                                  : writeValue(dataRow + n, c, *p.value);
            if (!ok) return false;
        }
    }
    records.rewind();
    return true;
}

bool TExpXLSOLE::FinishWorkbook(bool show) {
    if (!requireOpen()) return false;
    const bool ok = book_ ? book_->save(workFile_, &error_) : xlsx_->save(workFile_, &error_);
    book_.reset();
    xlsx_.reset();
    open_ = false;
    if (ok && show && openDocument_) openDocument_(workFile_);
    return ok;
}

int TExpXLSOLE::SheetCount() const {
    return book_ ? book_->sheetCount() : xlsx_ ? 1 : 0;
}

int TExpXLSOLE::ActiveSheet() const {
    return book_ ? book_->activeSheet() + 1 : xlsx_ ? 1 : 0;
}

QString TExpXLSOLE::SheetName() const {
    return book_ ? book_->sheetName(book_->activeSheet()) : xlsx_ ? xlsx_->sheetName() : QString();
}

bool TExpXLSOLE::SetSheetName(const QString& name) {
    if (!requireOpen()) return false;
    if (!book_) {
        error_ = QStringLiteral("Foile unui registru .xlsx nu pot fi redenumite");
        return false;
    }
    return book_->setSheetName(book_->activeSheet(), name, &error_);
}

bool TExpXLSOLE::InsertSheetCopies(int sheet, int count) {
    if (!requireOpen()) return false;
    if (!book_) {
        error_ = QStringLiteral("Foile unui registru .xlsx nu pot fi copiate");
        return false;
    }
    return book_->insertSheetCopies(sheet - 1, sheet, count, &error_);
}

bool TExpXLSOLE::DeleteSheets(int first, int count) {
    if (!requireOpen()) return false;
    if (!book_) {
        error_ = QStringLiteral("Foile unui registru .xlsx nu pot fi sterse");
        return false;
    }
    if (first < 1 || count < 0 || first - 1 + count > book_->sheetCount()) {
        error_ = QStringLiteral("Foile cerute nu exista in registru");
        return false;
    }
    for (int k = 0; k < count; ++k)
        if (!book_->deleteSheet(first - 1, &error_)) return false;
    return true;
}

int TExpXLSOLE::LastRow() const {
    return lastRow0() + 1;
}

int TExpXLSOLE::LastCol() const {
    return lastCol0() + 1;
}

QVariant TExpXLSOLE::CellValue(int row, int col) const {
    if (xlsx_) return xlsx_->value(row - 1, col - 1);
    if (!book_) return {};
    const xls::CellValue v = book_->value(book_->activeSheet(), row - 1, col - 1);
    switch (v.kind) {
    case xls::CellValue::Number:
        return v.number;
    case xls::CellValue::Text:
        return v.text;
    case xls::CellValue::Bool:
        return v.number != 0;
    default:
        return {};
    }
}

QString TExpXLSOLE::CellText(int row, int col) const {
    return textAt(row - 1, col - 1);
}
