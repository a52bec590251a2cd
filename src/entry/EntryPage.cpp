/*
 * The general entry page: a form of waybill fields, look-up boxes over the data module's queries,
 * and a grid of entered waybills. Fixed tables drive the wiring: kBoxes gives each look-up box its
 * query, source, columns, sizes, search and the field after it; kEnterWalk gives the field Enter
 * moves to from each edit; kFields ties each field to a WaybillFields member, so readForm and
 * writeForm move a whole waybill at once. One key filter runs a box's search on Enter, walks the
 * edits and keeps the number fields to digits; entering a box sets the shared focus flags, and
 * leaving some boxes fills the fields that depend on them. The buttons save new or modified
 * waybills, delete, reload the list by dates and pick dates.
 */
#include "entry/EntryPage.h"

#include "ui_Tabst.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "controls/FocusWatcher.h"
#include "controls/Pickdate.h"
#include "controls/VeltoExComboBox.h"
#include "core/Convert.h"
#include "entry/Lookups.h"
#include "entry/Waybills.h"
#include "grid/DBGridEh.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"

#include <QDate>
#include <QKeyEvent>
#include <QSize>

#include <initializer_list>
#include <vector>

namespace entry {

namespace {

using Tdbhouse = app::Tdbhouse;
using Columns = TVeltoExComboBox::ColumnList;
using Form = Ui::Tabst;
using Edit = QLineEdit *Form::*;
using Box = TVeltoExComboBox *Form::*;

// A text field of the form: a line edit, or the edit text of a look-up box.
class Field {
public:
    // Exactly one of the two member pointers is set; every accessor tests m_edit and otherwise
    // goes through the box. The converting constructors let the tables below hold &Form members of
    // either kind directly.
    constexpr Field(Edit edit) : m_edit(edit) {}
    constexpr Field(Box box) : m_box(box) {}

    QString text(const Form &form) const
    {
        // For an editable box currentText is the text in its edit, which is what a pick writes.
        return m_edit ? (form.*m_edit)->text() : comboOf(form)->currentText();
    }
    void setText(const Form &form, const QString &text) const
    {
        if (m_edit)
            (form.*m_edit)->setText(text);
        else
            comboOf(form)->setEditText(text);
    }
    QWidget *widget(const Form &form) const
    {
        return m_edit ? static_cast<QWidget *>(form.*m_edit) : comboOf(form);
    }
    void focus(const Form &form) const { widget(form)->setFocus(Qt::OtherFocusReason); }

private:
    // Through QComboBox, whose text the look-up box keeps.
    QComboBox *comboOf(const Form &form) const { return form.*m_box; }

    Edit m_edit = nullptr;
    Box m_box = nullptr;
};

const Columns &senderColumns()
{
    // Built on first call and kept for the program's run, so the reference every box is given
    // stays valid; field names first, then the title shown, then the width.
    static const Columns c = {{"tbyhm", "寄件人", 80},  {"tbyhmpy", "寄件人拼音", 80},
                              {"dwmc", "单位名称", 80}, {"jjrdz", "寄件人地址", 80},
                              {"dh", "电话", 80},       {"sjhm", "手机号码", 80}};
    return c;
}

const Columns &recipientColumns()
{
    static const Columns c = {{"tbyhm", "收件人", 80},  {"tbyhmpy", "收件人拼音", 80},
                              {"dwmc", "单位名称", 80}, {"shrdz", "收件人地址", 80},
                              {"dh", "电话", 80},       {"sjhm", "手机号码", 80}};
    return c;
}

const Columns &destinationColumns()
{
    static const Columns c = {{"tbyhm", "城市名称", 80}, {"tbyhmpy", "拼音助记符", 80}};
    return c;
}

const Columns &regionColumns()
{
    // Same fields as the destination list, with a wider name column.
    static const Columns c = {{"tbyhm", "城市名称", 120}, {"tbyhmpy", "拼音助记符", 80}};
    return c;
}

} // namespace

// A look-up box of the page: its data, its search, its sizes and the field
// after it, where the focus goes when the search finds nothing and when
// its drop-down closes.
struct LookupBox {
    Box box;
    // Index into the shared focus flags and into the boxes' focus steps.
    int flag;
    db::Query Tdbhouse::*query;
    db::DataSource Tdbhouse::*source;
    // Returns one of the static lists above.
    const Columns &(*columns)();
    QSize enterSize;       // set on entering the box; invalid for none
    QSize lookupSize;      // set by the Enter key
    bool enterKeySetsFlag; // boxes the focus step can land in
    const char *table;     // a search by name in this table, or
    Box province;          // a region search within this box's province (none: provinces)
    Field next;
};

namespace {

// A default QSize is invalid, so a box with kNone keeps whatever size its grid had when the focus
// enters it.
const QSize kNone;

// clang-format off
const LookupBox kBoxes[] = {
    {&Form::comjjr, app::FlagComjjr, &Tdbhouse::qsr, &Tdbhouse::qsr_s, senderColumns, kNone,
     {550, 320}, false, "tb_fhrxxb", nullptr, &Form::Edit1},
    {&Form::comsjr, app::FlagComsjr, &Tdbhouse::qrr, &Tdbhouse::qrr_s, recipientColumns,
     {400, 320}, {400, 320}, false, "tb_shrxxb", nullptr, &Form::comcs},
    {&Form::comcs, app::FlagComcs, &Tdbhouse::qmd, &Tdbhouse::qmd_s, destinationColumns,
     {200, 320}, {200, 320}, true, "tb_csmcb", nullptr, &Form::Edit2},
    {&Form::combobox1, app::FlagCombobox1, &Tdbhouse::qdms, &Tdbhouse::qdms_s, regionColumns,
     kNone, {220, 320}, false, nullptr, nullptr, &Form::combobox2},
    {&Form::combobox2, app::FlagCombobox2, &Tdbhouse::qdmsq, &Tdbhouse::qdmsq_s, regionColumns,
     kNone, {220, 320}, true, nullptr, &Form::combobox1, &Form::combobox3},
    {&Form::combobox3, app::FlagCombobox3, &Tdbhouse::qdmdq, &Tdbhouse::qdmdq_s, regionColumns,
     kNone, {220, 320}, true, nullptr, &Form::combobox1, &Form::Edit3},
    {&Form::combobox5, app::FlagCombobox5, &Tdbhouse::qdmss, &Tdbhouse::qdmss_s, regionColumns,
     kNone, {220, 320}, false, nullptr, nullptr, &Form::combobox6},
    {&Form::combobox6, app::FlagCombobox6, &Tdbhouse::qdmsqs, &Tdbhouse::qdmsqs_s, regionColumns,
     kNone, {220, 320}, true, nullptr, &Form::combobox5, &Form::combobox7},
    {&Form::combobox7, app::FlagCombobox7, &Tdbhouse::qdmdqs, &Tdbhouse::qdmdqs_s, regionColumns,
     {200, 320}, {200, 320}, true, nullptr, &Form::combobox5, &Form::Edit13},
};
// clang-format on

// The Enter walk of the edits; the look-up boxes move on by their
// drop-down (or at once when their search finds nothing).
const struct {
    // Only edits that have a row here, or are in kNumbersOnly, get the page's key filter.
    Edit from;
    Field to;
} kEnterWalk[] = {
    {&Form::Edit12, &Form::Edit24},   {&Form::Edit24, &Form::comjjr},
    {&Form::Edit1, &Form::combobox1}, {&Form::Edit3, &Form::Edit4},
    {&Form::Edit4, &Form::Edit5},     {&Form::Edit5, &Form::Edit17},
    {&Form::Edit17, &Form::Edit6},    {&Form::Edit6, &Form::Edit7},
    {&Form::Edit7, &Form::Edit8},     {&Form::Edit8, &Form::Edit9},
    {&Form::Edit9, &Form::Edit18},    {&Form::Edit18, &Form::comsjr},
    {&Form::Edit2, &Form::combobox5}, {&Form::Edit13, &Form::Edit10},
    {&Form::Edit10, &Form::Edit11},   {&Form::Edit11, &Form::Edit14},
    {&Form::Edit14, &Form::Edit15},   {&Form::Edit15, &Form::Edit19},
    {&Form::Edit19, &Form::Edit20},
};

// Quantity, weight and fee fields.
const Edit kNumbersOnly[] = {&Form::Edit7, &Form::Edit14, &Form::Edit15};

// The page's fields and what they hold.
const struct {
    // One row per WaybillFields member; Estiid and the list's date and filter fields are not here,
    // so readForm, writeForm and ClearEntryFields leave them alone.
    Field widget;
    QString WaybillFields::*field;
} kFields[] = {
    {&Form::comjjr, &WaybillFields::sender},
    {&Form::Edit1, &WaybillFields::senderCompany},
    {&Form::combobox1, &WaybillFields::senderProvince},
    {&Form::combobox2, &WaybillFields::senderCity},
    {&Form::combobox3, &WaybillFields::senderDistrict},
    {&Form::Edit3, &WaybillFields::senderStreet},
    {&Form::Edit4, &WaybillFields::senderPhone},
    {&Form::Edit5, &WaybillFields::senderMobile},
    {&Form::Edit16, &WaybillFields::origin},
    {&Form::Edit17, &WaybillFields::senderPostcode},
    {&Form::Edit18, &WaybillFields::senderRemark},
    {&Form::Edit8, &WaybillFields::clerk},
    {&Form::Edit6, &WaybillFields::contents},
    {&Form::Edit7, &WaybillFields::quantity},
    {&Form::Edit9, &WaybillFields::date},
    {&Form::Edit14, &WaybillFields::weight},
    {&Form::Edit15, &WaybillFields::fee},
    {&Form::Edit12, &WaybillFields::waybillNo},
    {&Form::Edit24, &WaybillFields::orderNo},
    {&Form::comsjr, &WaybillFields::recipient},
    {&Form::comcs, &WaybillFields::destination},
    {&Form::Edit2, &WaybillFields::recipientCompany},
    {&Form::combobox5, &WaybillFields::recipientProvince},
    {&Form::combobox6, &WaybillFields::recipientCity},
    {&Form::combobox7, &WaybillFields::recipientDistrict},
    {&Form::Edit13, &WaybillFields::recipientStreet},
    {&Form::Edit10, &WaybillFields::recipientPhone},
    {&Form::Edit11, &WaybillFields::recipientMobile},
    {&Form::Edit19, &WaybillFields::recipientPostcode},
    {&Form::Edit20, &WaybillFields::recipientRemark},
};

// Today in the text form core::dateToStr writes, which is the form the date fields hold.
QString today() { return core::dateToStr(QDate::currentDate()); }

// The steps the look-up boxes take after their drop-down closes, by flag:
// the field after the flag's box; a field that is itself a look-up box has
// its flag cleared there, so that the focus moves one field only.
TVeltoExComboBox::FocusSteps focusSteps(const Form &form)
{
    // Indexed by flag; a flag without a box in kBoxes keeps the default step, which moves nothing.
    TVeltoExComboBox::FocusSteps steps;
    for (const LookupBox &b : kBoxes) {
        QWidget *next = b.next.widget(form);
        int clearFlag = -1;
        for (const LookupBox &other : kBoxes)
            if (form.*other.box == next)
                clearFlag = other.flag;
        steps[size_t(b.flag)] = {next, clearFlag};
    }
    return steps;
}

WaybillFields readForm(const Form &form)
{
    WaybillFields f;
    // Each row copies one field's text into its WaybillFields member.
    for (const auto &[widget, field] : kFields)
        f.*field = widget.text(form);
    return f;
}

void writeForm(const Form &form, const WaybillFields &f)
{
    for (const auto &[widget, field] : kFields)
        widget.setText(form, f.*field);
}

// The form's field that holds a waybill field.
const Field &widgetOf(QString WaybillFields::*field)
{
    // Precondition: the field is one of kFields; any other reaches Q_UNREACHABLE.
    for (const auto &f : kFields)
        if (f.field == field)
            return f.widget;
    Q_UNREACHABLE();
}

// Fills the fields that mirror the book's columns from the book's row of
// the name in nameBox; a name the book lacks changes nothing.
void fillFromBook(const Form &form, AddressBook book, Box nameBox, const ColumnFields &more)
{
    const QString name = Field(nameBox).text(form);
    if (name.isEmpty())
        return;
    // No row for the name, or an empty name above, leaves every field as it was.
    const auto row = readBookRow(app::dbhouse()->qy, bookTable(book), name);
    if (!row)
        return;
    // The book's own columns are written first and the extra ones after, so a field in both ends
    // with the extra column's value.
    for (const ColumnFields *columns : {&bookColumns(book), &more})
        for (const auto &[column, field] : *columns)
            widgetOf(field).setText(form, row->value(QLatin1String(column)));
}

void narrowToProvince(const Form &form, Box province, db::Query &city, db::Query &district)
{
    const QString text = Field(province).text(form);
    // An empty province leaves both queries as they were.
    if (text.isEmpty())
        return;
    // The city and district lists are reopened with only the regions of that province.
    openProvinceRegions(city, text);
    openProvinceRegions(district, text);
}

void copyCity(const Form &form, Box cityBox, Field target)
{
    const QString city = Field(cityBox).text(form);
    // Only an empty target is filled: a target that already holds text keeps it.
    if (!city.isEmpty() && target.text(form).isEmpty())
        target.setText(form, city);
}

// The texts of the edits that a save fills in by itself: a save that fails
// gets them back, so that the page is as it was before the press.
class EditTexts {
public:
    explicit EditTexts(std::initializer_list<QLineEdit *> edits)
    {
        // The texts are taken now, before the save fills any of the edits.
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
            // The error goes on after the texts are back, so the caller stops where the save
            // failed.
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
    // Each box gets its data, columns, focus steps and handlers before the edits' filters are
    // installed.
    bindLookupBoxes();
    for (const auto &step : kEnterWalk)
        (ui.get()->*step.from)->installEventFilter(this);
    for (Edit e : kNumbersOnly) {
        // Characters reach the filter only as key presses.
        (ui.get()->*e)->setAttribute(Qt::WA_InputMethodEnabled, false);
        (ui.get()->*e)->installEventFilter(this);
    }
    // The date fields' ">>>" buttons.
    controls::showButtonWhileFocused(ui->Edit9, ui->BitBtn10);
    controls::showButtonWhileFocused(ui->Edit22, ui->BitBtn5);
    controls::showButtonWhileFocused(ui->Edit23, ui->BitBtn6);

    // The grid is made here and not in the form, then placed in its host's layout.
    m_grid = new grid::DBGridEh(ui->DBGridEh1Host);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(waybillListColumns());
    m_grid->setShowSerialNo(true);
    m_grid->setAllowedOperations({});
    m_grid->setHint(QStringLiteral("双击可以修改记录"));
    colourPrintedRows(m_grid);
    // Without the data module the grid has no source.
    if (Tdbhouse *d = app::dbhouse())
        m_grid->setDataSource(&d->qalldd_s);
    ui->DBGridEh1Host->layout()->addWidget(m_grid);
    // After the grid exists, since its signals are connected there as well.
    connectButtons();
}

EntryPage::~EntryPage() = default;

QAbstractButton *EntryPage::FileToolButton10() const { return ui->FileToolButton10; }

void EntryPage::bindLookupBoxes()
{
    // Only these six boxes do anything when the focus leaves them.
    const std::pair<Box, void (EntryPage::*)()> exits[] = {
        {&Form::comjjr, &EntryPage::comjjrExit},
        {&Form::comsjr, &EntryPage::comsjrExit},
        {&Form::combobox1, &EntryPage::combobox1Exit},
        {&Form::combobox5, &EntryPage::combobox5Exit},
        {&Form::combobox2, &EntryPage::combobox2Exit},
        {&Form::combobox6, &EntryPage::combobox6Exit},
    };
    Tdbhouse *d = app::dbhouse();
    // The same steps go to every box, so each close looks up the step by the flag that is set, not
    // by the box.
    const TVeltoExComboBox::FocusSteps steps = focusSteps(*ui);
    for (const LookupBox &b : kBoxes) {
        TVeltoExComboBox *box = ui.get()->*b.box;
        if (d)
            box->setDataSource(&(d->*b.source));
        box->setColumns(b.columns());
        box->setFocusSteps(steps);
        box->installEventFilter(this);
        auto *focus = new controls::FocusWatcher(box);
        ui::connectGuarded(focus, &controls::FocusWatcher::entered, this,
                           [this, &b] { lookupBoxEnter(b); });
        if (d)
            ui::connectGuarded(box, &TVeltoExComboBox::aboutToDropDown, this,
                               [d, &b] { d->openWhenShown(d->*b.query); });
        for (const auto &[exitBox, handler] : exits)
            if (exitBox == b.box)
                ui::connectGuarded(focus, &controls::FocusWatcher::left, this, handler);
    }
}

void EntryPage::connectButtons()
{
    const std::pair<QPushButton *, void (EntryPage::*)()> buttons[] = {
        {ui->BitBtn10, &EntryPage::BitBtn10Click},
        {ui->BitBtn1, &EntryPage::BitBtn1Click},
        {ui->BitBtn7, &EntryPage::BitBtn7Click},
        {ui->BitBtn3, &EntryPage::BitBtn3Click},
        {ui->BitBtn2, &EntryPage::BitBtn2Click},
        {ui->spSkinButton4, &EntryPage::spSkinButton4Click},
        {ui->spSkinButton2, &EntryPage::spSkinButton2Click},
        {ui->spSkinButton22, &EntryPage::spSkinButton22Click},
        {ui->spSkinButton12, &EntryPage::spSkinButton12Click},
        {ui->BitBtn5, &EntryPage::BitBtn5Click},
        {ui->BitBtn6, &EntryPage::BitBtn6Click},
    };
    for (const auto &[button, handler] : buttons)
        ui::connectGuarded(button, &QPushButton::clicked, this, handler);
    ui::connectGuarded(m_grid, &grid::DBGridEh::dblClicked, this, &EntryPage::DBGridEh1DblClick);
    ui::connectGuarded(m_grid, &grid::DBGridEh::mousePressed, this, &EntryPage::DBGridEh1MouseDown);
}

void EntryPage::enterPage()
{
    // A fresh page is in new-entry mode, then the list is read by the date fields.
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

bool EntryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const QChar key = controls::keyPressChar(static_cast<QKeyEvent *>(event));
    if (key.isNull())
        return false;
    for (const LookupBox &b : kBoxes) {
        if (ui.get()->*b.box != watched)
            continue;
        // A box's Enter is its search, and goes no further.
        if (key != QChar(13))
            return false;
        ui::runGuarded([&] { lookupBoxKeyPress(b); });
        return true;
    }
    bool discard = false;
    if (auto *edit = qobject_cast<QLineEdit *>(watched))
        ui::runGuarded([&] { discard = editKeyPress(edit, key); });
    return discard;
}

void EntryPage::lookupBoxEnter(const LookupBox &b)
{
    auto &flags = app::state().EntryFocusFlags;
    for (int i = 0; i < app::EntryBoxCount; ++i)
        flags[size_t(i)] = i == b.flag;
    TVeltoExComboBox *box = ui.get()->*b.box;
    // No completer, so typing into the box does not fill it in from the combo's items.
    box->setCompleter(nullptr);
    if (b.enterSize.isValid()) {
        box->setDataGridWidth(b.enterSize.width());
        box->setDataGridHeight(b.enterSize.height());
    }
}

void EntryPage::lookupBoxKeyPress(const LookupBox &b)
{
    // The boxes that follow another box have their flag cleared when the focus step lands on them;
    // Enter sets it again so their own close moves on. Example: comsjr's close lands in comcs and
    // clears its flag; Enter in comcs sets it, and comcs's close then moves to Edit2.
    if (b.enterKeySetsFlag)
        app::state().EntryFocusFlags[size_t(b.flag)] = true;
    TVeltoExComboBox *box = ui.get()->*b.box;
    box->setDataGridWidth(b.lookupSize.width());
    box->setDataGridHeight(b.lookupSize.height());
    db::Query &q = app::dbhouse()->*(b.query);
    if (b.table) {
        // Boxes with a table search names in it by their SelectField and the typed text.
        openNameLookup(q, QLatin1String(b.table), box->SelectField(), box->currentText());
    } else {
        const QString key =
            b.province ? provincePrefix(Field(b.province).text(*ui)) : QStringLiteral("0");
        openRegionLookup(q, box->SelectField(), box->currentText(), key);
    }
    // A search that finds nothing opens no drop-down; the focus goes straight to the next field,
    // with no focus step.
    if (q.isEmpty()) {
        b.next.focus(*ui);
        return;
    }
    box->showDropDown();
}

bool EntryPage::editKeyPress(QLineEdit *edit, QChar key)
{
    // Enter moves the focus to the edit's successor in kEnterWalk; an edit with no row keeps it.
    if (key == QChar(13)) {
        for (const auto &step : kEnterWalk) {
            if (ui.get()->*step.from == edit) {
                step.to.focus(*ui);
                break;
            }
        }
    }
    for (Edit numbersOnly : kNumbersOnly) {
        if (ui.get()->*numbersOnly != edit)
            continue;
        // Digits, '.' and Backspace (8) pass: typing "12.5" goes in, while a letter beeps and is
        // dropped by returning true.
        const bool allowed = (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
                             || key == QLatin1Char('.') || key == QChar(8);
        if (!allowed) {
            ui::beep();
            return true;
        }
    }
    // Any other key goes on to the edit.
    return false;
}

void EntryPage::comjjrExit()
{
    // The clerk gets the sender's name, not the book's clerk.
    fillFromBook(*ui, AddressBook::Sender, &Form::comjjr, {{"tbyhm", &WaybillFields::clerk}});
}

void EntryPage::comsjrExit() { fillFromBook(*ui, AddressBook::Recipient, &Form::comsjr, {}); }

void EntryPage::combobox1Exit()
{
    // Narrows the sender's city and district lists to the province typed or picked in combobox1.
    narrowToProvince(*ui, &Form::combobox1, app::dbhouse()->qdmsq, app::dbhouse()->qdmdq);
}

void EntryPage::combobox5Exit()
{
    narrowToProvince(*ui, &Form::combobox5, app::dbhouse()->qdmsqs, app::dbhouse()->qdmdqs);
}

// Example: a sender city of "X" fills an empty origin field with "X"; an origin already filled
// stays.
void EntryPage::combobox2Exit() { copyCity(*ui, &Form::combobox2, &Form::Edit16); }

// The recipient's city becomes the destination when no destination is set.
void EntryPage::combobox6Exit() { copyCity(*ui, &Form::combobox6, &Form::comcs); }

void EntryPage::pickDate(QLineEdit *edit, QPushButton *button, QWidget *next)
{
    struct HideButton {
        QWidget *button;
        // Hides the button on every way out, a cancel or an error included.
        ~HideButton() { button->hide(); }
    } hide{button};
    // The focus moves on only after OK and only when there is a next field.
    if (pickDateInto(edit, window()) && next)
        next->setFocus(Qt::OtherFocusReason);
}

void EntryPage::BitBtn10Click() { pickDate(ui->Edit9, ui->BitBtn10, ui->Edit18); }

void EntryPage::ClearEntryFields()
{
    // The focus goes first, so the cleared page starts at the waybill number.
    ui->Edit12->setFocus(Qt::OtherFocusReason);
    WaybillFields empty;
    // Every field of the page is emptied except the date, which gets today.
    empty.date = today();
    writeForm(*ui, empty);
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
    // The first empty required box, in this order, gets the message and the focus, and nothing is
    // saved.
    for (const auto &r : required) {
        if (r.box->currentText().isEmpty()) {
            ui::showMessage(QString::fromUtf8(r.message), window());
            r.box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Taken before the defaults below are written into these three edits, so a failed save puts
    // back what the user had.
    const EditTexts before({ui->Edit9, ui->Edit7, ui->Edit24});
    if (ui->Edit9->text().isEmpty())
        ui->Edit9->setText(today());
    // Only checked: the waybill is entered today whatever the field says.
    if (!core::tryStrToDateTime(ui->Edit9->text())) {
        ui::showMessage(QStringLiteral("日期格式不对！"), window());
        ui->Edit9->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Modifying is off after a new entry is saved.
    ui->BitBtn2->setEnabled(false);
    if (ui->Edit7->text().isEmpty())
        ui->Edit7->setText(QStringLiteral("1"));
    if (ui->Edit24->text().isEmpty())
        ui->Edit24->setText(QStringLiteral(" "));
    const WaybillFields fields = readForm(*ui);
    qint64 added = 0;
    // On failure the edits get their texts back and the error goes on, so the list is not reread.
    before.restoreIfFails([&] { added = saveNewWaybill(fields); });
    app::reopenWaybillList();
    // The new waybill is looked for as the list's last row.
    app::dbhouse()->qalldd.last();
    app::TFormmain *main = app::Formmain();
    // The automatic print runs only when the main window has set it, with the new waybill's id and
    // its recipient.
    if (main && main->wiring().autoPrintDefaultCourier)
        main->wiring().autoPrintDefaultCourier(*main, added, fields.recipient);
}

void EntryPage::BitBtn2Click()
{
    if (ui->comjjr->currentText().isEmpty() || ui->comsjr->currentText().isEmpty()) {
        ui::showMessage(QStringLiteral("信息不全不能修改！"), window());
        return;
    }
    const QString notLoaded = QStringLiteral("请先双击下面的网格选择一条要修改的记录！");
    // Estiid holds "0" until a double-click loads a waybill from the grid.
    if (ui->Estiid->text() == QLatin1String("0")) {
        ui::showMessage(notLoaded, window());
        return;
    }
    const EditTexts before({ui->Edit9, ui->Edit7});
    auto entered = core::tryStrToDateTime(ui->Edit9->text());
    if (!entered) {
        // An unreadable date is replaced with today's, and that date is the one saved.
        ui->Edit9->setText(today());
        entered = core::strToDateTime(ui->Edit9->text());
    }
    if (ui->Edit7->text().isEmpty())
        ui->Edit7->setText(QStringLiteral("0"));
    const WaybillFields f = readForm(*ui);
    bool found = false;
    before.restoreIfFails(
        [&] { found = saveModifiedWaybill(f, core::strToInt(ui->Estiid->text()), *entered); });
    // A waybill deleted since it was loaded is gone: nothing to modify.
    if (!found) {
        ui::showMessage(notLoaded, window());
        return;
    }
    // Read again once the writes are stored: a failed save leaves the list
    // as it was.
    app::reopenWaybillList();
    db::Query &list = app::dbhouse()->qalldd;
    if (list.isOpen() && !list.isEmpty())
        list.locate(QStringLiteral("iid"), app::state().LastClickedWaybillId);
    ui::showMessage(QStringLiteral("修改成功！"), window());
}

void EntryPage::spSkinButton4Click()
{
    // The question names the recipient of the list's current row.
    if (!ui::askYesNo(QStringLiteral("您确定要删除收货人姓名为") + listText(QStringLiteral("tbyhm"))
                          + QStringLiteral("快递单吗？"),
                      window()))
        return;
    deleteWaybill(listWaybillId());
    app::reopenWaybillList();
    // After the list is read again its last row becomes current and the form is cleared.
    app::dbhouse()->qalldd.last();
    ClearEntryFields();
}

void EntryPage::spSkinButton2Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要新填写一张快递单吗？"), window()))
        return;
    // Back to new-entry mode with empty fields before the lists are reset.
    setMode(false);
    ClearEntryFields();
    // Every look-up list unfiltered (the province lists then hold every
    // region until the next look-up, narrowing or page change).
    app::Tdbhouse *d = app::dbhouse();
    const auto regions = [](db::Query &q) {
        // Every region of tb_csmcb, read at once.
        app::setSql(q, {QStringLiteral("select * from tb_csmcb")});
        q.open();
    };
    // The books are read at their first drop-down, as after a page change.
    d->setSqlOnDemand(d->qsr, QStringLiteral("select * from tb_fhrxxb"));
    for (db::Query *q : {&d->qdms, &d->qdmsq, &d->qdmdq})
        regions(*q);
    d->setSqlOnDemand(d->qrr, QStringLiteral("select * from tb_shrxxb"));
    for (db::Query *q : {&d->qmd, &d->qdmss, &d->qdmsqs, &d->qdmdqs})
        regions(*q);
}

// An empty or closed list loads nothing and keeps the mode.
void EntryPage::DBGridEh1DblClick()
{
    const db::Query &list = app::dbhouse()->qalldd;
    if (!list.isOpen() || list.isEmpty())
        return;
    setMode(true);
    ClearEntryFields();
    // Cleared first, so a field the list's row leaves out does not keep text from the last
    // waybill.
    writeForm(*ui, readListWaybill());
    // Estiid is not among kFields, so the loaded waybill's id is set on its own; BitBtn2Click
    // needs it.
    ui->Estiid->setText(QString::number(listWaybillId()));
}

void EntryPage::DBGridEh1MouseDown()
{
    const db::Query &list = app::dbhouse()->qalldd;
    if (!list.isOpen() || list.isEmpty())
        return;
    // Kept for BitBtn2Click, which finds this waybill again after a modification.
    app::state().LastClickedWaybillId = listWaybillId();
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
    // Edit21's text goes to the list's search with the two dates as its range.
    openWaybillList(ui->Edit21->text(), rq0, rq1);
}

void EntryPage::resetListDates()
{
    const QDate now = QDate::currentDate();
    // From 30 days before today to today.
    ui->Edit22->setText(core::dateToStr(now.addDays(-30)));
    ui->Edit23->setText(core::dateToStr(now));
}

void EntryPage::spSkinButton22Click()
{
    // Clears the entry fields, then reads the list again by the date fields.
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
    // Either bound left unset means the list has no limit on that side.
    openWaybillList(ui->Edit21->text(), rq0, rq1);
}

// After the from-date, the focus goes to the to-date.
void EntryPage::BitBtn5Click() { pickDate(ui->Edit22, ui->BitBtn5, ui->Edit23); }

// The to-date has no next field: the focus stays where the picker left it.
void EntryPage::BitBtn6Click() { pickDate(ui->Edit23, ui->BitBtn6, nullptr); }

} // namespace entry
