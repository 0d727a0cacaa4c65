// The month list file, the stored entitlement table and working month, year rules and the removal of a
// month's rows.
#include "WorkingMonths.h"
#include "Entitlement.h"
#include "RawSettings.h"
#include "RegisterFixture.h"

#include "IniFile.h"
#include "Settings.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

using WorkingMonths = RegisterFixture;

TEST_F(WorkingMonths, MonthListFile) {
    const QString folder = ctx.dataFolder;
    ASSERT_TRUE(WriteMonthList(folder, {"11.2021", "03.2022"}));
    EXPECT_EQ(ReadBytes(MonthListPath(folder)), QByteArray("11.2021\r\n03.2022\r\n"));
    EXPECT_EQ(ReadMonthList(folder), QStringList({"11.2021", "03.2022"}));

    ASSERT_TRUE(WriteMonthList(folder, {}));
    EXPECT_FALSE(QFile::exists(MonthListPath(folder)));
    EXPECT_TRUE(ReadMonthList(folder).isEmpty());
    EXPECT_TRUE(WriteMonthList(folder, {})); // nothing to delete is no error

    // A list edited by hand: bare LF, blank lines and blanks around a label.
    QFile f(MonthListPath(folder));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("02.2022\n\n  01.2022 \r\n");
    f.close();
    EXPECT_EQ(ReadMonthList(folder), QStringList({"02.2022", "01.2022"}));
}

TEST_F(WorkingMonths, StoredWorkingMonth) {
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "");
    ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "03.2022"));
    EXPECT_EQ(ReadSetting("VARIABILE", "LUNA_LUCRU"), "03.2022");
    EXPECT_EQ(StoredWorkingMonth(ctx.settingsFiles()), "03.2022");
    EXPECT_TRUE(HasWorkingMonth("03.2022"));
    EXPECT_FALSE(HasWorkingMonth("3.2022"));
    EXPECT_FALSE(HasWorkingMonth(""));
}

TEST(MonthRules, YearsAndSeason) {
    const int y = 2026;
    const std::tuple<int, bool, bool> years[] = {
        // year, accepted for a new month, accepted as a payment year
        {2005, false, false}, {2006, true, false},  {2009, true, false},   {2010, true, true},
        {y, true, true},      {y + 1, true, false}, {y + 2, false, false},
    };
    for (const auto& [year, newMonth, payment] : years) {
        EXPECT_EQ(IsAcceptedNewMonthYear(year, y), newMonth) << year;
        EXPECT_EQ(IsAcceptedPaymentYear(year, y), payment) << year;
    }
    const char* const season[] = {"11", "12", "01", "02", "03"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SeasonMonthNumber(i), QString(season[i])) << i;
    EXPECT_EQ(NewMonthLabel(3, 2022), "03.2022");
    EXPECT_EQ(NewMonthLabel(11, 2021), "11.2021");
}

TEST_F(WorkingMonths, DeleteMonthRowsTakesMembersAlong) {
    const qint64 a = addApplication(24264, {{"STATUT", "APROBAT"}});
    const qint64 b = addApplication(24264, {{"STATUT", "RESPINS"}});
    const qint64 kept = addApplication(24263, {{"STATUT", "APROBAT"}});
    addMember(a, "POPESCU ION");
    addMember(a, "POPESCU ANA");
    addMember(b, "IONESCU DAN");
    addMember(kept, "VASILE GEO");

    qint64 applications = 0, members = 0;
    QString error;
    ASSERT_TRUE(DeleteMonthRows(db(), 24264, &error, &applications, &members)) << error.toStdString();
    EXPECT_EQ(applications, 2);
    EXPECT_EQ(members, 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni WHERE NRCRT=?1", {kept}), 1);
}

TEST_F(WorkingMonths, DeleteMonthRowsFailsWhole) {
    const qint64 a = addApplication(24264, {{"STATUT", "APROBAT"}});
    addMember(a, "POPESCU ION");
    db().detach("Cereri"); // the second statement (and the subquery) cannot run
    QString error;
    EXPECT_FALSE(DeleteMonthRows(db(), 24264, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
}

TEST_F(WorkingMonths, DeleteMonthRowsIsOneTransaction) {
    const qint64 a = addApplication(24264, {{"STATUT", "APROBAT"}});
    addMember(a, "POPESCU ION");
    // Another station reads Cereri: the commit cannot lock it, and the members deleted by the
    // first statement must come back with it.
    const int fd = ::open(QFile::encodeName(db().tablePath("Cereri")).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET; // l_start = l_len = 0: the whole file, every lock byte included
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    db().setBusyTimeout(100);
    QString error;
    const bool deleted = DeleteMonthRows(db(), 24264, &error);
    ::close(fd);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
}

using EntitlementSettings = RegisterFixture;

TEST_F(EntitlementSettings, LoadAndSave) {
    // Load: present keys replace the text as stored, absent or empty keys keep the current one;
    // supplements are numbers with the current value as default, cut to whole lei.
    ASSERT_TRUE(WriteSetting("SETARI", "Lim3", "450"));
    ASSERT_TRUE(WriteSetting("SETARI", "Cu3", "abc"));
    ASSERT_TRUE(WriteSetting("SETARI", "Lim4", ""));
    ASSERT_TRUE(WriteSetting("SETARI", "IndE", "35.9"));
    ASSERT_TRUE(WriteSetting("SETARI", "IndG", "x"));
    EntitlementTable t = EntitlementTable::defaults();
    t.ind[EntitlementTable::IndT] = "15";
    LoadEntitlementTable(ctx.settingsFiles(), t);
    EXPECT_EQ(t.lim[2], "450");
    EXPECT_EQ(t.cu[2], "abc");
    EXPECT_EQ(t.amount(3), 0);
    EXPECT_EQ(t.lim[3], "560");
    EXPECT_EQ(t.ind[EntitlementTable::IndE], "35");
    EXPECT_EQ(t.ind[EntitlementTable::IndG], "10");
    EXPECT_EQ(t.ind[EntitlementTable::IndT], "15");

    // Save: every entry as a number in the settings' number format; a non-number saves as 0.
    ASSERT_TRUE(SaveEntitlementTable(ctx.settingsFiles(), t));
    EXPECT_EQ(ReadSetting("SETARI", "Lim1"), "200");
    EXPECT_EQ(ReadSetting("SETARI", "Lim3"), "450");
    EXPECT_EQ(ReadSetting("SETARI", "Cu3"), "0");
    EXPECT_EQ(ReadSetting("SETARI", "Lim11"), "2053");
    EXPECT_EQ(ReadSetting("SETARI", "IndE2"), "70");
    EntitlementTable back = EntitlementTable::defaults();
    LoadEntitlementTable(ctx.settingsFiles(), back);
    t.cu[2] = "0";
    EXPECT_EQ(back, t);
}
