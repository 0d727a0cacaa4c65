// Tests of TRTFReplace: header/body layout, value escaping, the case rule, repeated names, files.
#include "RTFReplace.h"
#include "FileInUse.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// An unreadable file yields "<missing>" instead of empty bytes, so a comparison can tell a
// document that was never written from one written empty.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a void function and returns only from this one: after a failed open the
// calling test carries on. The file is flushed and closed when f goes out of scope, so the bytes
// are on disk on return.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a new fixture, so fields and paths never carry over between tests. Members are
// destroyed in reverse order: rtf goes before dir removes the folder holding its output.
class RtfTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TRTFReplace rtf;
    QString path(const QString& name) const { return dir.filePath(name); }

    // A one-body template "{\rtf1 <header>\pard <bodyLine>\par}" ready for filling.
    void useTemplate(const QByteArray& bytes) {
        // Both paths are set here, so a test that wants another destination must assign RTFDest
        // after this call.
        writeBytes(path("t.rtf"), bytes);
        rtf.RTFSursa = path("t.rtf");
        rtf.RTFDest = path("out.rtf");
    }
    // Fills one copy of a single-line body and returns the document's body line.
    QByteArray fillOne(const QByteArray& bodyLine, const QList<QPair<QByteArray, QByteArray>>& fields) {
        useTemplate("{\\rtf1\\ansi\r\n\\pard " + bodyLine + "\\par\r\n}\r\n");
        // Fields are added only after BeginDoc, because it discards those already pending. The
        // checks are EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(rtf.BeginDoc());
        for (const auto& f : fields)
            rtf.AddAnsiField(f.first, f.second);
        EXPECT_TRUE(rtf.AppendBody(1));
        EXPECT_TRUE(rtf.EndDoc());
        const QByteArray doc = readBytes(rtf.RTFDest);
        const QByteArray head = "{\\rtf1\\ansi\r\n";
        EXPECT_TRUE(doc.startsWith(head));
        EXPECT_TRUE(doc.endsWith("}\r\n"));
        // Cuts off the 13-byte header line and the 3 bytes "}\r\n" that EndDoc adds. For the line
        // "x [LOC] y" with "Sat Nou", what remains is "\pard x SAT NOU y\par\r\n".
        return doc.mid(head.size(), doc.size() - head.size() - 3);
    }
};

TEST_F(RtfTest, ThreeRecordsGiveHeaderBodiesPageBreaksAndOneClosingBrace) {
    rtf.RTFSursa = QString(TERMIVA_TEST_DATA) + "/rtf/three.rtf";
    rtf.RTFDest = path("d.rtf");
    ASSERT_TRUE(rtf.BeginDoc());
    const QList<QByteArray> numbers = {"1", "2", "3"};
    for (int i = 0; i < 3; ++i) {
        rtf.AddAnsiField("[NR]", numbers[i]);
        rtf.AddAnsiField("[DATA]", "01.12.2021");
        rtf.AddAnsiField("[NUME]", "Pop Ana");
        rtf.AddAnsiField("[LOC]", "Sat Nou");
        rtf.AddAnsiField("[SUMA]", "250");
        ASSERT_TRUE(rtf.AppendBody(1));
        // AppendBody uses up the fields, so each record must add its full set again; otherwise its
        // placeholders would stay unfilled.
        EXPECT_EQ(rtf.fieldCount(), 0);
        // The break goes between records only; after the third one it would leave an empty page at
        // the end.
        if (i < 2) {
            ASSERT_TRUE(rtf.AppendPageBreak());
        }
    }
    ASSERT_TRUE(rtf.EndDoc());
    const QByteArray header =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue0;}\r\n"
        "\\viewkind4\\uc1\r\n";
    auto body = [](const QByteArray& nr) {
        return "\\pard\\f0\\fs24 Dispozitia nr. " + nr +
               " din 01.12.2021\\par\r\n"
               "Se acorda lui Pop Ana din SAT NOU\\par\r\n"
               "{\\b suma de 250 lei}\\par\r\n";
    };
    const QByteArray pageBreak = " \\par \\page \r\n";
    EXPECT_EQ(readBytes(rtf.RTFDest),
              header + body("1") + pageBreak + body("2") + pageBreak + body("3") + "}\r\n");
}

// Names match without regard to case, and the template's spelling, not the caller's, decides on
// capitals: "[Loc]" added by the caller still gives "SAT NOU" where the template has "[LOC]". The
// name must be longer than 4 characters with its brackets, so "[NR]" leaves "12a" alone.
TEST_F(RtfTest, ValuesAreEscapedAndCaseRuleAppliesToLongCapitalisedNames) {
    struct Case {
        QByteArray name;   // as the caller adds it
        QByteArray inLine; // as the template writes it
        QByteArray value;
        QByteArray expected;
    };
    // Literals are split after a \x escape because the escape swallows every hex digit that
    // follows: "\xAAag" would be read as AAa. In the "\'AAIPOT" row the capitals are applied after
    // escaping, so the hex digits change too, which RTF reads the same way. An empty value becomes
    // ten dots.
    const Case cases[] = {
        {"[ADR]", "[Adr]", "Bloc {A2}", "Bloc (A2)"},
        {"[ADR]", "[Adr]",
         "\xAA"
         "ag \xDE"
         "ug",
         "\\'aaag \\'deug"}, // S and T with cedilla
        {"[ADR]", "[Adr]",
         "\xBA"
         "i \xE3 \\b",
         "\xBA"
         "i \xE3 \\b"}, // others and backslash raw
        {"[ADR]", "[ADR]", "Bloc {a2}", "BLOC (A2)"},
        {"[LOC]", "[LOC]", "Sat Nou", "SAT NOU"},
        {"[LOC]", "[Loc]", "Sat Nou", "Sat Nou"},
        {"[Loc]", "[LOC]", "Sat Nou", "SAT NOU"},
        {"[NR]", "[NR]", "12a", "12a"}, // 4 characters or fewer: never
        {"[LOC]", "[LOC]",
         "\xAA"
         "ipot",
         "\\'AAIPOT"}, // only ASCII letters change
        {"[LOC]", "[LOC]", "", ".........."},
        {"[NR]", "[nr]", "", ".........."},
    };
    // Every round reuses the same object and overwrites both files, so this also depends on
    // BeginDoc replacing the previous output.
    for (const Case& c : cases) {
        EXPECT_EQ(fillOne("x " + c.inLine + " y", {{c.name, c.value}}),
                  "\\pard x " + c.expected + " y\\par\r\n")
            << c.inLine.constData() << " / " << c.value.constData();
    }
}

TEST_F(RtfTest, PlaceholdersOnlyMatchWhereTheyStandWhole) {
    // A split or interrupted placeholder and one without a field stay as written; an inserted
    // value is never searched again, even when it holds its own placeholder.
    useTemplate("{\\rtf1\r\n\\pard A [DA\r\nTA] B [D{\\i AT}A] [NUME] [NUME] [FARA]\\par\r\n}\r\n");
    ASSERT_TRUE(rtf.BeginDoc());
    rtf.AddAnsiField("[DATA]", "01.01.2022");
    // One value fills both places on the line. The capital placeholder turns it into "X [NUME] Y";
    // searching the result again would expand the inner name as well.
    rtf.AddAnsiField("[NUME]", "x [NUME] y");
    ASSERT_TRUE(rtf.AppendBody(1));
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readBytes(rtf.RTFDest),
              "{\\rtf1\r\n\\pard A [DA\r\nTA] B [D{\\i AT}A] X [NUME] Y X [NUME] Y [FARA]\\par\r\n}\r\n");
}

TEST_F(RtfTest, RepeatedNameWritesTheLineOncePerValue) {
    // Other placeholders of the line take their single value in every copy; every line holding
    // the repeated name is expanded again from its first value.
    useTemplate("{\\rtf1\r\n\\pard Copil [CP] din [Loc]\\par\r\nPrimul: [CP]\\par\r\n}\r\n");
    ASSERT_TRUE(rtf.BeginDoc());
    rtf.AddAnsiField("[Loc]", "Arad");
    // Three values under one name mean three copies of each line that holds it, in the order
    // added. Two lines hold [CP], so six lines come out, and the single value "Arad" is repeated
    // in three of them.
    rtf.AddAnsiField("[CP]", "Ion");
    rtf.AddAnsiField("[CP]", "Ana");
    rtf.AddAnsiField("[CP]", "Dan");
    ASSERT_TRUE(rtf.AppendBody(1));
    // The document is read before EndDoc, so there is no closing brace yet and the appended lines
    // must already have reached the file.
    EXPECT_EQ(readBytes(rtf.RTFDest), QByteArray("{\\rtf1\r\n"
                                                 "\\pard Copil Ion din Arad\\par\r\n"
                                                 "\\pard Copil Ana din Arad\\par\r\n"
                                                 "\\pard Copil Dan din Arad\\par\r\n"
                                                 "Primul: Ion\\par\r\n"
                                                 "Primul: Ana\\par\r\n"
                                                 "Primul: Dan\\par\r\n"));
}

TEST_F(RtfTest, RepeatedNameOnTheLastLineDoesNotLeakIntoTheNextRecord) {
    // The last line is filled once; the pending value must not outlive the record's fields.
    useTemplate("{\\rtf1 \\pard [A] [B]}");
    ASSERT_TRUE(rtf.BeginDoc());
    rtf.AddAnsiField("[A]", "1");
    rtf.AddAnsiField("[A]", "2");
    rtf.AddAnsiField("[A]", "3");
    ASSERT_TRUE(rtf.AppendBody(1));
    rtf.AddAnsiField("[B]", "b");
    // The second record sets only [B]. A leftover "2" from the first would give "\pard 2 b" here
    // instead of "\pard [A] b".
    ASSERT_TRUE(rtf.AppendBody(1));
    EXPECT_EQ(readBytes(rtf.RTFDest), "{\\rtf1\r\n\\pard 1 [B]\r\n\\pard [A] b\r\n");
}

TEST_F(RtfTest, FillFromMarkerCopiesTheHeadAndFillsFromTheMarkerOn) {
    useTemplate("{\\rtf1\r\n\\pard [NUME] inainte\\par\r\n\\pard Anexa 1 [NUME]\\par\r\n"
                "[Nume] [CNP] [Gol]|\\par\r\n\r\n}\r\n");
    ASSERT_TRUE(rtf.BeginDoc());
    rtf.AddAnsiField("[NUME]", "Pop [NUME] {x}");
    rtf.AddAnsiField("[CNP]", "1234");
    rtf.AddAnsiField("[GOL]", "");
    ASSERT_TRUE(rtf.FillFromMarker("Anexa"));
    EXPECT_EQ(rtf.fieldCount(), 0);
    ASSERT_TRUE(rtf.EndDoc());
    // The [NUME] before the marker line stays as written. From the marker on, braces still become
    // parentheses, but the other value rules differ from AppendBody: the capital "[NUME]" does not
    // capitalise its value, and the empty [Gol] leaves nothing before "|" instead of ten dots.
    EXPECT_EQ(readBytes(rtf.RTFDest),
              "{\\rtf1\r\n\\pard [NUME] inainte\\par\r\n\\pard Anexa 1 Pop [NUME] (x)\\par\r\n"
              "Pop [NUME] (x) 1234 |\\par\r\n\r\n}\r\n}\r\n");
}

// FillFromMarker works here without BeginDoc or EndDoc: it copies the template itself, including
// its closing brace, and ends the last line with "\r\n" if that was absent. Without the marker
// nothing is filled, so [X] stays.
TEST_F(RtfTest, FillFromMarkerKeepsTheLastLineWhenTheMarkerIsMissingOrLast) {
    for (const QByteArray& tpl :
         {QByteArray("{\\rtf1\r\n\\pard [X]\\par}"), QByteArray("{\\rtf1 \\pard Anexa [X]}\r\n")}) {
        useTemplate(tpl);
        rtf.AddAnsiField("[X]", "v");
        ASSERT_TRUE(rtf.FillFromMarker("Anexa"));
        QByteArray expected = tpl;
        if (tpl.contains("Anexa")) expected.replace("[X]", "v");
        if (!expected.endsWith("\r\n")) expected += "\r\n";
        EXPECT_EQ(readBytes(rtf.RTFDest), expected);
    }
}

TEST_F(RtfTest, BeginDocRefusesMissingEmptyAndPardlessTemplates) {
    rtf.RTFDest = path("out.rtf");
    rtf.RTFSursa = "";
    EXPECT_FALSE(rtf.BeginDoc());
    rtf.RTFSursa = path("absent.rtf");
    EXPECT_FALSE(rtf.BeginDoc());
    EXPECT_FALSE(QFile::exists(rtf.RTFDest));
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{\\rtf1 text only}\r\n")}) {
        useTemplate(bytes);
        rtf.AddAnsiField("[A]", "1");
        // A refused template must neither create the output nor keep the pending fields, which
        // could otherwise end up in a later document.
        EXPECT_FALSE(rtf.BeginDoc());
        EXPECT_FALSE(QFile::exists(rtf.RTFDest)) << bytes.constData();
        EXPECT_EQ(rtf.fieldCount(), 0);
    }
    // This template does contain \pard, so only the nonexistent output folder can make BeginDoc
    // fail.
    useTemplate("{\\rtf1 x}\r\n\\pard y}\r\n");
    rtf.RTFDest = path("no/such/folder/out.rtf");
    EXPECT_FALSE(rtf.BeginDoc());
}

TEST_F(RtfTest, WholeDocumentOnOneLine) {
    // The first body line is also the last: it loses the closing brace and is filled once.
    useTemplate("{\\rtf1\\ansi \\pard [NUME]\\par}");
    ASSERT_TRUE(rtf.BeginDoc());
    rtf.AddAnsiField("[NUME]", "Ana");
    // One set of fields serves both copies, separated by "\page\r\n", which is shorter than the
    // text AppendPageBreak writes. The header's trailing space is replaced by a line end.
    ASSERT_TRUE(rtf.AppendBody(2));
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readBytes(rtf.RTFDest),
              "{\\rtf1\\ansi\r\n\\pard ANA\\par\r\n\\page\r\n\\pard ANA\\par\r\n}\r\n");
}

TEST_F(RtfTest, UnicodeValuesAreWrittenInCp1250) {
    // Comma-below letters have no CP1250 byte: they are written as their cedilla forms.
    EXPECT_EQ(TRTFReplace::toAnsi(QString::fromUtf8("Ș ș Ț ț Ş ă Î")),
              QByteArray("\xAA \xBA \xDE \xFE \xAA \xE3 \xCE"));
    // A letter the code page lacks becomes "?", never a control byte.
    EXPECT_EQ(TRTFReplace::toAnsi(QString::fromUtf8("Жa€😀")), QByteArray("?a\x80?"));
    EXPECT_EQ(fillOne("[Adr]", {}), "\\pard [Adr]\\par\r\n");
    // Added before BeginDoc on purpose: the zero count below shows that it was dropped, so the
    // field has to be added again before AppendBody.
    rtf.AddField(QStringLiteral("[ADR]"), QString::fromUtf8("Țăndărei"));
    rtf.RTFDest = path("u.rtf");
    ASSERT_TRUE(rtf.BeginDoc());
    EXPECT_EQ(rtf.fieldCount(), 0);
    rtf.AddField(QStringLiteral("[Adr]"), QString::fromUtf8("Țăndărei"));
    ASSERT_TRUE(rtf.AppendBody(1));
    EXPECT_TRUE(readBytes(rtf.RTFDest).contains("\\pard \\'de\xE3nd\xE3rei\\par\r\n"));
}

// Locks like those word processors take on the documents they edit. The record lock is held by
// another process: a process drops its own record locks whenever it closes any descriptor.
enum class Hold { OfdLock, RecordLockOfOtherProcess, OfficeLockFile };

// The file counts as in use for the lifetime of the object. Each kind of hold sets just one of the
// three members, and the destructor releases whichever one is set.
class HeldFile {
public:
    HeldFile(const QString& path, Hold how) {
        if (how == Hold::OfficeLockFile) {
            const QFileInfo info(path);
            // For "Dispozitie0.rtf" this gives ".~lock.Dispozitie0.rtf#" in the same folder. The
            // document itself is not locked; the presence of this file is the only sign.
            lockFile_ = info.absolutePath() + "/.~lock." + info.fileName() + "#";
            writeBytes(lockFile_, "user");
        } else if (how == Hold::RecordLockOfOtherProcess) {
            holder_.start(TERMIVA_PYTHON, {"-c",
                                           "import fcntl,sys,time\n"
                                           "f=open(sys.argv[1],'r+'); fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                           "print('locked', flush=True); time.sleep(60)",
                                           path});
            // The child prints only once it has the lock, and flushes because output to a pipe is
            // buffered. Without this wait the test could check the file before it is locked.
            EXPECT_TRUE(holder_.waitForReadyRead(10000));
        } else {
            // A write lock needs a descriptor open for writing. An OFD lock belongs to the open
            // file description, not the process, so it also conflicts with another open of the
            // file in this same process.
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR);
            // Zeroing matters: l_start and l_len of 0 cover the whole file, and OFD locks require
            // l_pid to be 0.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &lock), 0);
        }
    }
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!lockFile_.isEmpty()) QFile::remove(lockFile_);
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            // The kernel frees the record lock when the child ends, so waiting here ensures the
            // file is free once the destructor returns.
            holder_.waitForFinished();
        }
    }

private:
    QString lockFile_;
    QProcess holder_;
    int fd_ = -1;
};

TEST_F(RtfTest, NumberedDestSkipsDocumentsOpenElsewhere) {
    for (Hold how : {Hold::OfdLock, Hold::RecordLockOfOtherProcess, Hold::OfficeLockFile}) {
        const QString base = path("Dispozitie");
        writeBytes(base + "0.rtf", "old");
        // With 0 held and 2 present, the answer must be 1: the first usable number is taken, not
        // the one after the highest.
        writeBytes(base + "2.rtf", "old");
        {
            HeldFile held(base + "0.rtf", how);
            rtf.RTFDest = "unchanged";
            ASSERT_TRUE(rtf.NumberedDest(base));
            EXPECT_EQ(rtf.RTFDest, base + "1.rtf");
            EXPECT_EQ(readBytes(base + "0.rtf"), "old");
            EXPECT_TRUE(IsFileInUse(base + "0.rtf"));
        }
        EXPECT_FALSE(IsFileInUse(base + "0.rtf"));
        ASSERT_TRUE(rtf.NumberedDest(base)); // closed now: deleted and taken
        EXPECT_EQ(rtf.RTFDest, base + "0.rtf");
        EXPECT_FALSE(QFile::exists(base + "0.rtf"));
    }
}

TEST_F(RtfTest, NumberedDestFailsWhenAllHundredNamesAreInUse) {
    const QString base = path("D");
    // HeldFile cannot be copied or moved because of its QProcess member, so the vector holds
    // pointers. The numbers tried run from 0 to 99, and all must stay held until NumberedDest
    // returns.
    std::vector<std::unique_ptr<HeldFile>> held;
    for (int n = 0; n < 100; ++n) {
        writeBytes(base + QString::number(n) + ".rtf", "x");
        held.push_back(std::make_unique<HeldFile>(base + QString::number(n) + ".rtf", Hold::OfdLock));
    }
    rtf.RTFDest = "before";
    EXPECT_FALSE(rtf.NumberedDest(base));
    // A failed search leaves the earlier destination in place.
    EXPECT_EQ(rtf.RTFDest, "before");
}

TEST_F(RtfTest, OpenDocHandsOverOnlyExistingDocumentsWithAFolder) {
    QStringList opened;
    // The opener is static and outlives the test, while this lambda refers to the local list. It
    // must be replaced before the test returns, which the last line does with one that captures
    // nothing.
    TRTFReplace::setOpener([&](const QString& p) {
        opened << p;
        return true;
    });
    writeBytes(path("doc.rtf"), "{}");
    for (const QString& dest : {QString(), path("absent.rtf"), QString("doc.rtf")}) {
        rtf.RTFDest = dest;
        EXPECT_FALSE(rtf.OpenDoc()) << dest.toStdString();
    }
    rtf.RTFDest = path("doc.rtf");
    EXPECT_TRUE(rtf.OpenDoc());
    // A single entry proves that the three refused destinations never reached the opener.
    EXPECT_EQ(opened, QStringList{path("doc.rtf")});
    TRTFReplace::setOpener([](const QString&) { return false; }); // no program for .rtf files
    EXPECT_FALSE(rtf.OpenDoc());
    TRTFReplace::setOpener([](const QString&) { return true; });
}

} // namespace
