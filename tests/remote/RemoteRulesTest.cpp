// The remote backup protocol's rules and files, and the suggestions' request, without a network.
#include "RemoteFiles.h"
#include "RemoteProtocol.h"
#include "Suggestions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace remote;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

TEST(RemoteRules, LoginDataAddressAndCode) {
    const QString email = QString(28, 'a') + "@primaria.ro"; // 40 characters
    EXPECT_EQ(LoginUserName(email).size(), 43);
    EXPECT_TRUE(LoginUserName(email).startsWith("093a"));
    const QString password(40, 'P');
    const QString room = LoginRoomText(password, QString::fromUtf8("SAT  \"NOU\""), "BACAU");
    EXPECT_EQ(room.size(), 140);
    EXPECT_EQ(room.left(49), password + "SAT NOU /"); // CleanText of "SAT  "NOU"/BACAU"
    QString p, u;
    SplitRoomText(LoginRoomText("ABC", "X", "Y"), &p, &u);
    EXPECT_EQ(p, "ABC");
    EXPECT_EQ(u, "X/Y");
    EXPECT_EQ(CheckCodeCommand(123), "/CHECKCOD 000123");

    struct Case {
        QByteArray text;
        QString address;
    };
    const Case addresses[] = {
        {"abcdef", ""},         // 6 characters: none
        {"abcdefg", "abcdefg"}, // 7
        {"  backup.example.ro\r\n", "backup.example.ro"},
        {"10.0.0.1\r\nsecond", "10.0.0.1"}, // two lines: the first
        {"backup.example.ro.x.y", ""},      // 21
    };
    for (const Case& c : addresses)
        EXPECT_EQ(ParseServerAddress(c.text), c.address) << c.text.toStdString();
}

TEST(RemoteRules, ReplyLinesStopAtAWrongPassword) {
    const ReplyInfo ok =
        InterpretReply({"/PASS OK", "/CODCONF NO", "/DATAIN 01.12.2026", "/MSG_DLG  Bun venit ", "/OTHER x"});
    EXPECT_FALSE(ok.wrongPassword);
    EXPECT_EQ(ok.codeNeeded, std::optional<bool>(true));
    EXPECT_EQ(ok.createdOn, "01.12.2026");
    EXPECT_EQ(ok.messages, QStringList{"Bun venit"});
    const ReplyInfo wrong = InterpretReply({"/pass no", "/MSG_DLG hidden"});
    EXPECT_TRUE(wrong.wrongPassword);
    EXPECT_TRUE(wrong.messages.isEmpty());
    EXPECT_EQ(InterpretReply({"/CODCONF OK"}).codeNeeded, std::optional<bool>(false));
}

TEST(RemoteFiles, StreamedAttachmentsArriveWhole) {
    QTemporaryDir dir;
    write(dir.filePath("a.G21"), QByteArray(5000, 'a'));
    write(dir.filePath("b"), "bee");
    write(dir.filePath("empty"), "");
    MessageSender sender;
    QString error;
    ASSERT_TRUE(sender.open({"/PUT_FILE nota", QString::fromUtf8("/MSG ăşţ")},
                            {{"Srv", dir.filePath("a.G21"), 0},
                             {"missing", dir.filePath("none"), 0},
                             {"b", dir.filePath("b"), 0},
                             {"e", dir.filePath("empty"), 0}},
                            &error))
        << error.toStdString();
    EXPECT_EQ(sender.headerBytes(), "/PUT_FILE nota\r\n/MSG \xE3\xBA\xFE\r\n#ATTACH Srv : 5000\r\n#ATTACH b "
                                    ": 3\r\n#ATTACH e : 0\r\n/END\r\n");
    // Any cut of the stream into blocks gives the same files, and nothing else, synced or not.
    for (const auto durability : {MessageReceiver::Durability::Renamed, MessageReceiver::Durability::Synced})
        for (const qint64 block : {qint64(1), qint64(7), qint64(4096), qint64(1) << 20}) {
            QTemporaryDir out;
            MessageReceiver receiver(out.path(), sender.size(), durability);
            MessageSender again;
            ASSERT_TRUE(again.open({"/PUT_FILE nota", QString::fromUtf8("/MSG ăşţ")},
                                   {{"Srv", dir.filePath("a.G21"), 0},
                                    {"b", dir.filePath("b"), 0},
                                    {"e", dir.filePath("empty"), 0}},
                                   &error));
            for (QByteArray part = again.next(block); !part.isEmpty(); part = again.next(block))
                ASSERT_TRUE(receiver.feed(part, &error)) << block << ": " << error.toStdString();
            ASSERT_TRUE(receiver.complete()) << block;
            EXPECT_EQ(receiver.header().lines,
                      (QStringList{"/PUT_FILE nota", QString::fromUtf8("/MSG ăşţ")}));
            EXPECT_EQ(readAll(out.filePath("Srv")), QByteArray(5000, 'a'));
            EXPECT_EQ(readAll(out.filePath("b")), "bee");
            EXPECT_TRUE(QFileInfo::exists(out.filePath("e")));
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                      (QStringList{"Srv", "b", "e"}));
        }
    // An attachment cut off leaves nothing in the folder.
    for (const auto durability :
         {MessageReceiver::Durability::Renamed, MessageReceiver::Durability::Synced}) {
        QTemporaryDir out;
        {
            MessageReceiver cut(out.path(), sender.headerBytes().size() + 5003, durability);
            ASSERT_TRUE(cut.feed(sender.headerBytes() + QByteArray(4000, 'a'), &error))
                << error.toStdString();
            EXPECT_FALSE(cut.complete());
        }
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // More than announced is refused.
    QTemporaryDir out;
    MessageReceiver short_(out.path(), 10);
    EXPECT_FALSE(short_.feed("/END\r\n0123456789", &error));
}

TEST(RemoteFiles, HostileHeadersAreRefused) {
    const QByteArray cases[] = {
        "#ATTACH ../x : 3\r\n/END\r\nabc",
        "#ATTACH /etc/passwd : 3\r\n/END\r\nabc",
        "#ATTACH C:evil : 3\r\n/END\r\nabc",
        "#ATTACH a\\b : 3\r\n/END\r\nabc",
        "#ATTACH .. : 3\r\n/END\r\nabc",
        "#ATTACH x : 4\r\n/END\r\nabc", // more than the file holds
        "#ATTACH x : -1\r\n/END\r\nabc",
        "#ATTACH x : 3\r\n#ATTACH X : 0\r\n/END\r\nabc", // twice
        "#ATTACH x : 99999999999\r\n/END\r\n",
        "#ATTACH x 3\r\n/END\r\nabc",
        "/INFO\r\nno end line",
    };
    for (const QByteArray& c : cases) {
        RemoteHeader h;
        QString error;
        EXPECT_FALSE(ParseRemoteHeader(c, c.size(), &h, &error)) << c.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Suggestions, RequestTextAndReply) {
    suggestions::Suggestion s;
    s.name = QString::fromUtf8("Ion  \"Popescu\"");
    s.locality = "SAT NOU / BACAU";
    s.phone = "0722222777";
    s.mail = "ion@primaria.ro";
    s.lines = {QString::fromUtf8("a&b=c%d}"), QString::fromUtf8("ăî:  x")};
    EXPECT_EQ(suggestions::SuggestionRequest(s),
              "/sugestii.php?nume=Termiva+%3A+Ion+Popescu&comuna=SAT+NOU+%2F+BACAU&telefon_fax=0722222777"
              "&mail=ion%40primaria.ro&produs=a%26b%3Dc%25d%7D%0D%0A%E3%EE%3A+x");
    // Three lines of three characters are too short; one of ten is enough.
    EXPECT_EQ(suggestions::SuggestionLength({"abc", " def ", "ghi"}), 9);
    EXPECT_EQ(suggestions::SuggestionLength({"abcdefghij"}), 10);
    EXPECT_TRUE(suggestions::SuggestionAccepted("Mesaj primit\r\n  SUCCES  \r\n"));
    EXPECT_FALSE(suggestions::SuggestionAccepted("<html>eroare</html>"));
}
