#include "db/RowWriter.h"

#include "db/Statement.h"

#include <sqlite3.h>

#include <algorithm>

namespace db {

namespace {
constexpr int kKeysPerStatement = 500;
}

QString RowWriter::quoted(const QString &identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString RowWriter::numberedParameters(int first, int count)
{
    QString marks;
    marks.reserve(count * 6);
    for (int i = 0; i < count; ++i)
        marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(first + i);
    return marks;
}

void RowWriter::update(qint64 key, const QString &column, const QVariant &value)
{
    Statement st(m_db, QStringLiteral("update %1 set %2 = ?1 where iid = ?2")
                           .arg(quoted(m_table), quoted(column))
                           .toUtf8());
    st.bind(1, value);
    st.bindInt64(2, key);
    st.run();
}

void RowWriter::updateMany(const std::vector<qint64> &keys, const QString &column,
                           const QVariant &value)
{
    if (keys.empty())
        return;
    // One prepared statement for every batch; the places the last batch
    // leaves over hold NULL, which matches no key.
    const int places = int(std::min<size_t>(kKeysPerStatement, keys.size()));
    Statement st(m_db, QStringLiteral("update %1 set %2 = ?1 where iid in (%3)")
                           .arg(quoted(m_table), quoted(column), numberedParameters(2, places))
                           .toUtf8());
    for (size_t from = 0; from < keys.size(); from += size_t(places)) {
        st.reset();
        st.bind(1, value);
        for (int i = 0; i < places; ++i) {
            if (from + size_t(i) < keys.size())
                st.bindInt64(i + 2, keys[from + size_t(i)]);
            else
                st.bindNull(i + 2);
        }
        st.run();
    }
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
    const QString text =
        cols.isEmpty()
            ? QStringLiteral("insert into %1 default values").arg(quoted(m_table))
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(quoted(m_table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    Statement st(m_db, text.toUtf8());
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace db
