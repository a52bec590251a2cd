/*
 * Shows a db::DataSource as a table whose columns are the visible ones of a list of Column
 * definitions, each matched by name to a source field, while rows pass through one to one.
 * setSource() and setColumns() both reset the model and call remap(), which finds the source field
 * and the check-box state of each shown column; a reset of the source runs remap() again. data()
 * and setData() go through mapToSource(), and check-box columns turn a field's value into a check
 * state and back. A write the source refuses is shown in an error box.
 */
#include "grid/ColumnMapModel.h"

#include "ui/Errors.h"

#include <QBrush>

namespace grid {

ColumnMapModel::ColumnMapModel(QObject *parent) : QAbstractTableModel(parent) {}

void ColumnMapModel::setSource(db::DataSource *source)
{
    // The old connections are dropped so the previous source no longer drives this model; the
    // whole switch is one reset for the views.
    beginResetModel();
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
    m_source = source;
    connectSource();
    remap();
    endResetModel();
}

void ColumnMapModel::connectSource()
{
    if (!m_source)
        return;
    db::DataSource *s = m_source;
    // Rows pass through unchanged; only the columns are mapped.
    m_links << connect(s, &QAbstractItemModel::modelAboutToBeReset, this,
                       [this] { beginResetModel(); });
    // remap() runs before endResetModel(), so views that ask again after the reset already see the
    // new field indexes.
    m_links << connect(s, &QAbstractItemModel::modelReset, this, [this] {
        remap();
        endResetModel();
    });
    // Each about-to signal opens the begin call that the following done signal closes, with the
    // same row numbers, since rows are not remapped.
    m_links << connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                       [this](const QModelIndex &, int first, int last) {
                           beginInsertRows(QModelIndex(), first, last);
                       });
    m_links << connect(s, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    m_links << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex &, int first, int last) {
                           beginRemoveRows(QModelIndex(), first, last);
                       });
    m_links << connect(s, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    m_links << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
                       [this] { emit layoutAboutToBeChanged(); });
    m_links << connect(s, &QAbstractItemModel::layoutChanged, this,
                       [this] { emit layoutChanged(); });
    m_links << connect(s, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex &tl, const QModelIndex &br) {
                           // A change in any source column is widened to every shown column of its
                           // rows, as source columns are not mapped back; a change in rows 4..6 is
                           // told as rows 4..6 across all columns. No roles are passed on, so
                           // views refresh every role.
                           if (!tl.isValid() || !br.isValid() || columnCount() == 0)
                               return;
                           emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                       });
}

void ColumnMapModel::setColumns(const QVector<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    // m_shown holds the indexes in m_columns of the visible definitions, in their order: shown
    // column i is definition m_shown[i].
    m_shown.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible)
            m_shown << i;
    remap();
    endResetModel();
}

void ColumnMapModel::remap()
{
    // The fields of a list are known only while it is open, so the map is
    // made again at every reset of the source.
    m_sourceCol.fill(-1, m_shown.size());
    m_check.fill(false, m_shown.size());
    const db::Query *q = m_source ? m_source->query() : nullptr;
    for (int i = 0; i < m_shown.size(); ++i) {
        const Column &c = m_columns[m_shown[i]];
        // Without a source or an open query every column stays without a field, so data() returns
        // nothing for it and flags() allows no edit.
        const int src = q && q->isOpen() ? q->fieldIndex(c.fieldName) : -1;
        m_sourceCol[i] = src;
        // A column is a check box when its definition asks for one or its field is Boolean.
        m_check[i] = c.checkBox || (src >= 0 && q->fieldType(src) == db::FieldType::Boolean);
    }
}

int ColumnMapModel::definitionOf(const QString &fieldName) const
{
    // Names match without regard to case; the first definition wins, whether shown or not.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ColumnMapModel::shownColumnOf(const QString &fieldName) const
{
    // Gives -1 when no definition has the name or it is hidden, since m_shown holds only indexes
    // of 0 and above.
    return int(m_shown.indexOf(definitionOf(fieldName)));
}

const Column &ColumnMapModel::definition(int shownColumn) const
{
    return m_columns.at(m_shown.at(shownColumn));
}

int ColumnMapModel::sourceColumn(int shownColumn) const
{
    // A column out of range has no field (-1).
    return shownColumn >= 0 && shownColumn < m_sourceCol.size() ? m_sourceCol[shownColumn] : -1;
}

bool ColumnMapModel::isCheckBox(int shownColumn) const
{
    return shownColumn >= 0 && shownColumn < m_check.size() && m_check[shownColumn];
}

void ColumnMapModel::setEditable(bool on) { m_editable = on; }

void ColumnMapModel::setShowSerialNo(bool on)
{
    if (m_serialNo == on)
        return;
    m_serialNo = on;
    // The serial numbers are the vertical header text, so switching them changes every row's
    // header.
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void ColumnMapModel::setRowTextColor(RowColor f)
{
    m_rowColor = std::move(f);
    // The callback may colour any row, so the foreground of the whole table is told as changed.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole});
}

QModelIndex ColumnMapModel::mapToSource(const QModelIndex &index) const
{
    if (!index.isValid() || !m_source)
        return QModelIndex();
    const int src = sourceColumn(index.column());
    // Same row, mapped column; a column without a field gives an invalid index.
    return src < 0 ? QModelIndex() : m_source->index(index.row(), src);
}

int ColumnMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int ColumnMapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ColumnMapModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const bool check = isCheckBox(index.column());
    switch (role) {
    // Answered before mapping, so even a column without a field says whether it is a check box.
    case CheckBoxRole: return check;
    case Qt::ForegroundRole:
        // A colour from the callback wins; with no callback or an invalid colour the role goes on
        // to the source.
        if (m_rowColor) {
            const QColor c = m_rowColor(index.row());
            if (c.isValid())
                return QBrush(c);
        }
        break;
    default: break;
    }
    const QModelIndex src = mapToSource(index);
    if (!src.isValid())
        return QVariant();
    if (check) {
        switch (role) {
        // A check-box cell shows no text, only the box.
        case Qt::DisplayRole: return QVariant();
        case Qt::CheckStateRole: {
            // A check-box column over a non-Boolean field reads its value.
            const QVariant v = m_source->data(src, Qt::EditRole);
            const QString s = v.toString().trimmed();
            // A Bool value is taken as it is; any other is off only when, trimmed, it is empty,
            // "0" or "false" in any case: " 1 " and "yes" are on, "FALSE" is off.
            const bool on = v.metaType().id() == QMetaType::Bool
                                ? v.toBool()
                                : !(s.isEmpty() || s == QLatin1String("0")
                                    || s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0);
            return on ? Qt::Checked : Qt::Unchecked;
        }
        default: break;
        }
    }
    return m_source->data(src, role);
}

QVariant ColumnMapModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Vertical) {
        // Serial numbers count rows from 1: section 0 shows 1.
        if (role == Qt::DisplayRole && m_serialNo && section >= 0 && section < rowCount())
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return definition(section).caption;
    if (role == FieldNameRole)
        return definition(section).fieldName;
    return QVariant();
}

Qt::ItemFlags ColumnMapModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editing needs an editable model, a writable definition and a mapped field; check-box cells
    // become checkable instead of editable as text.
    if (m_editable && !definition(index.column()).readOnly && sourceColumn(index.column()) >= 0)
        f |= isCheckBox(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool ColumnMapModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Flags are read first, so setData() refuses what flags() does not offer.
    const Qt::ItemFlags f = flags(index);
    const QModelIndex src = mapToSource(index);
    if (!src.isValid())
        return false;
    if (f & Qt::ItemIsUserCheckable) {
        if (role != Qt::CheckStateRole && role != Qt::EditRole)
            return false;
        // A check state is compared with Qt::Checked and an EditRole value goes through toBool();
        // either way the source gets Qt::Checked or Qt::Unchecked under CheckStateRole.
        const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
        return writeSource(src, int(on ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
    }
    if (!(f & Qt::ItemIsEditable) || role != Qt::EditRole)
        return false;
    // An editor closed without a change writes nothing.
    if (m_source->data(src, Qt::EditRole).toString() == value.toString())
        return true;
    return writeSource(src, value, Qt::EditRole);
}

bool ColumnMapModel::writeSource(const QModelIndex &src, const QVariant &value, int role)
{
    // The source's answer is returned as it is; writeError() is read only after a refusal.
    if (m_source->setData(src, value, role))
        return true;
    // A value the table refuses is told in the error box, the edit stays.
    if (!m_source->writeError().isEmpty())
        ui::showErrorBox(m_source->writeError());
    return false;
}

} // namespace grid
