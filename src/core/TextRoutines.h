// Small text routines shared by every form: cleaning user text, replacing substrings, rounding.
#pragma once

#include <QString>
#include <QtGlobal>

// Trimmed, double quotes turned into blanks, runs of blanks reduced to one blank.
// Every name or text typed by the user passes through it before it is stored.
QString CleanText(const QString& text);

// Every occurrence of `what` replaced by `with`, left to right; inserted text is not searched
// again. An empty `what` leaves the text unchanged.
QString ReplaceAll(const QString& text, const QString& what, const QString& with);

// trunc(x + 0.5), the rounding the amounts of the register use.
qint64 RoundHalfUp(double x);

// What a search compares: lower case, without accents, ş and ș alike (both fold to s), ţ and ț
// alike. "ŞTEFĂNESCU", "Ștefănescu" and "stefanescu" give the same key.
QString SearchKey(const QString& text);
// Whether text begins with prefix, letter case and accents ignored (the searches' rule).
bool BeginsWithFolded(const QString& text, const QString& prefix);
