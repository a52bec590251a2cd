/*
 * Turns the engine's result codes into DbError values, putting the program's own text in place of
 * the engine's message when the file is busy or cannot be written, and marking corrupt or
 * non-database files as Damaged.
 */
#include "db/DbError.h"

#include "core/FileAccess.h"

#include <QDir>

#include <sqlite3.h>

namespace db {

namespace {

QString fileOf(sqlite3 *db)
{
    // A null handle or a null file name gives an empty path.
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

QString DbError::busyText(const QString &path)
{
    return QStringLiteral("数据库 %1 正被另一个程序使用，请关闭那个程序后再试")
        .arg(QDir::toNativeSeparators(path));
}

QString DbError::readOnlyText(const QString &path, const QString &cause)
{
    const QString text =
        QStringLiteral("数据库 %1 只能读取，不能写入").arg(QDir::toNativeSeparators(path));
    return cause.isEmpty() ? text : text + QStringLiteral("：") + cause;
}

DbError DbError::fromEngine(sqlite3 *db, int rc, const QString &engineText, const QString &what)
{
    const QString raw = what.isEmpty() ? engineText : what + QStringLiteral(": ") + engineText;
    const QString path = fileOf(db);
    // Extended result codes keep the primary code in their low byte, so SQLITE_BUSY_SNAPSHOT (517)
    // masks to SQLITE_BUSY (5) and is reported as Busy.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return DbError(busyText(path), Kind::Busy);
    case SQLITE_READONLY:
        return DbError(readOnlyText(path, core::readOnlyCause(path)), Kind::ReadOnly);
    case SQLITE_CANTOPEN: {
        // A journal that cannot be made beside the file.
        const QString cause = path.isEmpty() ? QString() : core::readOnlyCause(path);
        if (!cause.isEmpty())
            return DbError(readOnlyText(path, cause), Kind::ReadOnly);
        return DbError(raw);
    }
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return DbError(raw, Kind::Damaged);
    default: return DbError(raw);
    }
}

} // namespace db
