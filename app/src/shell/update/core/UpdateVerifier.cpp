/*
 * Checks Ed25519 signatures with OpenSSL against a public key and a signature file. Either key
 * form is reduced once, at construction, to its 32 raw bytes, and each verification rebuilds an
 * OpenSSL key from them, so the object holds no OpenSSL state. A key that cannot be reduced leaves
 * the verifier unusable, and every later check then returns false.
 */
#include "shell/update/core/UpdateVerifier.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace {

// These deleters free the OpenSSL objects on every early return.
struct PKeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Raw key bytes from either accepted form; empty when the bytes are no Ed25519 key.
QByteArray rawKeyFrom(const QByteArray &bytes)
{
    // Any 32-byte input is taken as the raw key as it stands; only inputs of other sizes are
    // parsed as DER.
    if (bytes.size() == UpdateVerifier::rawKeySize)
        return bytes;
    const auto *cursor = reinterpret_cast<const unsigned char *>(bytes.constData());
    PKey key(d2i_PUBKEY(nullptr, &cursor, long(bytes.size())));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    // The DER must fill the whole input: trailing bytes after a valid key mean the input is no
    // key.
    if (cursor != reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size())
        return {};
    QByteArray raw(UpdateVerifier::rawKeySize, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != size_t(UpdateVerifier::rawKeySize))
        return {};
    return raw;
}

} // namespace

UpdateVerifier::UpdateVerifier(QByteArray publicKey) : m_rawKey(rawKeyFrom(publicKey))
{ }

UpdateVerifier UpdateVerifier::fromBuildSetting()
{
#ifdef LYRANTIS_UPDATE_PUBLIC_KEY
    return fromBase64(QString::fromUtf8(LYRANTIS_UPDATE_PUBLIC_KEY));
#else
    return {};
#endif
}

UpdateVerifier UpdateVerifier::fromBase64(const QString &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Text that is not valid base64 gives the unusable verifier rather than a partly decoded key.
    if (!decoded)
        return {};
    return UpdateVerifier(*decoded);
}

QByteArray UpdateVerifier::decodeSignature(const QByteArray &fileContents)
{
    // Any 64-byte content is taken as the raw signature and never decoded. Other contents are
    // trimmed and then decoded, so 88 base64 characters followed by a newline give the 64 bytes.
    if (fileContents.size() == signatureSize)
        return fileContents;
    const auto decoded =
        QByteArray::fromBase64Encoding(fileContents.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && (*decoded).size() == signatureSize)
        return *decoded;
    return {};
}

bool UpdateVerifier::verifyData(QByteArrayView data, const QByteArray &signature) const
{
    if (!isUsable() || signature.size() != signatureSize)
        return false;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char *>(m_rawKey.constData()),
                                         size_t(m_rawKey.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx)
        return false;
    // Ed25519 takes no separate digest, hence the null digest, and is checked in one call to
    // EVP_DigestVerify.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    // Empty data may have no pointer, so a pointer to a static byte is passed with a length of
    // zero.
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    // Only a result of 1 means valid; any other result, errors included, gives false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), bytes, size_t(data.size()))
        == 1;
}

bool UpdateVerifier::verifyFile(const QString &path, const QByteArray &signature) const
{
    if (!isUsable() || signature.size() != signatureSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file is checked as empty data without being mapped.
    if (size == 0)
        return verifyData({}, signature);
    uchar *mapped = file.map(0, size);
    if (!mapped)
        return false;
    const bool valid = verifyData(QByteArrayView(reinterpret_cast<const char *>(mapped), size), signature);
    file.unmap(mapped);
    return valid;
}
