/*
 * Manages the operator logins of table userb through the shared query quser, shown in DBGrid1
 * through a proxy over quser_s. The proxy keeps only the code and name columns and marks the
 * query's current row, while two connections make the grid selection and the query's current row
 * follow each other. A click copies the row into the edits and remembers its stored password, so a
 * save with both password edits empty keeps it, and otherwise the typed password is hashed. Save
 * and delete write through the data module's queries, then clear the edits and reopen the list;
 * hiding the window closes quser.
 */
#include "app/OperatorsWindow.h"

#include "ui_TFormusergl.h"

#include "app/DataModule.h"
#include "core/Password.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QSortFilterProxyModel>

namespace app {

namespace {

// Reopened after every save and delete; ordering by iid keeps the grid's rows in a stable order
// between reopens.
const QString kListSql = QStringLiteral("select * from userb order by iid ");

// The grid shows the code and the name only, with their own titles, and
// marks the list's current row in the row indicator.
class OperatorColumns : public QSortFilterProxyModel {
public:
    OperatorColumns(db::Query *query, QObject *parent)
        : QSortFilterProxyModel(parent), m_query(query)
    {}

    // In the vertical header only the row mapping to the query's current row gets the marker,
    // every other row is blank; horizontal titles come from the field name, not the position, so
    // they stay right wherever select * puts the columns.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return mapToSource(index(section, 0)).row() == m_query->currentRow()
                           ? QStringLiteral("▶")
                           : QString();
            return QVariant();
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::DisplayRole) {
            const QString field = fieldOf(mapToSource(index(0, section)).column(), section);
            // Any shown column other than yhbh gets the name title, which holds because only yhbh
            // and yhxm pass the column filter.
            return field == QLatin1String("yhbh") ? QStringLiteral("用户代码")
                                                  : QStringLiteral("姓名");
        }
        return QSortFilterProxyModel::headerData(section, o, role);
    }

protected:
    // Chosen by field name, so the two columns are found wherever they sit in the result; with the
    // query closed no column passes and the grid shows none.
    bool filterAcceptsColumn(int column, const QModelIndex &) const override
    {
        const QString f = m_query->isOpen() ? m_query->fieldName(column) : QString();
        return f == QLatin1String("yhbh") || f == QLatin1String("yhxm");
    }

private:
    QString fieldOf(int sourceColumn, int section) const
    {
        // With no rows there is no index to map: count the shown columns.
        if (sourceColumn >= 0)
            return m_query->fieldName(sourceColumn);
        // For example, section 1 with no rows gives yhxm, matching the second shown column.
        return section == 0 ? QStringLiteral("yhbh") : QStringLiteral("yhxm");
    }

    db::Query *m_query;
};

} // namespace

// Counts the rows with the code, then picks update or insert; an update rewrites the name and
// password of every row with that code, and both statements take the same three parameters, so
// they are filled once after the choice.
void saveOperator(const QString &code, const QString &name, const QString &mm)
{
    Tdbhouse *d = dbhouse();
    setSql(d->qcx, {QStringLiteral("select count(*) as expr1001 from userb where yhbh= :yhbh ")});
    d->qcx.paramByName(QStringLiteral("yhbh")).setAsString(code);
    d->qcx.open();
    // expr1001 is the alias the count gets in the select above; any count above zero means the
    // code exists.
    const bool exists = d->qcx.fieldByName(QStringLiteral("expr1001")).asInteger() > 0;
    d->qcx.close();
    if (exists)
        setSql(d->qins,
               {QStringLiteral("update  userb set yhxm= :yhxm ,mm= :mm where yhbh= :yhbh ")});
    else
        setSql(d->qins,
               {QStringLiteral("insert into userb(yhbh,yhxm,mm) values(:yhbh,:yhxm,:mm )")});
    d->qins.paramByName(QStringLiteral("yhxm")).setAsString(name);
    d->qins.paramByName(QStringLiteral("mm")).setAsString(mm);
    d->qins.paramByName(QStringLiteral("yhbh")).setAsString(code);
    d->qins.execSQL();
}

TFormusergl::TFormusergl(QWidget *parent) : QDialog(parent), ui(new Ui::TFormusergl)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formusergl"));
    ui::setFrame(this, ui::Frame::Dialog);
    db::Query &quser = dbhouse()->quser;
    // The proxy reads field names and the current row from quser, while its rows and cells come
    // from quser_s.
    m_columns = new OperatorColumns(&quser, this);
    m_columns->setSourceModel(&dbhouse()->quser_s);
    QTableView *grid = ui->DBGrid1;
    grid->setModel(m_columns);
    grid->verticalHeader()->setVisible(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // The grid and the list share one current row.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, &quser](const QModelIndex &cur) {
                // An invalid index, as when the selection is cleared, leaves the query's current
                // row as it is.
                if (cur.isValid())
                    quser.setCurrentRow(m_columns->mapToSource(cur).row());
            });
    // The other direction: a move of the query's row repaints the marker and moves the grid
    // selection.
    connect(&quser, &db::Query::currentChanged, this, [this] { showQueryRow(); });
    // After each reopen the proxy resets, so the widths of the two shown columns are set again and
    // the selection follows the query's row.
    connect(m_columns, &QAbstractItemModel::modelReset, this, [this] {
        ui->DBGrid1->setColumnWidth(0, 235);
        ui->DBGrid1->setColumnWidth(1, 115);
        showQueryRow();
    });

    ui::connectGuarded(grid, &QTableView::clicked, this, &TFormusergl::DBGrid1CellClick);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormusergl::spSkinButton1Click);
    ui::connectGuarded(ui->spSkinButton2, &QPushButton::clicked, this,
                       &TFormusergl::spSkinButton2Click);
    ui::connectGuarded(ui->spSkinButton3, &QPushButton::clicked, this,
                       &TFormusergl::spSkinButton3Click);
    // Enter walks Edit1 -> Edit2 -> Edit3 -> Edit4.
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, qOverload<>(&QWidget::setFocus));
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Edit3, qOverload<>(&QWidget::setFocus));
    connect(ui->Edit3, &QLineEdit::returnPressed, ui->Edit4, qOverload<>(&QWidget::setFocus));
}

TFormusergl::~TFormusergl() = default;

// Eight bullet characters, used only as placeholder text, so they never become the text that is
// saved.
QString TFormusergl::storedPasswordPlaceholder() { return QString(8, QChar(0x2022)); }

void TFormusergl::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for clears the edits and reopens the list; restoring a
    // minimised window leaves them.
    if (!e->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TFormusergl::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // Closes quser only when the program hides the window, not when the window system minimises
    // it.
    if (!e->spontaneous())
        ui::runGuarded([this] { FormClose(); });
}

void TFormusergl::openList()
{
    db::Query &quser = dbhouse()->quser;
    setSql(quser, {kListSql});
    quser.open();
}

void TFormusergl::restart()
{
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        e->clear();
    // Forgetting the clicked password before showStoredPassword removes the placeholders, so a
    // save after a restart needs a typed password.
    m_clickedPassword.clear();
    showStoredPassword();
    ui->Edit1->setFocus();
}

void TFormusergl::FormShow()
{
    restart();
    openList();
}

void TFormusergl::FormClose() { dbhouse()->quser.close(); }

void TFormusergl::showQueryRow()
{
    db::Query &quser = dbhouse()->quser;
    const int n = m_columns->rowCount();
    // Repaints the indicator of every row, because the marker leaves the old current row as well
    // as reaching the new one.
    if (n > 0)
        emit m_columns->headerDataChanged(Qt::Vertical, 0, n - 1);
    const int row = quser.currentRow();
    // With no current row, or no shown columns because the query is closed, the selection is left
    // alone.
    if (row < 0 || m_columns->columnCount() == 0)
        return;
    const QModelIndex want = m_columns->mapFromSource(dbhouse()->quser_s.index(row, 0));
    QItemSelectionModel *sel = ui->DBGrid1->selectionModel();
    // Setting the selection only when it differs keeps the currentRowChanged connection from
    // setting the query's row again in a loop.
    if (sel->currentIndex().row() != want.row())
        sel->setCurrentIndex(m_columns->index(want.row(), 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormusergl::DBGrid1CellClick()
{
    db::Query &quser = dbhouse()->quser;
    // A closed or empty list leaves the edits as they are.
    if (!quser.isOpen() || quser.isEmpty())
        return;
    ui->Edit1->setText(quser.fieldByName(QStringLiteral("yhbh")).asString());
    ui->Edit2->setText(quser.fieldByName(QStringLiteral("yhxm")).asString());
    // Kept only in memory for a later save; Edit3 and Edit4 are cleared rather than filled with
    // it.
    m_clickedPassword = quser.fieldByName(QStringLiteral("mm")).asString();
    ui->Edit3->clear();
    ui->Edit4->clear();
    showStoredPassword();
}

void TFormusergl::showStoredPassword()
{
    // An operator without a stored password shows none, so that saving it
    // asks for one.
    const QString shown = m_clickedPassword.isEmpty() ? QString() : storedPasswordPlaceholder();
    ui->Edit3->setPlaceholderText(shown);
    ui->Edit4->setPlaceholderText(shown);
}

bool TFormusergl::keepsStoredPassword() const
{
    // Typing into either password edit ends the keeping, so a typed password must then match the
    // other edit.
    return !m_clickedPassword.isEmpty() && ui->Edit3->text().isEmpty()
           && ui->Edit4->text().isEmpty();
}

void TFormusergl::spSkinButton1Click()
{
    const QString code = ui->Edit1->text();
    const QString password = ui->Edit3->text();
    if (code.isEmpty()) {
        ui::showMessage(QStringLiteral("用户代码不能为空！"), this);
        return;
    }
    const bool keep = keepsStoredPassword();
    // Cases: a new operator with both password edits empty is refused; a clicked operator with a
    // stored password and both edits empty keeps it; one edit filled goes on to the match check.
    if (password.isEmpty() && !keep) {
        ui::showMessage(QStringLiteral("密码不能为空"), this);
        return;
    }
    // When keeping, both edits are empty and pass; for example Edit3 holding text with Edit4 empty
    // stops here.
    if (password != ui->Edit4->text()) {
        ui::showMessage(QStringLiteral("密码和确认密码不相等"), this);
        return;
    }
    // A kept password is written back exactly as stored; otherwise only the hash of the typed text
    // is saved.
    const QString mm = keep ? m_clickedPassword : core::hashPassword(password);
    // The name in Edit2 is not checked and may be saved empty.
    saveOperator(code, ui->Edit2->text(), mm);
    restart();
    openList();
}

void TFormusergl::spSkinButton2Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要删除这条记录吗？"), this))
        return;
    Tdbhouse *d = dbhouse();
    // The grid's current row, whatever the edits hold.
    if (d->quser.isOpen() && !d->quser.isEmpty()) {
        const QString code = d->quser.fieldByName(QStringLiteral("yhbh")).asString();
        // The operator with code 001 is refused with a message, and the edits and list stay as
        // they are.
        if (code == QLatin1String("001")) {
            ui::showMessage(QStringLiteral("系统默认操作员不能删除"), this);
            return;
        }
        setSql(d->qdel, {QStringLiteral("delete from userb where yhbh= :yhbh ")});
        d->qdel.paramByName(QStringLiteral("yhbh")).setAsString(code);
        d->qdel.execSQL();
    }
    restart();
    openList();
}

// close hides the dialog, and that hide runs FormClose through hideEvent, closing quser.
void TFormusergl::spSkinButton3Click() { close(); }

} // namespace app
