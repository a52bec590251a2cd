#include "db/Connection.h"

#include "db/Query.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace db {

namespace {

sqlite3 *openKeyed(const QString &path, const QByteArray &key, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("file not found");
        return nullptr;
    }
    sqlite3 *db = nullptr;
    const QByteArray p = path.toUtf8();
    // Never create a database: a missing file is an error.
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc == SQLITE_OK && !key.isEmpty())
        rc = sqlite3_key(db, key.constData(), key.size());
    if (rc == SQLITE_OK) {
        // A wrong key shows only at the first read.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 30000);
    return db;
}

} // namespace

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection()
{
    for (Query *q : m_queries)
        q->m_conn = nullptr;
    if (m_db)
        sqlite3_close(m_db);
}

void Connection::setDatabase(const QString &path, const QByteArray &key)
{
    m_path = path;
    m_key = key;
}

void Connection::open()
{
    if (m_db)
        return;
    QString error;
    m_db = openKeyed(m_path, m_key, &error);
    if (!m_db)
        throw DbError(QStringLiteral("Cannot open database \"%1\": %2").arg(m_path, error));
}

void Connection::close()
{
    for (Query *q : m_queries)
        q->close();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

sqlite3 *Connection::handle()
{
    open();
    return m_db;
}

void Connection::fail(const QString &what)
{
    throw DbError(what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Connection::execScript(const QString &sql)
{
    sqlite3 *db = handle();
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw DbError(msg);
    }
}

void Connection::exportTo(const QString &targetPath)
{
    sqlite3 *db = handle();
    // The connection never creates files; make the empty target first.
    createFile(targetPath, m_key);
    sqlite3_stmt *st = nullptr;
    // File name and key travel as parameters, never inside the text.
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS compacted KEY ?2", -1, &st, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("attach"));
    const QByteArray p = targetPath.toUtf8();
    sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, m_key.constData(), m_key.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("attach"));
    char *err = nullptr;
    rc = sqlite3_exec(db, "SELECT sqlcipher_export('compacted')", nullptr, nullptr, &err);
    QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_exec(db, "DETACH DATABASE compacted", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("compaction: ") + msg);
}

void Connection::createFile(const QString &path, const QByteArray &key)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("\"%1\" exists already").arg(path));
    sqlite3 *db = nullptr;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK && !key.isEmpty())
        rc = sqlite3_key(db, key.constData(), key.size());
    // Writing the header fixes the key.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Cannot create \"%1\": %2").arg(path, msg));
}

bool Connection::checkFile(const QString &path, const QByteArray &key, QString *error)
{
    QString err;
    sqlite3 *db = openKeyed(path, key, &err);
    if (!db) {
        if (error)
            *error = err;
        return false;
    }
    bool ok = false;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        ok = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
        if (!ok && error)
            *error = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

void Connection::attach(Query *q) { m_queries.push_back(q); }

void Connection::detach(Query *q)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

} // namespace db
