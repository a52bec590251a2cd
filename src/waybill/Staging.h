#pragma once
// The print staging table tb_fhzb: the one channel through which the
// print commands hand waybills to the courier templates. Its columns and
// sets come from the column table (waybill/Columns.h).
#include "waybill/Columns.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Param;
class Query;
} // namespace db

namespace waybill {

// The statement the batch print gives the staged rows' query.
extern const char *const StagedRowsInOrderSql;

// Empties tb_fhzb.
void emptyStaging(db::Query &q);

// The two kinds of print job, which stage fhrq and ddh differently.
enum class PrintJob {
    Single, // fhrq today's date, ddh the empty text
    Batch,  // fhrq the waybill's entry date, ddh its order number
};

// Waybills staged by one statement.
constexpr int StagedPerStatement = 500;

// The statement that stages up to StagedPerStatement waybills with the
// columns of a set: an insert into tb_fhzb of the values read from each
// waybill's row (keys :k1, :k2, ..., in that order) and from its sender's
// book row.
QStringList stagingLines(FieldSet set, PrintJob job);

// Stages waybills into tb_fhzb with the columns of a set, in the order
// they are given (q, given its lines once, runs once per
// StagedPerStatement waybills). Run it inside a transaction with the
// emptying, so that a job is staged whole or not at all.
class Stager {
public:
    Stager(db::Query &q, FieldSet set, PrintJob job);

    // Stages the waybill with this key (iid); a key no waybill has stages
    // nothing.
    void stage(qint64 waybill);
    // Stages the waybills given since the last statement ran.
    void finish();

private:
    db::Query &m_q;
    std::vector<db::Param> m_keys;
    int m_pending = 0;
};

} // namespace waybill
