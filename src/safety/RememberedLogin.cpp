// The remembered remote-backup login; the password goes to the keyring through QtKeychain.
#include "RememberedLogin.h"

#include "DbfFormat.h"
#include "Settings.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Keeps a login between runs, split between the settings files and a password vault where the
// e-mail address is the account name. Loading therefore needs the address decoded before it can
// ask for the password, and saving goes through the same SystemVault, which tests can replace.
// This service name is part of the key of each stored entry: changing it would hide the passwords
// already saved.
const QString kService = QStringLiteral("Termiva - salvari la distanta");

class KeychainVault final : public PasswordVault {
public:
    bool store(const QString& account, const QString& password) override {
        QKeychain::WritePasswordJob job(kService);
        // The job lives on the stack, so the library must not delete it when it finishes; the
        // other two jobs need the same.
        job.setAutoDelete(false);
        job.setKey(account);
        job.setTextData(password);
        return run(job);
    }
    std::optional<QString> read(const QString& account) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(account);
        // A missing entry and an unreachable keyring look alike to the caller: no value.
        if (!run(job)) return std::nullopt;
        return job.textData();
    }
    void remove(const QString& account) override {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(account);
        run(job);
    }

private:
    // Turns the asynchronous job into a blocking call. Other events are still handled while it
    // waits.
    static bool run(QKeychain::Job& job) {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        return job.error() == QKeychain::NoError;
    }
};

// Not owned: the test that sets it must keep the vault alive until it is reset.
PasswordVault* g_testVault = nullptr;

} // namespace

QString EncodeThreeDigits(const QString& text) {
    QString out;
    // The cast to quint8 keeps bytes above 127 positive: 0xE3 becomes "227", not "-29".
    for (const char c : dbf::TextCodec::forName("windows-1250").encode(text))
        out += QStringLiteral("%1").arg(int(quint8(c)), 3, 10, QLatin1Char('0'));
    return out;
}

// "065049" splits into 65 and 49 and gives "A1". One bad group, such as "000" or "256", rejects
// the whole text rather than returning a part of it.
QString DecodeThreeDigits(const QString& digits) {
    if (digits.size() % 3 != 0) return {};
    QByteArray bytes;
    for (qsizetype i = 0; i < digits.size(); i += 3) {
        bool ok = false;
        const int v = digits.mid(i, 3).toInt(&ok);
        if (!ok || v < 1 || v > 255) return {};
        bytes += char(v);
    }
    return dbf::TextCodec::forName("windows-1250").decode(bytes.constData(), int(bytes.size()));
}

PasswordVault& SystemVault() {
    static KeychainVault keychain;
    return g_testVault ? *g_testVault : keychain;
}

void SetVaultForTests(PasswordVault* vault) {
    g_testVault = vault;
}

RememberedLogin LoadRememberedLogin(const settings::Files& files) {
    RememberedLogin l;
    l.remember = settings::RememberLogin.read(files).compare(QLatin1String("DA"), Qt::CaseInsensitive) == 0;
    // Without the flag neither the address nor the keyring is read.
    if (!l.remember) return l;
    l.email = DecodeThreeDigits(settings::RememberedMail.read(files));
    if (const std::optional<QString> stored = SystemVault().read(l.email))
        l.password = *stored;
    else // a value in the three-digit form, as earlier versions wrote it
        l.password = DecodeThreeDigits(settings::RememberedPassword.read(files));
    return l;
}

bool SaveRememberedLogin(const settings::Files& files, const RememberedLogin& l) {
    bool ok = settings::RememberLogin.write(files, l.remember ? QStringLiteral("DA") : QStringLiteral("NU"));
    const QString old = DecodeThreeDigits(settings::RememberedMail.read(files));
    if (!l.remember) {
        // The stored address names the entry to delete, not the one in l, which the user may have
        // changed.
        if (!old.isEmpty()) SystemVault().remove(old);
        return ok;
    }
    // The write stands first so that it runs even when saving the flag failed.
    ok = settings::RememberedMail.write(files, EncodeThreeDigits(l.email)) && ok;
    // The readable old form of the password goes once the keyring holds it.
    const bool kept = SystemVault().store(l.email, l.password);
    // A readable copy that cannot be erased now is erased at the next save; the keyring holds
    // the password either way.
    if (kept && !settings::RememberedPassword.read(files).isEmpty())
        (void)settings::RememberedPassword.write(files, QString());
    return ok && kept;
}
