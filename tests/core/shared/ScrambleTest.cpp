// The stored form of the administrator password: fixed pairs and the comparison rules.
#include "Scramble.h"
#include "RawSettings.h"
#include "RunFixture.h"
#include "Settings.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

// Stored forms worked out by hand from the generator's definition (an independent script).
TEST(Scramble, FixedPasswordsGiveFixedStoredBytes) {
    const struct {
        QByteArray password;
        const char* hex;
    } cases[] = {
        {"", "572c2a48574fa1"},
        {"A", "447b9e293c44323441"},
        {"parola", "6c6d2a294e612f6f296c4a707261"},
        {"ADMIN123", "97234431354d9785594941324e865e33"},
        {"Primaria 2021!",
         "4b50857a9132a243b1a4325c65996d32a54b2f50a8303f8b9c307d316132612096afa64494ad694c8f728a"
         "72695a69225421"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrambleBytes(c.password).toHex(), QByteArray(c.hex)) << c.password.constData();
}

TEST(Scramble, TextFormRoundTripsAndMatchesOnlyTheSamePassword) {
    const QString stored = Scramble("ADMIN123");
    EXPECT_EQ(stored, Scramble("ADMIN123"));
    EXPECT_EQ(stored.size(), 16);
    EXPECT_TRUE(PasswordMatches("ADMIN123", stored));
    EXPECT_FALSE(PasswordMatches("admin123", stored));
    EXPECT_FALSE(PasswordMatches("", stored));
    // The settings file trims values; a stored text that lost an edge blank still matches.
    EXPECT_TRUE(PasswordMatches("Primaria 2021!", Scramble("Primaria 2021!").trimmed()));
    // Letters outside ASCII are single code-page bytes, as they always were.
    QStringEncoder cp1250("windows-1250");
    EXPECT_EQ(QByteArray(cp1250(Scramble(QString::fromUtf8("Ş")))), ScrambleBytes("\xAA"));
    // Comma-below letters are the code page's cedilla letters, as everywhere in the program;
    // they do not all collapse into one unknown-character byte.
    EXPECT_EQ(Scramble(QString::fromUtf8("ȘTEFAN")), Scramble(QString::fromUtf8("ŞTEFAN")));
    EXPECT_NE(Scramble(QString::fromUtf8("ȘTEFAN")), Scramble(QString::fromUtf8("ȚTEFAN")));
}

using StoredPassword = RunFixture;

// Each password here scrambles to a text the settings file alters when it reads it back: one
// enclosed in single quotes ("AEZ'"), one whose quotes enclose a blank ("R ''"), one that holds
// bytes the code page leaves unassigned ("admin"), one with comma-below letters.
TEST_F(StoredPassword, MatchesAfterTheSettingsFileRoundTrip) {
    for (const QString& password : {QString("AEZ'"), QString("R ''"), QString("admin"),
                                    QString::fromUtf8("ȘTEFAN ȚUȚU"), QString("ADMIN123")}) {
        ASSERT_TRUE(WriteSetting("INIT", "WIN", Scramble(password)));
        const QString stored = ReadSetting("INIT", "WIN");
        EXPECT_TRUE(PasswordMatches(password, stored)) << password.toStdString();
        EXPECT_FALSE(PasswordMatches(password + "x", stored)) << password.toStdString();
    }
}
