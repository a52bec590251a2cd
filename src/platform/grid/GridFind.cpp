/*
 * Finds text in a grid's shown cells and runs the find dialog. findCell numbers the cells row by
 * row and walks them from a starting cell in the chosen direction, comparing each cell's
 * DisplayRole text. GridFindDialog reads its controls into FindOptions and hands them to the
 * FindNext callback the grid gave it, showing a message when the callback reports NotFound. The
 * combo boxes map to FindOptions by position: the column list starts with an all-columns item, so
 * index minus one is the shown column or -1, match index 1 means whole cell, and the direction
 * items follow the enum's order All, Down, Up.
 */
#include "grid/GridFind.h"

#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grid {

QModelIndex findCell(const QAbstractItemModel &model, const QModelIndex &from, const FindOptions &o)
{
    const int rows = model.rowCount(), cols = model.columnCount();
    // Empty text or an empty model finds nothing.
    if (o.text.isEmpty() || rows == 0 || cols == 0)
        return QModelIndex();
    // The cell count is 64-bit so rows times columns cannot overflow int.
    const qint64 total = qint64(rows) * cols;
    const Qt::CaseSensitivity cs = o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Cells are numbered row by row; the walk starts next to `from`.
    qint64 start;
    // Without a start cell, Down and All start before cell 0 and Up after the last cell, so the
    // first step lands on the first or the last cell.
    if (from.isValid())
        start = qint64(from.row()) * cols + from.column();
    else
        start = o.direction == FindOptions::Up ? total : -1;
    // With 3 rows and 4 columns and from at (1, 2), start is 6: Down takes 12 - 1 - 6 = 5 steps
    // over cells 7 to 11, Up takes 6 steps over 5 down to 0, All takes 12 steps over 7 to 11, then
    // 0 to 6, ending on from itself.
    const qint64 steps = o.direction == FindOptions::All    ? total
                         : o.direction == FindOptions::Down ? total - 1 - start
                                                            : start;
    const int step = o.direction == FindOptions::Up ? -1 : 1;
    for (qint64 k = 1; k <= steps; ++k) {
        qint64 i = start + k * step;
        if (o.direction == FindOptions::All)
            i = ((i % total) + total) % total;
        const int r = int(i / cols), c = int(i % cols);
        // A chosen column skips every cell of the other columns; they still count as steps.
        if (o.column >= 0 && c != o.column)
            continue;
        const QModelIndex idx = model.index(r, c);
        const QString text = model.data(idx, Qt::DisplayRole).toString();
        const bool hit = o.wholeCell ? text.compare(o.text, cs) == 0 : text.contains(o.text, cs);
        if (hit)
            return idx;
    }
    return QModelIndex();
}

GridFindDialog::GridFindDialog(const QStringList &columns, FindNext find, QWidget *parent)
    : QDialog(parent), m_findNext(std::move(find))
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edFindText"));
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("cbFindColumn"));
    m_column->addItem(QStringLiteral("所有列"));
    m_column->addItems(columns);
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("chkFindCase"));
    m_match = new QComboBox(this);
    m_match->setObjectName(QStringLiteral("cbFindMatch"));
    m_match->addItems({QStringLiteral("单元格的任意部分"), QStringLiteral("整个单元格")});
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("cbFindDirection"));
    m_direction->addItems({QStringLiteral("全部"), QStringLiteral("向下"), QStringLiteral("向上")});

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), m_text);
    form->addRow(QStringLiteral("查找范围："), m_column);
    form->addRow(QStringLiteral("匹配："), m_match);
    form->addRow(QStringLiteral("方向："), m_direction);
    form->addRow(QString(), m_case);

    auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("btnFindNext"));
    // Enter in the dialog runs a find.
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnFindCancel"));
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto *top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { findNext(); }); });
    // Only Cancel closes the dialog; a find leaves it open for the next.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

FindOptions GridFindDialog::options() const
{
    FindOptions o;
    o.text = m_text->text();
    // The all-columns item at index 0 becomes -1.
    o.column = m_column->currentIndex() - 1;
    o.caseSensitive = m_case->isChecked();
    o.wholeCell = m_match->currentIndex() == 1;
    o.direction = FindOptions::Direction(m_direction->currentIndex());
    return o;
}

void GridFindDialog::setOptions(const FindOptions &o)
{
    m_text->setText(o.text);
    // A column beyond this dialog's list falls back to all columns.
    m_column->setCurrentIndex(o.column + 1 < m_column->count() ? o.column + 1 : 0);
    m_case->setChecked(o.caseSensitive);
    m_match->setCurrentIndex(o.wholeCell ? 1 : 0);
    m_direction->setCurrentIndex(int(o.direction));
}

void GridFindDialog::findNext()
{
    const FindOptions o = options();
    // Empty text or no callback does nothing and shows no message.
    if (o.text.isEmpty() || !m_findNext)
        return;
    // Stopped by the user: nothing to tell.
    if (m_findNext(o) == FindResult::NotFound)
        ui::showMessage(QStringLiteral("找不到“%1”。").arg(o.text), this);
}

} // namespace grid
