#pragma once

#include <QByteArray>
#include <QString>

// Checks an Ed25519 signature over a downloaded update file against the public key fixed
// at build time. Safe to use from a worker thread (it only reads its own members).
class UpdateVerifier
{
public:
    // An unusable verifier: every check fails.
    UpdateVerifier() = default;
    // The key as raw 32 bytes, or as DER SubjectPublicKeyInfo of an Ed25519 key.
    explicit UpdateVerifier(QByteArray publicKey);

    // The key of this build (base64 text, either form above); unusable when none is set.
    static UpdateVerifier fromBuildSetting();
    // Reads base64 text; an unusable verifier for anything that is not an Ed25519 key.
    static UpdateVerifier fromBase64(const QString &text);

    bool isUsable() const { return m_rawKey.size() == rawKeySize; }

    // A signature file holds the 64 signature bytes, raw or as base64 text; empty when it
    // holds neither.
    static QByteArray decodeSignature(const QByteArray &fileContents);

    // True only when the key is usable and the signature is a valid signature of the whole
    // file. The file is mapped, not read into memory.
    bool verifyFile(const QString &path, const QByteArray &signature) const;
    bool verifyData(QByteArrayView data, const QByteArray &signature) const;

    static constexpr qsizetype rawKeySize = 32;
    static constexpr qsizetype signatureSize = 64;

private:
    QByteArray m_rawKey;
};
