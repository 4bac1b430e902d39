#pragma once

#include <QByteArray>
#include <QString>

// Hashing of passwords and recovery codes with libsodium's Argon2id, and the
// recovery codes themselves. A failure to start libsodium throws
// std::runtime_error; a hash that cannot get its memory throws std::bad_alloc.
namespace salon::data::secret {

// The text crypto_pwhash_str makes of `secret` (UTF-8) at the interactive
// limits: algorithm, limits, salt and hash in one ASCII string.
QByteArray hash(const QString& secret);

// Whether `secret` hashes to `stored`. A stored text that is not a hash fails.
bool verify(const QByteArray& stored, const QString& secret);

// Whether `stored` was made with other limits than hash() uses today.
bool needsRehash(const QByteArray& stored);

// A recovery code as compared: without dashes and spaces, in capitals, so
// "abcd-efgh" and "ABCDEFGH" are the same code.
QString normaliseRecoveryCode(const QString& code);

// A fresh recovery code: 16 characters from an alphabet without look-alike
// characters, in four groups of four ("ABCD-EFGH-JKLM-NPQR"), from libsodium's
// random source.
QString newRecoveryCode();

} // namespace salon::data::secret
