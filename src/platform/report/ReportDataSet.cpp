#include "report/ReportDataSet.h"

namespace report {

void MemoryDataSet::setColumns(const QStringList &columns)
{
    m_columns = columns;
    m_rows.clear();
}

void MemoryDataSet::addRow(const QVariantList &values)
{
    QVariantList row = values.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row.append(QVariant());
    m_rows.append(row);
}

void MemoryDataSet::open()
{
    if (m_open)
        return;
    m_open = true;
    ++m_openCount;
}

QVariant MemoryDataSet::value(int row, const QString &column) const
{
    const int col = m_columns.indexOf(column);
    if (!m_open || row < 0 || row >= m_rows.size() || col < 0)
        return QVariant();
    return m_rows.at(row).at(col);
}

} // namespace report
