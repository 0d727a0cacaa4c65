// The program's one conversion between text and code page 1250, for every file it reads or writes.
#pragma once

#include <QByteArray>
#include <QString>

// The tables, settings files, month and reasons lists, RTF documents and grid exports all use
// these two, so a text reads and writes the same everywhere:
// - the comma-below letters the Romanian keyboard types (U+0218..U+021B) are stored as their
//   cedilla forms, the only ones the code page has;
// - any other character the code page lacks is written as '?', never as a control byte;
// - bytes the code page leaves undefined read back as U+FFFD.
namespace cp1250 {

[[nodiscard]] QByteArray encode(const QString& text);
[[nodiscard]] QString decode(const QByteArray& bytes);
[[nodiscard]] QString decode(const char* bytes, int len);

} // namespace cp1250
