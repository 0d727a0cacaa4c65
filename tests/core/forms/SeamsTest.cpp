// Tests of the dialog, document and clock seams, and of the single-instance handshake.
#include "Seams.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QSignalSpy>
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
