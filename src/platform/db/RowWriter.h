#pragma once
// Writes edits of a listed row back to its table, found by its key iid.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3;

namespace db {

class RowWriter {
public:
    RowWriter(sqlite3 *db, QString table) : m_db(db), m_table(std::move(table)) {}

    void update(qint64 key, const QString &column, const QVariant &value);
    // One value into the column of many rows: set statements over runs of
    // consecutive keys and over lists of the others, rows that hold the
    // value already left as they are. progress(done, total) hears of the
    // keys written after each statement.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    void updateMany(std::vector<qint64> keys, const QString &column, const QVariant &value,
                    const Progress &progress = {});
    void remove(qint64 key);
    // Inserts a row; returns its key.
    qint64 insert(const QStringList &columns, const QVariantList &values);

    // Identifiers in statements the layer writes itself.
    static QString quoted(const QString &identifier);
    // "?first,?first+1,…": count numbered parameters for an "in (…)" list.
    static QString numberedParameters(int first, int count);

private:
    sqlite3 *m_db;
    QString m_table;
};

} // namespace db
