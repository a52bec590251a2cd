/*
 * Loads and runs the waybill statements on a caller's query: the next serial, save-new,
 * save-modify, delete, and the list filtered by phone and dates. setSql closes the query and
 * replaces its lines, so each call discards whatever q held before, and values are bound by
 * parameter name only after the lines are set.
 */
#include "waybill/Statements.h"

#include "db/Query.h"

namespace waybill {

namespace {

void bindValues(db::Query &q, const std::vector<std::pair<QString, QVariant>> &values)
{
    for (const auto &[name, value] : values)
        q.paramByName(name) = value;
}

} // namespace

void setSql(db::Query &q, std::initializer_list<QString> lines)
{
    q.close();
    q.sql().clear();
    for (const QString &l : lines)
        q.sql().add(l);
}

qint64 nextSerial(db::Query &q)
{
    setSql(q, {QStringLiteral("select max(hbxh) as expr1001  from tb_ddb ")});
    q.open();
    const qint64 v = q.fieldByName(QStringLiteral("expr1001")).asInteger();
    q.close();
    // A maximum of 0 starts the serials at 1, and a maximum of 41 gives 42.
    return v == 0 ? 1 : v + 1;
}

void insertWaybill(db::Query &q, const WaybillFields &f, qint64 serial)
{
    setSql(q, {insertSql()});
    bindValues(q, insertValues(f, serial));
    q.execSQL();
}

bool updateWaybill(db::Query &q, const WaybillFields &f, qint64 iid, const QDateTime &entered)
{
    setSql(q, {updateSql()});
    bindValues(q, updateValues(f, iid, entered));
    q.execSQL();
    // False when no waybill has this iid, so the caller can tell that nothing was rewritten.
    return q.rowsAffected() > 0;
}

void deleteWaybill(db::Query &q, qint64 iid)
{
    setSql(q, {QStringLiteral("delete from tb_ddb where iid= :iid ")});
    q.paramByName(QStringLiteral("iid")).setAsInteger(iid);
    q.execSQL();
}

void openList(db::Query &list, const QString &phone, const std::optional<QDateTime> &from,
              const std::optional<QDateTime> &to)
{
    setSql(list,
           {QStringLiteral("select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) ")});
    // The filter is a prefix; its own "%" and "_" stay wildcards.
    list.paramByName(QStringLiteral("sjh")).setAsString(phone + QLatin1Char('%'));
    list.paramByName(QStringLiteral("dhhm")).setAsString(phone + QLatin1Char('%'));
    // Each bound is optional and inclusive, added to the where clause before the ordering.
    if (from) {
        list.sql().add(QStringLiteral(" and sjcjrq>= :rq0 "));
        list.paramByName(QStringLiteral("rq0")).setAsDateTime(*from);
    }
    if (to) {
        list.sql().add(QStringLiteral(" and sjcjrq<= :rq1 "));
        list.paramByName(QStringLiteral("rq1")).setAsDateTime(*to);
    }
    list.sql().add(QStringLiteral(" order by iid "));
    list.open();
}

void reopenList(db::Query &list)
{
    list.close();
    // A list never given a statement stays closed instead of opening with no lines.
    if (list.sql().count() > 0)
        list.open();
}

} // namespace waybill
