// Working-month labels, codes and month names.
#include "Months.h"

#include <climits>

namespace {

// Whole number of plain digits (an optional sign allowed); false for anything else.
bool toInt(const QString& text, int* out) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9) return false;
    bool ok = false;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == u'-' || t[i] == u'+'))) return false;
    *out = t.toInt(&ok);
    return ok;
}

} // namespace

int MonthCode(const QString& label) {
    const qsizetype dot = label.indexOf(u'.');
    if (dot < 0) return 0;
    int month = 0, year = 0;
    if (!toInt(label.left(dot), &month) || !toInt(label.mid(dot + 1), &year)) return 0;
    // A year too large for a code is a label that does not parse, not an overflowed code.
    const qint64 code = qint64(month - 1) + 12 * qint64(year);
    return code < INT_MIN || code > INT_MAX ? 0 : int(code);
}

QString MonthLabel(int code) {
    const int month = code % 12 + 1;
    const int year = code / 12;
    return QStringLiteral("%1.%2").arg(month, 2, 10, QChar(u'0')).arg(year);
}

QString MonthName(int month) {
    static const char* const names[12] = {"ianuarie",   "februarie", "martie",    "aprilie",
                                          "mai",        "iunie",     "iulie",     "august",
                                          "septembrie", "octombrie", "noiembrie", "decembrie"};
    if (month < 1 || month > 12) return {};
    return QString::fromLatin1(names[month - 1]);
}
