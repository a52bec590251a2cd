#include "db/RowWriter.h"

#include "db/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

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
    // A full batch reuses one prepared statement; the last, shorter one
    // has its own.
    auto text = [&](int n) {
        QString marks;
        marks.reserve(n * 6);
        for (int i = 0; i < n; ++i)
            marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(i + 2);
        return QStringLiteral("update %1 set %2 = ?1 where iid in (%3)")
            .arg(quoted(m_table), quoted(column), marks)
            .toUtf8();
    };
    const size_t total = keys.size();
    std::unique_ptr<Statement> full;
    for (size_t from = 0; from < total; from += kKeysPerStatement) {
        const int n = int(std::min<size_t>(kKeysPerStatement, total - from));
        std::unique_ptr<Statement> last;
        Statement *st;
        if (n == kKeysPerStatement) {
            if (!full)
                full = std::make_unique<Statement>(m_db, text(n));
            st = full.get();
        } else {
            last = std::make_unique<Statement>(m_db, text(n));
            st = last.get();
        }
        st->reset();
        st->bind(1, value);
        for (int i = 0; i < n; ++i)
            st->bindInt64(i + 2, keys[from + size_t(i)]);
        st->run();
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
