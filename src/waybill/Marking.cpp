/*
 * Marks the waybills whose serial (hbxh) is staged in tb_fhzb with the courier name and a printed
 * mark of 1. markStagedRows updates by ranges of staged keys, many waybills per statement, while
 * markStagedRowsOneByOne walks a staged query and updates one serial at a time. Both load q
 * through prepareMarking, which binds the name and mark once before their loops, so only the range
 * or serial changes per statement.
 */
#include "waybill/Marking.h"

#include "db/Query.h"
#include "waybill/Statements.h"

#include <algorithm>

namespace waybill {

namespace {

const char *const kMarkOne = "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh= :hbxh ";
const char *const kMarkStaged = "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh in "
                                "(select hbxh from tb_fhzb where iid between :first and :last) ";

// q given a marking statement and the job's courier name and mark.
void prepareMarking(db::Query &q, const char *sql, const QString &courierName)
{
    setSql(q, {QLatin1String(sql)});
    q.paramByName(QStringLiteral("kdmc")).setAsString(courierName);
    q.paramByName(QStringLiteral("sfdy")).setAsInteger(1);
}

} // namespace

void markStagedRows(db::Connection &connection, db::Query &q, const QString &courierName,
                    const std::function<void(int marked)> &progress)
{
    qint64 first = 0, last = -1, rows = 0;
    {
        db::Query range(&connection);
        range.sql().add(QStringLiteral("select min(iid), max(iid), count(*) from tb_fhzb"));
        range.open();
        first = range.field(0).asInteger();
        last = range.field(1).asInteger();
        rows = range.field(2).asInteger();
    }
    // An empty table would give zero blocks and a division by zero below.
    if (rows == 0)
        return;
    // Blocks split the key range evenly: 25000 rows keyed 1 to 25000 give 3 blocks of width 8334,
    // so 1–8334, 8335–16668 and 16669–25000 (clipped to last), and progress reports 10000, 20000,
    // 25000.
    const qint64 blocks = (rows + MarkedPerStatement - 1) / MarkedPerStatement;
    const qint64 width = (last - first) / blocks + 1;
    prepareMarking(q, kMarkStaged, courierName);
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 from = first + b * width;
        q.paramByName(QStringLiteral("first")).setAsInteger(from);
        q.paramByName(QStringLiteral("last")).setAsInteger(std::min(last, from + width - 1));
        q.execSQL();
        progress(int(std::min(rows, (b + 1) * MarkedPerStatement)));
    }
}

void markStagedRowsOneByOne(db::Connection &connection, db::Query &q, db::Query &staged,
                            const QString &courierName)
{
    prepareMarking(q, kMarkOne, courierName);
    db::Param serial = q.paramByName(QStringLiteral("hbxh"));
    const db::Field stagedSerial = staged.fieldByName(QStringLiteral("hbxh"));
    staged.first();
    while (!staged.eof()) {
        try {
            serial.setAsInteger(stagedSerial.asInteger());
            q.execSQL();
        } catch (const std::exception &) {
            if (!connection.transactionAlive())
                throw;
        }
        staged.next();
    }
}

} // namespace waybill
