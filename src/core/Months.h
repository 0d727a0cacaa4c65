// Working-month labels (MM.YYYY), their integer codes and the Romanian month names.
#pragma once

#include <QString>

// (month - 1) + 12 * year; 0 for a label that does not parse ("", "2022", "ab.cd").
int MonthCode(const QString& label);
// "MM.YYYY" of a code: month = code mod 12 + 1 (two digits), year = code div 12.
QString MonthLabel(int code);
// "ianuarie" ... "decembrie" for 1..12; empty otherwise.
QString MonthName(int month);
