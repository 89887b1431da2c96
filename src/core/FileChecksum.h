#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The SHA-256 of a whole file as lower-case hex, read in large blocks through OpenSSL, whose
// digest uses the processor's SHA instructions: a backup of a gigabyte is hashed in well under a
// second. Nothing when the file cannot be read to its end.
namespace FileChecksum {

std::optional<QByteArray> sha256Hex(const QString &file);

} // namespace FileChecksum
