// What the template-filling engine asks of a workbook, with one implementation for Excel 97
// workbooks and one for .xlsx templates.
#pragma once

#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>

namespace xls {

class Workbook;

// What a filled row puts in one column: nothing (the template's cell stays), a number, a text,
// or a value written as a single cell would be.
struct FillValue {
    enum Kind : uint8_t { Keep, Number, Text, Value };
    Kind kind = Keep;
    double number = 0;
    const QString* text = nullptr;
    const QVariant* value = nullptr;
};
// The values of record n (from 0), one per column up to the last used one; they stay valid
// until the next call.
using RowValues = std::function<const FillValue*(int n)>;

// The open workbook behind the engine. Rows and columns count from 0; cell operations work on
// the active sheet.
class FillBackend {
public:
    virtual ~FillBackend() = default;

    [[nodiscard]] virtual int sheetCount() const = 0;
    [[nodiscard]] virtual int activeSheet() const = 0;
    virtual void setActiveSheet(int index) = 0; // index within sheetCount()
    [[nodiscard]] virtual QString sheetName() const = 0;
    [[nodiscard]] virtual bool setSheetName(const QString& name, QString* error) = 0;
    // count copies of sheet placed right after it.
    [[nodiscard]] virtual bool insertSheetCopies(int sheet, int count, QString* error) = 0;
    [[nodiscard]] virtual bool deleteSheets(int first, int count, QString* error) = 0;

    [[nodiscard]] virtual int lastRow() const = 0; // -1 for an empty sheet
    [[nodiscard]] virtual int lastCol() const = 0;
    [[nodiscard]] virtual QString text(int row, int col) const = 0; // numbers as shown in the cell
    [[nodiscard]] virtual bool isFormula(int row, int col) const = 0;
    [[nodiscard]] virtual QVariant value(int row, int col) const = 0; // double, QString, bool or invalid
    // A number, bool, date, text or null (a blank) into one cell, which keeps its format.
    [[nodiscard]] virtual bool write(int row, int col, const QVariant& v, QString* error) = 0;

    // Room for about n more texts, for a fill that writes many.
    virtual void reserveTexts(size_t n) { (void)n; }
    // Inserts count copies of row at row itself and fills the count + 1 rows from the top with
    // values(0) ... values(count); columns is how many each call gives.
    [[nodiscard]] virtual bool fillRows(int row, int count, int columns, const RowValues& values,
                                        QString* error) = 0;

    // Saves under a new name; an existing file is never overwritten.
    [[nodiscard]] virtual bool save(const QString& path, QString* error) = 0;
    [[nodiscard]] virtual QString extension() const = 0; // of the saved file: ".xls", ".xlsx"
    // The Excel 97 workbook, for callers that work on it directly; null for an .xlsx.
    [[nodiscard]] virtual Workbook* workbook() { return nullptr; }
};

// Reads a template into memory (the file is not changed), by its contents: a zip archive is an
// .xlsx, anything else is read as an Excel 97 workbook. Null with the error on failure.
[[nodiscard]] std::unique_ptr<FillBackend> openFillBackend(const QString& path, QString* error);

// A date (QDate, QDateTime or a 'YYYY-MM-DD' text) as its day number since 30 December 1899;
// false when v is none.
[[nodiscard]] bool dayNumber(const QVariant& v, double* out);
[[nodiscard]] bool isNumberType(const QVariant& v);

} // namespace xls
