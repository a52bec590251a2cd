#pragma once
// The one connection to the password-protected database file.
#include "ui/Errors.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

struct sqlite3;

namespace db {

class Query;

// A database error; its text is the engine's message.
class DbError : public ui::AppError {
public:
    using ui::AppError::AppError;
};

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // What open() connects to. The key never leaves this object.
    void setDatabase(const QString &path, const QByteArray &key);
    QString path() const { return m_path; }

    // Opens the existing file only and checks the key with a first read.
    // Throws DbError("data error"-worthy text) on any failure.
    void open();
    // Closes the connection and every query on it.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The handle, opening the connection first when it is closed.
    sqlite3 *handle();

    // Runs statements without results (schema scripts, pragmas).
    void execScript(const QString &sql);

    // Copies the open database into a new file with the same key
    // (compaction); the target must not exist.
    void exportTo(const QString &targetPath);

    // Makes a new, empty database file with the key (the database tool
    // only; the program never creates one). Fails when the file exists.
    static void createFile(const QString &path, const QByteArray &key);

    // Opens a file with a key, runs PRAGMA integrity_check and returns
    // true when it says ok.
    static bool checkFile(const QString &path, const QByteArray &key, QString *error = nullptr);

private:
    friend class Query;
    void attach(Query *q);
    void detach(Query *q);
    [[noreturn]] void fail(const QString &what);

    QString m_path;
    QByteArray m_key;
    sqlite3 *m_db = nullptr;
    std::vector<Query *> m_queries;
};

} // namespace db
