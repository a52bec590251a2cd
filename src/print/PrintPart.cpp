/*
 * Builds the print commands' user interface on the main window: the report bound to the staging
 * query, the menus with three items per courier, and the default-courier settings page. Every
 * courier row gets a single-print, an edit and a batch item, each connected through a guarded
 * handler to the print command for that row. The entry and query page buttons pop the menus up at
 * the cursor. The settings page writes the chosen courier into the global settings, and
 * enterSettingsPage reads it back.
 */
#include "print/PrintPart.h"

#include "print/PrintCommands.h"
#include "print/QueryDataSet.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/TFormmain.h"
#include "entry/EntryPage.h"
#include "entry/QueryPage.h"
#include "report/Report.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include "ui_PrintSettingsPage.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QMenu>

namespace print {

namespace {
// The item shows the UTF-8 caption and takes the row's name as its objectName.
QAction *addItem(QMenu *menu, const MenuItemDef &def)
{
    QAction *a = menu->addAction(QString::fromUtf8(def.caption));
    a->setObjectName(QLatin1String(def.name));
    return a;
}
} // namespace

// The part is parented to the main window and is deleted with it.
PrintPart::PrintPart(app::TFormmain &main, QWidget *settingsPage)
    : QObject(&main), m_page(new Ui::PrintSettingsPage)
{
    setObjectName(QStringLiteral("printPart"));
    app::Tdbhouse *d = app::dbhouse();
    qkdst_s = new QueryDataSet(&d->qkdst, d);
    qkdst_s->setObjectName(QStringLiteral("qkdst_s"));
    rmkdst = new report::Report(&main);
    rmkdst->setObjectName(QStringLiteral("rmkdst"));
    // The report is given its dataset before any menu exists, so every print command finds it
    // ready.
    rmkdst->setDataSet(qkdst_s);

    buildMenus(main);
    buildSettingsPage(settingsPage);
    connectButtons(main);
}

PrintPart::~PrintPart() = default;

void PrintPart::buildMenus(app::TFormmain &main)
{
    ViewMenu1 = new QMenu(&main);
    ViewMenu1->setObjectName(QStringLiteral("ViewMenu1"));
    N15 = ViewMenu1->addMenu(QStringLiteral("报表预览"));
    N15->setObjectName(QStringLiteral("N15"));
    N16 = ViewMenu1->addMenu(QStringLiteral("报表自定义"));
    N16->setObjectName(QStringLiteral("N16"));
    spSkinPopupMenu2 = new QMenu(&main);
    spSkinPopupMenu2->setObjectName(QStringLiteral("spSkinPopupMenu2"));
    MenuItem4 = spSkinPopupMenu2->addMenu(QStringLiteral("报表预览"));
    MenuItem4->setObjectName(QStringLiteral("MenuItem4"));

    // One handler per command, each item handing it its own row.
    const CourierTable &table = courierTable();
    // m_single, m_edit and m_batch are filled at the table's indices. The automatic print finds a
    // courier's item by the row's distance from the table start.
    for (int row = 0; row < CourierCount; ++row) {
        // A pointer into the static table; the lambdas keep it past this loop.
        const CourierProfile *courier = &table[size_t(row)];
        m_single[size_t(row)] = addItem(N15, courier->singleItem);
        m_edit[size_t(row)] = addItem(N16, courier->editItem);
        m_batch[size_t(row)] = addItem(MenuItem4, courier->batchItem);
        ui::connectGuarded(m_single[size_t(row)], &QAction::triggered, this,
                           [courier] { PrintSingleWaybill(*courier); });
        ui::connectGuarded(m_edit[size_t(row)], &QAction::triggered, this,
                           [courier] { EditPrintTemplate(*courier); });
        ui::connectGuarded(m_batch[size_t(row)], &QAction::triggered, this,
                           [courier] { PrintSelectedWaybills(*courier); });
    }
}

void PrintPart::buildSettingsPage(QWidget *page)
{
    m_page->setupUi(page);
    QComboBox *box = m_page->ComboBox9;
    // "无" takes index 0, so table row r appears at index r + 1.
    box->addItem(QStringLiteral("无"));
    for (const CourierProfile &c : courierTable())
        box->addItem(c.captionText());
    // Typed text stays as typed: no completion.
    box->setCompleter(nullptr);
    ui::connectGuarded(m_page->spSkinButton20, &QAbstractButton::clicked, this,
                       &PrintPart::spSkinButton20Click);
}

void PrintPart::connectButtons(app::TFormmain &main)
{
    // The buttons belong to the pages; a page that is not there has none
    // to connect.
    if (entry::EntryPage *page = main.entryPage())
        ui::connectGuarded(page->FileToolButton10(), &QAbstractButton::clicked, this,
                           &PrintPart::FileToolButton10Click);
    if (entry::QueryPage *page = main.queryPage())
        ui::connectGuarded(page->spSkinMenuButton3(), &QAbstractButton::clicked, this,
                           &PrintPart::spSkinMenuButton3Click);
}

QComboBox *PrintPart::ComboBox9() const { return m_page->ComboBox9; }

void PrintPart::FileToolButton10Click() { ViewMenu1->popup(QCursor::pos()); }

void PrintPart::spSkinMenuButton3Click() { spSkinPopupMenu2->popup(QCursor::pos()); }

// Only empty text is refused. Anything typed, even a name of no courier, is stored, and then
// matches no row.
void PrintPart::spSkinButton20Click()
{
    const QString text = m_page->ComboBox9->currentText();
    if (text.isEmpty()) {
        ui::showMessage(QStringLiteral("快递公司不能为空！"), m_page->ComboBox9->window());
        return;
    }
    // Stored as typed, "无" included; written to the ini file at the end.
    app::global()->str_zdkd = text;
}

void PrintPart::enterSettingsPage()
{
    // Without the global settings, the box keeps whatever text it already shows.
    if (app::global())
        m_page->ComboBox9->setEditText(app::global()->str_zdkd);
}

} // namespace print
