#include "entry/EntryPage.h"

#include "ui_Tabst.h"

#include "app/TFormmain.h"
#include "app/dbware.h"
#include "controls/Pickdate.h"
#include "controls/VeltoExComboBox.h"
#include "core/Convert.h"
#include "entry/Lookups.h"
#include "entry/Waybills.h"
#include "grid/DBGridEh.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSize>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace entry {

namespace {

using Tdbhouse = app::Tdbhouse;
using Columns = TVeltoExComboBox::ColumnList;

const Columns &senderColumns()
{
    static const Columns c = {{"tbyhm", "寄件人", 80},   {"tbyhmpy", "寄件人拼音", 80},
                              {"dwmc", "单位名称", 80},  {"jjrdz", "寄件人地址", 80},
                              {"dh", "电话", 80},        {"sjhm", "手机号码", 80}};
    return c;
}

const Columns &recipientColumns()
{
    static const Columns c = {{"tbyhm", "收件人", 80},   {"tbyhmpy", "收件人拼音", 80},
                              {"dwmc", "单位名称", 80},  {"shrdz", "收件人地址", 80},
                              {"dh", "电话", 80},        {"sjhm", "手机号码", 80}};
    return c;
}

const Columns &destinationColumns()
{
    static const Columns c = {{"tbyhm", "城市名称", 80}, {"tbyhmpy", "拼音助记符", 80}};
    return c;
}

const Columns &regionColumns()
{
    static const Columns c = {{"tbyhm", "城市名称", 120}, {"tbyhmpy", "拼音助记符", 80}};
    return c;
}

} // namespace

// A look-up box of the page: its data, its search, its sizes and where
// the focus goes when the search finds nothing.
struct LookupBox {
    const char *name;
    int flag;
    db::Query Tdbhouse::*query;
    db::DataSource Tdbhouse::*source;
    const Columns &(*columns)();
    QSize enterSize;       // set on entering the box; invalid for none
    QSize lookupSize;      // set by the Enter key
    bool enterKeySetsFlag; // boxes the focus step can land in
    const char *table;     // a search by name in this table, or
    const char *province;  // a region search within this box's province ("0": provinces)
    const char *noRowFocus;
};

namespace {

const QSize kNone;

const LookupBox kBoxes[] = {
    {"comjjr", app::FlagComjjr, &Tdbhouse::qsr, &Tdbhouse::qsr_s, senderColumns, kNone,
     {550, 320}, false, "tb_fhrxxb", nullptr, "Edit1"},
    {"comsjr", app::FlagComsjr, &Tdbhouse::qrr, &Tdbhouse::qrr_s, recipientColumns, {400, 320},
     {400, 320}, false, "tb_shrxxb", nullptr, "comcs"},
    {"comcs", app::FlagComcs, &Tdbhouse::qmd, &Tdbhouse::qmd_s, destinationColumns, {200, 320},
     {200, 320}, true, "tb_csmcb", nullptr, "Edit2"},
    {"combobox1", app::FlagCombobox1, &Tdbhouse::qdms, &Tdbhouse::qdms_s, regionColumns, kNone,
     {220, 320}, false, nullptr, nullptr, "combobox2"},
    {"combobox2", app::FlagCombobox2, &Tdbhouse::qdmsq, &Tdbhouse::qdmsq_s, regionColumns, kNone,
     {220, 320}, true, nullptr, "combobox1", "combobox3"},
    {"combobox3", app::FlagCombobox3, &Tdbhouse::qdmdq, &Tdbhouse::qdmdq_s, regionColumns, kNone,
     {220, 320}, true, nullptr, "combobox1", "Edit3"},
    {"combobox5", app::FlagCombobox5, &Tdbhouse::qdmss, &Tdbhouse::qdmss_s, regionColumns, kNone,
     {220, 320}, false, nullptr, nullptr, "combobox6"},
    {"combobox6", app::FlagCombobox6, &Tdbhouse::qdmsqs, &Tdbhouse::qdmsqs_s, regionColumns, kNone,
     {220, 320}, true, nullptr, "combobox5", "combobox7"},
    {"combobox7", app::FlagCombobox7, &Tdbhouse::qdmdqs, &Tdbhouse::qdmdqs_s, regionColumns,
     {200, 320}, {200, 320}, true, nullptr, "combobox5", "Edit13"},
};

// The Enter walk of the edits; the look-up boxes move on by their
// drop-down (or at once when their search finds nothing).
const std::pair<const char *, const char *> kEnterWalk[] = {
    {"Edit12", "Edit24"}, {"Edit24", "comjjr"}, {"Edit1", "combobox1"}, {"Edit3", "Edit4"},
    {"Edit4", "Edit5"},   {"Edit5", "Edit17"},  {"Edit17", "Edit6"},    {"Edit6", "Edit7"},
    {"Edit7", "Edit8"},   {"Edit8", "Edit9"},   {"Edit9", "Edit18"},    {"Edit18", "comsjr"},
    {"Edit2", "combobox5"}, {"Edit13", "Edit10"}, {"Edit10", "Edit11"}, {"Edit11", "Edit14"},
    {"Edit14", "Edit15"}, {"Edit15", "Edit19"}, {"Edit19", "Edit20"},
};

const char *const kNumbersOnly[] = {"Edit7", "Edit14", "Edit15"};

// The page's fields and what they hold.
const std::pair<const char *, QString WaybillFields::*> kFields[] = {
    {"comjjr", &WaybillFields::sender},
    {"Edit1", &WaybillFields::senderCompany},
    {"combobox1", &WaybillFields::senderProvince},
    {"combobox2", &WaybillFields::senderCity},
    {"combobox3", &WaybillFields::senderDistrict},
    {"Edit3", &WaybillFields::senderStreet},
    {"Edit4", &WaybillFields::senderPhone},
    {"Edit5", &WaybillFields::senderMobile},
    {"Edit16", &WaybillFields::origin},
    {"Edit17", &WaybillFields::senderPostcode},
    {"Edit18", &WaybillFields::senderRemark},
    {"Edit8", &WaybillFields::clerk},
    {"Edit6", &WaybillFields::contents},
    {"Edit7", &WaybillFields::quantity},
    {"Edit9", &WaybillFields::date},
    {"Edit14", &WaybillFields::weight},
    {"Edit15", &WaybillFields::fee},
    {"Edit12", &WaybillFields::waybillNo},
    {"Edit24", &WaybillFields::orderNo},
    {"comsjr", &WaybillFields::recipient},
    {"comcs", &WaybillFields::destination},
    {"Edit2", &WaybillFields::recipientCompany},
    {"combobox5", &WaybillFields::recipientProvince},
    {"combobox6", &WaybillFields::recipientCity},
    {"combobox7", &WaybillFields::recipientDistrict},
    {"Edit13", &WaybillFields::recipientStreet},
    {"Edit10", &WaybillFields::recipientPhone},
    {"Edit11", &WaybillFields::recipientMobile},
    {"Edit19", &WaybillFields::recipientPostcode},
    {"Edit20", &WaybillFields::recipientRemark},
};

QString today() { return core::dateToStr(QDate::currentDate()); }

bool isNamed(const QObject *o, const char *name)
{
    return o && o->objectName() == QLatin1String(name);
}

const char *walkNext(const QObject *edit)
{
    for (const auto &[from, to] : kEnterWalk)
        if (isNamed(edit, from))
            return to;
    return nullptr;
}

bool isNumbersOnly(const QObject *edit)
{
    for (const char *n : kNumbersOnly)
        if (isNamed(edit, n))
            return true;
    return false;
}

// Focus changes that come from a popup or from another window becoming
// active are no entering or leaving of a field.
bool isFieldFocusChange(const QEvent *e)
{
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(e)->reason();
    return r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
}

// The texts of the edits that a save fills in by itself: a save that fails
// gets them back, so that the page is as it was before the press.
class EditTexts {
public:
    explicit EditTexts(std::initializer_list<QLineEdit *> edits)
    {
        for (QLineEdit *e : edits)
            m_texts.emplace_back(e, e->text());
    }
    template <typename Save>
    void restoreIfFails(Save save) const
    {
        try {
            save();
        } catch (...) {
            for (const auto &[edit, text] : m_texts)
                edit->setText(text);
            throw;
        }
    }

private:
    std::vector<std::pair<QLineEdit *, QString>> m_texts;
};

} // namespace

EntryPage::EntryPage(QWidget *parent) : QWidget(parent), ui(new Ui::Tabst)
{
    ui->setupUi(this);
    Tdbhouse *d = app::dbhouse();
    for (const LookupBox &b : kBoxes) {
        auto *box = findChild<TVeltoExComboBox *>(QLatin1String(b.name));
        if (d)
            box->setDataSource(&(d->*b.source));
        box->setColumns(b.columns());
        box->installEventFilter(this);
    }
    for (const auto &step : kEnterWalk)
        findChild<QLineEdit *>(QLatin1String(step.first))->installEventFilter(this);
    for (const char *n : kNumbersOnly) {
        // Characters reach the filter only as key presses.
        findChild<QLineEdit *>(QLatin1String(n))->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    ui->Edit22->installEventFilter(this);
    ui->Edit23->installEventFilter(this);

    m_grid = new grid::DBGridEh(ui->DBGridEh1Host);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(WaybillListColumns());
    m_grid->setShowSerialNo(true);
    m_grid->setAllowedOperations({});
    m_grid->setHint(QStringLiteral("双击可以修改记录"));
    ColourPrintedRows(m_grid);
    if (d)
        m_grid->setDataSource(&d->qalldd_s);
    ui->DBGridEh1Host->layout()->addWidget(m_grid);

    ui::connectGuarded(ui->BitBtn10, &QPushButton::clicked, this, &EntryPage::BitBtn10Click);
    ui::connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &EntryPage::BitBtn1Click);
    ui::connectGuarded(ui->BitBtn7, &QPushButton::clicked, this, &EntryPage::BitBtn7Click);
    ui::connectGuarded(ui->BitBtn3, &QPushButton::clicked, this, &EntryPage::BitBtn3Click);
    ui::connectGuarded(ui->BitBtn2, &QPushButton::clicked, this, &EntryPage::BitBtn2Click);
    ui::connectGuarded(ui->spSkinButton4, &QPushButton::clicked, this,
                       &EntryPage::spSkinButton4Click);
    ui::connectGuarded(ui->spSkinButton2, &QPushButton::clicked, this,
                       &EntryPage::spSkinButton2Click);
    ui::connectGuarded(ui->spSkinButton22, &QPushButton::clicked, this,
                       &EntryPage::spSkinButton22Click);
    ui::connectGuarded(ui->spSkinButton12, &QPushButton::clicked, this,
                       &EntryPage::spSkinButton12Click);
    ui::connectGuarded(ui->BitBtn5, &QPushButton::clicked, this, &EntryPage::BitBtn5Click);
    ui::connectGuarded(ui->BitBtn6, &QPushButton::clicked, this, &EntryPage::BitBtn6Click);
    ui::connectGuarded(m_grid, &grid::DBGridEh::dblClicked, this, &EntryPage::DBGridEh1DblClick);
    ui::connectGuarded(m_grid, &grid::DBGridEh::mousePressed, this,
                       &EntryPage::DBGridEh1MouseDown);
}

EntryPage::~EntryPage() = default;

void EntryPage::EnterPage()
{
    setMode(false);
    BitBtn1Click();
    BitBtn7Click();
}

// New entry: 新增保存 on, 修改保存 off; modification the reverse.
void EntryPage::setMode(bool modifying)
{
    ui->BitBtn2->setEnabled(modifying);
    ui->BitBtn3->setEnabled(!modifying);
}

const LookupBox *EntryPage::lookupOf(const QObject *box) const
{
    for (const LookupBox &b : kBoxes)
        if (isNamed(box, b.name))
            return &b;
    return nullptr;
}

void EntryPage::focusTo(const char *name)
{
    if (auto *w = findChild<QWidget *>(QLatin1String(name)))
        w->setFocus(Qt::OtherFocusReason);
}

QString EntryPage::textOf(const char *name) const
{
    QWidget *w = findChild<QWidget *>(QLatin1String(name));
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return QString();
}

void EntryPage::setTextOf(const char *name, const QString &text)
{
    QWidget *w = findChild<QWidget *>(QLatin1String(name));
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
}

bool EntryPage::eventFilter(QObject *watched, QEvent *event)
{
    // A date field's button follows its focus also when the focus comes and
    // goes with the window (as when a date picker has just closed).
    const bool dateField = watched == ui->Edit9 || watched == ui->Edit22 || watched == ui->Edit23;
    const auto focusChange = [&] {
        return isFieldFocusChange(event)
               || (dateField
                   && static_cast<const QFocusEvent *>(event)->reason() != Qt::PopupFocusReason);
    };
    switch (event->type()) {
    case QEvent::FocusIn:
        if (focusChange()) {
            ui::runGuarded([&] {
                if (auto *box = qobject_cast<TVeltoExComboBox *>(watched))
                    LookupBoxEnter(box);
                else if (watched == ui->Edit9)
                    Edit9Enter();
                else if (watched == ui->Edit22)
                    Edit22Enter();
                else if (watched == ui->Edit23)
                    Edit23Enter();
            });
        }
        break;
    case QEvent::FocusOut:
        if (focusChange()) {
            ui::runGuarded([&] {
                if (watched == ui->comjjr)
                    comjjrExit();
                else if (watched == ui->comsjr)
                    comsjrExit();
                else if (watched == ui->combobox1)
                    combobox1Exit();
                else if (watched == ui->combobox5)
                    combobox5Exit();
                else if (watched == ui->combobox2)
                    combobox2Exit();
                else if (watched == ui->combobox6)
                    combobox6Exit();
                else if (watched == ui->Edit9)
                    Edit9Exit();
                else if (watched == ui->Edit22)
                    Edit22Exit();
                else if (watched == ui->Edit23)
                    Edit23Exit();
            });
        }
        break;
    case QEvent::KeyPress: {
        const QChar key = controls::keyPressChar(static_cast<QKeyEvent *>(event));
        if (key.isNull())
            break;
        if (auto *box = qobject_cast<TVeltoExComboBox *>(watched)) {
            if (key != QChar(13))
                break;
            ui::runGuarded([&] { LookupBoxKeyPress(box); });
            return true;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            bool discard = false;
            ui::runGuarded([&] { discard = EditKeyPress(edit, key); });
            if (discard)
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void EntryPage::LookupBoxEnter(TVeltoExComboBox *box)
{
    const LookupBox *b = lookupOf(box);
    if (!b)
        return;
    auto &flags = app::state().EntryFocusFlags;
    for (int i = 0; i < app::EntryBoxCount; ++i)
        flags[size_t(i)] = i == b->flag;
    box->setCompleter(nullptr);
    if (b->enterSize.isValid()) {
        box->setDataGridWidth(b->enterSize.width());
        box->setDataGridHeight(b->enterSize.height());
    }
}

void EntryPage::LookupBoxKeyPress(TVeltoExComboBox *box)
{
    const LookupBox *b = lookupOf(box);
    if (!b)
        return;
    if (b->enterKeySetsFlag)
        app::state().EntryFocusFlags[size_t(b->flag)] = true;
    box->setDataGridWidth(b->lookupSize.width());
    box->setDataGridHeight(b->lookupSize.height());
    db::Query &q = app::dbhouse()->*(b->query);
    if (b->table) {
        openNameLookup(q, QLatin1String(b->table), box->SelectField(), box->currentText());
    } else {
        const QString key = b->province ? provincePrefix(textOf(b->province)) : QStringLiteral("0");
        openRegionLookup(q, box->SelectField(), box->currentText(), key);
    }
    if (q.isEmpty()) {
        focusTo(b->noRowFocus);
        ui::abortSilently();
    }
    box->showDropDown();
}

bool EntryPage::EditKeyPress(QLineEdit *edit, QChar key)
{
    if (key == QChar(13))
        if (const char *next = walkNext(edit))
            focusTo(next);
    if (isNumbersOnly(edit)) {
        const bool allowed = (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
                             || key == QLatin1Char('.') || key == QChar(8);
        if (!allowed) {
            ui::beep();
            return true;
        }
    }
    return false;
}

void EntryPage::fillFromBook(const QString &table, const char *box,
                             std::initializer_list<std::pair<const char *, const char *>> fields)
{
    const QString name = textOf(box);
    if (name.isEmpty())
        return;
    const auto row = readBookRow(app::dbhouse()->qy, table, name);
    if (!row)
        return;
    for (const auto &[column, field] : fields)
        setTextOf(field, row->value(QLatin1String(column)));
}

void EntryPage::comjjrExit()
{
    fillFromBook(QStringLiteral("tb_fhrxxb"), "comjjr",
                 {{"dwmc", "Edit1"}, {"sf", "combobox1"}, {"sq", "combobox2"},
                  {"dq", "combobox3"}, {"jjrdz", "Edit3"}, {"dh", "Edit4"}, {"sjhm", "Edit5"},
                  // The clerk gets the sender's name, not the book's clerk.
                  {"tbyhm", "Edit8"}, {"csmc", "Edit16"}, {"yzbm", "Edit17"}, {"bzsm", "Edit18"}});
}

void EntryPage::comsjrExit()
{
    fillFromBook(QStringLiteral("tb_shrxxb"), "comsjr",
                 {{"dwmc", "Edit2"}, {"sf", "combobox5"}, {"sq", "combobox6"},
                  {"dq", "combobox7"}, {"shrdz", "Edit13"}, {"dh", "Edit10"}, {"sjhm", "Edit11"},
                  {"csmc", "comcs"}, {"yzbm", "Edit19"}, {"bzsm", "Edit20"}});
}

void EntryPage::narrowToProvince(const char *box, db::Query &city, db::Query &district)
{
    const QString province = textOf(box);
    if (province.isEmpty())
        return;
    openProvinceRegions(city, province);
    openProvinceRegions(district, province);
}

void EntryPage::combobox1Exit()
{
    narrowToProvince("combobox1", app::dbhouse()->qdmsq, app::dbhouse()->qdmdq);
}

void EntryPage::combobox5Exit()
{
    narrowToProvince("combobox5", app::dbhouse()->qdmsqs, app::dbhouse()->qdmdqs);
}

void EntryPage::copyCity(const char *cityBox, const char *target)
{
    const QString city = textOf(cityBox);
    if (!city.isEmpty() && textOf(target).isEmpty())
        setTextOf(target, city);
}

void EntryPage::combobox2Exit() { copyCity("combobox2", "Edit16"); }

void EntryPage::combobox6Exit() { copyCity("combobox6", "comcs"); }

void EntryPage::hideDateButton(QPushButton *button)
{
    // A click on the button itself keeps it.
    if (QApplication::focusWidget() != button)
        button->hide();
}

void EntryPage::pickDate(QLineEdit *edit, QPushButton *button, QWidget *next)
{
    struct HideButton {
        QWidget *button;
        ~HideButton() { button->hide(); }
    } hide{button};
    if (PickDateInto(edit, window()) && next)
        next->setFocus(Qt::OtherFocusReason);
}

void EntryPage::Edit9Enter() { ui->BitBtn10->show(); }

void EntryPage::Edit9Exit() { hideDateButton(ui->BitBtn10); }

void EntryPage::BitBtn10Click() { pickDate(ui->Edit9, ui->BitBtn10, ui->Edit18); }

WaybillFields EntryPage::fields() const
{
    WaybillFields f;
    for (const auto &[name, member] : kFields)
        f.*member = textOf(name);
    return f;
}

void EntryPage::setFields(const WaybillFields &f)
{
    for (const auto &[name, member] : kFields)
        setTextOf(name, f.*member);
}

void EntryPage::ClearEntryFields()
{
    ui->Edit12->setFocus(Qt::OtherFocusReason);
    WaybillFields empty;
    empty.date = today();
    setFields(empty);
}

void EntryPage::BitBtn3Click()
{
    const struct {
        QComboBox *box;
        const char *message;
    } required[] = {
        {ui->comjjr, "寄件人姓名不能为空！"},
        {ui->comsjr, "收件人姓名不能为空！"},
        {ui->comcs, "目的地不能为空！"},
    };
    for (const auto &r : required) {
        if (r.box->currentText().isEmpty()) {
            ui::showMessage(QString::fromUtf8(r.message), window());
            r.box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const EditTexts before({ui->Edit9, ui->Edit7, ui->Edit24});
    if (ui->Edit9->text().isEmpty())
        ui->Edit9->setText(today());
    // Only checked: the waybill is entered today whatever the field says.
    if (!core::tryStrToDateTime(ui->Edit9->text())) {
        ui::showMessage(QStringLiteral("日期格式不对！"), window());
        ui->Edit9->setFocus(Qt::OtherFocusReason);
        return;
    }
    ui->BitBtn2->setEnabled(false);
    if (ui->Edit7->text().isEmpty())
        ui->Edit7->setText(QStringLiteral("1"));
    if (ui->Edit24->text().isEmpty())
        ui->Edit24->setText(QStringLiteral(" "));
    before.restoreIfFails([&] { SaveNewWaybill(fields()); });
    app::ReopenWaybillList();
    app::dbhouse()->qalldd.last();
    if (app::TFormmain *main = app::Formmain())
        main->run(&app::Wiring::autoPrintDefaultCourier);
}

void EntryPage::BitBtn2Click()
{
    if (ui->comjjr->currentText().isEmpty() || ui->comsjr->currentText().isEmpty()) {
        ui::showMessage(QStringLiteral("信息不全不能修改！"), window());
        return;
    }
    const QString notLoaded = QStringLiteral("请先双击下面的网格选择一条要修改的记录！");
    if (ui->Estiid->text() == QLatin1String("0")) {
        ui::showMessage(notLoaded, window());
        return;
    }
    const EditTexts before({ui->Edit9, ui->Edit7});
    auto entered = core::tryStrToDateTime(ui->Edit9->text());
    if (!entered) {
        ui->Edit9->setText(today());
        entered = core::strToDateTime(ui->Edit9->text());
    }
    if (ui->Edit7->text().isEmpty())
        ui->Edit7->setText(QStringLiteral("0"));
    const WaybillFields f = fields();
    bool found = false;
    before.restoreIfFails(
        [&] { found = SaveModifiedWaybill(f, core::strToInt(ui->Estiid->text()), *entered); });
    // A waybill deleted since it was loaded is gone: nothing to modify.
    if (!found) {
        ui::showMessage(notLoaded, window());
        return;
    }
    // Read again once the writes are stored: a failed save leaves the list
    // as it was.
    app::ReopenWaybillList();
    db::Query &list = app::dbhouse()->qalldd;
    if (list.isOpen() && !list.isEmpty())
        list.locate(QStringLiteral("iid"), app::state().LastClickedWaybillId);
    ui::showMessage(QStringLiteral("修改成功！"), window());
}

void EntryPage::spSkinButton4Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要删除收货人姓名为") + ListText(QStringLiteral("tbyhm"))
                          + QStringLiteral("快递单吗？"),
                      window()))
        return;
    DeleteWaybill(ListWaybillId());
    app::ReopenWaybillList();
    app::dbhouse()->qalldd.last();
    ClearEntryFields();
}

void EntryPage::spSkinButton2Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要新填写一张快递单吗？"), window()))
        return;
    setMode(false);
    ClearEntryFields();
    // Every look-up list unfiltered (the province lists then hold every
    // region until the next look-up, narrowing or page change).
    app::Tdbhouse *d = app::dbhouse();
    const QString senders = QStringLiteral("select * from tb_fhrxxb");
    const QString recipients = QStringLiteral("select * from tb_shrxxb");
    const QString regions = QStringLiteral("select * from tb_csmcb");
    const std::pair<db::Query *, const QString *> lists[] = {
        {&d->qsr, &senders},  {&d->qdms, &regions},   {&d->qdmsq, &regions},
        {&d->qdmdq, &regions}, {&d->qrr, &recipients}, {&d->qmd, &regions},
        {&d->qdmss, &regions}, {&d->qdmsqs, &regions}, {&d->qdmdqs, &regions},
    };
    for (const auto &[q, sql] : lists) {
        app::setSql(*q, {*sql});
        q->open();
    }
}

void EntryPage::DBGridEh1DblClick()
{
    const db::Query &list = app::dbhouse()->qalldd;
    if (!list.isOpen() || list.isEmpty())
        return;
    setMode(true);
    ClearEntryFields();
    setFields(ReadListWaybill());
    ui->Estiid->setText(QString::number(ListWaybillId()));
}

void EntryPage::DBGridEh1MouseDown()
{
    const db::Query &list = app::dbhouse()->qalldd;
    if (!list.isOpen() || list.isEmpty())
        return;
    app::state().LastClickedWaybillId = ListWaybillId();
}

void EntryPage::BitBtn7Click()
{
    const QString from = ui->Edit22->text(), to = ui->Edit23->text();
    if (from.isEmpty() || to.isEmpty()) {
        ui::showMessage(QStringLiteral("日期不能为空！"), window());
        return;
    }
    // Converted before the list is touched, so that a bad date leaves the
    // list as it was.
    const QDateTime rq0 = core::strToDateTime(from);
    const QDateTime rq1 = core::strToDateTime(to);
    OpenWaybillList(ui->Edit21->text(), rq0, rq1);
}

void EntryPage::spSkinButton22Click()
{
    ClearEntryFields();
    BitBtn7Click();
}

void EntryPage::spSkinButton12Click()
{
    // An empty date sets no bound; the from-date goes back 720 days.
    std::optional<QDateTime> rq0, rq1;
    if (!ui->Edit22->text().isEmpty())
        rq0 = core::strToDateTime(ui->Edit22->text()).addDays(-720);
    if (!ui->Edit23->text().isEmpty())
        rq1 = core::strToDateTime(ui->Edit23->text());
    OpenWaybillList(ui->Edit21->text(), rq0, rq1);
}

void EntryPage::Edit22Enter() { ui->BitBtn5->show(); }

void EntryPage::Edit22Exit() { hideDateButton(ui->BitBtn5); }

void EntryPage::Edit23Enter() { ui->BitBtn6->show(); }

void EntryPage::Edit23Exit() { hideDateButton(ui->BitBtn6); }

void EntryPage::BitBtn5Click() { pickDate(ui->Edit22, ui->BitBtn5, ui->Edit23); }

void EntryPage::BitBtn6Click() { pickDate(ui->Edit23, ui->BitBtn6, nullptr); }

} // namespace entry
