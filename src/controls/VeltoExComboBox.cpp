/*
 * An editable combo box whose drop-down is a borderless popup holding a table view over a data
 * source, seen through a model that maps the chosen fields to grid columns. DropDown announces the
 * drop, places and sizes the popup, applies the columns, selects the query's current row and shows
 * the grid; moving through the grid moves the query's current row with it. Enter or a double-click
 * writes the row's tbyhm into the edit text and hides the popup, and any other typed key hides it
 * too. Every hide reaches PopupDeactivate, which, once per drop, moves the focus by a flag array
 * shared by all boxes and the focus steps each box was given.
 */
#include "controls/VeltoExComboBox.h"

#include "db/DataSource.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

namespace controls {

// Only the first character of the key's text counts: Return gives QChar(13) and Backspace
// QChar(8), while Delete, whose text can be the DEL character 0x7f, gives a null QChar like keys
// with no text.
QChar keyPressChar(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty() || e->key() == Qt::Key_Delete || text.at(0) == QChar(0x7f))
        return QChar();
    return text.at(0);
}

} // namespace controls

namespace {

// One array for every box, set through setEntryFocusFlags; while it is null, closing a drop-down
// moves no focus.
std::array<bool, 9> *g_flags = nullptr;

// The drop-down's handlers fail silently: a failed pick leaves everything
// as it was.
template <typename F>
void swallow(F &&f)
{
    try {
        f();
    } catch (...) {}
}

// Thrown by pickCurrentRow to leave without writing any text; swallow catches it.
struct NoPick {};

} // namespace

// The borderless window that holds the grid; its every hide counts as a
// close of the drop-down.
class TVeltoExComboBox::Popup : public QFrame {
public:
    // Qt::Popup with the box as parent makes a separate top-level window that belongs to the box.
    explicit Popup(TVeltoExComboBox *owner) : QFrame(owner, Qt::Popup), m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
    }
    // The filter is installed only while the popup is shown; removing it here too covers a popup
    // destroyed while still visible.
    ~Popup() override { qApp->removeEventFilter(this); }

protected:
    void showEvent(QShowEvent *e) override
    {
        QFrame::showEvent(e);
        // Installed on the application so presses on every window and changes of the application's
        // state reach this filter.
        qApp->installEventFilter(this);
    }
    void hideEvent(QHideEvent *e) override
    {
        qApp->removeEventFilter(this);
        QFrame::hideEvent(e);
        // Every hide, whether by a pick, a key, an outside press or hidePopup, reaches
        // PopupDeactivate; its m_dropped test keeps the focus step to one per drop.
        m_owner->PopupDeactivate();
    }
    // A press on another window closes the popup before that window sees
    // it, so the press goes on to the field, tab or button under the mouse.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Mouse presses also reach the filter as events of the QWindow they land on; a press on
        // the popup's own window is left to the grid.
        if (e->type() == QEvent::MouseButtonPress && watched->isWindowType()
            && watched != windowHandle()) {
            const QPoint at = static_cast<QMouseEvent *>(e)->globalPosition().toPoint();
            // For a top-level frame geometry() is in screen coordinates, so it is compared with
            // the press's global position directly.
            if (!geometry().contains(at))
                hide();
        } else if (e->type() == QEvent::ApplicationStateChange && watched == qApp
                   && static_cast<QApplicationStateChangeEvent *>(e)->applicationState()
                          != Qt::ApplicationActive) {
            hide(); // another program was activated
        }
        // Nothing is swallowed: the press goes on to the window it was meant for after the popup
        // closes.
        return false;
    }

private:
    TVeltoExComboBox *m_owner;
};

// The grid's columns over the data source: the fields of Columns, in
// their order, with their titles.
class TVeltoExComboBox::ColumnsModel : public QAbstractTableModel {
public:
    explicit ColumnsModel(QObject *parent) : QAbstractTableModel(parent) {}

    // Rows pass through one to one; columns go through m_map, so every structural signal of the
    // source is forwarded as the matching signal of this model.
    void setSource(db::DataSource *source)
    {
        beginResetModel();
        // Signals of the previous source are cut so that its later changes do not reach this
        // model.
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        if (source) {
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                    &ColumnsModel::beginResetModel);
            // A reset may change the source's columns, so the field positions are looked up again
            // before the reset ends.
            connect(source, &QAbstractItemModel::modelReset, this, [this] {
                mapFields();
                endResetModel();
            });
            // A local sort reorders every row.
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                    &ColumnsModel::beginResetModel);
            connect(source, &QAbstractItemModel::layoutChanged, this, &ColumnsModel::endResetModel);
            // Source columns do not line up with grid columns, so a change anywhere in rows a to b
            // is reported as a change to every grid column of those rows.
            connect(source, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &a, const QModelIndex &b) {
                        if (columnCount() > 0 && a.isValid() && b.isValid())
                            emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
                    });
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this](const QModelIndex &, int first, int last) {
                        beginInsertRows(QModelIndex(), first, last);
                    });
            connect(source, &QAbstractItemModel::rowsInserted, this, &ColumnsModel::endInsertRows);
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int first, int last) {
                        beginRemoveRows(QModelIndex(), first, last);
                    });
            connect(source, &QAbstractItemModel::rowsRemoved, this, &ColumnsModel::endRemoveRows);
        }
        // Pairs with the beginResetModel at the top, whether or not a source was given.
        mapFields();
        endResetModel();
    }

    void setColumns(const ColumnList &columns)
    {
        beginResetModel();
        m_columns = columns;
        mapFields();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The source is held by QPointer, so a deleted source reads as null and the grid shows no
        // rows.
        return parent.isValid() || !m_source ? 0 : m_source->rowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_source || !index.isValid() || index.column() >= int(m_map.size()))
            return QVariant();
        const int col = m_map.at(index.column());
        // A column whose field the source does not have shows empty cells.
        if (col < 0)
            return QVariant();
        return m_source->data(m_source->index(index.row(), col), role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Titles come from the column list; every other role and the vertical header use the base
        // class.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < int(m_columns.size()))
            return m_columns.at(section).title;
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    void mapFields()
    {
        m_map.clear();
        // One entry per column, -1 when there is no source or the source has no such field.
        for (const Column &c : m_columns)
            m_map.append(m_source ? m_source->columnOf(c.field) : -1);
    }

    QPointer<db::DataSource> m_source;
    ColumnList m_columns;
    QList<int> m_map;
};

TVeltoExComboBox::TVeltoExComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps Enter in the edit from adding an item to the combo's list.
    setInsertPolicy(QComboBox::NoInsert);
    m_popup = new Popup(this);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(m_popup);
    layout->addWidget(m_grid);
    m_model = new ColumnsModel(this);
    m_grid->setModel(m_model);
    m_grid->setFrameShape(QFrame::Box);
    m_grid->verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(true);
    m_grid->setWordWrap(false);
    m_grid->resize(m_gridWidth, m_gridHeight);
    // The filter on the grid is what sends typed keys to GridKeyPress.
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });
    // The grid's current row is the data set's current record.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The row is checked against the source before the query is moved, so a stale
                // index from a model that is changing moves nothing.
                if (m_source && current.isValid() && current.row() < m_source->rowCount())
                    m_source->query()->setCurrentRow(current.row());
            });
}

TVeltoExComboBox::~TVeltoExComboBox()
{
    // No focus step while the control is being taken apart; the popup goes
    // first, while its owner is still whole.
    m_dropped = false;
    // The grid is deleted with the popup; its filter is taken off first so no key event reaches
    // this box's eventFilter meanwhile.
    m_grid->removeEventFilter(this);
    delete m_popup;
}

// The pointer is stored, not the array: the array must stay alive for as long as any box can close
// a drop-down.
void TVeltoExComboBox::setEntryFocusFlags(std::array<bool, 9> *flags) { g_flags = flags; }

db::DataSource *TVeltoExComboBox::DataSource() const { return m_source; }

void TVeltoExComboBox::setDataSource(db::DataSource *source)
{
    // Setting the same source again does not reset the grid.
    if (source == m_source)
        return;
    m_source = source;
    m_model->setSource(source);
}

void TVeltoExComboBox::setDataGridWidth(int width)
{
    if (width == m_gridWidth)
        return;
    m_gridWidth = width;
    // Only the grid is resized here; the popup takes the stored size at the next DropDown.
    m_grid->resize(width, m_grid->height());
}

void TVeltoExComboBox::setDataGridHeight(int height)
{
    if (height == m_gridHeight)
        return;
    m_gridHeight = height;
    m_grid->resize(m_grid->width(), height);
}

QWidget *TVeltoExComboBox::popup() const { return m_popup; }

// The open state is read from the popup's visibility, not from m_dropped.
bool TVeltoExComboBox::isDroppedDown() const { return m_popup->isVisible(); }

void TVeltoExComboBox::showDropDown() { DropDown(); }

// The combo's own ways of opening its list end in the grid instead.
void TVeltoExComboBox::showPopup() { DropDown(); }

void TVeltoExComboBox::hidePopup()
{
    if (m_popup->isVisible())
        m_popup->hide();
}

void TVeltoExComboBox::DropDown()
{
    // Emitted first so a source read on demand holds its rows before the row count below is taken.
    emit aboutToDropDown();
    // Under the box's bottom-left corner, at the stored size; not moved to
    // stay on the screen.
    m_popup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(m_gridWidth, m_gridHeight)));
    applyColumns();
    if (m_source && m_source->rowCount() > 0) {
        // A query with no current row (-1) starts the grid on row 0.
        const int row = qMax(0, m_source->query()->currentRow());
        m_grid->setCurrentIndex(m_model->index(row, 0));
    }
    // Set before show so the coming hide, however it happens, runs the focus step once.
    m_dropped = true;
    m_popup->show();
    // A popup that holds the pointer swallows the press that closes it (X11
    // replays none); without the grab that press reaches its window, and the
    // popup's filter closes the popup first.
    if (QWindow *w = m_popup->windowHandle())
        w->setMouseGrabEnabled(false);
    // The grid takes the focus so typed keys go through its event filter.
    m_grid->setFocus(Qt::PopupFocusReason);
}

void TVeltoExComboBox::applyColumns()
{
    // Columns are applied at every drop because setColumns only stores the list.
    m_model->setColumns(m_columns);
    // Widths are set by position, so column i of the list sizes column i of the grid.
    for (int i = 0; i < m_columns.size(); ++i)
        m_grid->setColumnWidth(i, m_columns.at(i).width);
}

void TVeltoExComboBox::pickCurrentRow()
{
    // An empty data set, a NULL name or a data set without tbyhm: no pick.
    if (!m_source)
        throw NoPick{};
    const db::Query *q = m_source->query();
    const int row =
        m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : q->currentRow();
    const int col = q->isOpen() ? q->fieldIndex(QStringLiteral("tbyhm")) : -1;
    // A row outside the records, a closed query, a query without tbyhm or a NULL name: NoPick, and
    // the popup stays open.
    if (row < 0 || row >= q->recordCount() || col < 0 || q->isNull(row, col))
        throw NoPick{};
    // The name goes into the edit before the popup hides, so it is already there when the focus
    // step runs.
    setEditText(q->asString(row, col));
    m_popup->hide(); // the close runs the focus step
}

void TVeltoExComboBox::GridDblClick()
{
    swallow([this] { pickCurrentRow(); });
}

void TVeltoExComboBox::GridKeyPress(QChar key)
{
    swallow([&] {
        // Example: Return types QChar(13) and picks the row; Esc or a letter closes the drop-down
        // without a pick.
        if (key == QChar(13))
            pickCurrentRow();
        else
            m_popup->hide();
    });
}

void TVeltoExComboBox::PopupDeactivate()
{
    // Once per close, however the popup went away.
    if (!m_dropped)
        return;
    // Cleared before hiding, so the hideEvent that the hide below may cause comes back here and
    // returns at the test above.
    m_dropped = false;
    swallow([this] {
        if (m_popup->isVisible())
            m_popup->hide();
        FollowEntryFocusFlags();
    });
}

void TVeltoExComboBox::FollowEntryFocusFlags()
{
    if (!g_flags)
        return;
    // Only the first set flag, in index order, is followed; its step moves the focus and clears
    // the flag of the box that gets it, if any.
    for (int i = 0; i < int(g_flags->size()); ++i) {
        if (!(*g_flags)[size_t(i)])
            continue;
        const FocusStep &step = m_focusSteps[size_t(i)];
        // A step with no field, such as one left at its default, moves no focus but still ends the
        // search.
        if (step.next)
            step.next->setFocus(Qt::OtherFocusReason);
        if (step.clearFlag >= 0)
            (*g_flags)[size_t(step.clearFlag)] = false;
        return;
    }
}

bool TVeltoExComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const QChar c = controls::keyPressChar(static_cast<QKeyEvent *>(event));
        // Typed keys are taken from the grid and never reach it; arrows, Delete and other keys
        // without text go on, so the grid still navigates with them.
        if (!c.isNull()) {
            GridKeyPress(c);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
