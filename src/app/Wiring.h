#pragma once
// How the program is put together: the named slots through which the entry
// and print parts plug into the main window. The frame owns one, runs its
// page installers once at start-up and keeps the pages they return; the
// slots are filled in one place, print/Wiring.cpp.
#include <QString>
#include <QtGlobal>

#include <functional>

namespace entry {
class EntryPage;
class QueryPage;
} // namespace entry

namespace print {
class PrintPart;
}

namespace app {

class TFormmain;

struct Wiring {
    // A command of an upper part, run on the frame.
    using Command = std::function<void(TFormmain &)>;

    // Page installers, run in this order once the data module exists.
    // The general entry page in Tabst, the query page in Tabcx.
    std::function<entry::EntryPage *(TFormmain &)> installEntryPage;
    std::function<entry::QueryPage *(TFormmain &)> installQueryPage;
    // The print menus that the entry page's buttons pop up, and the
    // settings page in tabsz.
    std::function<print::PrintPart *(TFormmain &)> installPrintPart;

    // The start-up's date range of the general page's list.
    Command resetListDates;
    // Set-ups when the operator enters a page by its tab; the general
    // page's also ends the start-up.
    Command enterGeneralPage;
    Command enterQueryPage;
    Command enterSettingsPage;

    // Menu commands: "发货人信息设置" and "快递单导出到Excel".
    Command openSenderBook;
    Command exportGrid;

    // The end of the general page's save-new: the single print of the
    // default courier, of the waybill just saved (its iid and recipient).
    std::function<void(TFormmain &, qint64, const QString &)> autoPrintDefaultCourier;
};

} // namespace app
