// The real termiva-server and the real client on loopback TLS: every command, every reply path,
// and servers that refuse, stall, drop the connection or send hostile replies.
#include "AppContext.h"
#include "Archive.h"
#include "Database.h"
#include "LoopbackServers.h"
#include "Mailer.h"
#include "RemoteSession.h"
#include "Servers.h"
#include "Suggestions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

using namespace remote;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RemoteService : public ::testing::Test, public LoopbackServers {
protected:
    void SetUp() override { ASSERT_TRUE(ok) << "the loopback servers did not start"; }

    ExchangeResult run(const RemoteAccount& account, const QStringList& commands,
                       const QList<Attachment>& attachments = {}) {
        RemoteSession session(webConfig(), account, ctx.tempFolder);
        session.port = backup->port();
        return session.exchange(commands, attachments);
    }
    // A confirmed account, through the first login and the code from the e-mail.
    RemoteAccount confirmedAccount() {
        const RemoteAccount a{"primaria@satnou.ro", "PAROLA1", "SAT NOU", "BACAU"};
        EXPECT_TRUE(run(a, {"/INFO"}).ok);
        const ExchangeResult r = run(a, {CheckCodeCommand(lastMailSecret().toLongLong()), "/INFO"});
        EXPECT_EQ(r.info.codeNeeded, std::optional<bool>(false));
        return a;
    }
    QString makeArchive(const QByteArray& content) {
        const QString file = program.filePath("Cereri.dbf");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const QString archive = program.filePath("upload.G21");
        QString error;
        EXPECT_TRUE(WriteArchive({file}, archive, &error)) << error.toStdString();
        return archive;
    }
};

} // namespace

TEST_F(RemoteService, FirstLoginOpensTheAccountAndTheCodeConfirmsIt) {
    const RemoteAccount a{"primaria@satnou.ro", "PAROLA1", "SAT NOU", "BACAU"};
    ExchangeResult r = run(a, {"/INFO"});
    ASSERT_TRUE(r.ok) << r.error.toStdString() << " " << r.detail.toStdString();
    EXPECT_FALSE(r.info.wrongPassword);
    EXPECT_EQ(r.info.codeNeeded, std::optional<bool>(true));
    EXPECT_EQ(r.info.createdOn, QDate::currentDate().toString("dd.MM.yyyy"));
    const QString code = lastMailSecret();
    ASSERT_EQ(code.size(), 6);

    // A wrong code leaves the address unconfirmed; the right one confirms it.
    const QString wrong = code == "000000" ? "111111" : "000000";
    r = run(a, {"/CHECKCOD " + wrong, "/INFO"});
    EXPECT_EQ(r.info.codeNeeded, std::optional<bool>(true));
    r = run(a, {CheckCodeCommand(code.toLongLong()), "/INFO"});
    EXPECT_EQ(r.info.codeNeeded, std::optional<bool>(false));

    // A wrong password stops the reply there.
    r = run({a.email, "ALTA", a.uat, a.county}, {"/INFO", "/GET_STOC"});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.info.wrongPassword);
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_FALSE(log.contains("PAROLA1")) << "passwords never reach the log";
}

TEST_F(RemoteService, CodesExpireAfterFiveWrongTries) {
    const RemoteAccount a{"primaria@satnou.ro", "PAROLA1", "SAT NOU", "BACAU"};
    ASSERT_TRUE(run(a, {"/INFO"}).ok);
    const QString code = lastMailSecret();
    const QString wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i)
        run(a, {"/CHECKCOD " + wrong});
    // The sixth try, even with the right code, gets a new code instead.
    const ExchangeResult r = run(a, {CheckCodeCommand(code.toLongLong()), "/INFO"});
    EXPECT_EQ(r.info.codeNeeded, std::optional<bool>(true));
    EXPECT_NE(lastMailSecret(), code);
}

TEST_F(RemoteService, CopiesAreUploadedListedDownloadedAndDeleted) {
    const RemoteAccount a = confirmedAccount();
    const QString archive = makeArchive(QByteArray(200000, 'z'));
    ExchangeResult r = run(a, {"/PUT_FILE Salvare de proba"}, {{"Srv", archive, 0}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.info.messages, QStringList{"Salvarea a fost memorata pe server."});

    // Not an archive: refused.
    QFile junk(program.filePath("junk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    r = run(a, {"/PUT_FILE ***"}, {{"Srv", junk.fileName(), 0}});
    EXPECT_EQ(r.info.messages, QStringList{"Fisierul trimis nu este o salvare valida."});

    r = run(a, {"/GET_STOC"});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(r.files[0].name, "Stoc.dbf");
    EXPECT_TRUE(r.folder.startsWith(ctx.tempFolder)) << "a fresh folder of the run's temporary folder";
    {
        sql::Database db;
        ASSERT_TRUE(db.open(r.folder));
        sql::Query q(db, "SELECT IDSTOC, DATAORA, OBS FROM Stoc");
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_NEAR(q.value(1).toDouble(), QDate(1899, 12, 30).daysTo(QDate::currentDate()), 1.0);
        EXPECT_EQ(q.value(2).toString(), "Salvare de proba");
        EXPECT_FALSE(q.next());
    }

    r = run(a, {"/GET_FILE 1"});
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_EQ(r.files[0].name, "1");
    EXPECT_EQ(readAll(r.files[0].path), readAll(archive));

    r = run(a, {"/DEL 1"});
    EXPECT_EQ(r.info.messages, QStringList{"Salvarea a fost stearsa."});
    r = run(a, {"/GET_FILE 1"});
    EXPECT_TRUE(r.files.isEmpty());
}

TEST_F(RemoteService, ForgottenAndChangedPasswords) {
    const RemoteAccount a = confirmedAccount();
    ExchangeResult r = run({a.email, "UITATA", a.uat, a.county}, {"/EMAIL_PASS"});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.info.messages.size(), 1);
    EXPECT_TRUE(r.info.messages[0].contains("parola temporara"));
    const QString temporary = lastMailSecret();
    ASSERT_EQ(temporary.size(), 8);
    r = run({a.email, temporary, a.uat, a.county}, {"/INFO", "/SET_PASS NOUA2"});
    EXPECT_FALSE(r.info.wrongPassword);
    EXPECT_EQ(r.info.messages, QStringList{"Parola a fost schimbata."});
    EXPECT_TRUE(run({a.email, "NOUA2", a.uat, a.county}, {"/INFO"}).ok);
    EXPECT_FALSE(run({a.email, "NOUA2", a.uat, a.county}, {"/INFO"}).info.wrongPassword);
    EXPECT_TRUE(run(a, {"/INFO"}).info.wrongPassword) << "the old password no longer works";
    EXPECT_FALSE(log.contains("NOUA2"));
}

TEST_F(RemoteService, WebEndpointsGiveTheAddressAndTakeSuggestions) {
    RemoteSession session(webConfig(), {}, ctx.tempFolder);
    EXPECT_EQ(session.serverAddress(), "localhost");
    suggestions::Suggestion s{"Ion Popescu",
                              "SAT NOU / BACAU",
                              "0722222777",
                              "ion@primaria.ro",
                              {QString::fromUtf8("Raportul & anexa = 100% }"), QString::fromUtf8("ţară")}};
    const QString reply = program.filePath("rezultat.txt");
    net::Download d(webConfig());
    EXPECT_EQ(DownloadToFile(webConfig(), d.urlFor(suggestions::SuggestionRequest(s)), reply), 0);
    EXPECT_TRUE(suggestions::SuggestionAccepted(readAll(reply)));
    QDirIterator it(storage.filePath("suggestions"), {"*.txt"}, QDir::Files);
    ASSERT_TRUE(it.hasNext());
    const QString stored = QString::fromUtf8(readAll(it.next()));
    EXPECT_TRUE(stored.contains(QString::fromUtf8("produs: Raportul & anexa = 100% }\r\nţară")))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains("nume: Termiva : Ion Popescu"));
    EXPECT_EQ(DownloadToFile(webConfig(), d.urlFor("/nothing"), reply), 2);
}

TEST_F(RemoteService, ACertificateForAnotherHostIsRefused) {
    server::ServerConfig other = config;
    other.certificate = ca.certificate("other");
    other.key = ca.key("other");
    QSslConfiguration otherTls;
    QString error;
    ASSERT_TRUE(server::LoadTls(other, &otherTls, &error));
    server::BackupServer impostor(other, otherTls, nullptr);
    ASSERT_TRUE(impostor.listen(&error));
    RemoteSession session(webConfig(), {"primaria@satnou.ro", "PAROLA1", "SAT NOU", "BACAU"}, ctx.tempFolder);
    session.port = impostor.port();
    const ExchangeResult r = session.exchange({"/INFO"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Serverul nu raspunde!");
    EXPECT_TRUE(QDir(storage.path()).entryList({"accounts"}, QDir::Dirs).isEmpty())
        << "nothing reached the impostor's service";
}

// A TLS server of the test's own that answers by a script, for the broken-server cases.
namespace {
class ScriptedServer {
public:
    ScriptedServer(const QSslConfiguration& tls, std::function<void(QSslSocket*, QByteArray&)> onData) {
        server.setSslConfiguration(tls);
        QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this, onData] {
            auto* s = static_cast<QSslSocket*>(server.nextPendingConnection());
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QSslSocket::readyRead, s, [s, buffer, onData] {
                *buffer += s->readAll();
                onData(s, *buffer);
            });
        });
        server.listen(QHostAddress::LocalHost, 0);
    }
    QSslServer server;
};
} // namespace

TEST_F(RemoteService, BrokenServersGiveTheExchangeErrors) {
    struct Case {
        const char* name;
        std::function<void(QSslSocket*, QByteArray&)> script;
        QString error;
    };
    const Case cases[] = {
        {"stalls before accepting", [](QSslSocket*, QByteArray&) {}, "Timp de asteptare prea mare!"},
        {"refuses",
         [](QSslSocket* s, QByteArray&) {
             s->write("R\0\0\0\2no", 8);
             s->disconnectFromHost();
         },
         "Serverul nu raspunde!"},
        {"drops the connection", [](QSslSocket* s, QByteArray&) { s->abort(); }, "Serverul nu raspunde!"},
        {"stalls after accepting",
         [](QSslSocket* s, QByteArray& b) {
             if (b.startsWith("TRMV")) {
                 b.clear();
                 s->write("A");
                 b = "x"; // accepted once; then silence
             }
         },
         "Oprire fortata."},
        {"announces a reply too large",
         [](QSslSocket* s, QByteArray& b) {
             if (b.startsWith("TRMV")) {
                 s->write("A");
                 b.clear();
                 return;
             }
             if (b.size() > 8 && !b.isEmpty()) {
                 s->write(QByteArray("K") + BigEndian64(quint64(1) << 40));
                 b = QByteArray(1, '\0');
             }
         },
         "Eroare la transmisie."},
        {"sends a hostile attachment name",
         [](QSslSocket* s, QByteArray& b) {
             if (b.startsWith("TRMV")) {
                 s->write("A");
                 b.clear();
                 return;
             }
             if (b.size() > 8) {
                 const QByteArray reply = "#ATTACH ../../evil : 3\r\n/END\r\nabc";
                 s->write(QByteArray("K") + BigEndian64(quint64(reply.size())) + reply);
                 s->disconnectFromHost();
                 b = QByteArray(1, '\0');
             }
         },
         "Eroare la transmisie."},
    };
    for (const Case& c : cases) {
        ScriptedServer fake(tls, c.script);
        RemoteSession session(webConfig(), {"primaria@satnou.ro", "PAROLA1", "SAT NOU", "BACAU"},
                              ctx.tempFolder);
        session.port = fake.server.serverPort();
        session.silenceMs = 700;
        const ExchangeResult r = session.exchange({"/INFO"});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name << ": " << r.detail.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(program.path()).filePath("evil"))) << c.name;
        EXPECT_TRUE(QDir(ctx.tempFolder).entryList({"Primit*"}, QDir::Dirs).isEmpty())
            << c.name << ": a failed exchange leaves no folder";
    }
}

TEST(Mailer, MessagesGoThroughAnSmtpRelay) {
    // Python's own SMTP server prints what it receives.
    QProcess relay;
    const int port = 30000 + QCoreApplication::applicationPid() % 20000;
    relay.start(QStringLiteral(TERMIVA_PYTHON), {"-W", "ignore", "-m", "smtpd", "-n", "-c", "DebuggingServer",
                                                 QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_TRUE(relay.waitForStarted());
    QThread::msleep(800);
    server::ServerConfig config;
    config.relayHost = "127.0.0.1";
    config.relayPort = quint16(port);
    config.mailFrom = "salvari@judet.ro";
    server::Mailer mailer(config);
    QString error;
    EXPECT_TRUE(mailer.send("primaria@satnou.ro", QString::fromUtf8("Cod de verificare"),
                            QString::fromUtf8("Codul este 123456.\n.linie cu punct\n"), &error))
        << error.toStdString();
    QThread::msleep(300);
    relay.kill();
    relay.waitForFinished();
    const QString printed = QString::fromUtf8(relay.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Codul este 123456.")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("'.linie cu punct'"))
        << "a leading dot survives the transparency rule: " << printed.toStdString();
    EXPECT_TRUE(printed.contains("primaria@satnou.ro"));
}
