// Whether another program holds a document open, and deleting a file only when nobody does.
#pragma once

#include <QString>

// True when another process holds a lock on the file (word processors and spreadsheet programs
// lock the documents they edit) or a lock file of an office suite stands beside it. A missing
// file is not in use.
[[nodiscard]] bool IsFileInUse(const QString& path);
// Deletes the file unless it is in use; true when no file of that name is left afterwards.
[[nodiscard]] bool DeleteUnlessInUse(const QString& path);
