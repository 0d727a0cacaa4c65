// The one code page 1250 conversion: its mapping table, and every file kind writing through it.
#include "Cp1250.h"

#include <gtest/gtest.h>

namespace {

// The letters a clerk types, each with the byte every file gets.
TEST(Cp1250, MapsTheRomanianLettersBothWaysAndNeverWritesAControlByte) {
    const struct {
        char16_t in;
        unsigned char out;
        char16_t readBack;
    } cases[] = {
        {0x0218, 0xAA, 0x015E}, // Ș comma below -> Ş
        {0x0219, 0xBA, 0x015F}, // ș -> ş
        {0x021A, 0xDE, 0x0162}, // Ț -> Ţ
        {0x021B, 0xFE, 0x0163}, // ț -> ţ
        {0x015E, 0xAA, 0x015E}, // the cedilla forms are the code page's own
        {0x015F, 0xBA, 0x015F}, {0x0162, 0xDE, 0x0162}, {0x0163, 0xFE, 0x0163}, {0x0102, 0xC3, 0x0102}, // Ă
        {0x0103, 0xE3, 0x0103},                                                                         // ă
        {0x00C2, 0xC2, 0x00C2},                                                                         // Â
        {0x00E2, 0xE2, 0x00E2},                                                                         // â
        {0x00CE, 0xCE, 0x00CE},                                                                         // Î
        {0x00EE, 0xEE, 0x00EE},                                                                         // î
        {0x20AC, 0x80, 0x20AC},                                                                         // €
        {0x0416, '?', u'?'}, // Ж: not in the code page
        {0x4E2D, '?', u'?'}, // 中
        {0xFFFD, '?', u'?'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.in));
        const QByteArray bytes = cp1250::encode(QString(QChar(c.in)));
        ASSERT_EQ(bytes.size(), 1);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.out);
        EXPECT_EQ(cp1250::decode(bytes), QString(QChar(c.readBack)));
    }
    // A character outside the BMP is one '?', not two; line ends and tabs pass unchanged.
    EXPECT_EQ(cp1250::encode(QString::fromUtf8("a\xF0\x9F\x98\x80z")), QByteArray("a?z"));
    EXPECT_EQ(cp1250::encode(QStringLiteral("a\tb\r\nc")), QByteArray("a\tb\r\nc"));
    // No unmappable character ever becomes SUB (0x1A), the byte some converters write.
    QString all;
    for (char16_t u = 0x20; u < 0x3000; ++u)
        if (!QChar::isSurrogate(u)) all += QChar(u);
    EXPECT_FALSE(cp1250::encode(all).contains('\x1A'));
    // Every byte the code page defines reads back to a character that writes the same byte.
    for (int b = 1; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString text = cp1250::decode(one);
        ASSERT_EQ(text.size(), 1) << b;
        if (text[0] != QChar(0xFFFD)) {
            EXPECT_EQ(cp1250::encode(text), one) << b;
        }
    }
}

} // namespace
