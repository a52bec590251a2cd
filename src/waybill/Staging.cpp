#include "waybill/Staging.h"

#include "db/Query.h"
#include "waybill/Statements.h"

#include <QDateTime>

namespace waybill {

const char *const StagedRowsInOrderSql = "select * from tb_fhzb order by iid ";

namespace {

// The zero of the date type, which a missing entry date is staged as.
const char *const kZeroDate = "'1899-12-30 00:00:00'";

// A date column as the data layer reads and writes dates: the stored text
// in its one form, a date it cannot read as the empty text.
QString dateText(const QString &column)
{
    return QStringLiteral("case typeof(%1) when 'null' then %2 when 'text' then "
                          "coalesce(strftime('%Y-%m-%d %H:%M:%S', %1), '') else '' end")
        .arg(column, QLatin1String(kZeroDate));
}

// A number as the lists show it: 15 significant digits, no trailing zeros,
// an exponent (from 1E15 up and below 1E-4 only) as "1E15" or "1E-5".
QString numberText(const QString &column)
{
    const QString g = QStringLiteral("printf('%.15g', %1)").arg(column);
    return QStringLiteral("case typeof(%1) when 'null' then '' when 'real' then "
                          "replace(replace(replace(%2, 'e+', 'E'), 'e-0', 'E-'), 'e-', 'E-') "
                          "else cast(%1 as text) end")
        .arg(column, g);
}

// A whole number as the lists read it: a fraction rounded half away from
// zero, anything else 0.
QString integerValue(const QString &column)
{
    return QStringLiteral("case typeof(%1) when 'integer' then %1 when 'real' then "
                          "cast(round(%1) as integer) else 0 end")
        .arg(column);
}

// The value of a staged column, read from the waybill's row (d) and its
// sender's book row (s), for the kind of print job.
QString stagedValue(const Staged &c, PrintJob job)
{
    const QString waybill = QStringLiteral("d.") + QLatin1String(c.from);
    switch (c.source) {
    case Source::None: break;
    case Source::WaybillText: return QStringLiteral("coalesce(%1, '')").arg(waybill);
    case Source::WaybillNumber: return numberText(waybill);
    case Source::WaybillDate: return dateText(waybill);
    case Source::WaybillInteger: return integerValue(waybill);
    case Source::SenderText: return QStringLiteral("coalesce(s.%1, '')").arg(QLatin1String(c.from));
    case Source::Fhrq: return job == PrintJob::Batch ? dateText(waybill) : QStringLiteral(":fhrq");
    case Source::Ddh:
        return job == PrintJob::Batch ? QStringLiteral("coalesce(%1, '')").arg(waybill)
                                      : QStringLiteral("''");
    }
    return QString();
}

} // namespace

void emptyStaging(db::Query &q)
{
    setSql(q, {QStringLiteral("delete from tb_fhzb ")});
    q.execSQL();
}

QStringList stagingLines(FieldSet set, PrintJob job)
{
    QStringList columns, values;
    for (const Column *c : stagedColumns(set)) {
        columns << QLatin1String(c->staged.column);
        values << stagedValue(c->staged, job);
    }
    QStringList keys;
    for (int k = 1; k <= StagedPerStatement; ++k)
        keys << QStringLiteral("(%1, :k%1)").arg(k);
    // The waybills in the order of their keys' places; the sender's book
    // row is the first that a look-up of the name finds, as the look-up by
    // name reads the book, and none gives empty texts.
    return {
        QStringLiteral("with k(place, iid) as (values ") + keys.join(QStringLiteral(", "))
            + QLatin1Char(')'),
        QStringLiteral("insert into tb_fhzb(") + columns.join(QLatin1Char(',')) + QLatin1Char(')'),
        QStringLiteral("select ") + values.join(QStringLiteral(", ")),
        QStringLiteral("from k join tb_ddb d on d.iid = k.iid"),
        QStringLiteral("left join tb_fhrxxb s on s.iid = "
                       "(select iid from tb_fhrxxb where tbyhm = coalesce(d.mcdp, '') limit 1)"),
        QStringLiteral("order by k.place")};
}

Stager::Stager(db::Query &q, FieldSet set, PrintJob job) : m_q(q)
{
    m_q.close();
    m_q.sql().clear();
    for (const QString &line : stagingLines(set, job))
        m_q.sql().add(line);
    if (job == PrintJob::Single)
        m_q.paramByName(QStringLiteral("fhrq"))
            .setAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    m_keys.reserve(StagedPerStatement);
    for (int k = 1; k <= StagedPerStatement; ++k)
        m_keys.push_back(m_q.paramByName(QStringLiteral("k%1").arg(k)));
}

void Stager::stage(qint64 waybill)
{
    m_keys[size_t(m_pending)].setAsInteger(waybill);
    if (++m_pending == StagedPerStatement)
        finish();
}

void Stager::finish()
{
    if (m_pending == 0)
        return;
    // The places left over hold no key: they join no waybill.
    for (size_t k = size_t(m_pending); k < m_keys.size(); ++k)
        m_keys[k] = QVariant();
    m_pending = 0;
    m_q.execSQL();
}

} // namespace waybill
