// The stored form of the administrator password and the comparison of a typed password with it.
#pragma once

#include <QByteArray>
#include <QString>

// The scrambled bytes of a password (its characters as single code-page 1250 bytes).
// The same password gives the same bytes on every run and platform, so that passwords
// already stored in a settings file keep working.
QByteArray ScrambleBytes(const QByteArray& password);

// Scramble(password) as the settings file holds it: the scrambled bytes read as code page 1250.
QString Scramble(const QString& password);

// True when the typed password scrambles to the stored text, which is the value as the settings
// file gave it back. The scrambled text is compared as the file reads a value back (trimmed, one
// pair of enclosing quotes removed), since it may begin or end with a blank or a quote.
[[nodiscard]] bool PasswordMatches(const QString& typed, const QString& stored);
