#pragma once
// Operator passwords are kept as salted hashes. Letter case of ASCII
// letters does not count, as the login always compared it that way.
#include <QString>

namespace core {

QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &hash);

// Whether a stored password is one of our hashes; any other value is a
// password an older database kept as plain text.
bool isPasswordHash(const QString &stored);
// The login's comparison with a stored password, hashed or plain.
bool passwordMatches(const QString &password, const QString &stored);

} // namespace core
