/*
 * Wraps one SQLite prepared statement, which it owns and finalizes on destruction, and turns every
 * engine failure into a DbError, either through fail() or DbError::fromEngine. Preparing, exec()
 * and step() retry while the engine answers SQLITE_BUSY and busy::waitAgain agrees, then call
 * busy::finished once the loop ends. Values are bound before step() or run(); reset() makes the
 * statement ready to run again with all bindings cleared.
 */
#include "db/Statement.h"

#include "core/Convert.h"
#include "db/BusyWait.h"

#include <sqlite3.h>

namespace db {

Statement::Statement(sqlite3 *db, const QByteArray &sql) : m_db(db)
{
    int rc;
    // Nothing is prepared when the schema could not be read: try again.
    while ((rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_st, nullptr))
               == SQLITE_BUSY
           && busy::waitAgain(db, true)) {}
    busy::finished();
    if (rc != SQLITE_OK) {
        // A failed prepare may still leave a handle in m_st; finalizing a null handle does
        // nothing, so this is harmless either way.
        sqlite3_finalize(m_st);
        m_st = nullptr;
        fail(db);
    }
    // An empty text, or one holding only whitespace or comments, prepares with SQLITE_OK but
    // yields no statement.
    if (!m_st)
        throw DbError(QStringLiteral("Empty statement"));
}

Statement::~Statement() { sqlite3_finalize(m_st); }

void Statement::fail(sqlite3 *db, const QString &what)
{
    if (!db)
        throw DbError(QStringLiteral("no database"));
    // The extended code tells DbError more than the primary code does, and `what` says which step
    // failed.
    throw DbError::fromEngine(db, sqlite3_extended_errcode(db),
                              QString::fromUtf8(sqlite3_errmsg(db)), what);
}

void Statement::exec(sqlite3 *db, const QByteArray &sql)
{
    // One statement outside a transaction, or a commit, has done nothing
    // when it meets a busy file: it may run again.
    const bool retryable =
        !sql.contains(';') && (sqlite3_get_autocommit(db) || sql.startsWith("COMMIT"));
    char *err = nullptr;
    int rc;
    // Each failed attempt allocates its own message, so it is freed before the next try to avoid a
    // leak; only the last attempt's message is reported.
    while ((rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err)) == SQLITE_BUSY
           && busy::waitAgain(db, retryable)) {
        sqlite3_free(err);
        err = nullptr;
    }
    busy::finished();
    if (rc != SQLITE_OK) {
        // sqlite3_exec may set no message of its own, so the connection's last error message
        // stands in.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw DbError::fromEngine(db, rc, msg);
    }
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_st); }

QString Statement::parameterName(int index) const
{
    const char *raw = sqlite3_bind_parameter_name(m_st, index);
    // SQLite keeps the prefix mark in the name, so ":Name" becomes "name"; a nameless "?"
    // parameter gives null and thus an empty string.
    return raw ? QString::fromUtf8(raw + 1).toLower() : QString();
}

void Statement::bindInt64(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_st, index, value) != SQLITE_OK)
        fail(m_db);
}

void Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_st, index) != SQLITE_OK)
        fail(m_db);
}

void Statement::bind(int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    auto text = [&](const QByteArray &t) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary array may be freed as
        // soon as the bind returns.
        rc = sqlite3_bind_text(m_st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    };
    // An invalid QVariant and a null one both bind as SQL NULL.
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(m_st, index);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool: rc = sqlite3_bind_int(m_st, index, v.toBool() ? 1 : 0); break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        // Every integer type binds as a 64-bit integer.
        case QMetaType::UShort: rc = sqlite3_bind_int64(m_st, index, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_st, index, v.toDouble()); break;
        case QMetaType::QDate: text(core::dbDateText(v.toDate()).toUtf8()); break;
        case QMetaType::QDateTime: text(core::dbDateTimeText(v.toDateTime()).toUtf8()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(m_st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        // Any other type binds as the UTF-8 text of QVariant::toString().
        default: text(v.toString().toUtf8()); break;
        }
    }
    if (rc != SQLITE_OK)
        fail(m_db);
}

bool Statement::step()
{
    int rc;
    // Outside a transaction a statement that met a busy file has done
    // nothing yet and may step again.
    while ((rc = sqlite3_step(m_st)) == SQLITE_BUSY
           && busy::waitAgain(m_db, sqlite3_get_autocommit(m_db))) {}
    busy::finished();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error of the step itself, not of the reset that follows.
    const DbError error = DbError::fromEngine(m_db, rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Resetting after the error leaves the statement able to run again.
    sqlite3_reset(m_st);
    throw error;
}

int Statement::run()
{
    while (step()) {}
    // Any rows the statement returns are stepped past and dropped; the count is SQLite's count of
    // rows changed by the last INSERT, UPDATE or DELETE on the connection.
    return sqlite3_changes(m_db);
}

void Statement::reset()
{
    sqlite3_reset(m_st);
    // Clearing the bindings sets every parameter back to NULL, so values bound for one run do not
    // carry into the next.
    sqlite3_clear_bindings(m_st);
}

int Statement::columnCount() const { return sqlite3_column_count(m_st); }

} // namespace db
