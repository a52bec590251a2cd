#pragma once
// The waybill's own statements: the next serial, save-new's insert,
// save-modify's update, the delete, and the statement of the waybill list.
// Each runs on the query it is given (the data module's shared ones) and
// shows nothing.
#include "waybill/Columns.h"

#include <QDateTime>
#include <QString>

#include <initializer_list>
#include <optional>

namespace db {
class Query;
}

namespace waybill {

// The shared query pattern: close, clear, add the lines.
void setSql(db::Query &q, std::initializer_list<QString> lines);

// Largest serial of the waybills plus one; 1 for an empty table.
qint64 nextSerial(db::Query &q);

// Save-new's insert of the fields with the given serial.
void insertWaybill(db::Query &q, const WaybillFields &f, qint64 serial);

// Save-modify's update of waybill iid; false when no waybill has that iid.
bool updateWaybill(db::Query &q, const WaybillFields &f, qint64 iid, const QDateTime &entered);

void deleteWaybill(db::Query &q, qint64 iid);

// Opens the list on the rows whose mobile or telephone begins with phone
// and whose entry date lies within the given bounds, in the order of entry.
void openList(db::Query &list, const QString &phone, const std::optional<QDateTime> &from,
              const std::optional<QDateTime> &to);

// Closes the list and opens it again with its last statement; a list that
// never had one stays closed.
void reopenList(db::Query &list);

} // namespace waybill
