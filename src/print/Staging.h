#pragma once
// The print staging table tb_fhzb: the one channel through which the
// print commands hand waybills to the courier templates.
#include "print/CourierTable.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Query;
}

namespace print {

// The statement the batch print gives qkdst, kept for the rest of the run.
extern const char *const StagedRowsInOrderSql;

// The staged columns a set fills, in the order of its insert statement.
QStringList fieldSetColumns(FieldSet set);
// The four lines of the set's insert statement.
QStringList insertLines(FieldSet set);

// The position of a column of q; a missing one throws as reading it by
// name does.
int columnOf(const db::Query &q, const char *name);

// Empties tb_fhzb (qdel).
void emptyStaging();

// Stages the waybill at position pos of list: looks its sender up (qcx)
// and inserts one row of the set (qins). fhrq and ddh are the two values
// in which single and batch prints differ.
void stageWaybill(const db::Query &list, int pos, FieldSet set, const QVariant &fhrq,
                  const QString &ddh);

} // namespace print
