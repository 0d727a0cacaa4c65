// Tests of the dialog, document and clock seams, and of the single-instance handshake.
#include "Seams.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

TEST(SeamsTest, DialogsTakeScriptedPathsInOrderAndRecordCalls) {
    Seams::reset();
    Seams::pushPath("/tmp/a.G21");
    Seams::pushPath("/tmp/out");
    EXPECT_EQ(Seams::GetOpenFileName(nullptr, "Deschide", "/tmp", "Salvari (*.G21)"), "/tmp/a.G21");
    EXPECT_EQ(Seams::GetExistingDirectory(nullptr, "Alegeti folderul", "/home"), "/tmp/out");
    EXPECT_EQ(Seams::GetSaveFileName(nullptr, "Salveaza", "x.xls"), ""); // none left: cancelled
    ASSERT_EQ(Seams::dialogs().size(), 3);
    EXPECT_EQ(Seams::dialogs()[0].kind, Seams::DialogKind::OpenFile);
    EXPECT_EQ(Seams::dialogs()[0].filter, "Salvari (*.G21)");
    EXPECT_EQ(Seams::dialogs()[1].kind, Seams::DialogKind::Folder);
    EXPECT_EQ(Seams::dialogs()[1].directory, "/home");
    EXPECT_EQ(Seams::dialogs()[2].kind, Seams::DialogKind::SaveFile);
    EXPECT_EQ(Seams::dialogs()[2].result, "");
}

TEST(SeamsTest, DocumentsAndClockAreRecordedAndFixed) {
    Seams::reset();
    EXPECT_TRUE(Seams::OpenDocument("/tmp/Temp/Decizie0.rtf"));
    EXPECT_EQ(Seams::openedDocuments(), QStringList{"/tmp/Temp/Decizie0.rtf"});

    const QDateTime fixed(QDate(2022, 1, 31), QTime(23, 59, 0));
    Seams::setNow(fixed);
    EXPECT_EQ(Seams::Now(), fixed);
    EXPECT_EQ(Seams::Today(), QDate(2022, 1, 31));
    Seams::reset();
    EXPECT_TRUE(Seams::openedDocuments().isEmpty());
    EXPECT_LE(qAbs(Seams::Now().secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_TRUE(Seams::scripted()); // reset keeps the mode
}

// A desktop with no program for a file's type: the real seam says false and starts nothing
// (the desktop's own opener would fail without a word to the clerk).
TEST(SeamsTest, NoDesktopProgramForTheTypeIsFalse) {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    // The user's own choices out of the way; a file of a type no program is set to open.
    QTemporaryDir empty;
    const QByteArray dir = QFile::encodeName(empty.path());
    const char* vars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    for (const char* v : vars) {
        saved << qgetenv(v);
        qputenv(v, dir);
    }
    const QString doc = empty.filePath("Salvare.G21");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x78\xda\x01\x02\x03\x00\xff", 7));
    f.close();
    QProcess probe;
    probe.start("xdg-mime", {"query", "filetype", doc});
    probe.waitForFinished(5000);
    const QString type = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    probe.start("xdg-mime", {"query", "default", type});
    probe.waitForFinished(5000);
    if (!probe.readAllStandardOutput().trimmed().isEmpty()) {
        for (int i = 0; i < int(std::size(vars)); ++i)
            qputenv(vars[i], saved[i]);
        GTEST_SKIP() << "this desktop opens " << type.toStdString();
    }
    Seams::setScripted(false);
    Seams::reset();
    EXPECT_FALSE(Seams::OpenDocument(doc));
    Seams::setScripted(true);
    for (int i = 0; i < int(std::size(vars)); ++i)
        qputenv(vars[i], saved[i]);

    Seams::reset();
    Seams::setOpenResult(false); // and scripted, as the tests of the callers use it
    EXPECT_FALSE(Seams::OpenDocument(doc));
    Seams::reset();
    EXPECT_TRUE(Seams::OpenDocument(doc));
}

TEST(SingleInstanceTest, SecondStartAsksTheFirstToRaiseItself) {
    const QString key = QStringLiteral("TermivaTest-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(key);
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(first.isPrimary());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SingleInstance second(key);
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.isPrimary());
    EXPECT_TRUE(raised.wait(3000));
    EXPECT_EQ(raised.count(), 1);

    SingleInstance third(key);
    EXPECT_FALSE(third.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() == 2; }, 3000));
}

TEST(SingleInstanceTest, StaleSocketOfACrashedRunDoesNotBlockAStart) {
    const QString key = QStringLiteral("TermivaTest-") + QUuid::createUuid().toString(QUuid::Id128);
    // A run that crashed leaves its socket file behind with nobody listening.
    QFile stale(QDir::temp().filePath(key));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance next(key);
    EXPECT_TRUE(next.start());
    EXPECT_TRUE(next.isPrimary());
}

} // namespace
