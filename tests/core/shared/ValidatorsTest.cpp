// Tables of cases for the text routines and the validators of accounts, codes, phones, e-mails.
#include "Validators.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

TEST(TextRoutines, CleanTextLeavesSingleBlanksAndNoQuotes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Ion   \"Popescu\"  ", "Ion Popescu"},      {"\"\"", ""}, {"a\t\tb", "a b"},
        {"STR. \"1 MAI\"  NR. 3", "STR. 1 MAI NR. 3"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextRoutines, SearchesIgnoreCaseAndAccentsAndBothFormsOfSAndT) {
    const struct {
        const char* text;
        const char* prefix;
        bool found;
    } cases[] = {
        {"ŞTEFĂNESCU ION", "ȘTEF", true}, // comma below typed, cedilla stored
        {"ŞTEFĂNESCU ION", "ştef", true}, {"ŞTEFĂNESCU ION", "STEFANESCU", true},
        {"ŢĂRANU ANA", "țăr", true},      {"ÎNCEPUTU", "inc", true},
        {"POPA ION", "POPĂ", true},       {"POPA ION", "ION", false}, // begins with, not contains
        {"ȘERBAN", "SERBANESCU", false},  {"ANY", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeginsWithFolded(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix)), c.found)
            << c.text << " / " << c.prefix;
    EXPECT_EQ(SearchKey(QString::fromUtf8("Ștefăneşti-Ţară")), "stefanesti-tara");
}

TEST(TextRoutines, ReplaceAllDoesNotSearchInsertedText) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("abcabc", "bc", ""), "aa");
    EXPECT_EQ(ReplaceAll("xyz", "", "q"), "xyz");
    EXPECT_EQ(ReplaceAll("[NUME] si [NUME]", "[NUME]", "Ana"), "Ana si Ana");
}

TEST(TextRoutines, RoundHalfUpTruncatesAfterAddingAHalf) {
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    EXPECT_EQ(RoundHalfUp(2.4999), 2);
    EXPECT_EQ(RoundHalfUp(0.0), 0);
    EXPECT_EQ(RoundHalfUp(-2.7), -2); // trunc(-2.2)
    EXPECT_EQ(RoundHalfUp(1234567.5), 1234568);
}

TEST(CheckIban, CleansAccountAndFindsBank) {
    const struct {
        const char* typed;
        const char* cleaned;
        bool ok;
        const char* bank;
    } cases[] = {
        {"RO49AAAA1B31007593840000", "RO49AAAA1B31007593840000", true, ""},
        {"ro49 aaaa 1b31 0075 9384 0000", "RO49AAAA1B31007593840000", true, ""},
        {"RO66BACX0000001234567890", "RO66BACX0000001234567890", true, "UNICREDIT TIRIAC BANK SA"},
        {"ro66-bacx-0000-0012-3456-7890", "RO66BACX0000001234567890", true, "UNICREDIT TIRIAC BANK SA"},
        // Wrong check digits: false, yet the bank is still named.
        {"RO67BACX0000001234567890", "RO67BACX0000001234567890", false, "UNICREDIT TIRIAC BANK SA"},
        {"RO52TREZ0000000000000000", "RO52TREZ0000000000000000", false, "TREZORERIA STATULUI"},
        {"RO47TREZ0000000000000000", "RO47TREZ0000000000000000", true, "TREZORERIA STATULUI"},
        // 24 characters of another country.
        {"DE89370400440532013000XX", "DE89370400440532013000XX", false, ""},
        {"ROXXBACX0000001234567890", "ROXXBACX0000001234567890", false, ""},
        {"RO66BACX000000123456789", "RO66BACX000000123456789", false, ""},
        {"", "", false, ""},
    };
    for (const auto& c : cases) {
        QString account = QString::fromUtf8(c.typed);
        QString bank = "stale";
        EXPECT_EQ(CheckIban(account, &bank), c.ok) << c.typed;
        EXPECT_EQ(account, QString::fromUtf8(c.cleaned)) << c.typed;
        EXPECT_EQ(bank, QString::fromUtf8(c.bank)) << c.typed;
    }
}

TEST(CheckIban, BankTableHasEveryCodeOnce) {
    const auto& table = BankCodes();
    ASSERT_EQ(table.size(), 38u);
    EXPECT_EQ(table.front().first, "NBOR");
    EXPECT_EQ(table.back().first, "REVO");
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].first, table[j].first);
}

TEST(CheckPhone, TenDigitsWithKnownPrefix) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"0744 123 456", true},  {"0744123456", true},  {"0264-123-456", true}, {"0312345678", true},
        {"0112345678", true},    {"0812345678", false}, {"074412345", false},   {"07441234567", false},
        {"+40744123456", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckPhone(c.text), c.ok) << c.text;
}

TEST(CheckEmail, ShapeRules) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"ion.pop@gmail.com", true}, {"abc@yahoo.ro", true},   {"primaria_x@gmail.com", true},
        {"ab@gmail.com", false},   // two characters before the at sign
        {"abc@gmail.info", false}, // a four-letter last part
        {"abc@a.ro", false},       // fewer than five characters after it
        {"abc@mail.co.uk", false}, // the part after the first point is "co.uk"
        {"abcgmail.com", false},     {"abc@gm@il.com", false}, {"ion pop@gmail.com", false},
        {"abc@gmailcom", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckEmail(c.text), c.ok) << c.text;
}

TEST(CheckFiscalCode, CheckDigitAndShape) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"123456789", true}, // weighted sum 123, check digit 9
        {"RO123456789", true}, {"ro 1234 56789", true}, {"123456788", false},   {"18", false},
        {"1", false},          {"1234A6789", false},    {"12345678901", false}, {"", false},
        {"RO", false},         {"0000000000", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFiscalCode(c.text), c.ok) << c.text;
}

TEST(PersonalCode, CorrectBirthDateAndSex) {
    // Codes with the published check digit; first digits 5 and 6 are born from 2000 on.
    const struct {
        const char* cnp;
        bool ok;
        QDate born;
        const char* sex;
    } cases[] = {
        {"1800101221144", true, QDate(1980, 1, 1), "masculin"},
        {"2960229400011", true, QDate(1996, 2, 29), "feminin"},
        {"5010203123454", true, QDate(2001, 2, 3), "masculin"},
        {"6040506123451", true, QDate(2004, 5, 6), "feminin"},
        {"1800101221145", false, QDate(1980, 1, 1), "masculin"}, // check digit
        {"3800101221148", false, QDate(1980, 1, 1), "feminin"},  // first digit 3
        {"4800101221141", false, QDate(1980, 1, 1), "feminin"},  // first digit 4
        {"1800230221141", false, QDate(1900, 1, 1), "masculin"}, // 30 February
        {"180010122114", false, QDate(1980, 1, 1), "masculin"},  // 12 digits
        {"180010", false, ZeroDate(), "masculin"},
        {"18a0101221144", false, ZeroDate(), "masculin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CnpCorrect(c.cnp, false), c.ok) << c.cnp;
        EXPECT_EQ(CnpBirthDate(c.cnp), c.born) << c.cnp;
        EXPECT_EQ(CnpSex(c.cnp), c.sex) << c.cnp;
    }
    EXPECT_TRUE(CnpCorrect("", true));
    EXPECT_FALSE(CnpCorrect("", false));
    EXPECT_EQ(CnpSex(""), "masculin");
}
