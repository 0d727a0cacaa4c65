// Counters of section INDEX: hand-out rules and uniqueness across processes.
#include "Counters.h"
#include "DbfFormat.h"
#include "IniFile.h"
#include "RawSettings.h"
#include "Settings.h"
#include "TestContext.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Checks the counters at three levels: what a stored text hands out and leaves behind, what
// happens when the settings file cannot be written or is locked, and whether processes running
// together get distinct values. Peeking returns the value the next hand-out will give, while
// handing out also stores that value plus one. The tests compare the raw bytes of the file as well
// as the returned numbers, since other workstations share that file.
TEST(IndexCounters, HandOutFromWhatIsStored) {
    struct Case {
        const char* stored;
        qint64 handed;
        const char* left;
    };
    // Absent, zero and unreadable texts all start at 1 and leave 2. A readable number is handed
    // out as it is: "7.0000" gives 7 and leaves a plain "8", and blanks around 41 are dropped when
    // 42 is stored.
    const Case cases[] = {
        {nullptr, 1, "2"},   {"0", 1, "2"},      {"abc", 1, "2"},    {"", 1, "2"},
        {"125", 125, "126"}, {"7.0000", 7, "8"}, {" 41 ", 41, "42"},
    };
    for (const Case& c : cases) {
        TestContext t;
        if (c.stored)
            TestContext::writeAll(t.ctx.settingsFile(), QByteArray("[INDEX]\r\nNRCRT=") + c.stored + "\r\n");
        EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrcrt), c.handed)
            << (c.stored ? c.stored : "absent");
        EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrcrt), c.handed) << "peek changes nothing";
        EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Nrcrt), c.handed);
        EXPECT_EQ(TestContext::readAll(t.ctx.settingsFile()),
                  QByteArray("[INDEX]\r\nNRCRT=") + c.left + "\r\n");
    }
}

TEST(IndexCounters, TextFormsAndSetCounter) {
    TestContext t;
    EXPECT_EQ(PeekCounterText(t.ctx.settingsFiles(), settings::NrCere), QStringLiteral("1"));
    // The value set is the next one handed out, not the last one used, so 2053 comes out first and
    // 2054 follows.
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::NrCere, 2053));
    EXPECT_EQ(NextCounterText(t.ctx.settingsFiles(), settings::NrCere), QStringLiteral("2053"));
    EXPECT_EQ(PeekCounterText(t.ctx.settingsFiles(), settings::NrCere), QStringLiteral("2054"));
    // The remembered option of the editor: a missing key means not ticked (1).
    EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Actualizare), 1);
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::Actualizare, 2));
    // Read back through the plain settings call with lower-case names, which shows that the
    // counter is an ordinary key and that case does not matter.
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("index"), QStringLiteral("actualizare")), 2.0);
}

TEST(IndexCounters, AFileThatCannotBeWrittenHandsOutNothing) {
    TestContext t;
    // No such folder was created, so the settings file cannot be made there.
    t.ctx.dataFolder = t.dir.path() + QStringLiteral("/lipsa");
    QString error;
    EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Nrcrt, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    // The text form reports failure as an empty string, never as "0", which could pass for a
    // number.
    EXPECT_EQ(NextCounterText(t.ctx.settingsFiles(), settings::Nrcrt), QString());
}

// Another workstation holding the settings file's lock makes a write wait, then give up
// with a message, changing nothing.
TEST(IndexCounters, AHeldLockMakesTheHandOutWaitAndFailCleanly) {
    TestContext t;
    // This first write must also leave the .lck file behind, because the open below does not pass
    // O_CREAT and would fail without it.
    ASSERT_TRUE(SetCounter(t.ctx.settingsFiles(), settings::Nrcrt, 9));
    const QByteArray before = TestContext::readAll(t.ctx.settingsFile());
    const int fd =
        ::open(QFile::encodeName(t.ctx.settingsFile() + QStringLiteral(".lck")).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zeroed as a whole because an open-file-description lock requires l_pid to be 0.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = dbf::kLockOffset;
    fl.l_len = 1;
    // This kind of lock belongs to the open file, not to the process, so it stands in the way of
    // the update below although both run in the same process. An ordinary lock of this process
    // would not conflict with another one of its own.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    QString error;
    EXPECT_FALSE(ini::update(
        t.ctx.settingsFile(),
        [](ini::Document& d) {
            d.setValue(QStringLiteral("INDEX"), QStringLiteral("NRCRT"), QStringLiteral("10"));
            return true;
        },
        &error, 200));
    EXPECT_TRUE(error.contains(QStringLiteral("ocupat"))) << qPrintable(error);
    EXPECT_EQ(TestContext::readAll(t.ctx.settingsFile()), before);
    ::close(fd);
    // Closing the descriptor released the lock. The result is 9 because the refused update never
    // stored its 10.
    EXPECT_EQ(NextCounter(t.ctx.settingsFiles(), settings::Nrcrt), 9);
}

// Eight workstations saving at the same moment must never receive the same identifier.
TEST(IndexCounters, EightProcessesNeverShareAValue) {
    TestContext t;
    ASSERT_TRUE(WriteSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA"), QStringLiteral("Proba")));
    // Enough interleaving to catch a shared value, short enough that no process starves for the
    // lock's whole patience on a loaded machine.
    constexpr int kProcesses = 8, kEach = 50;
    // All the children are started before the first wait; waiting inside this loop would run them
    // one after another and test nothing.
    QList<QProcess*> children;
    for (int i = 0; i < kProcesses; ++i) {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(COUNTER_CHILD),
                 {t.ctx.dataFolder, QStringLiteral("NRCRT"), QString::number(kEach),
                  t.dir.path() + QStringLiteral("/out%1.txt").arg(i)});
        children << p;
    }
    QSet<qint64> seen;
    int total = 0;
    for (int i = 0; i < kProcesses; ++i) {
        QProcess* p = children[i];
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        const QList<QByteArray> lines =
            TestContext::readAll(t.dir.path() + QStringLiteral("/out%1.txt").arg(i)).split('\n');
        // Each value ends with a newline, so the split leaves an empty last piece that must not
        // count as a value.
        for (const QByteArray& l : lines)
            if (!l.isEmpty()) {
                seen.insert(l.toLongLong());
                ++total;
            }
        delete p;
    }
    // 8 times 50 makes 400 lines. A shared value would keep this total but make the set below
    // smaller than 400.
    EXPECT_EQ(total, kProcesses * kEach);
    EXPECT_EQ(seen.size(), kProcesses * kEach);
    // Starting from an absent key, 400 hand-outs use 1 to 400 and leave 401, so no number was
    // skipped either.
    EXPECT_EQ(PeekCounter(t.ctx.settingsFiles(), settings::Nrcrt), kProcesses * kEach + 1);
    // No write was lost: every process's own key and the other keys survived every rewrite.
    EXPECT_EQ(ReadSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA")), QStringLiteral("Proba"));
    // A child writes its key at steps 0, 10, 20, 30 and 40, under the base name of its output
    // file, so the last value left is 50 - 10 = 40.
    for (int i = 0; i < kProcesses; ++i)
        EXPECT_EQ(ReadSetting(QStringLiteral("STATII"), QStringLiteral("out%1").arg(i)),
                  QString::number(kEach - 10));
}

} // namespace
