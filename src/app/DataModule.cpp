#include "app/DataModule.h"

namespace app {

namespace {
Tdbhouse *g_dbhouse = nullptr;
}

namespace {

// A file without these tables is no database of the program.
const QStringList &requiredTables()
{
    static const QStringList t = {QStringLiteral("tb_ddb"),    QStringLiteral("tb_fhrxxb"),
                                  QStringLiteral("tb_shrxxb"), QStringLiteral("tb_csmcb"),
                                  QStringLiteral("tb_fhzb"),   QStringLiteral("userb"),
                                  QStringLiteral("tb_rqb"),    QStringLiteral("tb_qsxhb"),
                                  QStringLiteral("tb_cpmcb"),  QStringLiteral("tb_ddexcelb")};
    return t;
}

// The indexes the program's statements read through; a database made by an
// older build gets the missing ones when it is opened.
const char *const kIndexes = R"(
CREATE INDEX IF NOT EXISTS tb_ddb_hbxh ON tb_ddb(hbxh);
CREATE INDEX IF NOT EXISTS tb_ddb_sjcjrq ON tb_ddb(sjcjrq);
CREATE INDEX IF NOT EXISTS tb_ddb_sfsf ON tb_ddb(sfsf);
CREATE INDEX IF NOT EXISTS tb_ddb_sfsq ON tb_ddb(sfsq);
CREATE INDEX IF NOT EXISTS tb_fhrxxb_tbyhm ON tb_fhrxxb(tbyhm);
CREATE INDEX IF NOT EXISTS tb_fhrxxb_tbyhmpy ON tb_fhrxxb(tbyhmpy);
CREATE INDEX IF NOT EXISTS tb_shrxxb_tbyhm ON tb_shrxxb(tbyhm);
CREATE INDEX IF NOT EXISTS tb_shrxxb_tbyhmpy ON tb_shrxxb(tbyhmpy);
CREATE INDEX IF NOT EXISTS userb_yhbh ON userb(yhbh);
)";

} // namespace

Tdbhouse::Tdbhouse(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbhouse"));
    adoacccon.setRequirements(requiredTables(), QString::fromLatin1(kIndexes));
    qkdst.sql().add(QStringLiteral("select * from tb_fhzb"));
    // The waybill list shows its first screen at once and reads the rest
    // between events; a range of entry dates that covers most of the table
    // is read in key order, not through its index.
    qalldd.setReadsAhead(true);
    qalldd.setWideRangeColumn(QStringLiteral("tb_ddb"), QStringLiteral("sjcjrq"));
    if (!g_dbhouse)
        g_dbhouse = this;
}

Tdbhouse::~Tdbhouse()
{
    if (g_dbhouse == this)
        g_dbhouse = nullptr;
}

void Tdbhouse::setSqlOnDemand(db::Query &q, const QString &sql)
{
    setSql(q, {sql});
    m_onDemand.insert(&q, q.sql().text());
}

void Tdbhouse::openWhenShown(db::Query &q)
{
    const auto it = m_onDemand.constFind(&q);
    if (it == m_onDemand.constEnd())
        return;
    const bool untouched = !q.isOpen() && q.sql().text() == *it;
    m_onDemand.erase(it);
    if (untouched)
        q.open();
}

Tdbhouse *dbhouse() { return g_dbhouse; }
void setDbhouse(Tdbhouse *d) { g_dbhouse = d; }

void setSql(db::Query &q, std::initializer_list<QString> lines)
{
    q.close();
    q.sql().clear();
    for (const QString &l : lines)
        q.sql().add(l);
}

void reopenWaybillList()
{
    db::Query &list = dbhouse()->qalldd;
    list.close();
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
    return v == 0 ? 1 : v + 1;
}

ProgramState &state()
{
    static ProgramState s;
    return s;
}

void clearEntryFocusFlags() { state().EntryFocusFlags.fill(false); }

} // namespace app
