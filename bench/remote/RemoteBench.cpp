// Upload and download of a 100 MB archive through termiva-server (its own process) over loopback
// TLS, against openssl s_client sending the same bytes to openssl s_server in the same run. Each
// figure is a whole exchange as the clerk waits for it (the server's address over HTTPS, the
// login, the transfer, the server's checks); BENCH_PHASES=1 prints the phases of each exchange.
#include "AppContext.h"
#include "Archive.h"
#include "RemoteSession.h"
#include "TestCa.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// 104,857,600 bytes, a whole number of the 1 MiB blocks that main writes, so its loop runs exactly
// 100 times.
constexpr qint64 kSize = 100LL << 20;

// Takes the code from the .eml file whose name sorts last in the outbox: the six digits between "
// este " and a full stop. With no mail, or no such text in it, the result is an empty string,
// which the caller's toLongLong turns into 0.
QString lastSecret(const QString& outbox) {
    const QStringList files = QDir(outbox).entryList({"*.eml"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return {};
    QFile f(QDir(outbox).filePath(files.last()));
    f.open(QIODevice::ReadOnly);
    const QRegularExpressionMatch m =
        QRegularExpression(" este ([0-9]{6})\\.").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Seconds for openssl s_client to push file to openssl s_server over loopback TLS.
double opensslSeconds(const TestCa& ca, const QString& file, quint16 port) {
    // s_server ends its connection when its own input ends: it gets an input that stays open.
    QProcess server;
    // s_server prints the received bytes. Nobody reads a pipe while the client runs, so a pipe
    // would fill up and stall the transfer.
    server.setStandardOutputFile(QProcess::nullDevice());
    // With -naccept 1 the server takes a single connection, so every round starts a new one on the
    // same port.
    server.start("openssl", {"s_server", "-accept", QString::number(port), "-cert", ca.certificate(), "-key",
                             ca.key(), "-naccept", "1", "-quiet"});
    server.waitForStarted();
    // waitForStarted only tells that the process runs, not that it listens yet; the pause gives it
    // time to open the port and stays outside the timer.
    QThread::msleep(500);
    QProcess client;
    client.setStandardInputFile(file);
    client.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // -quiet alone would keep the client connected after the end of its input; -no_ign_eof makes
    // it close there, so its exit marks the end of the transfer. -nocommands stops archive bytes
    // from being taken for s_client's interactive commands. The time also holds the client's start
    // and the TLS handshake.
    client.start("openssl", {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(port), "-quiet",
                             "-nocommands", "-no_ign_eof", "-CAfile", ca.caFile()});
    client.waitForFinished(600000);
    const double s = t.nsecsElapsed() / 1e9;
    server.kill();
    server.waitForFinished();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestCa ca;
    // Declared before ctx, so both folders outlive it and are removed when main returns.
    QTemporaryDir work, storage;
    if (!ca.ok) {
        std::printf("the test CA could not be made\n");
        return 1;
    }
    AppContext ctx;
    ctx.setProgramFolder(work.path());
    if (!ctx.createFolders()) {
        std::printf("the work folders could not be made\n");
        return 1;
    }
    AppContext::setInstance(&ctx);

    // 100 MB that do not compress, archived the way the program archives.
    const QString payload = work.filePath("Cereri.dbf");
    {
        // The inner block closes the file, and so flushes it, before WriteArchive reads it.
        QFile f(payload);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (qint64 written = 0; written < kSize; written += block.size()) {
            // Fills 262,144 four-byte numbers, the whole block. Each pass draws new ones, so no
            // block repeats an earlier one that a compressor could refer back to.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
    }
    const QString archive = work.filePath("mare.G21");
    QString error;
    if (!WriteArchive({payload}, archive, &error)) {
        std::printf("archive: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 archiveSize = QFileInfo(archive).size();

    // Three ports in a row are used: base for the server, base + 1 for its HTTPS and base + 2 for
    // s_server. Process 45123 gets 25123, 25124 and 25125, so runs side by side seldom meet.
    const quint16 base = quint16(20000 + QCoreApplication::applicationPid() % 20000);
    QFile config(work.filePath("server.ini"));
    config.open(QIODevice::WriteOnly);
    // The three paths go in through one arg call, which replaces %3 to %5 in a single pass, so a
    // percent sign inside a path is not read as a marker.
    config.write(QStringLiteral("[server]\nport=%1\nhttps_port=%2\nlisten=127.0.0.1\ncertificate=%3\nkey=%4\n"
                                "storage=%5\npublic_host=localhost\nmax_upload_mb=1024\n")
                     .arg(base)
                     .arg(base + 1)
                     .arg(ca.certificate(), ca.key(), storage.path())
                     .toUtf8());
    config.close();
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(TERMIVA_SERVER_BINARY, {"--config", config.fileName()});
    server.waitForStarted();
    QThread::msleep(700);

    const net::WebConfig web{QStringLiteral("https://localhost:%1").arg(base + 1), ca.caFile()};
    const remote::RemoteAccount account{"bench@primaria.ro", "PAROLA", "SAT", "BACAU"};
    // Builds a new RemoteSession for each call, so no exchange goes on with the session object of
    // an earlier one.
    auto exchange = [&](const QStringList& commands, const QList<remote::Attachment>& files = {}) {
        remote::RemoteSession s(web, account, ctx.tempFolder);
        s.port = base;
        QElapsedTimer phase;
        phase.start();
        QString last;
        // Prints only when the text changes, so repeated progress within a phase gives one line.
        // The time is counted from the start of the exchange, not of the phase. The captured
        // locals live until exchange returns.
        s.progress = [&](const QString& text, qint64, qint64) {
            if (text != last && qEnvironmentVariableIsSet("BENCH_PHASES"))
                std::printf("    %7.3f s  %s\n", phase.nsecsElapsed() / 1e9, qPrintable(text));
            last = text;
        };
        return s.exchange(commands, files);
    };
    exchange({"/INFO"});
    // The code is read from the outbox only after the first exchange, then sent back with this
    // one; both come before the timed rounds.
    exchange({remote::CheckCodeCommand(lastSecret(storage.filePath("outbox")).toLongLong()), "/INFO"});

    // Rounds of (reference, upload, download): the machine's load moves every figure, so each
    // is the median of its rounds, all measured in this run. The copy is deleted after each round.
    const int rounds = qMax(1, qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0
                                   ? qEnvironmentVariableIntValue("BENCH_ROUNDS")
                                   : 5);
    QList<double> refs, ups, downs;
    for (int round = 1; round <= rounds; ++round) {
        refs << opensslSeconds(ca, archive, quint16(base + 2));
        QElapsedTimer t;
        t.start();
        const remote::ExchangeResult up = exchange({"/PUT_FILE bench"}, {{"Srv", archive, 0}});
        ups << t.nsecsElapsed() / 1e9;
        t.restart();
        // Asks for the upload by the round's number. This counts on the new storage numbering
        // files from 1, one per round, without giving a number again after /DEL.
        const remote::ExchangeResult down = exchange({QStringLiteral("/GET_FILE %1").arg(round)});
        downs << t.nsecsElapsed() / 1e9;
        // One failed exchange, or a returned file of another size, ends the run before any figure
        // is printed. Sizes are compared, not contents.
        if (!up.ok || !down.ok || down.files.size() != 1 ||
            QFileInfo(down.files[0].path).size() != archiveSize) {
            std::printf("exchange failed: %s %s\n", qPrintable(up.error + up.detail),
                        qPrintable(down.error + down.detail));
            server.kill();
            server.waitForFinished();
            return 1;
        }
        QFile(down.files[0].path).remove();
        exchange({QStringLiteral("/DEL %1").arg(round)});
    }
    server.kill();
    server.waitForFinished();
    // Takes a copy, so sorting leaves the caller's order alone. Five rounds give the third value;
    // four rounds of 1, 2, 3 and 4 s give 2.5 s. The list must not be empty, which the minimum of
    // one round ensures.
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    auto range = [](const QList<double>& v) {
        return QStringLiteral("%1-%2 s")
            .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 3)
            .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 3);
    };
    const double reference = median(refs), upSeconds = median(ups), downSeconds = median(downs);
    const double mb = archiveSize / 1048576.0;
    std::printf("archive %.1f MiB over loopback TLS, median of %d rounds (range)\n", mb, rounds);
    std::printf("  openssl s_client -> s_server: %.3f s  %.0f MiB/s (reference)  %s\n", reference,
                mb / reference, qPrintable(range(refs)));
    // The percentage is reference time over own time: 0.20 s against 0.25 s prints 80%, and above
    // 100% means faster than openssl.
    std::printf(
        "  upload   (/PUT_FILE, whole exchange, checked and stored): %.3f s  %.0f MiB/s  %.0f%% of the "
        "reference  %s\n",
        upSeconds, mb / upSeconds, 100.0 * reference / upSeconds, qPrintable(range(ups)));
    std::printf(
        "  download (/GET_FILE, whole exchange):                     %.3f s  %.0f MiB/s  %.0f%% of the "
        "reference  %s\n",
        downSeconds, mb / downSeconds, 100.0 * reference / downSeconds, qPrintable(range(downs)));
    // Cleared before ctx goes out of scope, so the instance pointer never refers to a destroyed
    // context.
    AppContext::setInstance(nullptr);
    return 0;
}
