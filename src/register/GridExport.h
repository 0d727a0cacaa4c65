// Writing a grid as shown (visible columns, titles, rows) to the table export formats.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What the grid shows: column titles and rows of values. A value is a QString, a number
// (qint64 or double, written with a point), a QDate (written dd.MM.yyyy) or null (empty).
struct ExportGrid {
    QStringList titles;
    QList<int> decimals; // per column: decimals of a real number (default 2)
    QList<QVariantList> rows;
    QString title; // document title (HTML, RTF, Word)
};

enum class ExportFormat { Html, Excel, Word, Text, Csv, Tab, Rtf, Dif, Sylk, Clipboard };

// In the order the export dialog offers them; Excel is the preselected one.
QList<ExportFormat> ExportFormats();
QString ExportFormatName(ExportFormat f);      // "Excel (*.xls)" ...
QString ExportFormatExtension(ExportFormat f); // "xls"; empty for the clipboard

// A cell as the grid shows it.
QString ExportCellText(const QVariant& v, int decimals = 2);

// The file contents of every format but Excel and the clipboard. Texts are CP1250 with CR LF,
// except HTML, which is UTF-8 and says so.
QByteArray ExportBytes(const ExportGrid& grid, ExportFormat f);
// The tab-separated text the clipboard receives.
QString ExportClipboardText(const ExportGrid& grid);
// Writes the file (an Excel 97 workbook for Excel), replacing an existing one only once the new
// one is complete. False with a message on error.
[[nodiscard]] bool ExportToFile(const ExportGrid& grid, ExportFormat f, const QString& path,
                                QString* error = nullptr);
