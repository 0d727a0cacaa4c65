// Shape and check-digit tests for the bank account, fiscal code, personal numeric code, phone, e-mail.
#include "Validators.h"

namespace {

bool allDigits(QStringView s) {
    // An empty run is refused here, since the loop below would accept it. Only ASCII digits pass,
    // so a digit of another script makes the text fail.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Needs a valid index and an ASCII digit there. The callers make sure of both first, through
// allDigits or by building the string themselves.
int digitAt(const QString& s, qsizetype i) {
    return s.at(i).unicode() - '0';
}

bool emailChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_';
}

// Year of the birth date from the first digit: 5 and 6 are born from 2000 on, the others before.
int centuryFor(QChar first) {
    return (first == QLatin1Char('5') || first == QLatin1Char('6')) ? 2000 : 1900;
}

} // namespace

const std::vector<std::pair<QString, QString>>& BankCodes() {
    // Built once at the first call, so the returned reference stays valid for the rest of the run.
    // CheckIban searches it from the top and stops at the first match.
    static const std::vector<std::pair<QString, QString>> table = {
        {"NBOR", "BANCA NATIONALA A ROMANIEI (BNR)"},
        {"ABNA", "ABN AMRO BANK ROMANIA"},
        {"BUCU", "ALPHA BANK ROMANIA SA"},
        {"ARBL", "ANGLO ROMANIAN BANK LTD"},
        {"MIND", "ATE BANK ROMANIA SA"},
        {"BPOS", "BANCPOST SA"},
        {"CARP", "BANCA COMERCIALA CARPATICA SA"},
        {"RNCB", "BANCA COMERCIALA ROMANA SA (BCR)"},
        {"DARO", "BANCA CR FIRENZE ROMANIA SA"},
        {"BROM", "BANCA DI ROMA SPA ITALIA - SUCURSALA BUCURESTI"},
        {"BITR", "BANCA ITALO ROMENA SPA"},
        {"BRDE", "BANCA ROMANA PENTRU DEZVOLTARE (BRD)"},
        {"BRMA", "EXIM BANCA ROMANEASCA"},
        {"BTRL", "BANCA TRANSILVANIA SA"},
        {"DAFB", "BANK LEUMI ROMANIA SA"},
        {"MIRB", "BLOM BANK EGYPT SAE EGYPT - SUCURSALA ROMANIA"},
        {"CECE", "CASA DE ECONOMII SI CONSEMNATIUNI CEC SA"},
        {"CITI", "CITIBANK SA"},
        {"FNNB", "CREDIT EUROPE BANK SA"},
        {"BSEA", "EMPORIKI BANK SA"},
        {"EXIM", "EXIM BANCA ROMANEASCA"},
        {"UGBI", "GARANTIBANK INTERNATIONAL NV"},
        {"HVBL", "HVB BANCA PENTRU LOCUINTE"},
        {"INGB", "ING BANK NV"},
        {"BREL", "LIBRA BANK SA"},
        {"CRDZ", "MKB ROMEXTERRA BANK SA"},
        {"OTPV", "OTP BANK ROMANIA SA"},
        {"PIRB", "PIRAEUS BANK ROMANIA SA"},
        {"PORL", "PORSCHE BANK ROMANIA SA"},
        {"MIRO", "PROCREDIT BANK"},
        {"RZBL", "RAIFFEISEN BANCA PT LOCUINTE SA"},
        {"RZBR", "RAIFFEISEN BANK SA"},
        {"ROIN", "ROMANIAN INTERNATIONAL BANK SA"},
        {"WBAN", "SANPAOLO IMI BANK ROMANIA SA"},
        {"TREZ", "TREZORERIA STATULUI"},
        {"BACX", "UNICREDIT TIRIAC BANK SA"},
        {"VBBU", "VOLKSBANK ROMANIA SA"},
        {"REVO", "REVOLUT BANK UAB"},
    };
    return table;
}

bool CheckIban(QString& account, QString* bank) {
    // Cleared before any test, so a refused account or an unknown bank code leaves an empty name
    // and not one from an earlier call.
    if (bank) bank->clear();
    QString cleaned;
    cleaned.reserve(account.size());
    for (QChar c : account.toUpper()) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) cleaned += c;
    }
    // Handed back before the tests, so the caller's text changes even when the result is false:
    // "ro49 aaaa" becomes "RO49AAAA".
    account = cleaned;
    // The length test comes first because the slices below count on 24 characters.
    if (cleaned.size() != 24 || !cleaned.startsWith(QLatin1String("RO")) ||
        !allDigits(QStringView(cleaned).mid(2, 2)))
        return false;

    // Country and check digits go to the end, letters become 10..35.
    const QString moved = cleaned.mid(4) + cleaned.left(4);
    QString digits;
    for (QChar c : moved) {
        // Only A-Z and 0-9 are left after cleaning, so what is not a digit is a capital: "RO"
        // becomes "2724".
        if (c.isDigit())
            digits += c;
        else
            digits += QString::number(c.unicode() - 'A' + 10);
    }
    // The number is far too long for an integer type, so its remainder is carried along two digits
    // at a time; the largest step, 96 * 100 + 99, fits an int. For 12345: 1234 leaves 70, then 705
    // leaves 26.
    int remainder = 0;
    qsizetype i = 0;
    for (; i + 1 < digits.size(); i += 2)
        remainder = (remainder * 100 + digitAt(digits, i) * 10 + digitAt(digits, i + 1)) % 97;
    // An odd count of digits leaves one over, which moves the remainder by one place only.
    if (i < digits.size()) remainder = (remainder * 10 + digitAt(digits, i)) % 97;

    // An unknown bank code does not fail the account; the result depends on the remainder alone.
    const QString code = cleaned.mid(4, 4);
    for (const auto& [c, name] : BankCodes()) {
        if (c == code) {
            if (bank) *bank = name;
            break;
        }
    }
    return remainder == 1;
}

bool CheckPhone(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    // Counted after the separators are dropped: "0721.234.567" has ten digits, while "+40 721 234
    // 567" has eleven and is refused.
    if (digits.size() != 10) return false;
    for (const char* prefix : {"07", "03", "02", "01"})
        if (digits.startsWith(QLatin1String(prefix))) return true;
    return false;
}

bool CheckEmail(const QString& text) {
    // Without an at sign the position is -1, which the next test refuses too.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 3) // fewer than three characters before the at sign
        return false;
    if (text.size() - at - 1 < 5) return false;
    // The first at sign is skipped by its position; a second one is not in emailChar's set and
    // fails here.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != at && !emailChar(text.at(i))) return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'), at + 1);
    if (dot < 0) return false;
    const qsizetype tail = text.size() - dot - 1;
    return tail == 2 || tail == 3;
}

bool CheckFiscalCode(const QString& text) {
    QString s = text.toUpper();
    s.remove(QLatin1Char(' '));
    if (s.size() < 3) return false;
    // Drops any leading characters that are not digits, not just "RO", so the length has to be
    // tested again afterwards.
    while (!s.isEmpty() && !s.front().isDigit())
        s.remove(0, 1);
    if (!allDigits(s) || s.size() > 10 || s.size() < 3) return false;
    // Zeros on the left bring the check digit to index 9 and each other digit under its weight,
    // however short the code is. For 124 the sum is 1 * 3 + 2 * 2 = 7, and 70 % 11 = 4 matches the
    // last digit.
    s = s.rightJustified(10, QLatin1Char('0'));
    static const int weights[9] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digitAt(s, i) * weights[i];
    // A remainder of 10 has no single digit, so the outer % 10 turns it into 0.
    return digitAt(s, 9) == ((sum * 10) % 11) % 10;
}

bool CnpCorrect(const QString& cnp, bool acceptEmpty) {
    if (cnp.isEmpty()) return acceptEmpty;
    if (cnp.size() != 13 || !allDigits(cnp)) return false;
    const QChar first = cnp.front();
    if (!QStringLiteral("1256789").contains(first)) return false;
    // QDate itself rejects impossible days such as 30 February, so month and day need no range
    // test here.
    const QDate born(centuryFor(first) + cnp.mid(1, 2).toInt(), cnp.mid(3, 2).toInt(), cnp.mid(5, 2).toInt());
    if (!born.isValid()) return false;
    static const int weights[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digitAt(cnp, i) * weights[i];
    const int s = sum % 11;
    // A remainder of 10 counts as check digit 1: a sum of 120 gives 1, a sum of 121 gives 0.
    return digitAt(cnp, 12) == (s == 10 ? 1 : s);
}

QDate CnpBirthDate(const QString& cnp) {
    // Seven digits are enough, so an unfinished code already gives a date: "1800101" is 1 January
    // 1980. The check digit is not looked at.
    if (cnp.size() <= 6 || !allDigits(QStringView(cnp).left(7))) return ZeroDate();
    const QDate born(centuryFor(cnp.front()) + cnp.mid(1, 2).toInt(), cnp.mid(3, 2).toInt(),
                     cnp.mid(5, 2).toInt());
    return born.isValid() ? born : QDate(1900, 1, 1);
}

QString CnpSex(const QString& cnp) {
    // The empty test must stay first, because front() needs at least one character.
    if (cnp.isEmpty() || QStringLiteral("1579").contains(cnp.front())) return QStringLiteral("masculin");
    return QStringLiteral("feminin");
}
