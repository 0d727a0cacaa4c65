// Ed25519 through OpenSSL's EVP interface; the file is read whole (packages are a few megabytes).
#include "PackageSignature.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#ifndef TERMIVA_UPDATE_PUBLIC_KEY
#define TERMIVA_UPDATE_PUBLIC_KEY ""
#endif

namespace updater {
namespace {

// These deleters let unique_ptr free the OpenSSL objects on early error returns too; a null
// pointer is never passed to them.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The BIO reads straight from pem's bytes without copying them, so pem must stay alive and
// unchanged until parsing ends. Null means failure, with error set.
Key readPrivate(const QByteArray& pem, QString* error) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // PEM parsing accepts other key types such as RSA, so the type is checked separately: the
    // 32-byte key and 64-byte signature buffers below fit Ed25519 only.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("Cheia privata nu este o cheie Ed25519 in format PEM.");
        return nullptr;
    }
    return key;
}

// Returns 44 Base64 characters for the 32 raw bytes, or an empty array on failure, which both
// callers turn into false.
QByteArray rawPublic(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t len = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != sizeof raw) return {};
    return QByteArray(reinterpret_cast<const char*>(raw), int(len)).toBase64();
}

bool readWhole(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path);
        return false;
    }
    *bytes = file.readAll();
    return true;
}

} // namespace

QByteArray BuiltInPublicKey() {
    return QByteArrayLiteral(TERMIVA_UPDATE_PUBLIC_KEY);
}

bool GenerateKeyPair(QByteArray* privatePem, QByteArray* publicBase64, QString* error) {
    // Key generation allocates the key into this pointer; Key takes ownership right after success,
    // so the later error return frees it.
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1) {
        *error = QStringLiteral("Perechea de chei nu a putut fi generata.");
        return false;
    }
    Key key(made);
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the PEM is written unencrypted and readPrivate can load
    // it without asking for one.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        *error = QStringLiteral("Cheia privata nu a putut fi scrisa.");
        return false;
    }
    // data points into memory that bio still owns; the QByteArray copies it before bio is freed.
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio.get(), &data);
    *privatePem = QByteArray(data, int(len));
    *publicBase64 = rawPublic(key.get());
    return !publicBase64->isEmpty();
}

bool PublicKeyOf(const QByteArray& privatePem, QByteArray* publicBase64, QString* error) {
    Key key = readPrivate(privatePem, error);
    if (!key) return false;
    *publicBase64 = rawPublic(key.get());
    return !publicBase64->isEmpty();
}

bool SignFile(const QString& file, const QByteArray& privatePem, QByteArray* signatureBase64,
              QString* error) {
    // The key is loaded first, so a bad key is reported without reading the file.
    Key key = readPrivate(privatePem, error);
    QByteArray bytes;
    if (!key || !readWhole(file, &bytes, error)) return false;
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    unsigned char sig[64];
    size_t len = sizeof sig;
    // The digest argument stays null because Ed25519 does its own hashing. It also needs the whole
    // message in one call, hence the file in memory. len goes in as the buffer's capacity and
    // comes back as the signature's length.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), sig, &len, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       size_t(bytes.size())) != 1) {
        *error = QStringLiteral("Semnarea fisierului %1 a esuat.").arg(file);
        return false;
    }
    *signatureBase64 = QByteArray(reinterpret_cast<const char*>(sig), int(len)).toBase64();
    return true;
}

// The key and signature lengths are checked before the file is read, and each failing stage sets
// its own message. RunUpdateHandOver deletes the package on any false result.
bool VerifyFile(const QString& file, const QByteArray& signatureBase64, const QByteArray& publicBase64,
                QString* error) {
    // Strict decoding gives an empty array on any illegal character, so damaged text fails the
    // length checks instead of decoding to other bytes. A trailing newline would count as illegal
    // too, hence the trimming.
    const QByteArray raw =
        QByteArray::fromBase64(publicBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray sig =
        QByteArray::fromBase64(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() != 32) {
        *error = QStringLiteral("Cheia publica a actualizarilor lipseste sau este incorecta.");
        return false;
    }
    if (sig.size() != 64) {
        *error = QStringLiteral("Pachetul de actualizare nu are o semnatura valida.");
        return false;
    }
    QByteArray bytes;
    if (!readWhole(file, &bytes, error)) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(raw.constData()), 32));
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    // EVP_DigestVerify can return a negative value on errors other than a mismatch, so only
    // exactly 1 counts as valid; a plain truth test would accept those errors.
    const bool ok = key && md && EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(
                        md.get(), reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())) == 1;
    if (!ok) *error = QStringLiteral("Semnatura pachetului de actualizare nu este valida.");
    return ok;
}

} // namespace updater
