// Counters of section INDEX: hand-out rules and uniqueness across processes.
#include "Counters.h"
#include "Settings.h"
#include "TestContext.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(Counters, HandOutFromWhatIsStored)
{
    struct Case { const char* stored; qint64 handed; const char* left; };
    const Case cases[] = {
        {nullptr, 1, "2"}, {"0", 1, "2"}, {"abc", 1, "2"}, {"", 1, "2"},
        {"125", 125, "126"}, {"7.0000", 7, "8"}, {" 41 ", 41, "42"},
    };
    for (const Case& c : cases) {
        TestContext t;
        if (c.stored)
            TestContext::writeAll(t.ctx.settingsFile(), QByteArray("[INDEX]\r\nNRCRT=") + c.stored + "\r\n");
        EXPECT_EQ(PeekCounter(QStringLiteral("NRCRT")), c.handed) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(PeekCounter(QStringLiteral("NRCRT")), c.handed) << "peek changes nothing";
        EXPECT_EQ(NextCounter(QStringLiteral("nrcrt")), c.handed);
        EXPECT_EQ(TestContext::readAll(t.ctx.settingsFile()),
                  QByteArray("[INDEX]\r\nNRCRT=") + c.left + "\r\n");
    }
}

TEST(Counters, TextFormsAndSetCounter)
{
    TestContext t;
    EXPECT_EQ(PeekCounterText(QStringLiteral("NR_CERE")), QStringLiteral("1"));
    ASSERT_TRUE(SetCounter(QStringLiteral("NR_CERE"), 2053));
    EXPECT_EQ(NextCounterText(QStringLiteral("NR_CERE")), QStringLiteral("2053"));
    EXPECT_EQ(PeekCounterText(QStringLiteral("NR_CERE")), QStringLiteral("2054"));
    // The remembered option of the editor: a missing key means not ticked (1).
    EXPECT_EQ(PeekCounter(QStringLiteral("ACTUALIZARE")), 1);
    ASSERT_TRUE(SetCounter(QStringLiteral("ACTUALIZARE"), 2));
    EXPECT_EQ(ReadSettingNumber(QStringLiteral("index"), QStringLiteral("actualizare")), 2.0);
}

TEST(Counters, AFileThatCannotBeWrittenHandsOutNothing)
{
    TestContext t;
    t.ctx.dataFolder = t.dir.path() + QStringLiteral("/lipsa");
    QString error;
    EXPECT_EQ(NextCounter(QStringLiteral("NRCRT"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(NextCounterText(QStringLiteral("NRCRT")), QString());
}

// Eight workstations saving at the same moment must never receive the same identifier.
TEST(Counters, EightProcessesNeverShareAValue)
{
    TestContext t;
    ASSERT_TRUE(WriteSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA"), QStringLiteral("Proba")));
    constexpr int kProcesses = 8, kEach = 500;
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
        for (const QByteArray& l : lines)
            if (!l.isEmpty()) {
                seen.insert(l.toLongLong());
                ++total;
            }
        delete p;
    }
    EXPECT_EQ(total, kProcesses * kEach);
    EXPECT_EQ(seen.size(), kProcesses * kEach);
    EXPECT_EQ(PeekCounter(QStringLiteral("NRCRT")), kProcesses * kEach + 1);
    // The other keys of the shared file survived every rewrite.
    EXPECT_EQ(ReadSetting(QStringLiteral("SETARI"), QStringLiteral("PRIMARIA")), QStringLiteral("Proba"));
}

} // namespace
