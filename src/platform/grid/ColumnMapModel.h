#pragma once
// The columns a grid shows over a DataSource: the source exposes every field
// of its query; this model shows the grid's visible columns in their order,
// with their captions as titles. Exporters read it to write what the grid
// shows.
#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QVector>

#include <functional>

namespace grid {

struct Column {
    QString fieldName;
    QString caption;
    int width = 80;
    bool visible = true;
    bool readOnly = false;
    // Shows the value as a check box; a Boolean field always does.
    bool checkBox = false;
};

class ColumnMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // true for a column drawn as a check box
        CheckBoxRole = Qt::UserRole + 20,
        // header data: the field name of a column
        FieldNameRole,
    };

    explicit ColumnMapModel(QObject *parent = nullptr);

    void setSource(db::DataSource *source);
    db::DataSource *source() const { return m_source; }

    // All columns, hidden ones included.
    void setColumns(const QVector<Column> &columns);
    const QVector<Column> &columns() const { return m_columns; }
    // Index into columns() of the column that shows a field, or -1.
    int definitionOf(const QString &fieldName) const;
    // Shown position of a field's column, or -1 when it is hidden or missing.
    int shownColumnOf(const QString &fieldName) const;
    const Column &definition(int shownColumn) const;
    // The source column (query field) behind a shown column, -1 when the
    // list is closed or lacks the field.
    int sourceColumn(int shownColumn) const;
    bool isCheckBox(int shownColumn) const;

    // Cells may be changed (in-place editing and check boxes).
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    void setShowSerialNo(bool on);
    bool showSerialNo() const { return m_serialNo; }

    // Text colour of a row; an invalid colour keeps the grid's own.
    using RowColor = std::function<QColor(int row)>;
    void setRowTextColor(RowColor f);

    QModelIndex mapToSource(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    void remap();
    void connectSource();
    // Writes to the source; a refused value shows its error box.
    bool writeSource(const QModelIndex &src, const QVariant &value, int role);

    QPointer<db::DataSource> m_source;
    QVector<Column> m_columns;
    QVector<int> m_shown;     // shown position -> index into m_columns
    QVector<int> m_sourceCol; // shown position -> source column or -1
    QVector<bool> m_check;    // shown position -> drawn as a check box
    bool m_editable = false;
    bool m_serialNo = false;
    RowColor m_rowColor;
    QVector<QMetaObject::Connection> m_links;
};

} // namespace grid
