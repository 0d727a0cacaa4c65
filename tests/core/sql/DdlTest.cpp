// The table statement parser on its own: kinds, names in every quoting, column lists and ALTER steps.
#include "Ddl.h"

#include <gtest/gtest.h>

namespace {

using sql::ddl::Kind;

TEST(Ddl, KindsComeFromTheFirstWords) {
    const struct {
        const char* sql;
        Kind kind;
    } cases[] = {
        {"CREATE TABLE A (X CHAR(1))", Kind::Create},
        {"  create\ttable a(x char(1))", Kind::Create},
        {"ALTER TABLE A ADD X CHAR(1)", Kind::Alter},
        {"DROP TABLE IF EXISTS A", Kind::Drop},
        {"CREATE VIEW V AS SELECT 1", Kind::None},
        {"SELECT 'CREATE TABLE x'", Kind::None},
        {"CREATE TABLEX", Kind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql::ddl::kindOf(QString::fromLatin1(c.sql)), c.kind) << c.sql;
}

TEST(Ddl, ParsesNamesColumnsAndSteps) {
    sql::ddl::Statement st;
    QString err;
    ASSERT_TRUE(sql::ddl::parse(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"/d/My \"\"x\"\".dbf\" (A CHAR(3), B DECIMAL(10,2));"),
        &st, &err))
        << err.toStdString();
    EXPECT_EQ(st.kind, Kind::Create);
    EXPECT_TRUE(st.ifClause);
    EXPECT_EQ(st.name, QStringLiteral("/d/My \"x\".dbf"));
    ASSERT_EQ(st.columns.size(), 2);
    EXPECT_EQ(st.columns[1].type, dbf::FieldType::Numeric);
    EXPECT_EQ(st.columns[1].decimals, 2);
    EXPECT_TRUE(sql::ddl::hasFolderPart(st.name));

    ASSERT_TRUE(sql::ddl::parse(
        QStringLiteral("ALTER TABLE [Cereri] ADD A CHAR(2), B DATE, DROP COLUMN C, \"D\", ADD E LOGICAL"),
        &st, &err))
        << err.toStdString();
    EXPECT_EQ(st.name, QStringLiteral("Cereri"));
    EXPECT_FALSE(sql::ddl::hasFolderPart(st.name));
    ASSERT_EQ(st.steps.size(), 3);
    EXPECT_TRUE(st.steps[0].add);
    EXPECT_EQ(st.steps[0].columns.size(), 2);
    EXPECT_FALSE(st.steps[1].add);
    EXPECT_EQ(st.steps[1].drops, (QStringList{QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(st.steps[2].columns.value(0).name, QStringLiteral("E"));

    ASSERT_TRUE(sql::ddl::parse(QStringLiteral("DROP TABLE `lucru/T1`"), &st, &err));
    EXPECT_EQ(st.kind, Kind::Drop);
    EXPECT_FALSE(st.ifClause);
    EXPECT_EQ(st.name, QStringLiteral("lucru/T1"));
}

TEST(Ddl, BadStatementsAreRefusedWithAReason) {
    for (const char* s :
         {"CREATE TABLE", "CREATE TABLE A", "CREATE TABLE A X CHAR(1)", "CREATE TABLE A (X CHAR(0))",
          "CREATE TABLE \"\" (X CHAR(1))", "ALTER TABLE A", "ALTER TABLE A RENAME TO B",
          "ALTER TABLE A ADD X NOTATYPE", "DROP TABLE", "DROP TABLE A B", "SELECT 1"}) {
        sql::ddl::Statement st;
        QString err;
        EXPECT_FALSE(sql::ddl::parse(QString::fromLatin1(s), &st, &err)) << s;
        EXPECT_FALSE(err.isEmpty()) << s;
    }
}

} // namespace
