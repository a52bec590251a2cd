/*
 * Shows a DataSource's query as an editable table through a ColumnMapModel, and keeps the grid's
 * current cell and the query's current row in step in both directions. followList moves the grid
 * to the query's row, while currentChanged moves the query to the grid's row; the m_following flag
 * stops each move from echoing back. The title header draws captions with sort marks and sorts on
 * click. The indicator header draws the current-row mark and row numbers, and a delegate centres
 * and flips check boxes. Keys, Tab walking and find all read the rest of an incomplete list on
 * demand, and the operation flags gate editing, appending and deleting.
 */
#include "grid/DBGridEh.h"

#include "grid/GridAccessible.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace grid {

// Column titles: the caption with its sort mark; a click sorts the list.
class TitleHeader : public QHeaderView {
public:
    // Ctrl-click adds the column to the sort or flips it there, and a plain click replaces the
    // sort. sectionClicked carries no modifiers, so the slot reads those stored by the last press
    // or release.
    explicit TitleHeader(DBGridEh *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
            ui::runGuarded(
                [&] { m_grid->sortByTitle(section, m_modifiers.testFlag(Qt::ControlModifier)); });
        });
    }

protected:
    // Replaces the model's header text with titleText, so the caption carries the sort arrow and,
    // with several keys, its position.
    void initStyleOptionForIndex(QStyleOptionHeader *o, int section) const override
    {
        QHeaderView::initStyleOptionForIndex(o, section);
        o->text = m_grid->titleText(section);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Stored before the base handler runs, which is what emits sectionClicked on the release.
        m_modifiers = e->modifiers();
        QHeaderView::mousePressEvent(e);
        // Header presses also reach the grid's mousePressed signal, with the position mapped into
        // grid coordinates.
        m_grid->headerPressed(this, e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        m_modifiers = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }

private:
    DBGridEh *m_grid;
    Qt::KeyboardModifiers m_modifiers;
};

// The indicator column: the current row's mark in its last 11 pixels and,
// with serial numbers on, the row number centred in the rest, 2 pixels above
// the row's bottom line.
class IndicatorHeader : public QHeaderView {
public:
    // Fixed mode stops row heights being dragged. The header's width is set separately through
    // setFixedWidth in updateIndicatorWidth.
    explicit IndicatorHeader(DBGridEh *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *o, int section) const override
    {
        QHeaderView::initStyleOptionForIndex(o, section);
        // The base draws only the section's frame and background; paintSection draws the number
        // itself.
        o->text.clear();
    }
    void paintSection(QPainter *p, const QRect &rect, int row) const override
    {
        // The style leaves an empty clip region behind; keep our painter's.
        p->save();
        QHeaderView::paintSection(p, rect, row);
        p->restore();
        p->save();
        p->setPen(palette().color(QPalette::ButtonText));
        p->setBrush(palette().color(QPalette::ButtonText));
        // The number is whatever the model gives as vertical header text; an empty text draws
        // nothing but the mark.
        const QString number =
            model() ? model()->headerData(row, Qt::Vertical).toString() : QString();
        if (!number.isEmpty()) {
            const QFontMetrics fm(m_grid->font());
            p->setFont(m_grid->font());
            // Centres the number in the width left after IndicatorMargin. qMax keeps x at 0 when
            // the number is wider than that space.
            const int x =
                qMax(0, (width() - fm.horizontalAdvance(number) - DBGridEh::IndicatorMargin) / 2);
            // rect.bottom()+1 is the first pixel below the row. For a row spanning 0..21 with a
            // 16-pixel font, y = 22 - 16 - 2 = 4, and the baseline is drawn at y plus the ascent.
            const int y = rect.bottom() + 1 - fm.height() - 2;
            p->drawText(QPoint(rect.left() + x, y + fm.ascent()), number);
        }
        if (row == m_grid->currentIndex().row()) {
            // The mark is a right-pointing triangle 8 pixels tall, with its tip 3 pixels in from
            // the right edge. For a right edge at 39, the tip is at x 36 and the base at x 32.
            const int r = rect.right() - 3, cy = rect.center().y();
            const QPoint mark[3] = {{r - 4, cy - 4}, {r - 4, cy + 4}, {r, cy}};
            p->setRenderHint(QPainter::Antialiasing);
            p->drawPolygon(mark, 3);
        }
        p->restore();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        QHeaderView::mousePressEvent(e);
        m_grid->headerPressed(this, e);
    }

private:
    DBGridEh *m_grid;
};

namespace {

// Check boxes centred and flipped by a click; Enter in a cell editor stores
// the cell and moves on as Tab does.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!index.data(ColumnMapModel::CheckBoxRole).toBool()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Only this rect's size is used; the box is recentred on the whole cell below.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        // Background, selection and focus without the left-aligned box.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        QStyleOptionViewItem check = opt;
        check.rect = QRect(QPoint(), box.size());
        check.rect.moveCenter(option.rect.center());
        // Focus is drawn once, by the item background, not again around the box.
        check.state &= ~QStyle::State_HasFocus;
        check.state |= on ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, w);
    }

    bool editorEvent(QEvent *e, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!index.data(ColumnMapModel::CheckBoxRole).toBool())
            return QStyledItemDelegate::editorEvent(e, model, option, index);
        // An uncheckable cell, such as a read-only column or a grid without Update, ignores
        // clicks; false lets the view go on handling the event.
        if (!(model->flags(index) & Qt::ItemIsUserCheckable))
            return false;
        // Flipping only on the release makes one press-and-release one toggle.
        if (e->type() != QEvent::MouseButtonRelease)
            return false;
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint()))
            return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The flipped state goes to the model as a CheckStateRole int, the same path toggleCheck
        // uses for Space.
        return model->setData(index, int(on ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
    }

protected:
    // A row's own text colour (printed rows) holds on the highlighted row too.
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        const QVariant fg = index.data(Qt::ForegroundRole);
        // An invalid colour, as from a RowColor giving none, leaves the style's highlighted text
        // colour.
        if (fg.canConvert<QColor>() && fg.value<QColor>().isValid())
            o->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    }

    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            auto *editor = qobject_cast<QWidget *>(obj);
            // commitData comes before closeEditor so the value is stored before the view moves on.
            // EditNextItem makes the view take the next cell through moveCursor(MoveNext).
            // Returning true keeps the base delegate from closing the editor without a move.
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(obj, e);
    }
};

} // namespace

// The headers are set before setModel so that they share the grid's model. applyOperations fixes
// the edit triggers before any source is set.
DBGridEh::DBGridEh(QWidget *parent) : QTableView(parent), m_model(new ColumnMapModel(this))
{
    installGridAccessible();
    setHorizontalHeader(new TitleHeader(this));
    setVerticalHeader(new IndicatorHeader(this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setWordWrap(false);
    // Row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(m_indicatorWidth);
    applyOperations();

    // A reset of the list gives the header default widths; keep the
    // columns' own and those the user has dragged.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_applyingWidths = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyColumnWidths(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Only user drags on known shown columns update the remembered widths.
                if (!m_applyingWidths && section < m_widths.size())
                    m_widths[section] = size;
            });
}

void DBGridEh::setColumns(const QVector<Column> &columns)
{
    // m_widths follows shown positions, so hidden columns are skipped. For A(visible, 80),
    // B(hidden, 50), C(visible, 120), m_widths becomes {80, 120}.
    m_widths.clear();
    for (const Column &c : columns)
        if (c.visible)
            m_widths << c.width;
    m_model->setColumns(columns);
    updateIndicatorWidth();
}

void DBGridEh::applyColumnWidths()
{
    m_applyingWidths = true;
    // Bounded by both counts, so extra widths or extra columns are left alone.
    for (int i = 0; i < m_widths.size() && i < m_model->columnCount(); ++i)
        horizontalHeader()->resizeSection(i, m_widths[i]);
    m_applyingWidths = false;
}

void DBGridEh::setDataSource(db::DataSource *source)
{
    // Only the grid's own links to the old query are cut; the model manages its own.
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
    m_model->setSource(source);
    // A source without a query leaves the grid with no list signals.
    if (db::Query *q = query()) {
        m_links << connect(q, &db::Query::currentChanged, this,
                           [this](int pos) { followList(pos); });
        m_links << connect(q, &db::Query::opened, this, [this] {
            updateIndicatorWidth();
            horizontalHeader()->viewport()->update();
        });
        m_links << connect(q, &db::Query::closed, this,
                           [this] { horizontalHeader()->viewport()->update(); });
        // A new order moves the sort marks in the titles and the rows under the current-row mark.
        m_links << connect(q, &db::Query::rowsReordered, this, [this] {
            horizontalHeader()->viewport()->update();
            verticalHeader()->viewport()->update();
        });
        // The row numbers widen as the rows of a list come.
        m_links << connect(q, &db::Query::rowsAdded, this, [this] { updateIndicatorWidth(); });
    }
    // Run again so an Update-enabled grid makes the new source editable.
    applyOperations();
    updateIndicatorWidth();
    // Puts the grid on the row the list already has as current.
    if (db::Query *q = query())
        followList(q->currentRow());
}

db::Query *DBGridEh::query() const
{
    return m_model->source() ? m_model->source()->query() : nullptr;
}

// Reads by field name straight from the query, so hidden or unmapped fields work too. A closed
// list, a row outside those read or an unknown field gives an invalid QVariant.
QVariant DBGridEh::value(int row, const QString &fieldName) const
{
    const db::Query *q = query();
    if (!q || !q->isOpen() || row < 0 || row >= q->rowsRead())
        return QVariant();
    const int c = q->fieldIndex(fieldName);
    return c < 0 ? QVariant() : q->value(row, c);
}

void DBGridEh::setShowSerialNo(bool on)
{
    m_model->setShowSerialNo(on);
    updateIndicatorWidth();
    verticalHeader()->viewport()->update();
}

// With serial numbers, the width fits the count of rows read plus the margin; 1234 rows gives the
// advance of "1234" plus IndicatorMargin. Without serial numbers, it is the margin alone.
void DBGridEh::updateIndicatorWidth()
{
    // Without an open list the width stays as it is.
    const db::Query *q = query();
    if (!showSerialNo())
        m_indicatorWidth = IndicatorMargin;
    else if (q && q->isOpen())
        m_indicatorWidth =
            fontMetrics().horizontalAdvance(QString::number(q->rowsRead())) + IndicatorMargin;
    // setFixedWidth sets both minimum and maximum width, so comparing the maximum skips a
    // redundant relayout.
    if (verticalHeader()->maximumWidth() != m_indicatorWidth)
        verticalHeader()->setFixedWidth(m_indicatorWidth);
}

void DBGridEh::setAllowedOperations(Operations ops)
{
    m_ops = ops;
    applyOperations();
}

void DBGridEh::applyOperations()
{
    // Only Update enables in-place editing; Insert, Append and Delete are checked where their keys
    // are handled.
    const bool update = m_ops.testFlag(Operation::Update);
    m_model->setEditable(update);
    // The source is shared with other grids; each grid's own flags decide.
    if (update && m_model->source())
        m_model->source()->setEditable(true);
    setEditTriggers(update ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed
                                 | QAbstractItemView::SelectedClicked
                           : QAbstractItemView::NoEditTriggers);
}

// Moves the grid's current cell to list row pos, keeping the current column or else the last
// remembered one, clamped to the shown columns. With 5 columns and m_lastColumn 7, column 4 is
// used. An out-of-range pos or no columns does nothing.
void DBGridEh::followList(int pos)
{
    const int cols = m_model->columnCount();
    if (pos < 0 || pos >= m_model->rowCount() || cols == 0)
        return;
    const int col =
        qBound(0, currentIndex().isValid() ? currentIndex().column() : m_lastColumn, cols - 1);
    const QModelIndex idx = m_model->index(pos, col);
    // Set around the move so currentChanged does not write the row back to the list it came from.
    m_following = true;
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                               | QItemSelectionModel::Rows);
    m_following = false;
    scrollTo(idx);
    // Repaints the indicator so the mark moves with the row.
    verticalHeader()->viewport()->update();
}

void DBGridEh::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The table view would list every cell of the change to tell a screen
    // reader of its first: millions for a whole list selected. Its first
    // cell is told here from the ranges.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): QTableView's own is the one left out
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    const auto tell = [this](const QItemSelection &s, QAccessible::Event what) {
        if (s.isEmpty())
            return;
        const QModelIndex first = s.first().topLeft();
        QAccessibleEvent event(this, what);
        // Child numbers count the title row and indicator column as row 0 and column 0. For cell
        // (0, 0) with 5 columns, the child is 1*6 + 0 + 1 = 7.
        event.setChild((first.row() + 1) * (m_model->columnCount() + 1) + first.column() + 1);
        QAccessible::updateAccessibility(&event);
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
}

void DBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Remembered for followList when the grid later has no current cell.
    if (current.isValid())
        m_lastColumn = current.column();
    verticalHeader()->viewport()->update();
    db::Query *q = query();
    // The list is not moved while the grid is following it, when there is no open list, or when it
    // is already on that row. Without this check, the list's currentChanged would call followList
    // in a loop.
    if (m_following || !current.isValid() || !q || !q->isOpen() || current.row() == q->currentRow())
        return;
    ui::runGuarded([&] { q->setCurrentRow(current.row()); });
}

// Out-of-range columns are ignored. With no current cell, the list's current row is used, and the
// column is remembered even when no row can be made current.
void DBGridEh::setCurrentColumn(int shownColumn)
{
    if (shownColumn < 0 || shownColumn >= m_model->columnCount())
        return;
    m_lastColumn = shownColumn;
    const db::Query *q = query();
    const int row = currentIndex().isValid() ? currentIndex().row() : (q ? q->currentRow() : -1);
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, shownColumn));
}

// Plain click with keys [(2, asc)] on field 2 gives [(2, desc)], and another click gives ascending
// again. With [(2, asc), (5, desc)], a plain click on 2 gives [(2, asc)]. Ctrl-click on 5 flips it
// to ascending, and Ctrl-click on 7 appends (7, asc).
void DBGridEh::sortByTitle(int shownColumn, bool addToSort)
{
    db::Query *q = query();
    const int src = m_model->sourceColumn(shownColumn);
    if (!q || !q->isOpen() || src < 0)
        return;
    QList<db::Query::SortKey> keys = q->sortKeys();
    int at = -1;
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].column == src)
            at = i;
    if (addToSort) {
        if (at >= 0)
            keys[at].ascending = !keys[at].ascending;
        else
            keys.append({src, true});
    } else {
        // A second click on the only sorted title reverses it.
        const bool ascending = !(keys.size() == 1 && at == 0 && keys[0].ascending);
        keys = {{src, ascending}};
    }
    q->sortBy(keys);
}

// With keys [(3, asc), (1, desc)], the column on field 1 shows its caption, a down mark and "2". A
// single key shows the mark with no number, and a closed list shows the bare caption.
QString DBGridEh::titleText(int shownColumn) const
{
    if (shownColumn < 0 || shownColumn >= m_model->columnCount())
        return QString();
    QString caption = m_model->definition(shownColumn).caption;
    const db::Query *q = query();
    const int src = m_model->sourceColumn(shownColumn);
    if (!q || !q->isOpen() || src < 0)
        return caption;
    const QList<db::Query::SortKey> keys = q->sortKeys();
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i].column != src)
            continue;
        QString mark = keys[i].ascending ? QStringLiteral("▲") : QStringLiteral("▼");
        if (keys.size() > 1)
            mark += QString::number(i + 1);
        return caption + QLatin1Char(' ') + mark;
    }
    return caption;
}

namespace {

// The first cell after `from` (before it, going up) among the rows found,
// as findCell walks the cells; columns: the shown column of each bit.
QModelIndex pickFound(const QAbstractItemModel &model, const std::vector<db::Query::Hit> &hits,
                      const std::vector<int> &columns, const QModelIndex &from,
                      FindOptions::Direction direction)
{
    // Relies on hits being ordered by row, as lower_bound needs. Bit i of a hit's fields stands
    // for columns[i].
    if (hits.empty())
        return QModelIndex();
    const auto cellsOf = [&](const db::Query::Hit &h) {
        std::vector<int> cells;
        // For columns {0, 2, 5} and fields 0b101, the cells are {0, 5}.
        for (size_t i = 0; i < columns.size(); ++i)
            if (h.fields & (quint64(1) << i))
                cells.push_back(columns[i]);
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    const auto at = [&](const db::Query::Hit &h, bool first) {
        const std::vector<int> cells = cellsOf(h);
        return model.index(h.pos, first ? cells.front() : cells.back());
    };
    // With no current cell, Up takes the last hit's last cell and any other direction the first
    // hit's first cell.
    if (!from.isValid())
        return direction == FindOptions::Up ? at(hits.back(), false) : at(hits.front(), true);
    const int row = from.row(), column = from.column();
    // The first hit on or after the current row.
    auto it = std::lower_bound(hits.begin(), hits.end(), row,
                               [](const db::Query::Hit &h, int r) { return h.pos < r; });
    if (direction == FindOptions::Up) {
        // Going up, a hit cell left of the current column on the same row comes first. Otherwise
        // the last cell of the previous hit row is taken, and above the first hit nothing is
        // found; Up never wraps.
        if (it != hits.end() && it->pos == row) {
            const std::vector<int> cells = cellsOf(*it);
            for (auto c = cells.rbegin(); c != cells.rend(); ++c)
                if (*c < column)
                    return model.index(row, *c);
        }
        return it == hits.begin() ? QModelIndex() : at(*std::prev(it), false);
    }
    auto after = it;
    // A hit cell right of the current column on the current row comes first; otherwise the next
    // hit row is used.
    if (after != hits.end() && after->pos == row) {
        for (int c : cellsOf(*after))
            if (c > column)
                return model.index(row, c);
        ++after;
    }
    if (after != hits.end())
        return at(*after, true);
    // Down stops at the end. Other directions wrap to the first hit, which may be the current cell
    // itself when it holds the only match.
    if (direction == FindOptions::Down)
        return QModelIndex();
    // All goes on from the top and ends at `from` itself.
    const QModelIndex first = at(hits.front(), true);
    return first.row() < row || (first.row() == row && first.column() <= column) ? first
                                                                                 : QModelIndex();
}

} // namespace

FindResult DBGridEh::find(const FindOptions &options)
{
    // Kept so the find dialog reopens with the last options.
    m_lastFind = options;
    db::Query *q = query();
    QModelIndex found;
    if (q && q->isOpen()) {
        // The list searches its rows in one pass, the texts as the grid
        // shows them; a check box shows none.
        std::vector<int> fields, columns;
        // Builds parallel lists of query fields and shown columns, limited to options.column when
        // it is 0 or more. Unmapped and check-box columns are skipped.
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const int src = m_model->sourceColumn(c);
            if ((options.column >= 0 && c != options.column) || src < 0 || m_model->isCheckBox(c))
                continue;
            fields.push_back(src);
            columns.push_back(c);
        }
        bool stopped = false;
        const std::vector<db::Query::Hit> hits =
            q->findText(fields, {options.text, options.caseSensitive, options.wholeCell}, &stopped);
        // A stopped search leaves the current cell where it was.
        if (stopped)
            return FindResult::Stopped;
        found = pickFound(*m_model, hits, columns, currentIndex(), options.direction);
    } else {
        // Without an open list, the model's cells are searched directly.
        found = findCell(*m_model, currentIndex(), options);
    }
    if (!found.isValid())
        return FindResult::NotFound;
    setCurrentIndex(found);
    scrollTo(found);
    return FindResult::Found;
}

// Stopped and NotFound both count as no match.
bool DBGridEh::findNext(const FindOptions &options) { return find(options) == FindResult::Found; }

void DBGridEh::showFindDialog()
{
    QStringList captions;
    // Captions are listed in shown order, so a column chosen in the dialog is a shown column index
    // for find.
    for (int i = 0; i < m_model->columnCount(); ++i)
        captions << m_model->definition(i).caption;
    GridFindDialog dialog(
        captions, [this](const FindOptions &o) { return find(o); }, this);
    dialog.setOptions(m_lastFind);
    ui::execDialog(&dialog);
}

void DBGridEh::appendRow()
{
    db::Query *q = query();
    // Either Insert or Append allows a new row, and both add it at the end with no values given.
    if (!q || !q->isOpen() || !(m_ops & (Operation::Insert | Operation::Append)))
        return;
    // The list makes the new row current; the grid follows it.
    q->appendRow({});
}

void DBGridEh::deleteCurrentRow()
{
    db::Query *q = query();
    if (!q || !q->isOpen() || q->isEmpty() || !m_ops.testFlag(Operation::Delete))
        return;
    // The row is taken before asking; answering no deletes nothing.
    const int row = currentIndex().isValid() ? currentIndex().row() : q->currentRow();
    if (!ui::askYesNo(QStringLiteral("删除记录？"), this))
        return;
    q->deleteRow(row);
}

void DBGridEh::toggleCheck(const QModelIndex &index)
{
    // Same flip as a click on the check box, used by the Space key.
    if (!(m_model->flags(index) & Qt::ItemIsUserCheckable))
        return;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_model->setData(index, int(on ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
}

void DBGridEh::keyPressEvent(QKeyEvent *e)
{
    ui::runGuarded([&] {
        // The keypad flag is dropped so keypad Enter and Delete match their main-keyboard forms.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        const QModelIndex cur = currentIndex();
        const int rows = m_model->rowCount();
        switch (e->key()) {
        case Qt::Key_F:
            if (mods == Qt::ControlModifier) {
                showFindDialog();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter outside an editor walks like Tab and stops at the last cell.
            const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
            if (next.isValid() && next != cur)
                setCurrentIndex(next);
            return;
        }
        case Qt::Key_Down:
            // Down appends a row on an empty list or on the true last row. lastRow may read the
            // rest of the list first, so Down only appends after every row has arrived.
            if (mods == Qt::NoModifier && m_ops.testFlag(Operation::Append)
                && (rows == 0 || cur.row() == lastRow())) {
                appendRow();
                return;
            }
            break;
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier && (m_ops & (Operation::Insert | Operation::Append))) {
                appendRow();
                return;
            }
            break;
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier && m_ops.testFlag(Operation::Delete)) {
                deleteCurrentRow();
                return;
            }
            break;
        case Qt::Key_Space:
            if (mods == Qt::NoModifier && cur.isValid() && m_model->isCheckBox(cur.column())) {
                toggleCheck(cur);
                return;
            }
            break;
        default: break;
        }
        // Keys not handled above go to the table view's default handling.
        QTableView::keyPressEvent(e);
    });
}

int DBGridEh::lastRow()
{
    // While the rest of a list is coming, the last row read is not its
    // last: the rest is read first.
    db::Query *q = query();
    const int rows = m_model->rowCount();
    // Only reads the rest when the cursor sits on the last row read so far. Returns -1 for an
    // empty list.
    if (q && q->isOpen() && !q->isComplete() && currentIndex().row() >= rows - 1)
        q->readAll();
    return m_model->rowCount() - 1;
}

QModelIndex DBGridEh::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Tab (and Enter) walk the row, then go on at the next row's first
    // column; they stop at the last cell instead of wrapping to the top.
    const QModelIndex cur = currentIndex();
    // Other moves use the base cursor. If Down, PageDown or End lands on the last row read of an
    // incomplete list, the rest is read and the move is recomputed, so End reaches the real end.
    if ((action != MoveNext && action != MovePrevious) || !cur.isValid()) {
        QModelIndex to = QTableView::moveCursor(action, modifiers);
        const db::Query *q = query();
        if ((action == MoveDown || action == MovePageDown || action == MoveEnd) && to.isValid() && q
            && q->isOpen() && !q->isComplete() && to.row() >= m_model->rowCount() - 1) {
            q->readAll();
            to = QTableView::moveCursor(action, modifiers);
        }
        return to;
    }
    const int cols = m_model->columnCount();
    // With 4 columns, Tab from (2, 3) goes to (3, 0) and Shift-Tab from (3, 0) goes to (2, 3). Tab
    // on the last row's last cell and Shift-Tab at (0, 0) stay put.
    int r = cur.row(), c = cur.column() + (action == MoveNext ? 1 : -1);
    if (c >= cols) {
        if (r >= lastRow())
            return cur;
        ++r;
        c = 0;
    } else if (c < 0) {
        if (r == 0)
            return cur;
        --r;
        c = cols - 1;
    }
    return m_model->index(r, c);
}

void DBGridEh::mousePressEvent(QMouseEvent *e)
{
    // The base handler runs first so the current cell has moved before mousePressed is emitted;
    // the two calls are guarded separately.
    ui::runGuarded([&] { QTableView::mousePressEvent(e); });
    ui::runGuarded(
        [&] { emit mousePressed(e->button(), e->modifiers(), e->position().toPoint()); });
}

void DBGridEh::headerPressed(QWidget *header, QMouseEvent *e)
{
    // Header positions are mapped into the grid's coordinates before they are emitted.
    const QPoint pos = header->mapTo(this, e->position().toPoint());
    ui::runGuarded([&] { emit mousePressed(e->button(), e->modifiers(), pos); });
}

void DBGridEh::mouseDoubleClickEvent(QMouseEvent *e)
{
    ui::runGuarded([&] { QTableView::mouseDoubleClickEvent(e); });
    ui::runGuarded([&] { emit dblClicked(); });
}

bool DBGridEh::viewportEvent(QEvent *e)
{
    // A non-empty m_hint shows one fixed tip anywhere in the viewport and takes over from cell
    // tooltips.
    if (e->type() == QEvent::ToolTip && !m_hint.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), m_hint, viewport());
        return true;
    }
    return QTableView::viewportEvent(e);
}

} // namespace grid
