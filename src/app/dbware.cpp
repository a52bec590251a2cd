/*
 * Keeps the data module as a process-wide pointer and adds small helpers over its queries:
 * replacing a query's statement, reopening the waybill list and reading the next waybill serial.
 */
#include "app/dbware.h"

namespace app {

namespace {
Tdbhouse *g_dbhouse = nullptr;
}

Tdbhouse::Tdbhouse(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbhouse"));
    qkdst.sql().add(QStringLiteral("select * from tb_fhzb"));
    // Only the first module constructed registers itself; setDbhouse can replace it.
    if (!g_dbhouse)
        g_dbhouse = this;
}

Tdbhouse::~Tdbhouse()
{
    if (g_dbhouse == this)
        g_dbhouse = nullptr;
}

Tdbhouse *dbhouse() { return g_dbhouse; }
void setDbhouse(Tdbhouse *d) { g_dbhouse = d; }

void setSql(db::Query &q, std::initializer_list<QString> lines)
{
    // Closing first means the next open runs the new statement.
    q.close();
    q.sql().clear();
    for (const QString &l : lines)
        q.sql().add(l);
}

void ReopenWaybillList()
{
    db::Query &list = dbhouse()->qalldd;
    list.close();
    // A list that has no statement stays closed.
    if (list.sql().count() > 0)
        list.open();
}

qint64 NextWaybillSerial()
{
    db::Query &qs = dbhouse()->qs;
    setSql(qs, {QStringLiteral("select max(hbxh) as expr1001  from tb_ddb ")});
    qs.open();
    const qint64 v = qs.fieldByName(QStringLiteral("expr1001")).asInteger();
    qs.close();
    // A max of 0 gives 1, and a max of 41 gives 42.
    return v == 0 ? 1 : v + 1;
}

ProgramState &state()
{
    static ProgramState s;
    return s;
}

void ClearEntryFocusFlags() { state().EntryFocusFlags.fill(false); }

} // namespace app
