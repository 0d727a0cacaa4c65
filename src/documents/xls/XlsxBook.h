// The .xlsx side of the workbook engine: a template's first sheet read with its formats, cells set, a new
// file written.
#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <vector>

namespace xls {

class XlsxBook {
public:
    // What the template's cell format says, in the terms the writer can reproduce.
    struct Style {
        QString font;
        double size = 0; // 0: the writer's default
        bool bold = false, italic = false, strike = false;
        int underline = 0;          // 0 none, 1 single, 2 double
        quint32 color = 0;          // font colour, RGB; 0 automatic
        quint32 fill = 0;           // solid fill colour, RGB | 1 << 24 when set
        int numFmtId = 0;           // built-in format, when numFmt is empty
        QString numFmt;             // custom format code
        int hAlign = 0, vAlign = 0; // writer's alignment constants, 0 none
        bool wrap = false;
        int border[4] = {0, 0, 0, 0}; // left, right, top, bottom in the writer's styles
    };

    // Reads the first sheet of an .xlsx template: its name, cells, formulas, formats,
    // column widths, row heights and merged ranges. The file is not changed.
    [[nodiscard]] bool openTemplate(const QString& path, QString* error);
    // Writes a new .xlsx with everything kept and set since; never replaces a file.
    [[nodiscard]] bool save(const QString& path, QString* error) const;

    [[nodiscard]] QString sheetName() const { return sheetName_; }
    [[nodiscard]] int lastRow() const; // 0-based, -1 when empty
    [[nodiscard]] int lastCol() const;
    [[nodiscard]] QVariant value(int row, int col) const; // a formula cell gives its last computed value
    [[nodiscard]] bool isFormula(int row, int col) const;
    [[nodiscard]] const Style* styleAt(int row, int col) const; // nullptr for a cell without a format
    // QString, number, bool or null; the cell keeps its format, a formula there is replaced.
    [[nodiscard]] bool setValue(int row, int col, const QVariant& v, QString* error);
    // count copies of row placed at row, the rows from row down moved below them; formulas,
    // heights and merges follow, and a range that ends in a moved row grows with it.
    [[nodiscard]] bool insertRowCopies(int row, int count, QString* error);

private:
    struct Cell {
        QVariant value;
        QString formula; // without '='; empty for a constant
        int style = -1;  // index into styles_, -1 none
    };
    struct Merge {
        int r1, c1, r2, c2;
    };
    [[nodiscard]] static quint64 key(int r, int c) { return quint64(r) << 14 | quint64(c); }

    QString sheetName_ = QStringLiteral("Sheet1");
    std::map<quint64, Cell> cells_;
    std::vector<Style> styles_;
    std::map<int, double> rowHeights_; // custom heights by row
    struct ColWidth {
        int first, last;
        double width;
        bool hidden;
    };
    std::vector<ColWidth> colWidths_;
    std::vector<Merge> merges_;
};

} // namespace xls
