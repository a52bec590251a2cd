#pragma once
// One prepared statement, owned for its whole life: binds, steps, reads.
// Every engine error of the data layer becomes a DbError here.
#include "db/DbError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Statement {
public:
    // Prepares the first statement of the text; throws on a syntax error or
    // an empty text.
    Statement(sqlite3 *db, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return m_st; }
    sqlite3 *database() const { return m_db; }

    int parameterCount() const;
    // The name without its leading mark, lower case; empty for "?".
    QString parameterName(int index) const;

    // Indexes count from 1. Dates travel as the text the tables hold.
    void bind(int index, const QVariant &value);
    void bindInt64(int index, qint64 value);
    void bindNull(int index);

    // One step: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end; returns the rows changed.
    int run();
    // Ready to run again; the bound values are cleared.
    void reset();

    int columnCount() const;

    // Throws the engine's last error, with what failed before it.
    [[noreturn]] static void fail(sqlite3 *db, const QString &what = QString());
    // Runs a text of statements without results.
    static void exec(sqlite3 *db, const QByteArray &sql);

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
};

} // namespace db
