// The .xlsx output of the workbook engine: a template's first row kept, cells set, file written.
#pragma once

#include <QString>
#include <QVariant>

#include <map>

namespace xls {

class XlsxBook {
public:
    // Reads the first sheet's name and its first row from an .xlsx template.
    bool openTemplate(const QString& path, QString* error);
    // Writes a new .xlsx with the kept row and every cell set since; never replaces a file.
    bool save(const QString& path, QString* error) const;

    QString sheetName() const { return sheetName_; }
    int lastRow() const; // 0-based, -1 when empty
    int lastCol() const;
    QVariant value(int row, int col) const;
    bool setValue(int row, int col, const QVariant& v, QString* error); // QString, number or null
    bool insertRowCopies(int row, int count, QString* error);

private:
    static quint32 key(int r, int c) { return quint32(r) << 14 | quint32(c); }
    QString sheetName_ = QStringLiteral("Sheet1");
    std::map<quint32, QVariant> cells_;
    int headerRows_ = 0;
};

} // namespace xls
