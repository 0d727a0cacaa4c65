// The engine's Romanian collation "RO" over dBASE texts, and the base letters searches compare.
#include "Collation.h"
#include "SqlTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(RomanianCollation, LettersInTheRomanianAlphabet) {
    // Each pair: the first comes before the second.
    const std::pair<const char*, const char*> before[] = {
        {"ĂLBAN", "ZAHARIA"}, // byte order puts Ă after Z
        {"ALBU", "ĂLBAN"},      {"ĂLBAN", "ÂRSENE"},     {"ÂRSENE", "BADEA"},  {"IONESCU", "ÎNCEPUT"},
        {"ÎNCEPUT", "JITARU"},  {"SZASZ", "ŞERBAN"},     {"ŞERBAN", "TANASE"}, {"TUDOR", "ŢEPES"},
        {"ŢEPES", "UNGUREANU"}, {"POP ION", "POPA ION"}, {"POPA", "POPAN"},
    };
    for (const auto& [a, b] : before) {
        SCOPED_TRACE(std::string(a) + " < " + b);
        EXPECT_LT(sql::CompareRomanian(QString::fromUtf8(a), QString::fromUtf8(b)), 0);
        EXPECT_GT(sql::CompareRomanian(QString::fromUtf8(b), QString::fromUtf8(a)), 0);
    }
    // Cedilla and comma below are one letter; case matters only between otherwise equal names.
    EXPECT_LT(sql::CompareRomanian(u"ŞERBAN ANA", u"ȘERBAN DAN"), 0);
    EXPECT_LT(sql::CompareRomanian(u"ȘERBAN ANA", u"ŞERBAN DAN"), 0);
    EXPECT_LT(sql::CompareRomanian(u"popa", u"POPA"), 0);
    EXPECT_LT(sql::CompareRomanian(u"POPA", u"POPESCU"), 0);
    EXPECT_EQ(sql::CompareRomanian(u"ŢEPEŞ", u"ŢEPEŞ"), 0);
    EXPECT_NE(sql::CompareRomanian(u"ŢEPEŞ", u"ȚEPEȘ"), 0); // different characters never equal
}

TEST(RomanianCollation, BaseLetters) {
    const std::pair<char16_t, char16_t> cases[] = {
        {u'Ă', u'a'}, {u'â', u'a'}, {u'Î', u'i'}, {u'Ş', u's'}, {u'ș', u's'}, {u'Ș', u's'}, {u'ţ', u't'},
        {u'Ț', u't'}, {u'É', u'e'}, {u'ö', u'o'}, {u'Z', u'z'}, {u'-', u'-'}, {u' ', u' '}, {u'7', u'7'},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(sql::BaseLetter(QChar(in)), QChar(out)) << int(in);
}

TEST(RomanianCollation, OrdersTheTablesNames) {
    QTemporaryDir dir;
    sql::Database db;
    QString err;
    ASSERT_TRUE(db.open(dir.path(), &err)) << err.toStdString();
    ASSERT_TRUE(db.exec("CREATE TABLE Pers (NUME CHAR(32))", {}, &err)) << err.toStdString();
    // Stored in CP1250: the comma-below letters come back with the cedilla.
    for (const char* name :
         {"ŢUICĂ", "ZAMFIR", "ȘTEFAN", "ANTON", "ĂNDRIEŞ", "SAVA", "ÎNVĂŢ", "IANCU", "TOMA", "ÂNGHEL"})
        ASSERT_TRUE(db.exec("INSERT INTO Pers (NUME) VALUES (?1)", {QString::fromUtf8(name)}, &err));
    sql::Query q(db, "SELECT NUME FROM Pers ORDER BY NUME COLLATE RO");
    ASSERT_TRUE(q.exec(&err)) << err.toStdString();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names.join(','), QString::fromUtf8("ANTON,ĂNDRIEŞ,ÂNGHEL,IANCU,ÎNVĂŢ,SAVA,ŞTEFAN,TOMA,"
                                                 "ŢUICĂ,ZAMFIR"));
}

} // namespace
