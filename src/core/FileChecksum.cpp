/*
 * Hashes a file with SHA-256 through OpenSSL's EVP interface, reading it in 4 MiB blocks and
 * returning the digest as hex.
 */
#include "FileChecksum.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace FileChecksum {

std::optional<QByteArray> sha256Hex(const QString &file)
{
    QFile in(file);
    // Opened unbuffered because the loop already reads in large blocks.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The unique_ptr frees the context on every return path.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    QByteArray block(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        // A read error gives nothing rather than a digest of part of the file; a read of 0 marks
        // the end.
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(read)) != 1)
            return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    // SHA-256 gives 32 bytes, so the result is 64 lower-case hex characters.
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

} // namespace FileChecksum
