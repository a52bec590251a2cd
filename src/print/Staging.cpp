#include "print/Staging.h"

#include "app/dbware.h"
#include "db/Query.h"

#include <QDateTime>

namespace print {

const char *const StagedRowsInOrderSql = "select * from tb_fhzb order by iid ";

namespace {

enum class Source { WaybillText, WaybillDate, WaybillInteger, SenderText, Fhrq, Ddh };

struct StagedColumn {
    const char *column;
    Source source;
    const char *from; // column of the waybill or of the sender's book row
};

// In the order of the insert statements; a set takes the first 27, 29 or 31.
const StagedColumn kColumns[] = {
    {"tbyhm", Source::WaybillText, "tbyhm"},
    {"sjcjrq", Source::WaybillDate, "sjcjrq"},
    {"kddh", Source::WaybillText, "kddh"},
    {"kdmc", Source::WaybillText, "kdmc"},
    {"sfrdz", Source::WaybillText, "sfrdz"},
    {"sfsf", Source::WaybillText, "sfsf"},
    {"sfsq", Source::WaybillText, "sfsq"},
    {"sfdq", Source::WaybillText, "sfdq"},
    {"sfrxm", Source::WaybillText, "sfrxm"},
    {"sjh", Source::WaybillText, "sjh"},
    {"dhhm", Source::WaybillText, "dhhm"},
    {"hbxh", Source::WaybillInteger, "hbxh"},
    {"fhrxm", Source::SenderText, "jjr"},
    {"fhrdz", Source::SenderText, "jjrdz"},
    {"fhrsjhm", Source::SenderText, "sjhm"},
    {"fhrdhhm", Source::SenderText, "dh"},
    {"fhrq", Source::Fhrq, nullptr},
    {"fhrdw", Source::SenderText, "dwmc"},
    {"ddh", Source::Ddh, nullptr},
    {"fhjbr", Source::SenderText, "jbr"},
    {"fhnr", Source::WaybillText, "fhnr"},
    {"zsl", Source::WaybillText, "gmsl"},
    {"xjjs", Source::WaybillText, "xjjs"},
    {"xyjs", Source::WaybillText, "xyjs"},
    {"strkdfy", Source::WaybillText, "strkdfy"},
    {"sfrdwmc", Source::WaybillText, "sfrdwmc"},
    {"weight", Source::WaybillText, "weight"},
    {"fhrsq", Source::SenderText, "csmc"},
    {"brqm", Source::SenderText, "bzsm"},
    {"yzbm", Source::WaybillText, "yzbm"},
    {"fhryzbm", Source::SenderText, "yzbm"},
};

int columnCount(FieldSet set)
{
    switch (set) {
    case FieldSet::BasicFieldSet:
        return 27;
    case FieldSet::SenderCityFieldSet:
        return 29;
    case FieldSet::PostcodeFieldSet:
        break;
    }
    return 31;
}

const char *const kInsertLine1 =
    "insert into tb_fhzb(tbyhm,sjcjrq,kddh,kdmc,sfrdz,sfsf,sfsq,sfdq,sfrxm,sjh,dhhm,hbxh,fhrxm, ";
const char *const kInsertLine3 =
    " values(:tbyhm,:sjcjrq,:kddh,:kdmc,:sfrdz,:sfsf,:sfsq,:sfdq,:sfrxm,:sjh,:dhhm,:hbxh,:fhrxm,";

// The date a NULL entry date is staged as: the zero of the date type.
QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

} // namespace

QStringList fieldSetColumns(FieldSet set)
{
    QStringList names;
    for (int i = 0; i < columnCount(set); ++i)
        names << QLatin1String(kColumns[i].column);
    return names;
}

QStringList insertLines(FieldSet set)
{
    const char *line2 = nullptr;
    const char *line4 = nullptr;
    switch (set) {
    case FieldSet::BasicFieldSet:
        line2 = "fhrdz,fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,sfrdwmc,"
                "weight )";
        line4 = " :fhrdz,:fhrsjhm,:fhrdhhm,:fhrq,:fhrdw,:ddh,:fhjbr,:fhnr,:zsl,:xjjs,:xyjs,"
                ":strkdfy,:sfrdwmc,:weight )";
        break;
    case FieldSet::SenderCityFieldSet:
        line2 = "fhrdz,fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,sfrdwmc,"
                "weight,fhrsq,brqm )";
        line4 = " :fhrdz,:fhrsjhm,:fhrdhhm,:fhrq,:fhrdw,:ddh,:fhjbr,:fhnr,:zsl,:xjjs,:xyjs,"
                ":strkdfy,:sfrdwmc,:weight,:fhrsq,:brqm )";
        break;
    case FieldSet::PostcodeFieldSet:
        line2 = "fhrdz,fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,sfrdwmc,"
                "weight,fhrsq,brqm,yzbm,fhryzbm )";
        line4 = " :fhrdz,:fhrsjhm,:fhrdhhm,:fhrq,:fhrdw,:ddh,:fhjbr,:fhnr,:zsl,:xjjs,:xyjs,"
                ":strkdfy,:sfrdwmc,:weight,:fhrsq,:brqm,:yzbm,:fhryzbm )";
        break;
    }
    return {QLatin1String(kInsertLine1), QLatin1String(line2), QLatin1String(kInsertLine3),
            QLatin1String(line4)};
}

int columnOf(const db::Query &q, const char *name)
{
    const int c = q.fieldIndex(QLatin1String(name));
    if (c < 0)
        q.fieldByName(QLatin1String(name));
    return c;
}

void emptyStaging()
{
    db::Query &q = app::dbhouse()->qdel;
    app::setSql(q, {QStringLiteral("delete from tb_fhzb ")});
    q.execSQL();
}

Stager::Stager(const db::Query &list, FieldSet set, PrintJob job)
    : m_list(list),
      m_job(job),
      m_count(columnCount(set)),
      m_sender(columnOf(list, "mcdp")),
      m_entered(columnOf(list, "sjcjrq")),
      m_order(job == PrintJob::Batch ? columnOf(list, "ddh") : -1),
      m_today(QDate::currentDate(), QTime(0, 0))
{
    app::Tdbhouse *d = app::dbhouse();
    for (int i = 0; i < m_count; ++i) {
        const StagedColumn &c = kColumns[i];
        const bool fromWaybill = c.source == Source::WaybillText
            || c.source == Source::WaybillDate || c.source == Source::WaybillInteger;
        m_from.push_back(fromWaybill ? columnOf(list, c.from) : -1);
    }
    app::setSql(d->qcx, {QStringLiteral("select * from tb_fhrxxb where tbyhm= :tbyhm  ")});
    db::Query &qins = d->qins;
    qins.close();
    qins.sql().clear();
    for (const QString &line : insertLines(set))
        qins.sql().add(line);
    for (int i = 0; i < m_count; ++i)
        m_params.push_back(qins.paramByName(QLatin1String(kColumns[i].column)));
}

void Stager::stage(int pos)
{
    app::Tdbhouse *d = app::dbhouse();

    // The sender's book row: the first the look-up returns; an empty result
    // reads as empty texts.
    db::Query &qcx = d->qcx;
    qcx.close();
    qcx.paramByName(QStringLiteral("tbyhm")).setAsString(m_list.asString(pos, m_sender));
    qcx.open();

    // The entry date is read once: a batch stages it twice.
    const QVariant entered = m_list.value(pos, m_entered);
    const QDateTime enteredDate = entered.isNull() ? zeroDate() : entered.toDateTime();
    for (int i = 0; i < m_count; ++i) {
        const StagedColumn &c = kColumns[i];
        db::Param &p = m_params[size_t(i)];
        switch (c.source) {
        case Source::WaybillText:
            p.setAsString(m_list.asString(pos, m_from[size_t(i)]));
            break;
        case Source::WaybillDate:
            p.setAsDateTime(enteredDate);
            break;
        case Source::WaybillInteger: {
            const QVariant v = m_list.value(pos, m_from[size_t(i)]);
            p.setAsInteger(v.isNull() ? 0 : v.toLongLong());
            break;
        }
        case Source::SenderText:
            p.setAsString(qcx.fieldByName(QLatin1String(c.from)).asString());
            break;
        case Source::Fhrq:
            p.setAsDateTime(m_job == PrintJob::Batch ? enteredDate : m_today);
            break;
        case Source::Ddh:
            p.setAsString(m_job == PrintJob::Batch ? m_list.asString(pos, m_order) : QString());
            break;
        }
    }
    d->qins.execSQL();
}

} // namespace print
