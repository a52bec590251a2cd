/*
 * Shows the sender book tb_fhrxxb, through the shared query qmjxx, in a read-only grid. qmjxx is
 * opened when the window is shown by the program and closed when it is hidden, so it is open only
 * while the window is up. The grid's current row and qmjxx's current row follow each other through
 * two connections, one in each direction, and each skips a row that already matches so the two
 * cannot loop. Add and modify set app::state().SenderEditMode and open TFormbjmjxx modally.
 * Delete, by button or by Ctrl+Delete in the grid, ends in deleteCurrentSender.
 */
#include "entry/SenderListWindow.h"

#include "ui_TFormmjxx.h"

#include "app/DataModule.h"
#include "entry/SenderEditWindow.h"
#include "grid/ColumnMapModel.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

namespace entry {

namespace {

// Ordering by iid lists the senders in the order they were entered.
const QString kListSql = QStringLiteral("select * from tb_fhrxxb order by iid ");

// The list's columns; the row indicator marks the list's current row.
class SenderColumns : public grid::ColumnMapModel {
public:
    // Every column is read-only: the book changes only through the edit window or a delete.
    explicit SenderColumns(QObject *parent) : grid::ColumnMapModel(parent)
    {
        setShowSerialNo(false);
        setSource(&app::dbhouse()->qmjxx_s);
        auto c = [](const char *field, const QString &caption, int width, bool visible = true) {
            grid::Column col;
            col.fieldName = QLatin1String(field);
            col.caption = caption;
            col.width = width;
            col.visible = visible;
            col.readOnly = true;
            return col;
        };
        setColumns({
            c("iid", QString(), 0, false),
            c("tbyhm", QStringLiteral("发件人姓名"), 100),
            c("dwmc", QStringLiteral("单位名称"), 140),
            c("jjr", QStringLiteral("寄件人"), 80),
            c("dh", QStringLiteral("电话"), 100),
            c("jbr", QStringLiteral("经办人"), 80),
            c("sjhm", QStringLiteral("手机"), 100),
            c("yzbm", QStringLiteral("邮政编码"), 70),
            c("dwmc", QStringLiteral("单位名称"), 140),
            c("jjrdz", QStringLiteral("寄件人地址"), 200),
            c("csmc", QStringLiteral("所在城市"), 80),
            c("strwz", QStringLiteral("网址"), 120),
            c("bzsm", QStringLiteral("备注"), 150),
            c("fhrsq", QString(), 0, false),
            c("brqm", QString(), 0, false),
            c("mm", QString(), 0, false),
        });
    }

    // The vertical header marks only the row that is current in qmjxx; showCurrentRow asks for the
    // header again whenever that row moves.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical && role == Qt::DisplayRole)
            return section == app::dbhouse()->qmjxx.currentRow() ? QStringLiteral("▶") : QString();
        return grid::ColumnMapModel::headerData(section, o, role);
    }
};

} // namespace

TFormmjxx::TFormmjxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormmjxx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formmjxx"));
    ui::setFrame(this, ui::Frame::SizableDialog);
    m_columns = new SenderColumns(this);
    QTableView *grid = ui->DBGrid1;
    grid->setModel(m_columns);
    grid->verticalHeader()->setVisible(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setMinimumWidth(14);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths are applied by index, so column k of the model must be definition k.
    for (int k = 0; k < m_columns->columnCount(); ++k)
        grid->setColumnWidth(k, m_columns->definition(k).width);
    // The filter sees the grid's key presses before the grid does, which lets Ctrl+Delete be taken
    // over.
    grid->installEventFilter(this);

    // The grid and the list share one current row.
    db::Query &qmjxx = app::dbhouse()->qmjxx;
    // When qmjxx moves, showCurrentRow moves the grid, this signal fires, and the equal-row test
    // stops the echo.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [&qmjxx](const QModelIndex &cur) {
                if (cur.isValid() && cur.row() != qmjxx.currentRow())
                    qmjxx.setCurrentRow(cur.row());
            });
    connect(&qmjxx, &db::Query::currentChanged, this, [this] { showCurrentRow(); });
    // A reset, such as after qmjxx is reopened, drops the view's current index, so the list's
    // current row is shown again.
    connect(m_columns, &QAbstractItemModel::modelReset, this, [this] { showCurrentRow(); });

    const std::pair<QPushButton *, void (TFormmjxx::*)()> buttons[] = {
        {ui->spSkinButton3, &TFormmjxx::spSkinButton3Click},
        {ui->spSkinButton1, &TFormmjxx::spSkinButton1Click},
        {ui->spSkinButton2, &TFormmjxx::spSkinButton2Click},
        {ui->spSkinButton4, &TFormmjxx::spSkinButton4Click},
        {ui->spSkinButton5, &TFormmjxx::spSkinButton5Click},
    };
    for (const auto &[button, handler] : buttons)
        ui::connectGuarded(button, &QPushButton::clicked, this, handler);
}

TFormmjxx::~TFormmjxx() = default;

void TFormmjxx::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show made by the program reopens the list, so restoring a minimised window does not
    // requery it.
    if (e->spontaneous())
        return;
    centreOnScreen(this);
    ui::runGuarded([this] { FormShow(); });
}

void TFormmjxx::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // Closing qmjxx on hide means the book is not left open after the window is gone.
    if (!e->spontaneous())
        ui::runGuarded([this] { FormClose(); });
}

bool TFormmjxx::eventFilter(QObject *watched, QEvent *e)
{
    // The grid's own delete key, behind the grid's own confirmation.
    if (watched == ui->DBGrid1 && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Only Ctrl alone with Delete is taken; returning true keeps the grid from handling the
        // key as well.
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier) {
            ui::runGuarded([this] {
                const db::Query &q = app::dbhouse()->qmjxx;
                // On a closed or empty list nothing is asked, and the key is still swallowed.
                if (q.isOpen() && !q.isEmpty()
                    && ui::askYesNo(QStringLiteral("删除记录？"), ui->DBGrid1))
                    deleteCurrentSender();
            });
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFormmjxx::showCurrentRow()
{
    // Every section is refreshed because both the old and the new current row change their marker.
    const int n = m_columns->rowCount();
    if (n > 0)
        emit m_columns->headerDataChanged(Qt::Vertical, 0, n - 1);
    const int row = app::dbhouse()->qmjxx.currentRow();
    // A negative row means there is no current row, and with no columns there is no index to make
    // current.
    if (row < 0 || m_columns->columnCount() == 0)
        return;
    QItemSelectionModel *sel = ui->DBGrid1->selectionModel();
    // The grid keeps its current column; qMax turns the -1 of a missing current index into column
    // 0.
    if (sel->currentIndex().row() != row)
        sel->setCurrentIndex(m_columns->index(row, qMax(0, sel->currentIndex().column())),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormmjxx::FormShow()
{
    db::Query &qmjxx = app::dbhouse()->qmjxx;
    app::setSql(qmjxx, {kListSql});
    qmjxx.open();
}

void TFormmjxx::FormClose() { app::dbhouse()->qmjxx.close(); }

// The mode is set before the edit window exists, and that window reads it only when it saves.
void TFormmjxx::spSkinButton3Click()
{
    app::state().SenderEditMode = true;
    TFormbjmjxx edit(this);
    ui::execDialog(&edit);
}

void TFormmjxx::spSkinButton1Click()
{
    // The mode is cleared even when the list is empty and no window opens.
    app::state().SenderEditMode = false;
    const db::Query &q = app::dbhouse()->qmjxx;
    if (!q.isOpen() || q.isEmpty())
        return;
    TFormbjmjxx edit(this);
    edit.loadCurrentSender();
    ui::execDialog(&edit);
}

void TFormmjxx::spSkinButton2Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要删除当前记录吗？"), this))
        return;
    deleteCurrentSender();
}

void TFormmjxx::deleteCurrentSender()
{
    db::Query &q = app::dbhouse()->qmjxx;
    // The Ctrl+Delete path has already checked this; the delete button reaches it unchecked, so an
    // empty list ends in this error.
    if (!q.isOpen() || q.isEmpty())
        throw core::AppError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    q.deleteRow(q.currentRow());
}

// Every change of the book is written at once: nothing is ever pending here.
void TFormmjxx::spSkinButton4Click() {}

void TFormmjxx::spSkinButton5Click() { close(); }

// The window lives on the stack for the length of the modal run and is destroyed when it closes.
void openSenderBook(QWidget *parent)
{
    TFormmjxx window(parent);
    ui::execDialog(&window);
}

} // namespace entry
