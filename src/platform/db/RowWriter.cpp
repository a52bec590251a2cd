/*
 * Writes updates, deletes and inserts to one table through Statement, finding rows by the iid
 * column and quoting identifiers with quoted. update, remove and insert prepare a statement on
 * each call and bind values as numbered parameters. updateMany sorts and dedups its keys and
 * writes runs of at least kShortestRange consecutive keys as between ranges of at most
 * kKeysPerRange. It gathers the other keys kKeysPerStatement at a time into one reused in-list
 * statement and reports progress after each statement.
 */
#include "db/RowWriter.h"

#include "db/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace db {

namespace {
// Size of updateMany's in-list: each list statement binds exactly this many key places plus the
// value, 501 parameters.
constexpr int kKeysPerStatement = 500;
// Runs of consecutive keys shorter than this go into the lists.
constexpr size_t kShortestRange = 8;
// A longer run is written in parts: the engine reads a range's rows before
// it writes them, and a part's pages stay in its cache meanwhile.
constexpr size_t kKeysPerRange = 1000;
} // namespace

// Doubles embedded quotes and wraps the name: my"col becomes "my""col".
QString RowWriter::quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// numberedParameters(2, 3) gives "?2,?3,?4"; the reserve is only a size hint.
QString RowWriter::numberedParameters(int first, int count)
{
    QString marks;
    marks.reserve(qsizetype(count) * 6);
    for (int i = 0; i < count; ++i)
        marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(first + i);
    return marks;
}

void RowWriter::update(qint64 key, const QString &column, const QVariant &value)
{
    // The value is ?1 and the key ?2; the statement is prepared again on each call.
    Statement st(m_db, QStringLiteral("update %1 set %2 = ?1 where iid = ?2")
                           .arg(quoted(m_table), quoted(column))
                           .toUtf8());
    st.bind(1, value);
    st.bindInt64(2, key);
    st.run();
}

void RowWriter::updateMany(std::vector<qint64> keys, const QString &column, const QVariant &value,
                           const Progress &progress)
{
    if (keys.empty())
        return;
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    // Sorting must come first for unique and for finding runs; with duplicates gone, total and
    // done count distinct keys, and no key is written twice.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const QString table = quoted(m_table), col = quoted(column);
    // "is not" leaves rows alone that hold the value already (NULL too is
    // set). A run of consecutive keys is written as ranges.
    Statement range(m_db, QStringLiteral("update %1 set %2 = ?1 where iid between ?2 and ?3 "
                                         "and %2 is not ?1 collate binary")
                              .arg(table, col)
                              .toUtf8());
    std::unique_ptr<Statement> list;
    std::vector<qint64> loose;
    const qint64 total = qint64(keys.size());
    qint64 done = 0;
    const auto writeLoose = [&] {
        if (loose.empty())
            return;
        // One prepared statement for every list; the places a short list
        // leaves over hold NULL, which matches no key.
        if (!list)
            list = std::make_unique<Statement>(
                m_db, QStringLiteral(
                          "update %1 set %2 = ?1 where iid in (%3) and %2 is not ?1 collate binary")
                          .arg(table, col, numberedParameters(2, kKeysPerStatement))
                          .toUtf8());
        // reset lets the one prepared statement run again with new bindings.
        list->reset();
        list->bind(1, value);
        // Every place is rebound on each run, unused ones to NULL, so keys from an earlier, fuller
        // batch cannot linger.
        for (int i = 0; i < kKeysPerStatement; ++i) {
            if (size_t(i) < loose.size())
                list->bindInt64(i + 2, loose[size_t(i)]);
            else
                list->bindNull(i + 2);
        }
        list->run();
        done += qint64(loose.size());
        loose.clear();
        if (progress)
            progress(done, total);
    };
    for (size_t from = 0; from < keys.size();) {
        size_t to = from + 1;
        // A run grows while keys step by one, up to kKeysPerRange: 2500 consecutive keys give
        // ranges of 1000, 1000 and 500, while keys 1..10, 20, 21 give one range 1..10 and two
        // loose keys.
        while (to < keys.size() && keys[to] == keys[to - 1] + 1 && to - from < kKeysPerRange)
            ++to;
        if (to - from >= kShortestRange) {
            range.reset();
            range.bind(1, value);
            range.bindInt64(2, keys[from]);
            range.bindInt64(3, keys[to - 1]);
            range.run();
            done += qint64(to - from);
            if (progress)
                progress(done, total);
        } else {
            for (size_t i = from; i < to; ++i) {
                loose.push_back(keys[i]);
                if (loose.size() == size_t(kKeysPerStatement))
                    writeLoose();
            }
        }
        from = to;
    }
    // Flushes the last partial list. Loose keys gathered before later ranges are written only when
    // the list fills or here, so rows are not written in key order.
    writeLoose();
}

void RowWriter::remove(qint64 key)
{
    Statement st(m_db,
                 QStringLiteral("delete from %1 where iid = ?1").arg(quoted(m_table)).toUtf8());
    st.bindInt64(1, key);
    st.run();
}

qint64 RowWriter::insert(const QStringList &columns, const QVariantList &values)
{
    QStringList cols, marks;
    for (int i = 0; i < columns.size(); ++i) {
        cols << quoted(columns.at(i));
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    // Parameters pair with columns by position; with no columns the row takes the table's
    // defaults.
    const QString text =
        cols.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(quoted(m_table))
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(quoted(m_table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement st(m_db, text.toUtf8());
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
    // The rowid sqlite records for this connection's most recent successful insert.
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace db
