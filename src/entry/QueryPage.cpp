#include "entry/QueryPage.h"

#include "ui_Tabcx.h"

#include "app/DataModule.h"
#include "controls/FocusWatcher.h"
#include "controls/Pickdate.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/Waybills.h"
#include "grid/DBGridEh.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QColor>
#include <QSignalBlocker>

#include <functional>

namespace entry {

const QVector<grid::Column> &queryGridColumns()
{
    static const QVector<grid::Column> c = {
        {"sfxz", "选中", 40},
        {"tbyhm", "收件人姓名", 80},
        {"sfrdwmc", "收件人单位名称", 120},
        {"sfrdz", "收货人地址", 200},
        {"sjh", "手机号码", 95},
        {"dhhm", "电话", 95},
        {"csmc", "目的地", 70},
        {"dysj", "打印日期", 125},
        {"kdmc", "快递名称", 70},
        {"kddh", "快递单号", 100},
        {"gmsl", "数量", 45},
        {"weight", "重量", 45},
        {"strkdfy", "快递费用", 60},
        {"ddh", "订单号", 90},
        {"qtsm", "收件人备注", 100},
        {"mcdp", "发件人", 80},
        {"sjcjrq", "填单日期", 80},
        {"sfdy", "打印否", 50},
        {"fhnr", "发货内容", 100},
        {"sfrxm", "收货人姓名", 80, false},
        {"cjrq", "订单成交日期", 80, false},
        {"kdps", "快递派送", 80, false},
        {"iid", "iid", 60, false},
        {"mjxz", "买家选择", 80, false},
    };
    return c;
}

namespace {

// Sets the tick of every listed waybill by its key, all or none: a failure
// leaves every tick, in the table and in the list, as it was.
void tickAll(db::Query &list, bool on)
{
    db::Connection::Transaction t(app::dbhouse()->adoacccon);
    list.setColumn(list.fieldIndex(QStringLiteral("sfxz")), on);
    t.commit();
}

// The distinct values of a tb_ddb column as the list of a choice box; the
// box's text is left empty.
void fillChoices(QComboBox *box, const QString &statement, const QString &field)
{
    db::Query &qcx = app::dbhouse()->qcx;
    app::setSql(qcx, {statement});
    qcx.open();
    qcx.first();
    box->clear();
    QStringList items;
    while (!qcx.eof()) {
        items << qcx.fieldByName(field).asString();
        qcx.next();
    }
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    qcx.close();
}

void hideWhenDone(QWidget *button, const std::function<void()> &f)
{
    struct Hide {
        QWidget *button;
        ~Hide() { button->hide(); }
    } hide{button};
    f();
}

} // namespace

void openWaybillQuery(db::Query &list, const WaybillCriteria &c)
{
    list.close();
    list.sql().clear();
    list.sql().add(QStringLiteral("select * from tb_ddb where sfrxm like :sfrxm "));
    list.paramByName(QStringLiteral("sfrxm")).setAsString(c.name + QLatin1Char('%'));
    if (!c.phone.isEmpty()) {
        list.sql().add(QStringLiteral(" and (sjh= :sjh or dhhm= :dhhm )"));
        list.paramByName(QStringLiteral("sjh")).setAsString(c.phone);
        list.paramByName(QStringLiteral("dhhm")).setAsString(c.phone);
    }
    const std::pair<const QString &, const char *> exact[] = {
        {c.waybillNo, "kddh"}, {c.orderNo, "ddh"}, {c.province, "sfsf"}, {c.city, "sfsq"}};
    for (const auto &[text, column] : exact) {
        if (text.isEmpty())
            continue;
        const QString name = QLatin1String(column);
        list.sql().add(QStringLiteral(" and %1= :%1 ").arg(name));
        list.paramByName(name).setAsString(text);
    }
    if (!c.company.isEmpty()) {
        list.sql().add(QStringLiteral(" and sfrdwmc like :sfrdwmc "));
        list.paramByName(QStringLiteral("sfrdwmc")).setAsString(c.company + QLatin1Char('%'));
    }
    list.sql().add(QStringLiteral(" and sjcjrq>= :rq0 "));
    list.paramByName(QStringLiteral("rq0")).setAsDate(c.from);
    list.sql().add(QStringLiteral(" and sjcjrq<= :rq1 "));
    list.paramByName(QStringLiteral("rq1")).setAsDate(c.to);
    list.sql().add(QStringLiteral(" order by iid "));
    list.open();
}

void tickListedWaybills(db::Query &list, bool on)
{
    // A closed list fails here, as reading any of its fields does.
    list.fieldByName(QStringLiteral("sfxz"));
    if (list.isEmpty())
        return;
    // The list keeps its rows and their order (a local sort) and shows the
    // new ticks without being read again.
    tickAll(list, on);
    list.first();
}

bool queryAndTick(db::Query &list, const WaybillCriteria &criteria)
{
    openWaybillQuery(list, criteria);
    if (list.isEmpty())
        return false;
    tickAll(list, true);
    list.reopen();
    return true;
}

QueryPage::QueryPage(QWidget *parent) : QWidget(parent), ui(new Ui::Tabcx)
{
    ui->setupUi(this);
    setupGrid();
    // The date boxes keep their width while their buttons come and go.
    for (QPushButton *b : {ui->BitBtn8, ui->BitBtn9}) {
        QSizePolicy p = b->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        b->setSizePolicy(p);
    }
    controls::showButtonWhileFocused(ui->edit66, ui->BitBtn8);
    controls::showButtonWhileFocused(ui->edit67, ui->BitBtn9);
    ui::connectGuarded(ui->spSkinButton14, &QPushButton::clicked, this,
                       &QueryPage::spSkinButton14Click);
    ui::connectGuarded(ui->spSkinButton19, &QPushButton::clicked, this,
                       &QueryPage::spSkinButton19Click);
    // Any change of the box's state runs it, by the operator or by code.
    ui::connectGuarded(ui->cbb1, &QCheckBox::toggled, this, &QueryPage::cbb1Click);
    ui::connectGuarded(ui->BitBtn8, &QPushButton::clicked, this, &QueryPage::BitBtn8Click);
    ui::connectGuarded(ui->BitBtn9, &QPushButton::clicked, this, &QueryPage::BitBtn9Click);
}

QueryPage::~QueryPage() = default;

QAbstractButton *QueryPage::spSkinMenuButton3() const { return ui->spSkinMenuButton3; }
QAbstractButton *QueryPage::spSkinButton21() const { return ui->spSkinButton21; }

void QueryPage::setupGrid()
{
    m_grid = new grid::DBGridEh(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh3"));
    m_grid->setColumns(queryGridColumns());
    if (app::Tdbhouse *d = app::dbhouse()) {
        m_grid->setDataSource(&d->qalldd_s);
        // A waybill added in the grid is stored as save-new stores one: with
        // today's date, so that the lists find it again, and the next serial.
        d->qalldd.setNewRowValues(&newGridWaybillValues);
    }
    m_grid->setShowSerialNo(true);
    // Several rows can be selected; nothing reads the selection.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setAllowedOperations(grid::Operation::Insert | grid::Operation::Update
                                 | grid::Operation::Delete | grid::Operation::Append);
    colourPrintedRows(m_grid);
    ui->gridHolder->addWidget(m_grid);
}

void QueryPage::resetDates()
{
    const QDate today = QDate::currentDate();
    ui->edit66->setText(core::dateToStr(today.addDays(-30)));
    ui->edit67->setText(core::dateToStr(today));
}

void QueryPage::enterPage()
{
    fillChoices(ui->ComboBox4, QStringLiteral("select distinct sfsf from tb_ddb "),
                QStringLiteral("sfsf"));
    fillChoices(ui->ComboBox8, QStringLiteral("select distinct sfsq from tb_ddb  "),
                QStringLiteral("sfsq"));
    resetDates();
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->setCurrentColumn(m_grid->shownColumnOf(QStringLiteral("sfrdwmc")));
    // Checking the box and running its handler tick the list once.
    {
        const QSignalBlocker block(ui->cbb1);
        ui->cbb1->setChecked(true);
    }
    cbb1Click();
}

void QueryPage::spSkinButton14Click()
{
    // Both dates are checked before the list is touched.
    if (ui->edit66->text().isEmpty() || ui->edit67->text().isEmpty()) {
        ui::showMessage(QStringLiteral("日期不能为空！"), this);
        return;
    }
    const auto from = core::tryStrToDate(ui->edit66->text());
    const auto to = core::tryStrToDate(ui->edit67->text());
    if (!from || !to) {
        ui::showMessage(QStringLiteral("日期格式不对！"), this);
        return;
    }
    WaybillCriteria c;
    c.name = ui->edit61->text();
    c.phone = ui->edit62->text();
    c.waybillNo = ui->edit63->text();
    c.orderNo = ui->edit64->text();
    c.province = ui->ComboBox4->currentText();
    c.city = ui->ComboBox8->currentText();
    c.company = ui->edit65->text();
    c.from = *from;
    c.to = *to;
    if (!queryAndTick(app::dbhouse()->qalldd, c))
        ui::showMessage(QStringLiteral("没有查询到您需要的数据！"), this);
}

void QueryPage::spSkinButton19Click()
{
    for (QLineEdit *e : {ui->edit61, ui->edit62, ui->edit63, ui->edit64, ui->edit65})
        e->clear();
    for (QComboBox *b : {ui->ComboBox4, ui->ComboBox8})
        b->setEditText(QString());
    resetDates();
}

void QueryPage::cbb1Click() { tickListedWaybills(app::dbhouse()->qalldd, ui->cbb1->isChecked()); }

void QueryPage::BitBtn8Click()
{
    hideWhenDone(ui->BitBtn8, [this] {
        if (pickDateInto(ui->edit66, window()))
            ui->edit67->setFocus(Qt::OtherFocusReason);
    });
}

void QueryPage::BitBtn9Click()
{
    hideWhenDone(ui->BitBtn9, [this] { pickDateInto(ui->edit67, window()); });
}

} // namespace entry
