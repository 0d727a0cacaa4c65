// Opening a generated document or a template for the clerk, with a message when nothing opens it.
#pragma once

#include <QString>

// Opens the file through the desktop (Seams::OpenDocument). When no program opens it, a warning
// box titled `title` says so and names the file; false then.
bool OpenDocumentOrSay(const QString& path, const QString& title);

// The warning's text for that file.
QString NoProgramText(const QString& path);
