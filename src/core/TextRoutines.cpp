// Small text routines shared by every form: cleaning user text, replacing substrings, rounding.
#include "TextRoutines.h"

#include "Collation.h"

#include <cmath>

QString CleanText(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('"'), QLatin1Char(' '));
    // simplified() trims and folds every run of white space (tabs too) into one blank.
    return s.simplified();
}

QString ReplaceAll(const QString& text, const QString& what, const QString& with) {
    if (what.isEmpty()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(what, from);
        if (at < 0) break;
        out += QStringView(text).mid(from, at - from);
        out += with;
        from = at + what.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

qint64 RoundHalfUp(double x) {
    return static_cast<qint64>(std::trunc(x + 0.5));
}

QString SearchKey(const QString& text) {
    QString key(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        key[i] = sql::BaseLetter(text[i]);
    return key;
}

bool BeginsWithFolded(const QString& text, const QString& prefix) {
    return SearchKey(text).startsWith(SearchKey(prefix));
}
