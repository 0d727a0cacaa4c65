// Fills a copy of an .xlsx template: every zip part kept byte for byte except the first sheet, whose rows
// from a given row on are written anew.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace xls {

class XlsxTemplateCopy {
public:
    // Reads every part of the template into memory and finds its first sheet. The template
    // file is not changed.
    [[nodiscard]] bool open(const QString& templatePath, QString* error);

    [[nodiscard]] QString sheetName() const { return sheetName_; }
    [[nodiscard]] QString sheetPart() const { return sheetPart_; } // e.g. "xl/worksheets/sheet1.xml"
    // Text of a cell the template holds above the rows written (shared, inline or plain value);
    // empty when there is none. 1-based.
    [[nodiscard]] QString templateText(int row, int col) const;
    [[nodiscard]] int templateColumns() const { return lastTemplateCol_; } // widest template row, 1-based

    // The rows the result holds from firstRow (1-based) on, replacing the template's rows there.
    // Each value is a text (written as text), a number (written as a number) or null (no value;
    // the cell keeps the format of its column). Each cell takes the format of the template's
    // cell in row firstRow and the same column, else its column's format; each row takes the
    // height and format of the template's row firstRow.
    void setRows(int firstRow, std::vector<QVariantList> rows);

    // The finished workbook as the bytes of an .xlsx file.
    [[nodiscard]] bool build(QByteArray* out, QString* error) const;

private:
    struct Part {
        QString name;
        QByteArray data;
        QDateTime modified; // invalid: none stored
    };
    [[nodiscard]] QByteArray sheetXml() const;

    std::vector<Part> parts_;
    int sheetIndex_ = -1;
    QString sheetName_, sheetPart_;
    std::vector<QString> shared_;
    int lastTemplateCol_ = 0;
    int firstRow_ = 0;
    std::vector<QVariantList> rows_;
};

// "A" for column 1, "AA" for 27.
[[nodiscard]] QString ColumnLetters(int col);

} // namespace xls
