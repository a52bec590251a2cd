#pragma once
// The one connection to the password-protected database file.
#include "db/DbError.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace db {

class Query;

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // What open() connects to. The key never leaves this object.
    void setDatabase(const QString &path, const QByteArray &key);

    // What a file must hold to be taken: these tables. Missing indexes of
    // the script (CREATE INDEX IF NOT EXISTS ...) are made at open, so a
    // file of an older build gets them.
    void setRequirements(const QStringList &tables, const QString &indexScript);

    // Opens the existing file only, checks the key with a first read and the
    // tables. Throws DbError on any failure (of the kind Busy when another
    // program holds the file longer than a statement waits); a refused file
    // is not written.
    void open();
    // Closes the connection and every query on it.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Open for reading only: the file or its folder cannot be written.
    // Every write fails with a DbError of the kind ReadOnly.
    bool isReadOnly() const { return m_db && m_readOnly; }

    // The handle, opening the connection first when it is closed.
    sqlite3 *handle();
    // The key of the row the last insert on this connection added.
    qint64 lastInsertId() const;

    // Runs statements without results (schema scripts, pragmas).
    void execScript(const QString &sql);

    // All-or-nothing: what runs between its start and commit() takes effect
    // together. Left without commit() (an error unwinding), everything since
    // its start is undone, and lists edited meanwhile are read again. A
    // transaction started inside another is a savepoint of it.
    class Transaction {
    public:
        explicit Transaction(Connection &c);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        void rollback() noexcept;
        Connection &m_c;
        int m_level;
        bool m_done = false;
    };
    bool inTransaction() const { return m_depth > 0; }
    // False once the engine has undone an open transaction by itself (some
    // errors, such as a full disk, do): statements after that would each
    // commit alone.
    bool transactionAlive() const;

    // The tables a statement reads and writes, as the engine names them
    // while it prepares the statement.
    struct Access {
        QSet<QByteArray> reads;
        QSet<QByteArray> writes;
    };
    // Collects the access of the statements prepared between the two calls.
    void beginTracking();
    Access endTracking();
    // A statement that writes tables has run (also when the engine changed
    // rows without reporting each, as it does when emptying a table).
    void noteWritten(const Access &access);

    // Before a write of these tables (lower case; every table when empty):
    // the lists still reading one of them are read whole, so that each
    // holds what its statement gave when it opened.
    void finishReadings(const QSet<QByteArray> &tables);

    // Changes whenever the tables read may hold other data than before: a
    // row of one of them written, a rollback, a reopen, another process's
    // commit. Without known tables, any write counts.
    struct Stamp {
        quint64 generation = 0;
        qint64 dataVersion = -1;
        quint64 tables = 0;
        qint64 changes = -1;
        bool operator==(const Stamp &o) const
        {
            return generation == o.generation && dataVersion == o.dataVersion && tables == o.tables
                   && changes == o.changes;
        }
    };
    Stamp stamp(const Access &access);

    // Copies the open database into a new file with the same key
    // (compaction); the target must not exist. The new file is on the disk
    // when this returns.
    void exportTo(const QString &targetPath);

    // Makes a new, empty database file with the key (the database tool
    // only; the program never creates one). Fails when the file exists.
    static void createFile(const QString &path, const QByteArray &key);

    // How far checkFile looks: Header opens the file with the key, reads
    // its schema and compares its size with the pages it says it has;
    // Structure also walks every page of every table and index (quick_check).
    enum class Check { Header, Structure };
    // damaged, if given, is set when the file failed the check itself, not
    // for want of reaching it (busy, unreadable).
    static bool checkFile(const QString &path, const QByteArray &key, QString *error = nullptr,
                          Check depth = Check::Structure, bool *damaged = nullptr);

private:
    friend class Query;
    void attach(Query *q);
    void detach(Query *q);
    void noteEdited(Query *q);
    void checkRequirements();
    static int authorize(void *self, int action, const char *a1, const char *a2,
                         const char *database, const char *trigger);
    static void rowWritten(void *self, int op, const char *database, const char *table,
                           long long rowid);

    QString m_path;
    QByteArray m_key;
    QStringList m_tables;
    QString m_indexScript;
    sqlite3 *m_db = nullptr;
    std::vector<Query *> m_queries;
    std::vector<Query *> m_edited;              // lists edited inside the transaction
    QHash<QByteArray, quint64> m_tableVersions; // lower-case table -> writes seen
    Access *m_tracking = nullptr;
    Access m_tracked;
    int m_depth = 0;
    quint64 m_generation = 0;
    bool m_readOnly = false;
};

} // namespace db
