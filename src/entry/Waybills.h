#pragma once
// The waybill routines behind the general entry page: storing a new
// waybill, rewriting a loaded one, deleting one, keeping both address
// books up to date, and the commands that fill the waybill list.
#include "grid/ColumnMapModel.h"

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

// What the entry page holds, one text per field.
struct WaybillFields {
    // Sender.
    QString sender;         // comjjr, the sender book's key
    QString senderCompany;  // Edit1
    QString senderProvince; // combobox1
    QString senderCity;     // combobox2
    QString senderDistrict; // combobox3
    QString senderStreet;   // Edit3
    QString senderPhone;    // Edit4
    QString senderMobile;   // Edit5
    QString origin;         // Edit16
    QString senderPostcode; // Edit17
    QString senderRemark;   // Edit18
    QString clerk;          // Edit8
    // Shipment.
    QString contents;  // Edit6
    QString quantity;  // Edit7
    QString date;      // Edit9
    QString weight;    // Edit14
    QString fee;       // Edit15
    QString waybillNo; // Edit12
    QString orderNo;   // Edit24
    // Recipient.
    QString recipient;         // comsjr, the recipient book's key
    QString destination;       // comcs
    QString recipientCompany;  // Edit2
    QString recipientProvince; // combobox5
    QString recipientCity;     // combobox6
    QString recipientDistrict; // combobox7
    QString recipientStreet;   // Edit13
    QString recipientPhone;    // Edit10
    QString recipientMobile;   // Edit11
    QString recipientPostcode; // Edit19
    QString recipientRemark;   // Edit20

    // Province, city, district and street joined without separator.
    QString recipientAddress() const;
};

// A column of a table and the field that holds its text; tables of these
// both write the fields into rows and read rows back into fields.
struct ColumnField {
    const char *column;
    QString WaybillFields::*field;
};
using ColumnFields = std::vector<ColumnField>;

enum class AddressBook { Sender, Recipient };

// The book's table, tb_fhrxxb or tb_shrxxb.
QString bookTable(AddressBook book);

// The book's columns that mirror the sender's or the recipient's fields:
// company, regions, street, telephones, city, postcode and remark (the
// name, its initials and the clerk aside).
const ColumnFields &bookColumns(AddressBook book);

// Save-new's writes: the fields as a new waybill with the next serial,
// entered today, unprinted and unticked, and both books brought up to date,
// all stored together or nothing. The quantity must convert to a number
// (else core::AppError, nothing stored).
void saveNewWaybill(const WaybillFields &f);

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
qint64 ListWaybillId();

// The columns of the general page's list grid, hidden ones included.
QVector<grid::Column> waybillListColumns();
// The caption a waybill column is shown by: that of the general page's list
// grid, else that of the query page's grid; "" when neither shows it.
QString shownWaybillCaption(const QString &column);
// Draws the rows of printed waybills in purple.
void colourPrintedRows(grid::DBGridEh *grid);

} // namespace entry
