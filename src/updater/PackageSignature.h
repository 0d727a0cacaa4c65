// Ed25519 signatures of update packages: key pairs, signing and the check before any package runs.
#pragma once

#include <QByteArray>
#include <QString>

namespace updater {

// The public key built into this program (Base64 of the raw 32 bytes).
QByteArray BuiltInPublicKey();

// A new key pair: the private key as PKCS#8 PEM, the public key as Base64 of its raw bytes.
[[nodiscard]] bool GenerateKeyPair(QByteArray* privatePem, QByteArray* publicBase64, QString* error);
// The public key (Base64 raw) of a PEM private key.
[[nodiscard]] bool PublicKeyOf(const QByteArray& privatePem, QByteArray* publicBase64, QString* error);
// Signs the whole file; the signature is Base64 of the 64 raw bytes.
[[nodiscard]] bool SignFile(const QString& file, const QByteArray& privatePem, QByteArray* signatureBase64,
                            QString* error);
// True only when signatureBase64 is a valid signature of the file's bytes under the public key.
[[nodiscard]] bool VerifyFile(const QString& file, const QByteArray& signatureBase64,
                              const QByteArray& publicBase64, QString* error);

} // namespace updater
