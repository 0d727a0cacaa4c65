// TExpXLSOLE: fills spreadsheet templates (placeholders, single cells, a repeated data row).
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace xls {
class Workbook;
class FillBackend;
} // namespace xls

// The records FillRows writes: named columns, each text, number or date, walked forwards.
class TRowSource {
public:
    enum class Kind { Text, Number, Date };
    virtual ~TRowSource() = default;
    [[nodiscard]] virtual bool isOpen() const { return true; }
    [[nodiscard]] virtual int columnCount() const = 0;
    [[nodiscard]] virtual QString columnName(int i) const = 0;
    [[nodiscard]] virtual Kind columnKind(int i) const = 0;
    [[nodiscard]] virtual bool rewind() = 0; // before the first record
    [[nodiscard]] virtual bool next() = 0;   // to the next record; false after the last
    [[nodiscard]] virtual QVariant value(int i) const = 0;
    // The current record's values (columnCount() of them) where the source keeps them, so a
    // large fill copies nothing; null when it has none to lend (value() is read instead).
    [[nodiscard]] virtual const QVariant* currentRow() const { return nullptr; }
    [[nodiscard]] virtual int rowCount() const { return -1; } // -1 when only a walk can tell
    // Why rewind() failed, when the source can tell (a query that stopped with an error); empty
    // otherwise.
    [[nodiscard]] virtual QString readError() const { return {}; }
};

// Records held in memory (also what a caller builds when it filters a query's rows).
class TVectorRows final : public TRowSource {
public:
    struct Column {
        QString name;
        Kind kind = Kind::Text;
    };
    TVectorRows(std::vector<Column> columns, std::vector<QVariantList> rows = {});
    void append(QVariantList row) { rows_.push_back(std::move(row)); }
    [[nodiscard]] int columnCount() const override { return int(columns_.size()); }
    [[nodiscard]] QString columnName(int i) const override { return columns_[size_t(i)].name; }
    [[nodiscard]] Kind columnKind(int i) const override { return columns_[size_t(i)].kind; }
    [[nodiscard]] bool rewind() override {
        pos_ = -1;
        return true;
    }
    [[nodiscard]] bool next() override { return ++pos_ < int(rows_.size()); }
    [[nodiscard]] QVariant value(int i) const override;
    [[nodiscard]] const QVariant* currentRow() const override;
    [[nodiscard]] int rowCount() const override { return int(rows_.size()); }

private:
    std::vector<Column> columns_;
    std::vector<QVariantList> rows_;
    int pos_ = -1;
};

class TExpXLSOLE {
public:
    using WorkFileNameFn = std::function<QString(const QString& stem, const QString& ext)>;
    using OpenDocumentFn = std::function<void(const QString& path)>;
    // Called by FillRows after each record but the first, with the records done and the rows
    // the fill writes; the form that passes it lets its windows repaint there.
    using ProgressFn = std::function<void(int done, int total)>;

    // workFileName gives a free work-file path (empty when there is none); openDocument
    // hands a finished workbook to the user's spreadsheet program.
    explicit TExpXLSOLE(WorkFileNameFn workFileName, OpenDocumentFn openDocument = {});
    ~TExpXLSOLE();
    TExpXLSOLE(const TExpXLSOLE&) = delete;
    TExpXLSOLE& operator=(const TExpXLSOLE&) = delete;

    // Reads the template into memory (it is never changed). An .xlsx template is taken
    // by its contents, whatever programMode says: its first sheet is kept and cells are set on it.
    [[nodiscard]] bool OpenTemplate(const QString& templatePath, bool programMode);
    void SelectSheet(int n); // 1-based; past the last sheet nothing changes
    [[nodiscard]] bool ReplaceText(const QString& name, const QVariant& value);
    [[nodiscard]] bool SetCell(int row, int col, const QVariant& value); // 1-based
    [[nodiscard]] bool FillRows(TRowSource& records);
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    [[nodiscard]] bool FinishWorkbook(bool show);

    // Direct workbook operations (1-based), between OpenTemplate and FinishWorkbook.
    [[nodiscard]] int SheetCount() const;
    [[nodiscard]] int ActiveSheet() const;
    [[nodiscard]] QString SheetName() const;
    [[nodiscard]] bool SetSheetName(const QString& name);
    [[nodiscard]] bool InsertSheetCopies(int sheet, int count); // copies of sheet placed right after it
    [[nodiscard]] bool DeleteSheets(int first, int count);
    [[nodiscard]] int LastRow() const; // 0 for an empty sheet
    [[nodiscard]] int LastCol() const;
    [[nodiscard]] QVariant CellValue(int row, int col) const; // double, QString, bool or invalid
    [[nodiscard]] QString CellText(int row, int col) const;

    // What FillRows writes for a number that is 0: the empty text after OpenTemplate.
    QVariant emptyValue;

    [[nodiscard]] bool isOpen() const { return backend_ != nullptr; }
    // True while an .xlsx template is filled: that side stands in for the spreadsheet program.
    [[nodiscard]] bool programMode() const;
    [[nodiscard]] QString workFile() const { return workFile_; }
    [[nodiscard]] QString lastError() const { return error_; }
    // The open Excel 97 workbook, for callers that work on it directly; null for an .xlsx.
    [[nodiscard]] xls::Workbook* workbook() const;

private:
    [[nodiscard]] bool requireOpen();
    [[nodiscard]] int lastRow0() const;
    [[nodiscard]] int lastCol0() const;

    WorkFileNameFn workFileName_;
    OpenDocumentFn openDocument_;
    ProgressFn progress_;
    std::unique_ptr<xls::FillBackend> backend_;
    QString workFile_;
    QString error_;
};
