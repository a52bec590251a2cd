#include "db/Connection.h"

#include "core/FileAccess.h"
#include "db/BusyWait.h"
#include "db/Query.h"
#include "db/Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

struct Opened {
    sqlite3 *db = nullptr;
    bool readOnly = false;
};

// Opens an existing file with the key and reads it once. Throws DbError:
// Busy when another program holds it longer than a statement waits,
// Damaged for a wrong key or a file that is no database.
Opened openKeyed(const QString &path, const QByteArray &key)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("file not found"));
    // A file that cannot be written, or whose folder cannot take its
    // journal, is opened for reading: lists work, writes are refused.
    const bool readOnly = !core::readOnlyCause(path).isEmpty();
    // Never create a database: a missing file is an error.
    // One thread uses a connection: no lock around every call.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        throw DbError(msg);
    }
    if (!key.isEmpty())
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    if (rc != SQLITE_OK) {
        const DbError error = DbError::fromEngine(db, rc, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        throw error;
    }
    // The first statement waits for a file another program holds, as every
    // later one does. A wrong key shows only at the first read.
    busy::install(db);
    try {
        Statement::exec(db, "SELECT count(*) FROM sqlite_master");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // Decrypted pages kept between statements: a look-up in a big address
    // book reads its rows from here instead of decrypting them again.
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    return {db, readOnly || sqlite3_db_readonly(db, "main") == 1};
}

QString savepointName(int level) { return QStringLiteral("tesmark_sp%1").arg(level); }

} // namespace

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection()
{
    // Statements go before the handle they belong to.
    for (Query *q : m_queries) {
        q->releaseStatement();
        q->m_conn = nullptr;
    }
    if (m_db)
        sqlite3_close(m_db);
}

void Connection::setDatabase(const QString &path, const QByteArray &key)
{
    m_path = path;
    m_key = key;
}

void Connection::setRequirements(const QStringList &tables, const QString &indexScript)
{
    m_tables = tables;
    m_indexScript = indexScript;
}

void Connection::open()
{
    if (m_db)
        return;
    try {
        const Opened opened = openKeyed(m_path, m_key);
        m_db = opened.db;
        m_readOnly = opened.readOnly;
    } catch (const DbError &e) {
        // The busy and read-only texts name the file already.
        if (e.kind() == DbError::Kind::Busy || e.kind() == DbError::Kind::ReadOnly)
            throw;
        throw DbError(QStringLiteral("Cannot open database \"%1\": %2").arg(m_path, e.message()),
                      e.kind());
    }
    ++m_generation;
    m_tableVersions.clear();
    sqlite3_set_authorizer(m_db, &Connection::authorize, this);
    sqlite3_update_hook(m_db, &Connection::rowWritten, this);
    try {
        checkRequirements();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void Connection::checkRequirements()
{
    auto exists = [this](const char *type, const QString &name) {
        Statement st(m_db, "select 1 from sqlite_master where type = ?1 and name = ?2 "
                           "collate nocase");
        st.bind(1, QString::fromLatin1(type));
        st.bind(2, name);
        return st.step();
    };
    QStringList missing;
    for (const QString &t : m_tables)
        if (!exists("table", t))
            missing << t;
    // An empty or foreign file is refused before anything is written to it.
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("Cannot open database \"%1\": no table %2")
                          .arg(m_path, missing.join(QStringLiteral(", "))));
    // Writes only when an index is missing: a file that has them all may
    // be read-only.
    static const QRegularExpression name(QStringLiteral("INDEX\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    bool complete = true;
    for (auto it = name.globalMatch(m_indexScript); it.hasNext() && complete;)
        complete = exists("index", it.next().captured(1));
    // A file that can only be read is listed without them.
    if (complete || m_readOnly)
        return;
    Transaction t(*this);
    Statement::exec(m_db, m_indexScript.toUtf8());
    t.commit();
}

void Connection::close()
{
    for (Query *q : m_queries) {
        q->close();
        q->releaseStatement();
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_depth = 0;
        m_edited.clear();
        ++m_generation;
    }
}

sqlite3 *Connection::handle()
{
    open();
    return m_db;
}

qint64 Connection::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

void Connection::execScript(const QString &sql)
{
    // What a script changes is not followed table by table.
    finishReadings({});
    ++m_generation;
    Statement::exec(handle(), sql.toUtf8());
}

bool Connection::transactionAlive() const
{
    return m_depth > 0 && m_db && !sqlite3_get_autocommit(m_db);
}

// ---- what changed -----------------------------------------------------------

namespace {

QByteArray tableKey(const char *name) { return QByteArray(name).toLower(); }

bool isEngineTable(const char *name) { return qstrnicmp(name, "sqlite_", 7) == 0; }

} // namespace

void Connection::beginTracking()
{
    m_tracked = Access();
    m_tracking = &m_tracked;
}

Connection::Access Connection::endTracking()
{
    m_tracking = nullptr;
    return std::move(m_tracked);
}

void Connection::finishReadings(const QSet<QByteArray> &tables)
{
    // Reading runs the handlers of the views, which may make or drop
    // queries: walk a copy, passing over any gone.
    const std::vector<Query *> queries = m_queries;
    for (Query *q : queries) {
        if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end())
            continue;
        if (q->m_reading && (tables.isEmpty() || q->m_access.reads.intersects(tables)))
            q->readAll();
    }
}

void Connection::noteWritten(const Access &access)
{
    for (const QByteArray &t : access.writes)
        ++m_tableVersions[t];
}

int Connection::authorize(void *self, int action, const char *a1, const char *,
                          const char *database, const char *)
{
    auto *c = static_cast<Connection *>(self);
    if (!c->m_tracking || !a1 || isEngineTable(a1) || (database && qstrcmp(database, "main") != 0))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ: c->m_tracking->reads.insert(tableKey(a1)); break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: c->m_tracking->writes.insert(tableKey(a1)); break;
    default: break;
    }
    return SQLITE_OK;
}

void Connection::rowWritten(void *self, int, const char *database, const char *table, sqlite3_int64)
{
    if (qstrcmp(database, "main") == 0)
        ++static_cast<Connection *>(self)->m_tableVersions[tableKey(table)];
}

Connection::Stamp Connection::stamp(const Access &access)
{
    Stamp s;
    s.generation = m_generation;
    if (!m_db)
        return s;
    {
        Statement st(m_db, "PRAGMA data_version");
        if (st.step())
            s.dataVersion = sqlite3_column_int64(st.handle(), 0);
    }
    if (access.reads.isEmpty()) {
        // A count(*) names no column: any write may change it.
        s.changes = sqlite3_total_changes(m_db);
        return s;
    }
    // Each version only grows: their sum changes whenever one does.
    for (const QByteArray &t : access.reads)
        s.tables += m_tableVersions.value(t);
    return s;
}

// ---- transactions -----------------------------------------------------------

Connection::Transaction::Transaction(Connection &c) : m_c(c), m_level(c.m_depth)
{
    sqlite3 *db = c.handle();
    Statement::exec(db, m_level == 0 ? QByteArray("BEGIN IMMEDIATE")
                                     : ("SAVEPOINT " + savepointName(m_level).toUtf8()));
    ++c.m_depth;
}

Connection::Transaction::~Transaction()
{
    if (!m_done)
        rollback();
}

void Connection::Transaction::commit()
{
    if (m_done)
        return;
    sqlite3 *db = m_c.m_db;
    try {
        Statement::exec(db, m_level == 0 ? QByteArray("COMMIT")
                                         : ("RELEASE " + savepointName(m_level).toUtf8()));
    } catch (...) {
        rollback();
        throw;
    }
    m_done = true;
    --m_c.m_depth;
    if (m_c.m_depth == 0)
        m_c.m_edited.clear();
}

void Connection::Transaction::rollback() noexcept
{
    m_done = true;
    sqlite3 *db = m_c.m_db;
    if (!db)
        return;
    if (m_level == 0) {
        // The engine may have rolled back already (a failed commit).
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray name = savepointName(m_level).toUtf8();
        sqlite3_exec(db, ("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr,
                     nullptr, nullptr);
    }
    m_c.m_depth = m_level;
    ++m_c.m_generation;
    // Lists that took edits now undone show the table again.
    std::vector<Query *> edited;
    edited.swap(m_c.m_edited);
    for (Query *q : edited)
        q->afterRollback();
    if (m_level > 0)
        m_c.m_edited = edited; // the outer transaction may still undo them
}

void Connection::noteEdited(Query *q)
{
    if (m_depth > 0 && std::find(m_edited.begin(), m_edited.end(), q) == m_edited.end())
        m_edited.push_back(q);
}

// ---- files ------------------------------------------------------------------

namespace {

// A database file is its owner's alone from its first byte on; the
// engine's journal takes the same mode.
void createEmptyFile(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("\"%1\" exists already").arg(path));
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("Cannot create \"%1\": %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

} // namespace

void Connection::exportTo(const QString &targetPath)
{
    sqlite3 *db = handle();
    // The copy attaches a file: no statement may be reading meanwhile.
    finishReadings({});
    // The connection never creates files; make the empty target first. The
    // attachment gives it the key, and the export its header.
    createEmptyFile(targetPath);
    {
        // File name and key travel as parameters, never inside the text.
        Statement attach(db, "ATTACH DATABASE ?1 AS compacted KEY ?2");
        attach.bind(1, targetPath);
        attach.bind(2, m_key);
        attach.run();
    }
    // The target is a new file that nothing uses until it has been synced
    // and checked: no journal, no sync per step, a larger cache.
    char *err = nullptr;
    const int rc = sqlite3_exec(db,
                                "PRAGMA compacted.journal_mode = OFF;"
                                "PRAGMA compacted.synchronous = OFF;"
                                "PRAGMA compacted.cache_size = -65536;"
                                "SELECT sqlcipher_export('compacted')",
                                nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_exec(db, "DETACH DATABASE compacted", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("compaction: ") + msg);
    const int fd = ::open(QFile::encodeName(targetPath).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DbError(QStringLiteral("compaction: cannot sync \"%1\"").arg(targetPath));
}

void Connection::createFile(const QString &path, const QByteArray &key)
{
    createEmptyFile(path);
    const QByteArray p = path.toUtf8();
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK && !key.isEmpty())
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    // Writing the header fixes the key.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
    QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        throw DbError(QStringLiteral("Cannot create \"%1\": %2").arg(path, msg));
    }
}

bool Connection::checkFile(const QString &path, const QByteArray &key, QString *error, Check depth,
                           bool *damaged)
{
    QString err;
    bool ok = false;
    bool broken = false;
    sqlite3 *db = nullptr;
    try {
        db = openKeyed(path, key).db;
        auto single = [db](const char *sql) {
            Statement st(db, sql);
            return st.step() ? QByteArray(
                       reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0)))
                             : QByteArray();
        };
        // A cut or padded file shows in its size: the header names its pages.
        const qint64 pages = single("PRAGMA page_count").toLongLong();
        const qint64 pageSize = single("PRAGMA page_size").toLongLong();
        ok = pages > 0 && pages * pageSize == QFileInfo(path).size();
        if (!ok) {
            err = QStringLiteral("the file's size does not match its pages");
            broken = true;
        }
        if (ok && depth == Check::Structure) {
            const QByteArray verdict = single("PRAGMA quick_check");
            ok = verdict == "ok";
            if (!ok) {
                err = QString::fromUtf8(verdict);
                broken = true;
            }
        }
    } catch (const DbError &e) {
        ok = false;
        err = e.message();
        broken = e.kind() == DbError::Kind::Damaged;
    }
    sqlite3_close(db);
    if (!ok && error)
        *error = err;
    if (damaged)
        *damaged = !ok && broken;
    return ok;
}

void Connection::attach(Query *q) { m_queries.push_back(q); }

void Connection::detach(Query *q)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
    m_edited.erase(std::remove(m_edited.begin(), m_edited.end(), q), m_edited.end());
}

} // namespace db
