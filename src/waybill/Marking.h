#pragma once
// The marking of printed waybills: the courier name and the printed mark
// set on the waybill of every staged row, by set statements over ranges
// of staged keys, or one waybill at a time.
#include <QString>

#include <functional>

namespace db {
class Connection;
class Query;
} // namespace db

namespace waybill {

// Waybills marked by one statement.
constexpr qint64 MarkedPerStatement = 10000;

// Marks the waybills of every staged row with the courier name, a set
// statement (run on q) per range of staged keys of about
// MarkedPerStatement rows; progress gets the rows marked so far after each.
void markStagedRows(db::Connection &connection, db::Query &q, const QString &courierName,
                    const std::function<void(int marked)> &progress);

// Marks the waybill of each row of staged by itself: a row that fails
// stays unmarked and the others are marked, as long as the connection's
// transaction lives.
void markStagedRowsOneByOne(db::Connection &connection, db::Query &q, db::Query &staged,
                            const QString &courierName);

} // namespace waybill
