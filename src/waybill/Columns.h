#pragma once
// The waybill's columns in one table: for each, the entry page's field it
// holds, what save-new and save-modify write into it, whether loading a
// listed waybill reads it back, and the staging column that hands it to
// the courier templates. The statements of save-new and save-modify, the
// staging insert and its column sets are all made from this table.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <utility>
#include <vector>

namespace waybill {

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

// Which staging columns a print fills (27, 29 or 31 of them); each set
// holds the ones before it.
enum class FieldSet { BasicFieldSet, SenderCityFieldSet, PostcodeFieldSet };

// What a statement writes into a waybill column.
enum class Fill : unsigned char {
    None,    // the statement leaves the column alone
    Field,   // the field's text as typed
    Trimmed, // the field's text without blanks at either end
    Number,  // the field's text as a number
    Address, // the recipient's province, city, district and street joined
    Serial,  // the next serial
    Entered, // the entry date save-modify is given
    NowText, // the date and time now, as text
    Today,   // today's date
    Empty,   // the empty text
    No,      // "否"
    Zero,    // 0.0
    False,   // false
};

// Where a staged column's value comes from.
enum class Source : unsigned char {
    None,           // not staged
    WaybillText,    // the waybill's column as text
    WaybillNumber,  // a number column of the waybill, staged as its text
    WaybillDate,    // a date column of the waybill
    WaybillInteger, // a whole-number column of the waybill
    SenderText,     // a column of the sender's book row (`from`)
    Fhrq,           // a batch: the waybill's entry date; a single print: today
    Ddh,            // a batch: the waybill's order number; a single print: ""
};

struct Staged {
    const char *column; // in tb_fhzb
    Source source;
    const char *from; // the waybill's or the sender book's column read
    FieldSet set;     // the smallest set that stages it
    // How the designer names a column whose waybill column no grid shows;
    // the others (nullptr) are named as the waybill grids name them.
    const char *caption;
    // Typical values for designing before anything is staged: an ordinary
    // waybill and one with long texts (dates and the serial are made).
    const char *sample;
    const char *longSample;
};

struct Column {
    const char *name;              // in tb_ddb; nullptr for a column only staged
    QString WaybillFields::*field; // the page's field, if any
    Fill onInsert;                 // save-new
    Fill onUpdate;                 // save-modify
    bool loaded;                   // read back into its field when a listed waybill is loaded
    Staged staged;                 // staged.column nullptr: not staged
};

// The table: first the staged columns in the order of the staging insert,
// then the rest of tb_ddb.
const std::vector<Column> &columns();

// The staged columns of a set, in the order of the staging insert.
std::vector<const Column *> stagedColumns(FieldSet set);
QStringList fieldSetColumns(FieldSet set);
// The staged columns of every set.
std::vector<const Column *> allStagedColumns();

// The columns of tb_ddb that the table names (iid aside).
QStringList waybillColumnNames();

// Save-new's statement and its values: the fields as a new waybill with
// the given serial, entered today, unprinted and unticked.
QString insertSql();
std::vector<std::pair<QString, QVariant>> insertValues(const WaybillFields &f, qint64 serial);

// Save-modify's statement and its values: waybill iid rewritten from the
// fields with the given entry date.
QString updateSql();
std::vector<std::pair<QString, QVariant>> updateValues(const WaybillFields &f, qint64 iid,
                                                       const QDateTime &entered);

// What save-new writes into the columns no field fills (empty texts and
// numbers, unticked and unprinted, "否" in the yes/no texts, today in the
// three dates).
QVariantHash fixedInsertValues(const QDate &today);

// Each column that loading a listed waybill reads back, with its field.
std::vector<std::pair<const char *, QString WaybillFields::*>> loadedColumns();

} // namespace waybill
