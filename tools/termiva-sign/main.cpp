// termiva-sign: the publisher's tool for update packages (key pair, signature, check).
#include "PackageSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// Returns 2 for a wrong command line, so main can return it directly; an operation that fails
// returns 1.
int usage(QTextStream& err) {
    err << "termiva-sign keygen CHEIE_PRIVATA.pem          face perechea de chei; afiseaza cheia publica\n"
           "termiva-sign public CHEIE_PRIVATA.pem          afiseaza cheia publica a cheii private\n"
           "termiva-sign sign CHEIE_PRIVATA.pem PACHET     afiseaza linia SIG= pentru lista de versiuni\n"
           "termiva-sign verify PACHET SEMNATURA [CHEIE_PUBLICA]\n"
           "                                               verifica semnatura (implicit cu cheia "
           "programului)\n";
    return 2;
}

// Reads the raw bytes without checking that they form a key; that is left to the updater call that
// uses them. On failure pem is left untouched.
bool readKey(const QString& path, QByteArray* pem, QTextStream& err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "Cheia privata " << path << " nu poate fi citita.\n";
        return false;
    }
    *pem = f.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage(err);
    const QString command = args.first();
    QString error;
    if (command == QLatin1String("keygen") && args.size() == 2) {
        // Checked before generating, to give a clear message. NewOnly below repeats the check at
        // creation, in case the file appears in between.
        if (QFile::exists(args[1])) {
            err << "Fisierul " << args[1] << " exista deja; nu il suprascriu.\n";
            return 1;
        }
        QByteArray pem, pub;
        if (!updater::GenerateKeyPair(&pem, &pub, &error)) {
            err << error << "\n";
            return 1;
        }
        // The permissions are narrowed before the first key byte is written, so the contents never
        // sit in a file with wider access.
        QFile f(args[1]);
        // The private key is readable by its owner only.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || f.write(pem) != pem.size()) {
            err << "Cheia privata nu poate fi scrisa in " << args[1] << ".\n";
            return 1;
        }
        // The public key is printed but not saved; the public command derives it again from the
        // private file.
        out << pub << "\n";
        return 0;
    }
    if (command == QLatin1String("public") && args.size() == 2) {
        QByteArray pem, pub;
        if (!readKey(args[1], &pem, err)) return 1;
        if (!updater::PublicKeyOf(pem, &pub, &error)) {
            err << error << "\n";
            return 1;
        }
        out << pub << "\n";
        return 0;
    }
    if (command == QLatin1String("sign") && args.size() == 3) {
        QByteArray pem, sig;
        if (!readKey(args[1], &pem, err)) return 1;
        if (!updater::SignFile(args[2], pem, &sig, &error)) {
            err << error << "\n";
            return 1;
        }
        out << "SIG=" << sig << "\n";
        return 0;
    }
    if (command == QLatin1String("verify") && (args.size() == 3 || args.size() == 4)) {
        QByteArray sig = args[2].toLatin1();
        // Accepts either the whole line printed by sign or the bare signature: "SIG=abc" and "abc"
        // both give "abc".
        if (sig.startsWith("SIG=")) sig = sig.mid(4);
        // Three arguments mean the key built into the program; a fourth replaces it, for example
        // to check a package against a new key pair.
        const QByteArray key = args.size() == 4 ? args[3].toLatin1() : updater::BuiltInPublicKey();
        if (!updater::VerifyFile(args[1], sig, key, &error)) {
            err << error << "\n";
            return 1;
        }
        out << "Semnatura este valida.\n";
        return 0;
    }
    // Reached by an unknown command and also by a known one with the wrong number of arguments:
    // "sign key.pem" has two where three are needed.
    return usage(err);
}
