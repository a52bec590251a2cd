#pragma once
// The print commands: single and batch print of waybills on a courier's
// form, the template designer, the marking of printed waybills and the
// automatic print of the default courier after save-new.
#include "print/CourierTable.h"

#include <QString>

namespace db {
class Query;
}

namespace print {

class PrintPart;

// The commands, given the courier and the waybills.

// Stages the waybill (its iid) with the courier's single-print columns and
// shows the courier's template in the preview; printing there marks it
// with the courier's single-print name.
void printWaybill(const CourierProfile &courier, qint64 waybill);

// Stages the ticked rows of the waybills given, in the order they show,
// with every column of a batch, in one transaction, and opens the staged
// rows in order.
void stageTickedWaybills(const db::Query &waybills);

// The preview's print hook: stamps every staged waybill with the courier
// name and the printed mark in one transaction, then reopens the list. A
// failure of the whole marks nothing and is thrown, which stops the print.
void MarkWaybillsPrinted(const QString &courierName);

// The menu items' handlers: they take the waybills from the list, ask,
// set the program-wide courier name (PrintCourierName) and put the list
// back on its row.

// Stages the list's current waybill with the courier's single-print
// columns, after the operator's Yes, and shows the courier's template in
// the preview. The list is reopened afterwards and put on the row last
// clicked in the list grid, however the command ends.
void PrintSingleWaybill(const CourierProfile &courier);

// Stages every ticked waybill of the list in the order the list shows and
// shows the courier's template in the preview. The list is reopened on
// its first row afterwards, however the command ends.
void PrintSelectedWaybills(const CourierProfile &courier);
// Its steps before the preview: the courier name set, the list's ticked
// waybills staged, the list on its last row. False when the list is closed
// or has no rows (nothing done).
bool stageSelectedWaybills(const CourierProfile &courier);

// Opens the courier's template in the designer, or says it is missing. A
// file the engine does not take is named in a warning, and the designer
// starts an empty template bound to it; one that cannot be opened is an
// error.
void EditPrintTemplate(const CourierProfile &courier);

// Runs the part's single print of the default courier when the setting
// names one of the couriers exactly; does nothing otherwise, or without a
// part. The item's print takes the list's current row, which is the new
// waybill when the list shows it last; otherwise (the list's dates end
// before today, or a sort put another waybill last) the same print runs on
// the new waybill itself.
void AutoPrintDefaultCourier(PrintPart *part, qint64 waybill, const QString &recipient);

} // namespace print
