// Tests of cell coding and column lists: number formatting, rounding, overflow, dates, code pages.
#include "DbfTestUtil.h"

#include <clocale>

using namespace dbf;
using namespace dbftest;

namespace {

// Builds a lone column definition. Offset 1 leaves byte 0 for the record's delete flag, so the
// buffers in these tests are one byte longer than the field. The name COL is the one encoded()
// looks for in error messages.
FieldDef field(FieldType t, int width, int decimals = 0) {
    FieldDef f;
    f.name = "COL";
    f.type = t;
    f.width = width;
    f.decimals = decimals;
    f.offset = 1;
    return f;
}

const TextCodec& cp1250() {
    return TextCodec::forName("windows-1250");
}

// Encodes into a record prefilled with '#'; returns the field bytes, or "ERR" on an error.
std::string encoded(const FieldDef& f, const QVariant& v) {
    // The '#' fill makes a byte that the encoder forgets to write show up in the result, where
    // blanks would hide it.
    std::string rec(size_t(1 + f.width), '#');
    QString error;
    // A failed encode must name the column and leave the record untouched, so a caller can reject
    // one value without having to restore the buffer.
    if (!encodeCell(f, cellOf(v), cp1250(), rec.data(), &error)) {
        EXPECT_TRUE(error.contains("COL")) << error.toStdString();
        EXPECT_EQ(rec, std::string(size_t(1 + f.width), '#')) << "buffer changed on error";
        return "ERR";
    }
    return rec.substr(1);
}

// One value and the exact field bytes expected for it, padding included, or "ERR" where encoding
// must fail.
struct EncodeCase {
    FieldType type;
    int width, decimals;
    QVariant value;
    std::string stored;
};

TEST(DbfCell, EncodesNumbersDatesAndFlagsExactly) {
    // Numbers that do not fit are errors, while text that is too long is cut to the width. For
    // example, 999.995 with two decimals rounds to 1000.00, which is 7 characters and fails in
    // width 6. 1e14 with four decimals takes 15 + 1 + 4 = 20 characters and just fits, and 1e15
    // needs 21. An invalid value gives blanks in each type listed here. A date has to come as
    // text: the number 20220131 is refused, although the same digits as text would pass.
    const EncodeCase cases[] = {
        {FieldType::Numeric, 10, 2, 1234.5, "   1234.50"},
        {FieldType::Numeric, 10, 2, -0.5, "     -0.50"},
        {FieldType::Numeric, 10, 2, 2.675, "      2.68"}, // the decimal the user meant, not the binary
        {FieldType::Numeric, 10, 2, 1.005, "      1.01"},
        {FieldType::Numeric, 10, 2, -1.005, "     -1.01"}, // half away from zero
        {FieldType::Numeric, 10, 2, -0.004, "      0.00"}, // no negative zero
        {FieldType::Numeric, 10, 2, 9.995, "     10.00"},
        {FieldType::Numeric, 10, 2, "12.345", "     12.35"},
        {FieldType::Numeric, 10, 2, " 7 ", "      7.00"},
        {FieldType::Numeric, 10, 2, "1.5E3", "   1500.00"},
        {FieldType::Numeric, 5, 0, 2.5, "    3"},
        {FieldType::Numeric, 5, 0, -2.5, "   -3"},
        {FieldType::Numeric, 5, 0, 99999, "99999"},
        {FieldType::Numeric, 5, 0, 100000, "ERR"}, // overflow, never cut
        {FieldType::Numeric, 5, 0, -9999, "-9999"},
        {FieldType::Numeric, 5, 0, -10000, "ERR"},
        {FieldType::Numeric, 6, 2, 999.995, "ERR"}, // rounding carries past the width
        {FieldType::Numeric, 6, 2, 999.994, "999.99"},
        {FieldType::Numeric, 12, 0, 123456789012LL, "123456789012"},
        {FieldType::Numeric, 10, 2, QVariant(), "          "},
        {FieldType::Numeric, 10, 2, "", "          "},
        {FieldType::Numeric, 10, 2, "12,5", "ERR"},
        {FieldType::Numeric, 10, 2, "abc", "ERR"},
        {FieldType::Numeric, 10, 2, std::numeric_limits<double>::infinity(), "ERR"},
        {FieldType::Float, 20, 4, 1e14, "100000000000000.0000"},
        {FieldType::Float, 20, 4, 1e15, "ERR"},
        {FieldType::Date, 8, 0, "2022-01-31", "20220131"},
        {FieldType::Date, 8, 0, "20240229", "20240229"},
        {FieldType::Date, 8, 0, "05.03.2022", "20220305"},
        {FieldType::Date, 8, 0, "2023-02-29", "ERR"},
        {FieldType::Date, 8, 0, "31/01/2022", "ERR"},
        {FieldType::Date, 8, 0, 20220131, "ERR"},
        {FieldType::Date, 8, 0, QVariant(), "        "},
        {FieldType::Logical, 1, 0, 1, "T"},
        {FieldType::Logical, 1, 0, 0, "F"},
        {FieldType::Logical, 1, 0, "y", "T"},
        {FieldType::Logical, 1, 0, "n", "F"},
        {FieldType::Logical, 1, 0, QVariant(), " "},
        {FieldType::Logical, 1, 0, "DA", "ERR"},
        {FieldType::Character, 5, 0, "ab", "ab   "},
        {FieldType::Character, 5, 0, "abcdefg", "abcde"},
        {FieldType::Character, 5, 0, 42, "42   "},
        {FieldType::Character, 5, 0, QVariant(), "     "},
    };
    for (const EncodeCase& c : cases) {
        // The enumerator values of FieldType are the type letters stored in the file, so a cast to
        // char gives a readable trace.
        SCOPED_TRACE(c.value.toString().toStdString() + " into " + char(c.type) + std::to_string(c.width) +
                     "," + std::to_string(c.decimals));
        EXPECT_EQ(encoded(field(c.type, c.width, c.decimals), c.value), c.stored);
    }
}

// The locale belongs to the whole process, so the test changes it, does its coding and puts it
// back before the last checks.
TEST(DbfCell, NumbersIgnoreTheProcessLocale) {
    // Qt applications switch LC_NUMERIC to the user's locale; a Romanian one writes commas.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = old ? old : "C";
    // The second locale is tried only when the first is not installed. A failed setlocale changes
    // nothing, so the skip needs no restore.
    if (!std::setlocale(LC_NUMERIC, "ro_RO.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(encoded(field(FieldType::Numeric, 10, 2), 1234.5), "   1234.50");
    EXPECT_EQ(encoded(field(FieldType::Float, 10, 3), "0.125"), "     0.125");
    // The number stands at the left of its ten bytes, with blanks after it. A parser that follows
    // a comma locale would stop at the point and return 3.
    std::string rec = " 3.25      ";
    Cell c;
    decodeCell(field(FieldType::Numeric, 10, 2), rec.data(), cp1250(), c);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(c.kind, Cell::Real);
    EXPECT_EQ(c.r, 3.25);
}

// One stored field and the value it must decode to. The bytes are a std::string so that cases with
// embedded zero bytes can give their length.
struct DecodeCase {
    FieldType type;
    int width, decimals;
    std::string stored;
    QVariant value; // invalid QVariant = Null
};

TEST(DbfCell, DecodesStoredFieldsToSqlValues) {
    // Blank text decodes to an empty string, but blank numbers, dates and flags decode to Null. A
    // whole number in a column without decimals becomes a 64-bit integer; a point or declared
    // decimals make it a double, as do twenty digits, which overflow 64 bits. Currency is an
    // integer with four implied decimals: 0x2710 is 10000, read as 1.0. A DateTime is a day number
    // followed by milliseconds, so 3600000 gives 01:00:00. A memo cell yields its block number as
    // text, from digits at width 10 and from a binary integer at width 4.
    const DecodeCase cases[] = {
        {FieldType::Character, 6, 0, "POP   ", "POP"},
        {FieldType::Character, 6, 0, "      ", ""},
        {FieldType::Character, 6, 0, std::string("AB\0\0\0\0", 6), "AB"},
        {FieldType::Numeric, 6, 0, "    42", 42LL},
        {FieldType::Numeric, 6, 0, "   -42", -42LL},
        {FieldType::Numeric, 6, 0, "      ", QVariant()},
        {FieldType::Numeric, 6, 0, "******", QVariant()},
        {FieldType::Numeric, 6, 0, "  4 2 ", QVariant()},
        {FieldType::Numeric, 6, 0, "  12.5", 12.5}, // more precision than declared is kept
        {FieldType::Numeric, 8, 2, "   12.50", 12.5},
        {FieldType::Numeric, 8, 2, "  -0.10", -0.1},
        {FieldType::Numeric, 8, 2, "      12", 12.0},
        {FieldType::Numeric, 20, 0, "   12345678901234567", 12345678901234567LL}, // exact beyond 2^53
        {FieldType::Numeric, 20, 0, "12345678901234567890", 1.2345678901234567e19},
        {FieldType::Float, 10, 2, "  1.5E+03", 1500.0},
        {FieldType::Date, 8, 0, "20220131", "2022-01-31"},
        {FieldType::Date, 8, 0, "        ", QVariant()},
        {FieldType::Date, 8, 0, "00000000", QVariant()},
        {FieldType::Date, 8, 0, "20230229", QVariant()},
        {FieldType::Logical, 1, 0, "t", 1LL},
        {FieldType::Logical, 1, 0, "N", 0LL},
        {FieldType::Logical, 1, 0, "?", QVariant()},
        {FieldType::Memo, 10, 0, "        17", "17"},
        {FieldType::Memo, 10, 0, "          ", ""},
        {FieldType::Memo, 4, 0, std::string("\x11\0\0\0", 4), "17"},
        {FieldType::Integer, 4, 0, std::string("\xfe\xff\xff\xff", 4), -2LL},
        {FieldType::Currency, 8, 0, std::string("\x10\x27\0\0\0\0\0\0", 8), 1.0},
        {FieldType::Double, 8, 0, std::string("\0\0\0\0\0\0\xf8\x3f", 8), 1.5},
        {FieldType::DateTime, 8, 0, std::string("\xdb\x87\x25\0\x80\xee\x36\0", 8), "2022-01-31 01:00:00"},
        {FieldType::DateTime, 8, 0, std::string(8, '\0'), QVariant()},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.type)) + " '" + c.stored + "'");
        // The leading blank stands for the delete flag, which puts the field at offset 1 as
        // field() declares.
        const std::string rec = " " + c.stored;
        Cell cell;
        // Cells are reused from row to row, so text left by an earlier value must not leak into
        // this one.
        cell.text = "stale";
        decodeCell(field(c.type, c.width, c.decimals), rec.data(), cp1250(), cell);
        EXPECT_EQ(variantOf(cell), c.value);
        // QVariant compares numbers across types, so 12 and 12.0 count as equal. The type check is
        // what tells an integer result from a double.
        EXPECT_EQ(variantOf(cell).typeId(), c.value.typeId());
    }
}

// The output differs from the input where the type holds less or more than was given: 2.5 rounds
// to 3 in an integer, currency keeps four decimals, and a date alone gains midnight as its time.
TEST(DbfCell, BinaryTypesRoundTrip) {
    const struct {
        FieldType type;
        QVariant in, out;
    } cases[] = {
        {FieldType::Integer, -123456, -123456LL},
        {FieldType::Integer, 2.5, 3LL},
        {FieldType::Currency, 12.34565, 12.3457},
        {FieldType::Double, 0.1, 0.1},
        {FieldType::DateTime, "2021-12-31 23:59:58", "2021-12-31 23:59:58"},
        {FieldType::DateTime, "2021-12-31", "2021-12-31 00:00:00"},
    };
    for (const auto& c : cases) {
        // Integer takes 4 bytes and the other types here take 8, so a record of 9 bytes, flag
        // included, is long enough for each.
        const FieldDef f = field(c.type, c.type == FieldType::Integer ? 4 : 8);
        std::string rec(9, ' ');
        QString error;
        ASSERT_TRUE(encodeCell(f, cellOf(c.in), cp1250(), rec.data(), &error)) << error.toStdString();
        Cell cell;
        decodeCell(f, rec.data(), cp1250(), cell);
        EXPECT_EQ(variantOf(cell), c.out) << char(c.type);
    }
    // The field is a signed 32-bit integer with a maximum of 2147483647, so 3000000000 must fail
    // and not wrap round.
    EXPECT_EQ(encoded(field(FieldType::Integer, 4), 3000000000LL), "ERR");
}

TEST(DbfCell, NullableColumnsKeepTheirNullBit) {
    FieldDef f = field(FieldType::Character, 3);
    // Bit 1 has the mask 0x02 in the flags byte at offset 4, right after the three text bytes. Bit
    // 0 stands for some other column.
    f.nullBit = 1;
    f.nullFlagsOffset = 4;
    // The flags byte 0x03 has both bits set, so the cell is Null even though its bytes hold
    // readable text.
    std::string rec = " abc\x03";
    Cell cell;
    decodeCell(f, rec.data(), cp1250(), cell);
    EXPECT_EQ(cell.kind, Cell::Null);
    QString error;
    // Storing a value clears the mask 0x02, which takes the flags from 0x03 to 0x01, and pads the
    // text to three bytes.
    ASSERT_TRUE(encodeCell(f, cellOf("xy"), cp1250(), rec.data(), &error));
    EXPECT_EQ(rec, " xy \x01") << "only this column's bit is cleared";
    // Storing Null blanks the old text and sets the bit again, from 0x01 back to 0x03.
    ASSERT_TRUE(encodeCell(f, cellOf(QVariant()), cp1250(), rec.data(), &error));
    EXPECT_EQ(rec, "    \x03");
}

TEST(DbfCell, CodePagesMapRomanianLetters) {
    const QString text = QString::fromUtf8("ăâîșțĂÂÎȘȚ şţŞŢ");
    // The code page has only the cedilla forms of these letters, so ș and ş share the byte 0xBA.
    // Decoding therefore returns ş for both: the text changes on a round trip, but the bytes stay
    // the same.
    const QByteArray stored = cp1250().encode(text);
    EXPECT_EQ(stored, QByteArray("\xE3\xE2\xEE\xBA\xFE\xC3\xC2\xCE\xAA\xDE \xBA\xFE\xAA\xDE"));
    // The UTF-8 entry point has to give the same bytes as the QString one, substitutions included.
    EXPECT_EQ(cp1250().encodeUtf8(text.toUtf8().constData(), int(text.toUtf8().size())), stored);
    EXPECT_EQ(cp1250().decode(stored.constData(), int(stored.size())), QString::fromUtf8("ăâîşţĂÂÎŞŢ şţŞŢ"));
    // A character outside the code page becomes one question mark, even the emoji, which takes two
    // UTF-16 units.
    EXPECT_EQ(cp1250().encode(QString::fromUtf8("€ 😀 ő")), QByteArray("\x80 ? \xF5"));

    const TextCodec& cp852 = TextCodec::forName("ibm852");
    EXPECT_EQ(cp852.name(), "ibm852");
    EXPECT_EQ(cp852.decode("\xD4\xC7", 2), QString::fromUtf8("ďă"));
    EXPECT_EQ(cp852.encode(QString::fromUtf8("ș")), QByteArray("\xAD")); // cedilla form in this page too
    // An unknown name falls back to windows-1250 here, while canonicalCodecName returns an empty
    // string for a page it does not support. A caller that must notice an unsupported page has to
    // ask canonicalCodecName first.
    EXPECT_EQ(TextCodec::forName("no-such-page").name(), "windows-1250");
    EXPECT_EQ(canonicalCodecName("ANSI 1250"), "windows-1250");
    EXPECT_EQ(canonicalCodecName("866"), "ibm866");
    EXPECT_EQ(canonicalCodecName("UTF-8"), "");
}

TEST(DbfColumns, ParsesColumnListsAndRejectsBadOnes) {
    QList<FieldSpec> s;
    QString error;
    // The list mixes letter case, a line break and type synonyms. Names come out in upper case,
    // DECIMAL and NUMERIC both give N, and LOGICAL and BOOLEAN both give L.
    ASSERT_TRUE(parseColumnSpecs("NRCRT DECIMAL(12,0),\n subsemn char(32), D DATE, F logical, I INTEGER, "
                                 "B BOOLEAN, X NUMERIC(5), Y FLOAT(20,4)",
                                 &s, &error))
        << error.toStdString();
    ASSERT_EQ(s.size(), 8);
    QList<FieldDef> fields;
    ASSERT_TRUE(layoutFields(s, &fields, &error));
    // Each entry is name, type, width, decimals and offset. Offsets start at 1, after the delete
    // flag, and grow by the width before them: 1 + 12 = 13, then 13 + 32 = 45. INTEGER has no
    // width in the list and is stored as N with 11 characters.
    const char* expected[] = {"NRCRT N 12 0 1", "SUBSEMN C 32 0 13", "D D 8 0 45", "F L 1 0 53",
                              "I N 11 0 54",    "B L 1 0 65",        "X N 5 0 66", "Y F 20 4 71"};
    for (int i = 0; i < 8; ++i) {
        const FieldDef& f = fields[i];
        EXPECT_EQ(QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QString::fromLatin1(f.name), QChar(char(f.type)))
                      .arg(f.width)
                      .arg(f.decimals)
                      .arg(f.offset)
                      .toStdString(),
                  expected[i]);
    }

    // The limits lie just below some of these: 21 digits is one over the widest number, and 9
    // decimals in width 10 leave no room for both a digit and the point. Names are compared
    // without regard to case, so "a" repeats "A", and the 14-letter name exceeds the 10 characters
    // a descriptor can hold.
    const char* bad[] = {"",
                         "A CHAR",
                         "A CHAR(0)",
                         "A CHAR(255)",
                         "A DECIMAL(10,9)",
                         "A DECIMAL(21,0)",
                         "A BLOB",
                         "A CHAR(5), a CHAR(6)",
                         "NUMETROPRELUNG CHAR(5)",
                         "1A CHAR(5)",
                         "A-B CHAR(5)",
                         "A CHAR(5),",
                         "A CHAR(5) NOT NULL"};
    for (const char* text : bad) {
        // Clearing the message first proves that this very call has set it.
        error.clear();
        EXPECT_FALSE(parseColumnSpecs(QString::fromLatin1(text), &s, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

} // namespace
