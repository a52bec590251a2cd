#pragma once
// A table model over an open Query that follows its rows; grids and
// look-up boxes bind to it. Every field of the result is a column; its rows
// are those the query has read (a list reading ahead grows).
#include "db/Query.h"

#include <QAbstractTableModel>

#include <functional>

namespace db {

class DataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles beyond Qt's own.
    enum Role { FieldTypeRole = Qt::UserRole + 1, FieldNameRole };

    explicit DataSource(Query *query, QObject *parent = nullptr);

    Query *query() const { return m_query; }

    // Cells may be edited (written to the table at once).
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // False when the value is refused; writeError() then says why.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // The error's text of the last setData that the query refused; empty
    // after one that wrote or was not tried.
    const QString &writeError() const { return m_writeError; }

    int columnOf(const QString &fieldName) const { return m_query->fieldIndex(fieldName); }

private:
    Query *m_query;
    int m_rows = 0; // the rows the views know of
    bool m_editable = false;
    QString m_writeError;
};

} // namespace db
