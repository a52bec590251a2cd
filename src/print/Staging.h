#pragma once
// The print staging table tb_fhzb as the print commands and the designer
// use it; its statements and column sets are the waybill module's
// (waybill/Staging.h).
#include "print/CourierTable.h"
#include "waybill/Staging.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include "db/Query.h"
#include "reportmodel/ReportDataSet.h"

namespace print {

using waybill::fieldSetColumns;
using waybill::PrintJob;
using waybill::StagedPerStatement;
using waybill::StagedRowsInOrderSql;
using waybill::stagingLines;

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

// Stages waybills with the columns of a set through qins (see
// waybill::Stager).
class Stager : public waybill::Stager {
public:
    Stager(FieldSet set, PrintJob job);
};

} // namespace print
