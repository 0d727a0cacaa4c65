// The .G21 archive against an outside reader and writer (g21.py over Python's zlib), and hostile or damaged
// archives.
#include "Archive.h"
#include "SafetySupport.h"

#include <QRandomGenerator>

#include <QTemporaryDir>
#include <climits>

namespace {

// Checks WriteArchive and ExtractArchive against a separate script, so a mistake shared by the
// program's own writer and reader would still show. The tests work in the fixture's temporary
// folder, where sampleFiles lays out the inputs under src and returns their paths in archive
// order. Malformed archives come from the script's raw mode or from bytes written here. They are
// judged by what is left on disk as well as by the returned false.
struct ArchiveTest : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Files of every kind an archive meets: one byte, a code-page name, several read blocks of
    // table-like text with some noise.
    QStringList sampleFiles() {
        QDir().mkpath(path(QStringLiteral("src")));
        QByteArray big;
        // The fixed seed gives the same noise in each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        // Stops at the first record that reaches 5 * 1048576 + 123 = 5243003 bytes. The 40 spaces
        // and the fixed label pack well, while the random number keeps the stream from shrinking
        // to almost nothing.
        for (int i = 0; big.size() < (5 << 20) + 123; ++i)
            big += QByteArray("Val SUBSEMN ") + QByteArray::number(i % 9973) + QByteArray(40, ' ') +
                   QByteArray::number(rng.generate());
        // The order matters to the tests: files[0] must be the one-byte file, and Cereri.dbf must
        // come last so that cutting the end of an archive damages it.
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("a"), "x"},
            {QString::fromUtf8("\xc5\x9e"
                               "coala.txt"),
             "Scoala din sat"}, // S with cedilla, CP1250 0xAA
            {QStringLiteral("Cereri.dbf"), big},
        };
        QStringList paths;
        for (const auto& [name, bytes] : files) {
            WriteBytes(path(QStringLiteral("src/") + name), bytes);
            paths << path(QStringLiteral("src/") + name);
        }
        return paths;
    }
};

TEST_F(ArchiveTest, WritesTheBytesOfTheDescriptionWithAnyThreadCount) {
    const QStringList files = sampleFiles();
    QString error;
    // The last argument is the thread count. One thread and eight must give identical bytes, so
    // the way the work is divided may not show in the file.
    ASSERT_TRUE(WriteArchive(files, path(QStringLiteral("one.G21")), &error, {}, 1)) << error.toStdString();
    ASSERT_TRUE(WriteArchive(files, path(QStringLiteral("many.G21")), &error, {}, 8)) << error.toStdString();
    const QByteArray one = ReadBytes(path(QStringLiteral("one.G21")));
    EXPECT_EQ(one, ReadBytes(path(QStringLiteral("many.G21"))));

    // The same files through the outside writer at level 9: the same bytes.
    const ProcessRun w = Python(
        QStringList{G21Tool(), QStringLiteral("write"), path(QStringLiteral("py.G21")), QStringLiteral("9")} +
        files);
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    EXPECT_EQ(one, ReadBytes(path(QStringLiteral("py.G21"))));

    // The outside reader gets every file back whole.
    QDir().mkpath(path(QStringLiteral("back")));
    const ProcessRun r = Python(
        {G21Tool(), QStringLiteral("read"), path(QStringLiteral("one.G21")), path(QStringLiteral("back"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Entries carry the bare file name, so the source under src is matched with its copy under
    // back by fileName.
    for (const QString& f : files)
        EXPECT_EQ(ReadBytes(f), ReadBytes(path(QStringLiteral("back/")) + QFileInfo(f).fileName()))
            << f.toStdString();

    // One byte: count 1, name, size 1, a stream of a few bytes.
    ASSERT_TRUE(WriteArchive({files[0]}, path(QStringLiteral("tiny.G21")), &error));
    const QByteArray tiny = ReadBytes(path(QStringLiteral("tiny.G21")));
    // Little-endian count, name length, name and size take 4 + 4 + 1 + 4 = 13 bytes. The length is
    // passed because the text holds zero bytes, and the literal is split before the a because a is
    // a hex digit and would be read as part of the escape.
    EXPECT_EQ(tiny.left(13), QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00"
                                        "a\x01\x00\x00\x00",
                                        13));
    EXPECT_LT(tiny.size(), 13 + 12);
}

TEST_F(ArchiveTest, ReadsOutsideArchivesOfEveryLevel) {
    const QStringList files = sampleFiles();
    for (const char* level : {"1", "6", "9"}) {
        const QString archive = path(QStringLiteral("L%1.G21").arg(QLatin1String(level)));
        const ProcessRun w =
            Python(QStringList{G21Tool(), QStringLiteral("write"), archive, QLatin1String(level)} + files);
        ASSERT_EQ(w.code, 0) << w.err.toStdString();
        // A folder for each level, so files unpacked at an earlier level cannot make a later
        // comparison pass.
        const QString out = path(QStringLiteral("out%1").arg(QLatin1String(level)));
        QDir().mkpath(out);
        QString error;
        QStringList names;
        ASSERT_TRUE(ExtractArchive(archive, out, &error, {}, &names)) << level << error.toStdString();
        EXPECT_EQ(names.size(), 3);
        for (const QString& f : files)
            EXPECT_EQ(ReadBytes(f), ReadBytes(QDir(out).filePath(QFileInfo(f).fileName()))) << level;
    }
}

// Entries written by the outside tool's raw mode: hex name = hex content [: stated size].
QString hex(const QByteArray& b) {
    // Hex lets a name with a zero byte or a backslash travel as a command-line argument, which
    // could not carry the zero byte itself.
    return QString::fromLatin1(b.toHex());
}
// INT_MIN stands for no stated size, because 0 and -5 are sizes the tests really state. For
// example, name z, content x and size -5 give 7a=78:-5, and without a size 7a=78.
QString rawEntry(const QByteArray& name, const QByteArray& content, int size = INT_MIN) {
    return hex(name) + u'=' + hex(content) + (size != INT_MIN ? QStringLiteral(":%1").arg(size) : QString());
}

TEST_F(ArchiveTest, RefusesHostileAndDamagedArchivesWritingNothingOutside) {
    struct Case {
        const char* what;
        QStringList entries; // raw entries; the first entry is always a good one
        bool firstStays;     // the good first entry is unpacked before the bad one is met
    };
    const QString good = rawEntry("ok.txt", "bine");
    // Where good comes first, ok.txt is expected to stay: entries are unpacked in turn and a later
    // refusal does not take the earlier ones back. The duplicate case shows that names are
    // compared without regard to case. The short stream states 10 bytes but yields 3.
    const QList<Case> cases = {
        {"parent", {rawEntry("../evil", "x")}, false},
        {"slash", {good, rawEntry("a/b", "x")}, true},
        {"backslash", {rawEntry("a\\b", "x")}, false},
        {"drive", {rawEntry("C:evil", "x")}, false},
        {"dotdot", {rawEntry("..", "x")}, false},
        {"nul", {rawEntry(QByteArray("a\0b", 3), "x")}, false},
        {"too long", {rawEntry(QByteArray(256, 'a'), "x")}, false},
        {"duplicate", {good, rawEntry("OK.TXT", "x")}, true},
        {"size 0", {rawEntry("z", "x", 0)}, false},
        {"size negative", {rawEntry("z", "x", -5)}, false},
        {"short stream", {good, rawEntry("big", "abc", 10)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("bad.G21"));
        const ProcessRun w =
            Python(QStringList{G21Tool(), QStringLiteral("raw"), archive, QStringLiteral("9")} + c.entries);
        ASSERT_EQ(w.code, 0) << w.err.toStdString();
        // Each case gets its own parent with dest inside it, so an entry such as ../evil would
        // land in the parent, where the check can see it. The case "too long" uses p_too_long.
        const QString parent = path(QStringLiteral("p_") + QString::fromLatin1(c.what).replace(u' ', u'_'));
        const QString dest = parent + QStringLiteral("/dest");
        QDir().mkpath(dest);
        QString error;
        EXPECT_FALSE(ExtractArchive(archive, dest, &error));
        EXPECT_FALSE(error.isEmpty());
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // also fail the test.
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("dest")});
        const QStringList inside =
            QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(inside, c.firstStays ? QStringList{QStringLiteral("ok.txt")} : QStringList{});
    }

    // A count the file cannot hold is refused before anything; so is a cut last entry.
    const QString dest = path(QStringLiteral("d2"));
    QDir().mkpath(dest);
    // The first four bytes are a little-endian count of 2147483647, while the whole file has 44
    // bytes.
    WriteBytes(path(QStringLiteral("count.G21")), QByteArray("\xff\xff\xff\x7f", 4) + QByteArray(40, 'x'));
    EXPECT_FALSE(ExtractArchive(path(QStringLiteral("count.G21")), dest));
    // Too short even for the four-byte count.
    WriteBytes(path(QStringLiteral("empty.G21")), QByteArray());
    EXPECT_FALSE(ExtractArchive(path(QStringLiteral("empty.G21")), dest));
    const QStringList files = sampleFiles();
    ASSERT_TRUE(WriteArchive(files, path(QStringLiteral("cut.G21"))));
    QByteArray cut = ReadBytes(path(QStringLiteral("cut.G21")));
    // The three bytes come off the stream of Cereri.dbf, the last entry; the two entries before it
    // are whole.
    cut.chop(3);
    WriteBytes(path(QStringLiteral("cut.G21")), cut);
    EXPECT_FALSE(ExtractArchive(path(QStringLiteral("cut.G21")), dest));
    EXPECT_FALSE(QFileInfo::exists(QDir(dest).filePath(QStringLiteral("Cereri.dbf"))));
    // The partly unpacked table may not stay behind under a temporary .part name either.
    EXPECT_TRUE(QDir(dest).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")).isEmpty());
}

TEST_F(ArchiveTest, SkipsEngineFilesAndDropsBytesBeyondTheSize) {
    const QString archive = path(QStringLiteral("side.G21"));
    // Three engine files and one ordinary entry whose stream gives six bytes for a stated size of
    // 3. A surplus is cut to abc, whereas a stream shorter than its size makes the archive fail.
    const ProcessRun w = Python({G21Tool(), QStringLiteral("raw"), archive, QStringLiteral("9"),
                                 rawEntry("Cereri.dbf-journal", "vechi"), rawEntry(".termiva-1-2.super", "s"),
                                 rawEntry("Termiva.set.lck", "l"), rawEntry("Date.txt", "abcdef", 3)});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    const QString dest = path(QStringLiteral("side"));
    QDir().mkpath(dest);
    QString error;
    // Engine files are passed over without an error, so the extraction as a whole succeeds.
    ASSERT_TRUE(ExtractArchive(archive, dest, &error)) << error.toStdString();
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Date.txt")});
    EXPECT_EQ(ReadBytes(QDir(dest).filePath(QStringLiteral("Date.txt"))), QByteArray("abc"));

    // The journal is recognised by what follows the table's name, here in capitals, and the
    // temporary file by its leading dot and .tmp part. A plain table or list is not an engine
    // file.
    EXPECT_TRUE(IsEngineSideFile(QStringLiteral("OAMENI.DBF-journal")));
    EXPECT_TRUE(IsEngineSideFile(QStringLiteral(".Cereri.dbf.tmp1234")));
    EXPECT_FALSE(IsEngineSideFile(QStringLiteral("Cereri.dbf")));
    EXPECT_FALSE(IsEngineSideFile(QStringLiteral("Luni.lst")));
}

TEST_F(ArchiveTest, ReplacesAnExistingArchiveOnlyWhenTheNewOneIsWhole) {
    const QStringList files = sampleFiles();
    const QString target = path(QStringLiteral("keep.G21"));
    WriteBytes(target, "the previous backup");
    // The sibling the writer needs cannot be made: the old archive stays as it was.
    QDir().mkpath(path(QStringLiteral(".keep.G21.tmp")));
    EXPECT_FALSE(WriteArchive(files, target));
    EXPECT_EQ(ReadBytes(target), QByteArray("the previous backup"));
    // Must go before the next attempt, or that one would fail for the blocked sibling and prove
    // nothing about the vanished file.
    QDir(path(QStringLiteral(".keep.G21.tmp"))).removeRecursively();
    // A file that vanished before its turn fails the whole archive, again keeping the old one.
    EXPECT_FALSE(WriteArchive({files[0], path(QStringLiteral("src/missing"))}, target));
    EXPECT_EQ(ReadBytes(target), QByteArray("the previous backup"));
    // Also shows that the two failed attempts left nothing that blocks a later one.
    ASSERT_TRUE(WriteArchive(files, target));
    QDir().mkpath(path(QStringLiteral("k")));
    EXPECT_TRUE(ExtractArchive(target, path(QStringLiteral("k"))));
}

} // namespace
