// The template-filling engine over the Excel 97 editor, and over the .xlsx writer for .xlsx templates.
#include "ExpXLSOLEU.h"

#include "FillBackend.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// Fills a workbook template held in memory and saves the result under a separate work-file name.
// OpenTemplate chooses the backend and the work file, the replace, cell, row and sheet calls then
// change the backend, and FinishWorkbook saves and closes it. Outside that span, calls that change
// the workbook fail with a message in error_, and queries return neutral values. Callers count
// rows, columns and sheets from 1 and the backend from 0, so the conversion is made here. The
// in-memory record source is a cursor over its rows, which must be moved with next() before values
// can be read.
TVectorRows::TVectorRows(std::vector<Column> columns, std::vector<QVariantList> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

// Gives an invalid QVariant before the first record, after the last one and for a column that a
// short row lacks.
QVariant TVectorRows::value(int i) const {
    if (pos_ < 0 || pos_ >= int(rows_.size()) || i < 0 || i >= rows_[size_t(pos_)].size()) return {};
    return rows_[size_t(pos_)][i];
}

// The pointer leads into the stored row, so it holds only while that row is left unaltered.
const QVariant* TVectorRows::currentRow() const {
    // Rows shorter than the column list are read through value(), which fills the gaps.
    if (pos_ < 0 || pos_ >= int(rows_.size()) || rows_[size_t(pos_)].size() < qsizetype(columns_.size()))
        return nullptr;
    return rows_[size_t(pos_)].constData();
}

TExpXLSOLE::TExpXLSOLE(WorkFileNameFn workFileName, OpenDocumentFn openDocument)
    : workFileName_(std::move(workFileName)), openDocument_(std::move(openDocument)) {
    // The default opener starts a detached process, so filling never waits for the viewer and a
    // failed start is not reported.
    if (!openDocument_)
        openDocument_ = [](const QString& path) {
#ifdef Q_OS_WIN
            QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
            QProcess::startDetached(QStringLiteral("xdg-open"), {path});
#endif
        };
}

// Defined here because the header only forward-declares FillBackend, and unique_ptr needs the full
// type to delete it.
TExpXLSOLE::~TExpXLSOLE() = default;

bool TExpXLSOLE::requireOpen() {
    if (backend_) return true;
    error_ = QStringLiteral("Niciun registru nu este deschis");
    return false;
}

// A missing template leaves an already open workbook as it was. Any later failure leaves nothing
// open, because backend_ is set only after all steps have succeeded.
bool TExpXLSOLE::OpenTemplate(const QString& templatePath, bool programMode) {
    Q_UNUSED(programMode); // the template's own format decides; see the header
    error_.clear();
    if (!QFile::exists(templatePath)) {
        error_ = QStringLiteral("Nu gasesc modelul ") + templatePath;
        return false;
    }
    // The previous workbook is dropped here unsaved, even if the new template then fails to open.
    backend_.reset();
    auto backend = xls::openFillBackend(templatePath, &error_);
    if (!backend) return false;
    workFile_ = workFileName_ ? workFileName_(QStringLiteral("XLSTmp"), backend->extension()) : QString();
    if (workFile_.isEmpty()) {
        error_ = QStringLiteral("Nu gasesc un nume liber pentru fisierul de lucru");
        return false;
    }
    // A caller's own emptyValue lasts for one template, so it must be set after this call.
    emptyValue = QString();
    backend_ = std::move(backend);
    return true;
}

bool TExpXLSOLE::programMode() const {
    return backend_ && !backend_->workbook();
}

xls::Workbook* TExpXLSOLE::workbook() const {
    return backend_ ? backend_->workbook() : nullptr;
}

void TExpXLSOLE::SelectSheet(int n) {
    if (backend_ && n >= 1 && n <= backend_->sheetCount()) backend_->setActiveSheet(n - 1);
}

// With nothing open this gives -1, so loops up to it do not run and LastRow() returns 0.
int TExpXLSOLE::lastRow0() const {
    return backend_ ? backend_->lastRow() : -1;
}

int TExpXLSOLE::lastCol0() const {
    return backend_ ? backend_->lastCol() : -1;
}

// A cell holding only the name receives the value with its type, while a name inside longer text
// is replaced by the value's text. With "[SUMA]" and 12.5, the cell " [suma] " becomes the number
// 12.5 and "Total [SUMA]" becomes "Total 12.5". A failed write stops the scan, and cells already
// written stay changed.
bool TExpXLSOLE::ReplaceText(const QString& name, const QVariant& value) {
    if (!requireOpen()) return false;
    // Every text contains the empty string, so without this test the value would be put into all
    // text cells.
    if (name.isEmpty()) return true;
    const QString key = name.trimmed();
    const int lr = lastRow0(), lc = lastCol0();
    for (int r = 0; r <= lr; ++r)
        for (int c = 0; c <= lc; ++c) {
            if (backend_->isFormula(r, c)) continue; // computed cells keep their formulas
            const QString t = backend_->text(r, c);
            if (t.isEmpty()) continue;
            if (t.trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                if (!backend_->write(r, c, value, &error_)) return false;
            } else if (t.contains(name, Qt::CaseInsensitive)) {
                QString out = t;
                out.replace(name, value.toString(), Qt::CaseInsensitive);
                if (!backend_->write(r, c, out, &error_)) return false;
            }
        }
    return true;
}

bool TExpXLSOLE::SetCell(int row, int col, const QVariant& value) {
    if (!requireOpen()) return false;
    return backend_->write(row - 1, col - 1, value, &error_);
}

// Finds the first "#DBF" cell, reading row by row, and repeats its row once per record. A closed
// source or a sheet without the marker counts as success and changes nothing.
bool TExpXLSOLE::FillRows(TRowSource& records) {
    if (!requireOpen()) return false;
    if (!records.isOpen()) return true;
    const int lr = lastRow0(), lc = lastCol0();
    int dataRow = -1, dbfCol = -1;
    // The break leaves only the inner loop; the test on dataRow ends the outer one.
    for (int r = 0; r <= lr && dataRow < 0; ++r)
        for (int c = 0; c <= lc; ++c)
            if (!backend_->isFormula(r, c) &&
                backend_->text(r, c).trimmed().toUpper() == QLatin1String("#DBF")) {
                dataRow = r;
                dbfCol = c;
                break;
            }
    if (dataRow < 0) return true;
    auto cannotRewind = [this, &records] {
        error_ = QStringLiteral("Inregistrarile nu pot fi citite de la inceput");
        const QString why = records.readError();
        if (!why.isEmpty()) error_ += u'\r' + why;
        return false;
    };
    // The marker is cleared before the row's markers are read, so it cannot be taken for a column
    // named DBF.
    if (!backend_->write(dataRow, dbfCol, QVariant(), &error_)) return false;

    // The rows are inserted in one operation, so their number comes first: from the source
    // when it knows it, otherwise by reading the records into memory.
    std::vector<QVariantList> rows;
    const int nc = records.columnCount();
    if (!records.rewind()) return cannotRewind();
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
    // Counting may have walked the source to its end, so the fill has to start from the beginning
    // again.
    if (!records.rewind()) return cannotRewind();

    // With no records the whole data row is blanked, its fixed texts and formulas included.
    if (count == 0) {
        for (int c = 0; c <= lc; ++c)
            if (!backend_->write(dataRow, c, QVariant(), &error_)) return false;
        return true;
    }
    // The data row's markers, read once: the copies are identical to it.
    enum { Keep = -2, RowNumber = -1 };
    // Each sheet column holds Keep, RowNumber or the index of a source column. With source columns
    // NUME and SUMA, the cells "%NRCRT", "#SUMA", "lei" give -1, 1, -2.
    std::vector<int> action(size_t(lc + 1), Keep);
    for (int c = 0; c <= lc; ++c) {
        if (backend_->isFormula(dataRow, c)) continue;
        const QString t = backend_->text(dataRow, c).trimmed().toUpper();
        if (t == QLatin1String("%NRCRT")) {
            action[size_t(c)] = RowNumber;
        } else if (t.startsWith(QLatin1Char('#'))) {
            // The first source column of that name wins when names repeat. A "#" text that matches
            // none stays Keep.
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
    // Two text columns and 1000 records reserve room for 2000 texts before the fill starts.
    size_t textCells = 0;
    for (int c = 0; c <= lc; ++c)
        if (action[size_t(c)] >= 0 && kinds[size_t(action[size_t(c)])] == TRowSource::Kind::Text) ++textCells;
    backend_->reserveTexts(textCells * size_t(count));

    // What record n puts in column c: a number, a text, or a value written as SetCell would.
    using Put = xls::FillValue;
    // Results carry its address, so it must outlive the fillRows call below.
    const QVariant none;
    // Values that are not lent by the source are held by column until their row is written.
    std::vector<QVariant> held(size_t(lc + 1));
    // One holder per column is enough because a row is handed over whole. The vectors never grow,
    // so pointers into them stay good.
    std::vector<QString> textHeld(size_t(lc + 1));
    bool exhausted = false;
    const QVariant* current = nullptr; // the record's values in place, when lent
    auto record = [&](int n) {
        // Once next() has returned false it is not called again, and the remaining rows are
        // treated as having no record.
        exhausted = exhausted || (!buffered && !records.next());
        current = exhausted ? nullptr : buffered ? rows[size_t(n)].constData() : records.currentRow();
        // Reports the records already done: three records give (1, 3) and (2, 3).
        if (n > 0 && progress_) progress_(n, count);
    };
    auto valueOf = [&](int n, int c) -> Put {
        const int a = action[size_t(c)];
        Put p;
        p.kind = Put::Value;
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
            // A string is passed by address to avoid a copy; other types are converted into the
            // column's holder, with null becoming empty text.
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
            // Zero and values that are not numbers both take emptyValue instead.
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
            // A value without a day number, or with day number 0, is also written as emptyValue.
            if (xls::dayNumber(v, &d) && d != 0) {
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

    std::vector<Put> puts(size_t(lc + 1));
    // Must be called once per row with n rising from 0, since an unbuffered source moves one
    // record forward at each call. The returned array is reused, so its contents last only until
    // the next call.
    auto values = [&](int n) {
        record(n);
        for (int c = 0; c <= lc; ++c)
            puts[size_t(c)] = action[size_t(c)] == Keep ? Put{} : valueOf(n, c);
        return puts.data();
    };
    // The template row takes the first record, so five records need only four more rows.
    const bool ok = backend_->fillRows(dataRow, count - 1, lc + 1, values, &error_);
    // The records are left before the first again, as they were given; the rows are written
    // whether or not the source can go back.
    (void)records.rewind();
    return ok;
}

// The workbook is closed even when saving fails, so another attempt has to begin with
// OpenTemplate. It is released before the viewer is started, and the viewer starts only after a
// successful save.
bool TExpXLSOLE::FinishWorkbook(bool show) {
    if (!requireOpen()) return false;
    const bool ok = backend_->save(workFile_, &error_);
    backend_.reset();
    if (ok && show && openDocument_) openDocument_(workFile_);
    return ok;
}

int TExpXLSOLE::SheetCount() const {
    return backend_ ? backend_->sheetCount() : 0;
}

int TExpXLSOLE::ActiveSheet() const {
    return backend_ ? backend_->activeSheet() + 1 : 0;
}

QString TExpXLSOLE::SheetName() const {
    return backend_ ? backend_->sheetName() : QString();
}

// requireOpen() comes first because it guards the backend_ pointer and sets the error text.
bool TExpXLSOLE::SetSheetName(const QString& name) {
    return requireOpen() && backend_->setSheetName(name, &error_);
}

bool TExpXLSOLE::InsertSheetCopies(int sheet, int count) {
    return requireOpen() && backend_->insertSheetCopies(sheet - 1, count, &error_);
}

bool TExpXLSOLE::DeleteSheets(int first, int count) {
    return requireOpen() && backend_->deleteSheets(first - 1, count, &error_);
}

int TExpXLSOLE::LastRow() const {
    return lastRow0() + 1;
}

int TExpXLSOLE::LastCol() const {
    return lastCol0() + 1;
}

// Unlike SetCell, reading with nothing open leaves error_ untouched and gives an invalid value.
QVariant TExpXLSOLE::CellValue(int row, int col) const {
    return backend_ ? backend_->value(row - 1, col - 1) : QVariant();
}

QString TExpXLSOLE::CellText(int row, int col) const {
    return backend_ ? backend_->text(row - 1, col - 1) : QString();
}
