#pragma once
// The data grid of the program's lists: a table view over a DataSource that
// shows its visible columns, numbers the rows in the indicator column, sorts
// the list itself by a click on a column title, follows and moves the
// list's current row, finds text, and (where allowed) edits cells in place,
// appends and deletes rows, each change written to the table at once.
#include "grid/ColumnMapModel.h"
#include "grid/GridFind.h"

#include <QFlags>
#include <QTableView>

namespace grid {

enum class Operation { Insert = 0x1, Update = 0x2, Delete = 0x4, Append = 0x8 };
Q_DECLARE_FLAGS(Operations, Operation)

class DBGridEh : public QTableView {
    Q_OBJECT
public:
    // Width of the indicator column without row numbers.
    static constexpr int IndicatorMargin = 11;

    explicit DBGridEh(QWidget *parent = nullptr);

    void setColumns(const QVector<Column> &columns);
    const QVector<Column> &columns() const { return m_model->columns(); }
    // Shown position of a field's column, -1 when hidden or missing.
    int shownColumnOf(const QString &fieldName) const { return m_model->shownColumnOf(fieldName); }

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_model->source(); }
    db::Query *query() const;

    // A field of a list row, hidden columns included; null when the list is
    // closed or has no such field.
    QVariant value(int row, const QString &fieldName) const;

    // The model as shown: the visible columns in order, captions as titles.
    QAbstractItemModel *displayModel() const { return m_model; }

    // Row numbers in the indicator column (off until set).
    void setShowSerialNo(bool on);
    bool showSerialNo() const { return m_model->showSerialNo(); }
    int indicatorWidth() const { return m_indicatorWidth; }

    void setRowTextColor(ColumnMapModel::RowColor f) { m_model->setRowTextColor(std::move(f)); }

    void setAllowedOperations(Operations ops);
    Operations allowedOperations() const { return m_ops; }

    // Makes a shown column current in the current row.
    void setCurrentColumn(int shownColumn);

    // What a click on a column title does; addToSort is the Ctrl+click.
    void sortByTitle(int shownColumn, bool addToSort);
    // Caption with its sort mark: an arrow and, in a sort of several columns,
    // the column's place in it.
    QString titleText(int shownColumn) const;

    // Finds from the current cell and makes the found cell current; a long
    // search of a big list can be stopped from the wait window.
    FindResult find(const FindOptions &options);
    bool findNext(const FindOptions &options);
    void showFindDialog();

    // The commands of the keys (Insert, Down past the last row, Ctrl+Delete).
    void appendRow();
    void deleteCurrentRow();
    void toggleCheck(const QModelIndex &index);

    void setHint(const QString &text) { m_hint = text; }
    QString hint() const { return m_hint; }

signals:
    // A double-click in the data area, on a row or below the rows; a
    // double-click on a row has made that row current.
    void dblClicked();
    // After the grid has handled the press: a press on a data row has made
    // that row current.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    friend class TitleHeader;
    friend class IndicatorHeader;
    void followList(int pos);
    // The last row of the list (read whole first when the current row is
    // the last read so far).
    int lastRow();
    void updateIndicatorWidth();
    void applyColumnWidths();
    void headerPressed(QWidget *header, QMouseEvent *e);
    void applyOperations();

    ColumnMapModel *m_model;
    Operations m_ops;
    int m_indicatorWidth = IndicatorMargin;
    int m_lastColumn = 0;
    QVector<int> m_widths; // shown column -> width
    bool m_applyingWidths = false;
    bool m_following = false;
    QString m_hint;
    FindOptions m_lastFind;
    QVector<QMetaObject::Connection> m_links;
};

} // namespace grid

Q_DECLARE_OPERATORS_FOR_FLAGS(grid::Operations)
