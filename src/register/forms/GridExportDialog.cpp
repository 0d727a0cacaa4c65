// TExportTabelF and the export's steps: format, file name, writing, report.
#include "GridExportDialog.h"

#include "ExportFileDialog.h"
#include "FormKeys.h"
#include "RegisterUi.h"
#include "Seams.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

TExportTabelF::TExportTabelF(QWidget* parent) : QDialog(parent) {
    ui::InitDialog(this, QStringLiteral("ExportTabelF"), QStringLiteral("Exporta tabel"));
    QLabel* label = ui::BoldLabel(QStringLiteral("Alegeti formatul"), this);
    Formats = new QListWidget(this);
    Formats->setObjectName(QStringLiteral("Formats"));
    for (ExportFormat f : ExportFormats()) {
        auto* item = new QListWidgetItem(ExportFormatName(f), Formats);
        item->setData(Qt::UserRole, int(f));
    }
    Formats->setMinimumHeight(Formats->sizeHintForRow(0) * int(ExportFormats().size()) + 8);
    label->setBuddy(Formats);
    BitBtn1 = ui::IconButton(this, QStyle::SP_DialogSaveButton, QStringLiteral("&Exporta"));
    BitBtn1->setDefault(true);
    BitBtn2 = ui::IconButton(this, QStyle::SP_DialogCancelButton, QStringLiteral("&Renunt"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Formats);
    layout->addLayout(ui::ButtonRow({BitBtn1, BitBtn2}));
    setMinimumWidth(300);
    FormKeys::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Formats, &QListWidget::itemActivated, this, &QDialog::accept);
}

void TExportTabelF::prepare() {
    Formats->setCurrentRow(0); // Excel
    Formats->setFocus();
}

ExportFormat TExportTabelF::chosen() const {
    const QListWidgetItem* item = Formats->currentItem();
    return item ? ExportFormat(item->data(Qt::UserRole).toInt()) : ExportFormat::Excel;
}

bool TExportTabelF::AskFormat(ExportFormat& format) {
    prepare();
    if (exec() != QDialog::Accepted) return false;
    format = chosen();
    return true;
}

bool ExportGridInteractive(const ExportGrid& grid, const QString& defaultName, QWidget* parent,
                           TExportTabelF* dialog) {
    ExportFormat format = ExportFormat::Excel;
    if (!dialog->AskFormat(format)) return false;
    const QString title = QStringLiteral("Exporta tabel");
    if (format == ExportFormat::Clipboard) {
        QApplication::clipboard()->setText(ExportClipboardText(grid));
        ui::ShowInfo(title, QStringLiteral("\rTabelul a fost copiat in clipboard."));
        return true;
    }
    const QString ext = ExportFormatExtension(format);
    const QString path = AskExportFile(parent, ExportKind::GridTable, title, defaultName + u'.' + ext,
                                       ExportFormatName(format), ext);
    if (path.isEmpty()) return false;
    QString error;
    if (!ExportToFile(grid, format, path, &error)) {
        ui::ShowError(title, QStringLiteral("\rTabelul nu a putut fi exportat.\r") + error);
        return false;
    }
    ui::ShowInfo(title,
                 QStringLiteral("\rTabelul a fost exportat in fisierul\r") + QDir::toNativeSeparators(path));
    return true;
}
