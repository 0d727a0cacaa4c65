// PickFolder, the folder-browsing dialog over the program's windows, and two folder helpers.
#pragma once

#include <QString>

class QWidget;

// Shows the folder dialog titled `title`, opened on `path` when that is an existing folder (an
// invalid path is emptied first). True with the chosen folder (no trailing separator) in `path`
// when the user confirms; false, with `path` as it then stands, when cancelled.
bool PickFolder(const QString& title, QString& path, QWidget* parent = nullptr);

// True when `path` names an existing folder.
bool FolderExists(const QString& path);

// Creates the folder with all its missing parents; true when it exists afterwards.
bool ForceFolder(const QString& path);
