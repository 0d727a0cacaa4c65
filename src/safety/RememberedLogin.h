// The remote backup form's remembered login: MEMOPASS in the settings file, the e-mail address in
// Local.set as three digits per byte, the password in the operating system's keyring.
#pragma once

#include "Settings.h"

#include <QString>

#include <optional>

// "A" -> "065": each CP1250 byte as three decimal digits.
QString EncodeThreeDigits(const QString& text);
// The reverse; empty when the text is not in that form.
[[nodiscard]] QString DecodeThreeDigits(const QString& digits);

// Where remembered passwords live. The program uses the operating system's keyring; with no
// keyring nothing is remembered (never a reversible encoding in a file).
class PasswordVault {
public:
    virtual ~PasswordVault() = default;
    [[nodiscard]] virtual bool store(const QString& account, const QString& password) = 0;
    [[nodiscard]] virtual std::optional<QString> read(const QString& account) = 0;
    virtual void remove(const QString& account) = 0;
};
PasswordVault& SystemVault();
// Tests put an in-memory vault in place (nullptr: back to the keyring).
void SetVaultForTests(PasswordVault* vault);

struct RememberedLogin {
    bool remember = false; // MEMOPASS = "DA"
    QString email;
    QString password;
};
// MEMOPASS and the e-mail address are those of files.
[[nodiscard]] RememberedLogin LoadRememberedLogin(const settings::Files& files);
// Stores (remember) or forgets; false when the password could not be kept (no keyring): the
// e-mail address is kept all the same.
[[nodiscard]] bool SaveRememberedLogin(const settings::Files& files, const RememberedLogin& login);
