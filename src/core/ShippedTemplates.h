// Whether a data-folder template is a copy the program shipped, unedited (hashes carried in the resources).
#pragma once

#include <QString>

// True when the file's bytes are, byte for byte, one of the versions of a template of that file
// name (letter case ignored) that the program has ever shipped. False for an edited copy, a
// missing or unreadable file, and when the program carries no list (resources not registered).
bool IsShippedTemplateCopy(const QString& path);

// Replaces `path` by the bytes of `resource` through a work file beside it, so that a failure
// leaves the old file whole. False when the resource or the file cannot be read or written.
bool ReplaceWithResource(const QString& path, const QString& resource);
