#pragma once
// The waybill routines behind the general entry page: storing a new
// waybill, rewriting a loaded one, deleting one, keeping both address
// books up to date, and the commands that fill the waybill list.
#include "grid/ColumnMapModel.h"
#include "waybill/AddressBooks.h"
#include "waybill/Columns.h"

#include <QDateTime>
#include <QString>
#include <QVariantHash>
#include <QVector>

#include <optional>
#include <vector>

namespace grid {
class DBGridEh;
}

namespace entry {

// The waybill's fields, columns and address books belong to the waybill
// module; the entry page uses them by these names.
using waybill::AddressBook;
using waybill::bookColumns;
using waybill::bookTable;
using waybill::ColumnField;
using waybill::ColumnFields;
using waybill::WaybillFields;

// Save-new's writes: the fields as a new waybill with the next serial,
// entered today, unprinted and unticked, and both books brought up to date,
// all stored together or nothing. The quantity must convert to a number
// (else core::AppError, nothing stored). Returns the new waybill's iid.
qint64 saveNewWaybill(const WaybillFields &f);

// Save-modify's writes: waybill iid rewritten from the fields with the
// given entry date (its serial, printed mark and tick stay, its courier
// name is emptied) and both books brought up to date, all stored together
// or nothing. False, with nothing stored, when no waybill has that iid.
bool saveModifiedWaybill(const WaybillFields &f, qint64 iid, const QDateTime &entered);

// What a waybill added in a list grid gets in the columns left empty, as
// save-new stores them: unticked, unprinted, "否" in the yes/no texts,
// today's date in the three dates, a quantity of one and the next serial.
// It reads the serial: ask for it in the transaction of the insert.
QVariantHash newGridWaybillValues();

void deleteWaybill(qint64 iid);

// Updates the book's rows of the name (their pinyin initials, and the
// sender's clerk, untouched) or inserts one row with its initials.
void UpsertAddressBook(AddressBook book, const WaybillFields &f);

// The list's current waybill with its books' rows: the sender's fields and
// the recipient's company, regions, street and telephones come from the
// books (empty when a book lacks the name), the rest from the waybill.
WaybillFields readListWaybill();

// Opens the waybill list on the rows whose mobile or telephone begins with
// phone and whose entry date lies within the given bounds, in the order of
// entry; the first row is current.
void openWaybillList(const QString &phone, const std::optional<QDateTime> &from,
                     const std::optional<QDateTime> &to);
// A field of the list's current row as text, "" when the list is closed or
// empty; the iid as a number, 0 then.
QString listText(const QString &field);
qint64 listWaybillId();

// The columns of the general page's list grid, hidden ones included.
QVector<grid::Column> waybillListColumns();
// The caption a waybill column is shown by: that of the general page's list
// grid, else that of the query page's grid; "" when neither shows it.
QString shownWaybillCaption(const QString &column);
// Draws the rows of printed waybills in purple.
void colourPrintedRows(grid::DBGridEh *grid);

} // namespace entry
