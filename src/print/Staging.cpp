#include "print/Staging.h"

#include "app/DataModule.h"
#include "db/Query.h"
#include "entry/Waybills.h"

#include <QDateTime>

namespace print {

QMap<QString, QString> stagedColumnCaptions()
{
    QMap<QString, QString> captions;
    for (const waybill::Column *c : waybill::allStagedColumns())
        captions.insert(QLatin1String(c->staged.column),
                        c->staged.caption
                            ? QString::fromUtf8(c->staged.caption)
                            : entry::shownWaybillCaption(QLatin1String(c->staged.from)));
    return captions;
}

report::MemoryDataSet sampleStagedRows(FieldSet set)
{
    const std::vector<const waybill::Column *> staged = waybill::allStagedColumns();
    QStringList columns{QStringLiteral("iid")};
    for (const waybill::Column *c : staged)
        columns << QLatin1String(c->staged.column);
    report::MemoryDataSet rows(columns);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    for (int r = 1; r <= 2; ++r) {
        QVariantList values{r};
        for (const waybill::Column *column : staged) {
            const waybill::Staged &c = column->staged;
            if (c.set > set) {
                values << QVariant(); // a print with the set leaves it NULL
                continue;
            }
            switch (c.source) {
            case waybill::Source::WaybillDate:
            case waybill::Source::Fhrq: values << today; break;
            case waybill::Source::WaybillInteger: values << r; break;
            default: values << QString::fromUtf8(r == 1 ? c.sample : c.longSample); break;
            }
        }
        rows.addRow(values);
    }
    return rows;
}

int columnOf(const db::Query &q, const char *name)
{
    const int c = q.fieldIndex(QLatin1String(name));
    if (c < 0)
        q.fieldByName(QLatin1String(name));
    return c;
}

void emptyStaging() { waybill::emptyStaging(app::dbhouse()->qdel); }

Stager::Stager(FieldSet set, PrintJob job) : waybill::Stager(app::dbhouse()->qins, set, job) {}

} // namespace print
