/*
 * Builds the general entry page into the main window's Tabst tab and points the frame's
 * enterGeneralPage hook at it. It then installs the query page and, last, the commands that reach
 * into both pages.
 */
#include "entry/EntryWiring.h"

#include "app/TFormmain.h"
#include "app/dbware.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "entry/ExportCommands.h"
#include "entry/QueryPage.h"

#include <QVBoxLayout>

namespace entry {

void installEntry(app::TFormmain &main)
{
    TVeltoExComboBox::setEntryFocusFlags(&app::state().EntryFocusFlags);

    QWidget *tab = main.Tabst();
    // Reuses the tab's vertical layout if it has one; otherwise a new margin-free one is made on
    // the tab.
    auto *layout = qobject_cast<QVBoxLayout *>(tab->layout());
    if (!layout) {
        layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto *page = new EntryPage(tab);
    layout->addWidget(page);
    main.hooks.enterGeneralPage = [page] { page->EnterPage(); };

    installQueryPage(main);

    // The commands that reach into the pages come last.
    installSenderBookAndExport(main);
}

} // namespace entry
