// Shape and check-digit tests for the bank account, fiscal code, personal numeric code, phone, e-mail.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The bank codes (characters 5 to 8 of a Romanian IBAN) with their bank names, in lookup order.
const std::vector<std::pair<QString, QString>>& BankCodes();

// Romanian IBAN test (mod 97 = 1). The account is cleaned in place (capitals, only A-Z and 0-9);
// for a 24-character "RO" account the bank name is found even when the check fails.
[[nodiscard]] bool CheckIban(QString& account, QString* bank = nullptr);

// Exactly ten digits (other characters ignored) beginning with 07, 03, 02 or 01.
[[nodiscard]] bool CheckPhone(const QString& text);

// At least three characters before the first at sign, five after it, only letters, digits,
// "-", "." and "_" on both sides, and a two- or three-character part after the first "."
// that follows the at sign.
[[nodiscard]] bool CheckEmail(const QString& text);

// Check digit of the Romanian fiscal identification code; a leading "RO" and blanks are allowed.
[[nodiscard]] bool CheckFiscalCode(const QString& text);

// Personal numeric code (13 digits). An empty code counts as correct exactly when acceptEmpty.
[[nodiscard]] bool CnpCorrect(const QString& cnp, bool acceptEmpty);

// The zero date of the date engine (30.12.1899), returned when a code holds no birth date.
inline QDate ZeroDate() {
    return QDate(1899, 12, 30);
}

// Birth date of digits 2-7; 1 January 1900 when those digits are no real date; ZeroDate() when the
// code is shorter than 7 characters or the digits are not numbers.
QDate CnpBirthDate(const QString& cnp);

// "masculin" for an empty code or a first digit 1, 5, 7 or 9; else "feminin".
QString CnpSex(const QString& cnp);
