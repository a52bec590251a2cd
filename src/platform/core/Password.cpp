/*
 * Hashes operator passwords into libsodium Argon2 strings and checks a login against a stored
 * value, which may be such a hash or plain text. Each path first folds ASCII capitals to lower
 * case, and libsodium is started once per process before any hash is made or checked.
 */
#include "core/Password.h"

#include "core/AppError.h"

#include <sodium.h>

namespace core {

namespace {
QByteArray folded(const QString &password)
{
    QString s = password;
    // Only A to Z are lowered; any other letter keeps its case.
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s.toUtf8();
}

void initSodium()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw core::AppError(QStringLiteral("libsodium cannot start"));
}
} // namespace

QString hashPassword(const QString &password)
{
    initSodium();
    const QByteArray p = folded(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw core::AppError(QStringLiteral("Out of memory"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &hash)
{
    initSodium();
    const QByteArray p = folded(password);
    const QByteArray h = hash.toLatin1();
    // An empty value, or one too long for a crypto_pwhash_STRBYTES buffer with its terminating
    // null, is refused without calling libsodium.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}

bool isPasswordHash(const QString &stored)
{
    // A damaged hash still counts as one: it admits nobody, rather than
    // becoming a password that can be read off the table.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
           || stored.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool passwordMatches(const QString &password, const QString &stored)
{
    if (isPasswordHash(stored))
        return verifyPassword(password, stored);
    // A plain stored password goes through the same folding, so "Secret" matches "sECRET".
    return folded(password) == folded(stored);
}

} // namespace core
