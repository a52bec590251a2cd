#pragma once
// The look-up box of the general entry page: an editable combo box whose
// drop-down is a data grid over a data source. A pick (Enter or a
// double-click) writes the row's tbyhm into the box; every close of the
// drop-down moves the focus on to the successor that the entry page's
// focus flags choose among the steps the page gave the box.
#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>

class QKeyEvent;
class QTableView;

namespace db {
class DataSource;
}

namespace controls {

// The character a key press types, as the look-up and entry handlers see
// it; a null QChar for keys that type none (arrows, Delete, modifiers).
QChar keyPressChar(const QKeyEvent *e);

} // namespace controls

class TVeltoExComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int DataGridWidth READ DataGridWidth WRITE setDataGridWidth)
    Q_PROPERTY(int DataGridHeight READ DataGridHeight WRITE setDataGridHeight)
    Q_PROPERTY(QString SelectField READ SelectField WRITE setSelectField)
public:
    struct Column {
        QString field;
        QString title;
        int width = 80;
    };
    using ColumnList = QList<Column>;

    explicit TVeltoExComboBox(QWidget *parent = nullptr);
    ~TVeltoExComboBox() override;

    db::DataSource *DataSource() const;
    void setDataSource(db::DataSource *source);
    int DataGridWidth() const { return m_gridWidth; }
    void setDataGridWidth(int width);
    int DataGridHeight() const { return m_gridHeight; }
    void setDataGridHeight(int height);
    const ColumnList &Columns() const { return m_columns; }
    void setColumns(const ColumnList &columns) { m_columns = columns; }
    // Only stored: the look-ups read it to build their search.
    QString SelectField() const { return m_selectField; }
    void setSelectField(const QString &field) { m_selectField = field; }

    // Opens the drop-down grid over the data source's rows (the look-ups'
    // way of dropping it down from code).
    void showDropDown();
    bool isDroppedDown() const;

    // The drop-down button, F4 and Alt+Down open the grid instead of a list.
    void showPopup() override;
    void hidePopup() override;

    QWidget *popup() const;
    QTableView *grid() const { return m_grid; }

    // The entry page's focus flags (one per look-up box); set once.
    static void setEntryFocusFlags(std::array<bool, 9> *flags);

    // Where the focus goes after a drop-down closes, by the entry page's
    // focus flags: for each flag, the field after that flag's box, and
    // the flag cleared once that field has the focus (-1: none).
    struct FocusStep {
        QPointer<QWidget> next;
        int clearFlag = -1;
    };
    using FocusSteps = std::array<FocusStep, 9>;
    void setFocusSteps(const FocusSteps &steps) { m_focusSteps = steps; }

    // Handlers of the drop-down. Errors inside them are swallowed.
    void GridDblClick();
    void GridKeyPress(QChar key);
    void PopupDeactivate();
    // Takes the focus step of the flag set first.
    void FollowEntryFocusFlags();

signals:
    // The drop-down is about to show the data source's rows: a source read
    // on demand is read now.
    void aboutToDropDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Popup;
    class ColumnsModel;

    void DropDown();
    void pickCurrentRow();
    void applyColumns();

    Popup *m_popup = nullptr;
    QTableView *m_grid = nullptr;
    ColumnsModel *m_model = nullptr;
    QPointer<db::DataSource> m_source;
    int m_gridWidth = 550;
    int m_gridHeight = 180;
    ColumnList m_columns;
    QString m_selectField;
    bool m_dropped = false;
    FocusSteps m_focusSteps;
};
