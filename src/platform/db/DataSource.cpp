/*
 * Adapts a Query to Qt's table model. The constructor wires each of the query's signals to the
 * matching model notification, and m_rows counts the rows already announced to views, so views
 * never hear of a row before a reset or insert has made it known. Columns come straight from the
 * query's fields while it is open. Boolean fields show as check boxes rather than text, and
 * setData writes through the query at once, keeping any thrown error as writeError().
 */
#include "db/DataSource.h"

#include "core/AppError.h"

namespace db {

DataSource::DataSource(Query *query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query), m_rows(query->isOpen() ? query->rowsRead() : 0)
{
    // A reopen, close or sort replaces the whole result.
    auto reset = [this] {
        // The reset brackets the recount, so views drop every index and ask rowCount() afresh; a
        // closed query gives zero rows.
        beginResetModel();
        m_rows = m_query->isOpen() ? m_query->rowsRead() : 0;
        endResetModel();
    };
    connect(query, &Query::opened, this, reset);
    connect(query, &Query::closed, this, reset);
    // A reorder keeps the count but moves rows, so persistent indexes hear of a layout change and
    // every cell is repainted.
    connect(query, &Query::rowsReordered, this, [this] {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    });
    connect(query, &Query::rowsChanged, this, [this] {
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    });
    connect(query, &Query::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
    // The views learn of rows before they ask for them.
    connect(query, &Query::rowsAdded, this, [this](int count) {
        // count is the total the query has read, not the number added: with 100 rows known and
        // count 150, rows 100 to 149 are announced; a count at or below the known rows announces
        // nothing.
        if (count <= m_rows)
            return;
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    });
    connect(query, &Query::rowInserted, this, [this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        ++m_rows;
        endInsertRows();
    });
    connect(query, &Query::rowRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        --m_rows;
        endRemoveRows();
    });
}

int DataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query->isOpen() ? 0 : m_query->fieldCount();
}

QVariant DataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int r = index.row(), c = index.column();
    // A boolean field gives no display text; its value shows only through the check state, while
    // the edit role hands the raw value to an editor.
    const bool boolean = m_query->fieldType(c) == FieldType::Boolean;
    switch (role) {
    case Qt::DisplayRole: return boolean ? QVariant() : QVariant(m_query->asString(r, c));
    case Qt::EditRole: return boolean ? m_query->value(r, c) : QVariant(m_query->asString(r, c));
    case Qt::CheckStateRole:
        if (boolean)
            return m_query->value(r, c).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case FieldTypeRole: return int(m_query->fieldType(c));
    case FieldNameRole: return m_query->fieldName(c);
    default: return QVariant();
    }
}

QVariant DataSource::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (o == Qt::Vertical)
        return section + 1;
    if (section < columnCount())
        return m_query->fieldName(section);
    return QVariant();
}

Qt::ItemFlags DataSource::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    if (m_query->fieldType(index.column()) == FieldType::Boolean)
        f |= Qt::ItemIsUserCheckable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSource::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Cleared first, so writeError() only reports this call.
    m_writeError.clear();
    if (!m_editable || !index.isValid())
        return false;
    QVariant v = value;
    // A check box sends Qt::Checked or Qt::Unchecked as an int, turned into a bool before it
    // reaches the query.
    if (role == Qt::CheckStateRole)
        v = QVariant(value.toInt() == Qt::Checked);
    else if (role != Qt::EditRole)
        return false;
    // A refused value must not unwind through the view: its error is kept
    // for the caller, who decides what the user sees.
    try {
        m_query->setValue(index.row(), index.column(), v);
        return true;
    } catch (...) {
        m_writeError = core::errorText(std::current_exception());
        return false;
    }
}

} // namespace db
