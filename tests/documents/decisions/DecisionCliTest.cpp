// termiva-cli's document commands: what they write, what they refuse, two workstations asking at once.
#include "DecisionsFixture.h"

#include "Decisions.h"
#include "Settings.h"
#include "WorkingMonths.h"

#include <QProcess>

namespace {

// Runs termiva-cli as a real child process on the test's data folder and checks its exit code, its
// two output streams and the files it leaves. StartCli returns while the process is still running
// and Finish waits for it and collects the result, so a test can have several at work before it
// reads the first; cli() chains the two for one call at a time. The child sees nothing of the
// test's memory, so the rows, the working month and the identity must be stored before it starts.
struct CliResult {
    int code = -1;
    QString out, err;
};

QProcess* StartCli(const QString& data, const QStringList& args) {
    auto* p = new QProcess;
    p->start(QStringLiteral(TERMIVA_CLI), QStringList{QStringLiteral("--data"), data} + args);
    return p;
}

// Takes over the process: it is deleted here, so the caller's pointer is dead afterwards. The wait
// ends after 120000 ms at the latest, and both streams are read before the delete.
CliResult Finish(QProcess* p) {
    p->waitForFinished(120000);
    CliResult r{p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()),
                QString::fromUtf8(p->readAllStandardError())};
    delete p;
    return r;
}

} // namespace

class DecisionCli : public DecisionsFixture {
protected:
    // The base runs first because it fills ctx and identity, which are stored here for the child
    // to read. The month must agree with kMonth, under which addApp files its rows.
    void SetUp() override {
        DecisionsFixture::SetUp();
        ASSERT_TRUE(StoreWorkingMonth(ctx.settingsFiles(), "01.2022"));
        ASSERT_TRUE(SaveAdminIdentity(ctx.settingsFiles(), identity));
    }
    CliResult cli(const QStringList& args) { return Finish(StartCli(ctx.dataFolder, args)); }
};

TEST_F(DecisionCli, DecisionsCollectiveDecisionAndReferralsAreWrittenWhereAsked) {
    // Three applications share decision 7, so the range 7 to 7 gives one file holding 3 records.
    for (int i = 1; i <= 3; ++i)
        addApp({{"SUBSEMN", QStringLiteral("CLI %1").arg(i)},
                {"CNP", "1700101123456"},
                {"NR_DISP", "7"},
                {"NR_CERE", i},
                {"CUAJUT", "X"},
                {"CUANTUM", 100},
                {"DATADISP", QDate(2022, 1, 20)}});
    const QString folder = out("cli");
    CliResult r = cli({"decisions", folder, "--kind", "stabilire", "--from", "7", "--to", "7"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), folder + "/Dispozitie0.rtf (3)");
    EXPECT_TRUE(readBytes(folder + "/Dispozitie0.rtf").contains("CLI 3"));

    r = cli({"decisions", folder, "--kind", "altceva"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), "--kind: stabilire, modificare, incetare sau respingere.");
    // No range is given, and the message shows the one that was used, 1 to 1.
    r = cli({"decisions", folder, "--kind", "incetare"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), "Nu exista nici un numar de dipozitie in intervalul 1 - 1 !");

    r = cli({"collective-decision", folder + "/unica.xls", "--number", "7", "--court", "Tribunalul Vaslui"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(xlrd(folder + "/unica.xls")["text"].toArray()[0].toString().contains("Tribunalul Vaslui"));
    r = cli({"collective-decision", folder + "/unica.xls", "--number", "7"});
    EXPECT_EQ(r.code, 1) << "an existing file is not replaced";

    // Applications 2 and 3 get the new numbers 100 and 101, counted from --number-from.
    r = cli({"referrals", folder + "/referate.rtf", "--from", "2", "--to", "3", "--number-from", "100"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray referrals = readBytes(folder + "/referate.rtf");
    EXPECT_TRUE(referrals.contains("100 din ") && referrals.contains("101 din ")) << referrals.constData();
}

TEST_F(DecisionCli, TwoWorkstationsAskingForTheSameFormMakeItOnce) {
    const qint64 app = addApp({{"SUBSEMN", "DOI ODATA"}, {"NR_CERE", 1}});
    for (int round = 0; round < 3; ++round) {
        // Each round starts without the form; left over from the round before, it would make the
        // count of new forms 0 instead of 1.
        QFile::remove(ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Complete, app));
        // All four are started before the first is waited for, otherwise they would run one after
        // another and never compete.
        QList<QProcess*> running;
        for (int i = 0; i < 4; ++i)
            running << StartCli(ctx.dataFolder, {"application-form", QString::number(app)});
        int written = 0;
        for (QProcess* p : running) {
            const CliResult r = Finish(p);
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(
                ApplicationDocumentPath(ctx.dataFolder, ApplicationDocument::Complete, app)));
            // Adds 1 for a process that reports having written the form and 0 for one that found
            // it ready; all four must still succeed.
            written += r.out.contains("(scris)");
        }
        EXPECT_EQ(written, 1);
        EXPECT_TRUE(QDir(ctx.dataFolder).entryList({"~*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    const CliResult none = cli({"application-form", "999"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err.trimmed(), "Cererea nu mai exista in registru!");
}

TEST_F(DecisionCli, AnnexSumRefusesTheWrongAnnexAndTheSameFileTwice) {
    const QString a = makeAnnex(23, "a.xls", {{9, 4, 3.0}}), b = makeAnnex(23, "b.xls", {{9, 4, 4.0}}),
                  c = makeAnnex(23, "c.xls", {{9, 4, 5.0}});
    const QString d = makeAnnex(24, "d.xls", {{9, 4, 1.0}});
    // A second name for the same file: comparing paths as text would not catch it.
    ASSERT_TRUE(QFile::link(a, out("link.xls")));
    CliResult r = cli({"annex-sum", "--annex", "23", out("s1.xls"), a, d});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.trimmed(), d + ": Anexa aleasa NU este o Anexa 23!");
    r = cli({"annex-sum", "--annex", "23", out("s1.xls"), a, out("link.xls")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Ati mai adaugat odata aceasta Anexa!"));
    r = cli({"annex-sum", "--annex", "23", out("s1.xls"), a, b, c});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The reader's arrays count from 0, so row 9, column 4 is [8][3]; 3 + 4 + 5 = 12.
    EXPECT_EQ(xlrd(out("s1.xls"))["cells"].toArray()[0].toArray()[8].toArray()[3].toDouble(), 12.0);
}
