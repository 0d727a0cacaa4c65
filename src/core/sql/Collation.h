// The Romanian collation of the engine ("RO") and the letter folding that searches share with it.
#pragma once

#include <QChar>
#include <QStringView>

struct sqlite3;

namespace sql {

// The collation's name in SQL: ORDER BY SUBSEMN COLLATE RO.
inline constexpr const char* kRomanianCollation = "RO";

// Registers "RO" on the connection; Database does it for every connection it opens.
bool RegisterRomanianCollation(sqlite3* db);

// Romanian alphabetical order: A Ă Â B ... I Î ... S Ș T Ț ... Z, letter case ignored at first,
// ş and ș (cedilla and comma below) the same letter, ţ and ț too, other accented letters after
// their base letter's ties. Equal texts only compare equal when they are the same characters.
int CompareRomanian(QStringView a, QStringView b);

// The letter a search compares: lower case, without any accent (ă â -> a, î -> i, ș ş -> s,
// ț ţ -> t, é -> e). Characters that are not letters come back as they are.
QChar BaseLetter(QChar c);

} // namespace sql
