#pragma once
// The print staging table tb_fhzb: the one channel through which the
// print commands hand waybills to the courier templates.
#include "print/CourierTable.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "db/Query.h"
#include "report/ReportDataSet.h"

namespace print {

// The statement the batch print gives qkdst, kept for the rest of the run.
extern const char *const StagedRowsInOrderSql;

// The staged columns a set fills, in the order of its insert statement.
QStringList fieldSetColumns(FieldSet set);

// The caption of each staged column, by column name, for the designer: a
// column copied from a waybill column that the waybill grids show has the
// caption they show it by.
QMap<QString, QString> stagedColumnCaptions();
// Rows to design with before anything is staged: the columns of tb_fhzb,
// those of the set with typical values (an ordinary waybill and one with
// long texts), the others NULL as a print with the set leaves them.
report::MemoryDataSet sampleStagedRows(FieldSet set);

// The position of a column of q; a missing one throws as reading it by
// name does.
int columnOf(const db::Query &q, const char *name);

// Empties tb_fhzb (qdel).
void emptyStaging();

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
// they are given (qins, given its lines once, runs once per
// StagedPerStatement waybills). Run it inside a transaction with the
// emptying, so that a job is staged whole or not at all.
class Stager {
public:
    Stager(FieldSet set, PrintJob job);

    // Stages the waybill with this key (iid); a key no waybill has stages
    // nothing.
    void stage(qint64 waybill);
    // Stages the waybills given since the last statement ran.
    void finish();

private:
    std::vector<db::Param> m_keys;
    int m_pending = 0;
};

} // namespace print
