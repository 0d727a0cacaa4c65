// The applications list's model over rows already read: display, alignment, the search and the
// row lookups through it.
#include "ApplicationsModel.h"

#include <gtest/gtest.h>

namespace {

// Finds a column by field name, so the cases do not depend on the column order. An unknown name
// gives -1, which must not be used as an index into the values.
int column(const char* field) {
    const QList<ListColumn>& columns = ApplicationListColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == QLatin1String(field)) return i;
    return -1;
}

// Builds a row with one value for each list column, in the same order, because the model matches
// them by position. Text columns start as an empty string and the others as an invalid QVariant,
// which stands for an empty cell.
ListRow row(qint64 nrcrt, const QString& name) {
    ListRow r;
    r.nrcrt = nrcrt;
    for (const ListColumn& c : ApplicationListColumns())
        r.values << (c.kind == ListColumn::Text ? QVariant(QString()) : QVariant());
    r.values[column("SUBSEMN")] = name;
    return r;
}

} // namespace

TEST(ApplicationsModel, CellsShowTheirKind) {
    ApplicationsModel m;
    ListRow r = row(7, QStringLiteral("POPA ION"));
    // Values go in with their own types, a double, a date and an integer, and the model does the
    // formatting: 1250.5 is shown as "1250.50".
    r.values[column("TVENIT")] = 1250.5;
    r.values[column("DATACERE")] = QDate(2022, 2, 3);
    r.values[column("NR_CERE")] = qint64(12);
    r.values[column("CUAJUT")] = QStringLiteral("X");
    m.setRows({r});
    const struct {
        const char* field;
        QString shown;
        int alignment;
    } cases[] = {
        {"TVENIT", "1250.50", Qt::AlignRight | Qt::AlignVCenter},
        {"VENITM", "", Qt::AlignRight | Qt::AlignVCenter}, // empty money is blank, not 0.00
        {"DATACERE", "03.02.2022", Qt::AlignCenter},
        {"DATADISP", "", Qt::AlignCenter},
        {"NR_CERE", "12", Qt::AlignRight | Qt::AlignVCenter},
        {"CUAJUT", "X", Qt::AlignCenter},
        {"SUBSEMN", "POPA ION", Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const auto& c : cases) {
        const QModelIndex i = m.index(0, column(c.field));
        EXPECT_EQ(i.data(Qt::DisplayRole).toString(), c.shown) << c.field;
        EXPECT_EQ(i.data(Qt::TextAlignmentRole).toInt(), c.alignment) << c.field;
    }
    EXPECT_EQ(m.value(0, column("TVENIT")).toDouble(), 1250.5); // the typed value for the export
    EXPECT_EQ(m.headerData(column("CNP"), Qt::Horizontal, Qt::DisplayRole).toString(), "CNP");
    // The model holds one row, so row 1 is past the end and gives an invalid value instead of
    // reading beyond the list.
    EXPECT_FALSE(m.value(1, 0).isValid());
}

TEST(ApplicationsModel, SearchFiltersByNamePrefixAndLookupsFollowIt) {
    ApplicationsModel m;
    m.setRows({row(1, QStringLiteral("IONESCU DAN")), row(2, QStringLiteral("POPA ION")),
               row(3, QStringLiteral("POPESCU ANA")), row(4, QStringLiteral("ŞERBAN IOANA"))});
    // Two of the four names begin with "POP". From here on, row numbers count only the rows that
    // pass the search: number 3 is at row 1, while totalRows still counts all four.
    m.setFilter(QStringLiteral("POP"));
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.nrcrtAt(0), 2);
    EXPECT_EQ(m.nrcrtAt(1), 3);
    EXPECT_EQ(m.rowOf(3), 1);
    EXPECT_EQ(m.rowOf(1), -1); // filtered out
    EXPECT_EQ(m.totalRows(), 4);
    m.setFilter(QStringLiteral("serb")); // letter case and accents ignored
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.nrcrtAt(0), 4);
    // New rows keep the search; clearing it shows them all.
    m.setRows({row(5, QStringLiteral("SERBU ION")), row(6, QStringLiteral("RUS ANA"))});
    // "serb" is still in force, so only SERBU ION passes.
    EXPECT_EQ(m.rowCount(), 1);
    m.setFilter(QString());
    EXPECT_EQ(m.rowCount(), 2);
    m.clear();
    EXPECT_EQ(m.rowCount(), 0);
    // 0 is the answer when there is no such row, so callers cannot take it for an application's
    // number.
    EXPECT_EQ(m.nrcrtAt(0), 0);
}
