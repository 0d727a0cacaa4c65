// Asking where an export goes: the last folder of its kind, the extension, and the replace question.
#pragma once

#include <QString>

class QWidget;

// The kinds of files the clerk saves, each remembering its own last folder (a workstation
// setting of its own). A new kind of export adds its line here and its row to the settings table.
enum class ExportKind { GridTable };

// The folder the save dialog of this kind opens in: the last one used when it still exists,
// else the user's documents folder.
QString LastExportFolder(ExportKind kind);

// Shows the save dialog (Seams::GetSaveFileName) on fileName in the kind's last folder. The
// extension (without the dot) is added when the chosen name has none. An existing file is
// replaced only after "Da" to the program's own question ("Nu" is the default and shows the
// dialog again). The folder is remembered for the kind. Empty when the clerk gave up.
QString AskExportFile(QWidget* parent, ExportKind kind, const QString& caption, const QString& fileName,
                      const QString& filter, const QString& extension);
