#pragma once
// The two address books, tb_fhrxxb (senders) and tb_shrxxb (recipients):
// the columns that mirror the entry page's fields, the row of a name, and
// save's upsert of a name with its pinyin initials.
#include "waybill/Columns.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace waybill {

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

// The first row of the book table with exactly this name, as texts by
// column name (NULL gives ""); nothing when the book lacks the name.
std::optional<QHash<QString, QString>> readBookRow(db::Query &q, const QString &table,
                                                   const QString &name);

// Updates the book's rows of the name (their pinyin initials, and the
// sender's clerk, untouched) or inserts one row with its initials; count
// asks whether the name is there, write runs the upsert.
void upsertAddressBook(db::Query &count, db::Query &write, AddressBook book,
                       const WaybillFields &f);

} // namespace waybill
