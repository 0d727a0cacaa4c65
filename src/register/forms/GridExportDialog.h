// TExportTabelF: the dialog of the table export, asking the format (Excel preselected).
#pragma once

#include "GridExport.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class TExportTabelF final : public QDialog {
    Q_OBJECT
public:
    explicit TExportTabelF(QWidget* parent = nullptr);

    // Shows the formats with Excel selected; true with the chosen one in format.
    bool AskFormat(ExportFormat& format);
    void prepare();
    ExportFormat chosen() const;

    QListWidget* Formats = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Exporta"
    QPushButton* BitBtn2 = nullptr; // "&Renunt"
};

// The whole export of a grid: the format, then for a file the save dialog (through the seam),
// the file written and the result shown; for the clipboard the text put there. True when done.
bool ExportGridInteractive(const ExportGrid& grid, const QString& defaultName, QWidget* parent,
                           TExportTabelF* dialog);
