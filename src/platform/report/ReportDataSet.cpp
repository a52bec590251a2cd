/*
 * Implements the in-memory data set, whose values read as NULL until open() has been called.
 */
#include "report/ReportDataSet.h"

namespace report {

void MemoryDataSet::setColumns(const QStringList &columns)
{
    m_columns = columns;
    m_rows.clear();
}

void MemoryDataSet::addRow(const QVariantList &values)
{
    // Each row is cut or padded to the column count: with three columns, {1} is stored as {1,
    // NULL, NULL}.
    QVariantList row = values.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row.append(QVariant());
    m_rows.append(row);
}

void MemoryDataSet::open()
{
    // A second open() changes nothing, so openCount counts only real openings.
    if (m_open)
        return;
    m_open = true;
    ++m_openCount;
}

QVariant MemoryDataSet::value(int row, const QString &column) const
{
    return valueAt(row, int(m_columns.indexOf(column)));
}

QVariant MemoryDataSet::valueAt(int row, int column) const
{
    if (!m_open || row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

} // namespace report
