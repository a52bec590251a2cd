#pragma once
// Operator passwords are kept as salted hashes. Letter case of ASCII
// letters does not count, as the login always compared it that way.
#include <QString>

namespace core {

QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &hash);

} // namespace core
