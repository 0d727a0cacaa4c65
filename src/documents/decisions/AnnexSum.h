// Adds the count blocks of several annex 23 or 24 workbooks into a copy of the first one.
#pragma once

#include <QString>
#include <QStringList>

// The annex number a workbook declares: the last two characters of cell O1 of its first sheet
// as a whole number; 0 when the file cannot be read or O1 holds no such number.
[[nodiscard]] int ReadAnnexNumber(const QString& path);

// True when both names lead to the same file (links and relative names resolved).
[[nodiscard]] bool SameFile(const QString& a, const QString& b);

// Why a file cannot join the list of annex n (already holding `list`): the message box text,
// empty when it can.
QString AnnexAddProblem(const QStringList& list, const QString& path, int annex);

// Sums the count block (rows 9 to 32, columns D to N) of every file into a copy of the first,
// written to dest: each cell that is not blank in the first file gets the sum of the whole
// numbers of that cell over all files; blank cells stay blank. The files are only read.
[[nodiscard]] bool SumAnnexes(const QStringList& files, const QString& dest, QString* error);
