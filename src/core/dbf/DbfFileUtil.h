// Small helpers the table file and its structural rewrites share: how paths show in messages, failing with
// one.
#pragma once

#include <QDir>
#include <QString>

namespace dbf::fileutil {

// A path as the user's system writes it, for messages.
inline QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Sets the message (when asked for) and returns false.
inline bool fail(QString* error, const QString& m) {
    if (error) *error = m;
    return false;
}

} // namespace dbf::fileutil
