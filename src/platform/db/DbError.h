#pragma once
// A database error: the engine's message, or the program's own where the
// user can act on the cause (the file is busy or read-only).
#include "core/AppError.h"

struct sqlite3;

namespace db {

class DbError : public core::AppError {
public:
    enum class Kind {
        Other,
        Busy,     // another program holds the file longer than we wait
        ReadOnly, // the file or its folder cannot be written
        Damaged   // the file is not a whole database of the key
    };
    explicit DbError(const QString &message, Kind kind = Kind::Other)
        : core::AppError(message), m_kind(kind)
    {}
    Kind kind() const { return m_kind; }

    // The error of the engine's last call on the handle, which returned rc;
    // what, if given, tells what failed.
    static DbError fromEngine(sqlite3 *db, int rc, const QString &engineText,
                              const QString &what = QString());

    // The texts for a busy and a read-only database file.
    static QString busyText(const QString &path);
    static QString readOnlyText(const QString &path, const QString &cause);

private:
    Kind m_kind;
};

} // namespace db
