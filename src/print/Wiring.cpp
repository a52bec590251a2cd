/*
 * Fills an app::Wiring with callbacks that each take the main window. Through these callbacks the
 * window installs, enters and uses the entry page, the query page and the print part. The install
 * callbacks create each page inside its tab with pageInTab. The remaining callbacks reach the
 * pages through the window's accessors.
 */
#include "print/Wiring.h"

#include "print/PrintCommands.h"
#include "print/PrintPart.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "entry/ExportCommands.h"
#include "entry/QueryPage.h"
#include "entry/SenderListWindow.h"

#include <QVBoxLayout>

namespace print {

namespace {

// A new page filling its tab of the page control.
template <typename Page>
Page *pageInTab(QWidget *tab)
{
    // If the tab has no vertical layout, it gets a new one with zero margins, so the page fills
    // the tab to its edges.
    auto *layout = qobject_cast<QVBoxLayout *>(tab->layout());
    if (!layout) {
        layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto *page = new Page(tab);
    layout->addWidget(page);
    return page;
}

} // namespace

app::Wiring wiring()
{
    using app::TFormmain;
    app::Wiring w;

    w.installEntryPage = [](TFormmain &main) {
        // The look-up boxes keep the entry page's focus flags.
        TVeltoExComboBox::setEntryFocusFlags(&app::state().EntryFocusFlags);
        return pageInTab<entry::EntryPage>(main.Tabst());
    };
    w.installQueryPage = [](TFormmain &main) {
        entry::QueryPage *page = pageInTab<entry::QueryPage>(main.Tabcx());
        // The export commands are attached right after the query page is created, before it is
        // returned to the window.
        entry::attachQueryPageExport(*page);
        return page;
    };
    w.installPrintPart = [](TFormmain &main) {
        // The settings tab gets a bare QWidget page for PrintPart to fill. The new PrintPart is
        // handed back to the window.
        return new PrintPart(main, pageInTab<QWidget>(main.tabsz()));
    };

    w.resetListDates = [](TFormmain &main) { main.entryPage()->resetListDates(); };
    w.enterGeneralPage = [](TFormmain &main) { main.entryPage()->enterPage(); };
    w.enterQueryPage = [](TFormmain &main) { main.queryPage()->enterPage(); };
    w.enterSettingsPage = [](TFormmain &main) { main.printPart()->enterSettingsPage(); };

    w.openSenderBook = [](TFormmain &main) { entry::openSenderBook(&main); };
    w.exportGrid = &entry::exportShownGrid;

    // Adapts the free print function to the slot's signature by passing it the window's print part
    // along with the waybill key and recipient.
    w.autoPrintDefaultCourier = [](TFormmain &main, qint64 waybill, const QString &recipient) {
        AutoPrintDefaultCourier(main.printPart(), waybill, recipient);
    };
    return w;
}

} // namespace print
