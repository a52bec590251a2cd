/*
 * Adapts a db::Query to the report data-set interface by forwarding each call to the query it was
 * given, which it neither owns nor closes; a closed query reads as having no rows.
 */
#include "print/QueryDataSet.h"

#include "db/Query.h"

namespace print {

QueryDataSet::QueryDataSet(db::Query *query, QObject *parent) : QObject(parent), m_query(query) {}

void QueryDataSet::open()
{
    if (!m_query->isOpen())
        m_query->open();
}

int QueryDataSet::rowCount() const { return m_query->isOpen() ? m_query->recordCount() : 0; }

QStringList QueryDataSet::columnNames() const
{
    QStringList names;
    for (int c = 0; c < m_query->fieldCount(); ++c)
        names << m_query->fieldName(c);
    return names;
}

QVariant QueryDataSet::value(int row, const QString &column) const
{
    return valueAt(row, m_query->fieldIndex(column));
}

QVariant QueryDataSet::valueAt(int row, int column) const
{
    // A negative column, such as one for a name the query lacks, or a row outside 0..rowCount()-1
    // gives a null QVariant without touching the query.
    if (column < 0 || column >= m_query->fieldCount() || row < 0 || row >= rowCount())
        return QVariant();
    return m_query->value(row, column);
}

bool QueryDataSet::readableFromAnotherThread() const
{
    // A result still reading reads on between events, on this thread.
    return m_query->isOpen() && !m_query->readsAhead() && m_query->isComplete();
}

} // namespace print
