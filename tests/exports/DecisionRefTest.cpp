// The decision reference table: number/date, the number alone without a date, nothing for no number.
#include "DecisionRef.h"
#include "RegisterTestFixture.h"

#include <QFileInfo>

using namespace reports;

// Pins the rule that joins a decision's number and date, first in the function DecisionRef, then
// in the table that DecisionRefTable builds from the register. The table test adds applications,
// calls make() and compares each row with what the function gives for the same input, so the two
// cannot drift apart unnoticed. make() has to succeed before the table is queried, and the table
// lasts no longer than its object.
TEST(DecisionRef, FormatsNumberAndDate) {
    EXPECT_EQ(DecisionRef(QStringLiteral("12"), QDate(2022, 1, 5)), QStringLiteral("12/05.01.2022"));
    EXPECT_EQ(DecisionRef(QStringLiteral("12"), QDate()), QStringLiteral("12"));
    EXPECT_EQ(DecisionRef(QString(), QDate(2022, 1, 5)), QString());
    // A number of 0 counts as no number, even with a valid date.
    EXPECT_EQ(DecisionRef(QStringLiteral("0"), QDate(2022, 1, 5)), QString());
    EXPECT_EQ(DecisionRef(QStringLiteral(" 7 "), QDate(2021, 12, 31)), QStringLiteral("7/31.12.2021"));
}

class DecisionRefTableTest : public RegisterTestFixture {};

TEST_F(DecisionRefTableTest, CoversEveryMonthAndMatchesTheRule) {
    // Months are counted as year * 12 + month - 1: 24264 is 2022 * 12 + 0, January 2022, and 24262
    // is November 2021.
    struct Row {
        const char* number;
        QDate date;
        int month;
    } rows[] = {
        {"12", QDate(2022, 1, 5), 24264},
        {"3", QDate(), 24264},
        {"", QDate(2022, 1, 5), 24263},
        {"0", QDate(2022, 2, 1), 24265},
        {"1234567890123456", QDate(2021, 11, 30), 24262},
    };
    QList<qint64> ids;
    // An invalid date is stored as null. The ids are collected in the order of rows, so ids[i]
    // belongs to rows[i] below.
    for (const Row& r : rows)
        ids << addApplication(r.month, {{"NR_DISP", QString::fromLatin1(r.number)},
                                        {"DATADISP", r.date.isValid() ? QVariant(r.date) : QVariant()}});
    // Declared outside the block because it is needed after refs is destroyed.
    QString path;
    {
        DecisionRefTable refs(db());
        QString error;
        ASSERT_TRUE(refs.make(&error)) << error.toStdString();
        path = refs.path();
        EXPECT_TRUE(path.contains(QStringLiteral("NrData"))) << path.toStdString();
        for (int i = 0; i < ids.size(); ++i) {
            // A table name cannot be a bound parameter, so it is put into the text; the id is
            // bound.
            sql::Query q(
                db(), QStringLiteral("SELECT NR_DISP, NRD, DATAD FROM %1 WHERE NRCRT=?1").arg(refs.table()));
            q.bind(1, ids[i]);
            ASSERT_TRUE(q.exec());
            ASSERT_TRUE(q.next()) << i;
            EXPECT_EQ(q.text("NR_DISP"), DecisionRef(QString::fromLatin1(rows[i].number), rows[i].date)) << i;
            EXPECT_EQ(q.date("DATAD"), rows[i].date) << i;
        }
    }
    // Leaving the block ran the destructor, which must remove the file and also detach its table,
    // named after the file without its suffix.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(db().hasTable(QFileInfo(path).completeBaseName()));
}

TEST_F(DecisionRefTableTest, RefusesAnUnknownSource) {
    DecisionRefTable refs(db());
    QString error;
    EXPECT_FALSE(refs.make(&error, QStringLiteral("Cereri; DROP TABLE Oameni")));
    EXPECT_FALSE(error.isEmpty());
    // The second statement hidden in the source name must not have run.
    EXPECT_TRUE(db().hasTable(QStringLiteral("Oameni")));
}
