#include "print/Staging.h"

#include "app/DataModule.h"
#include "db/Query.h"
#include "entry/Waybills.h"

#include <QDateTime>

namespace print {

const char *const StagedRowsInOrderSql = "select * from tb_fhzb order by iid ";

namespace {

enum class Source {
    WaybillText,
    WaybillNumber, // a number column of the waybill, staged as its text
    WaybillDate,
    WaybillInteger,
    SenderText,
    Fhrq,
    Ddh,
};

struct StagedColumn {
    const char *column;
    Source source;
    const char *from; // column of the waybill or of the sender's book row
    // How the designer names a column whose waybill column no grid shows;
    // the others (nullptr) are named as the waybill grids name them.
    const char *caption;
    // Typical values for designing before anything is staged: an ordinary
    // waybill and one with long texts (dates and the serial are made).
    const char *sample;
    const char *longSample;
};

// In the order of the insert statements; a set takes the first 27, 29 or 31.
// clang-format off
const StagedColumn kColumns[] = {
    {"tbyhm", Source::WaybillText, "tbyhm",
     nullptr, "张伟", "欧阳志远"},
    {"sjcjrq", Source::WaybillDate, "sjcjrq",
     nullptr, "", ""},
    {"kddh", Source::WaybillText, "kddh",
     nullptr, "368012345678", "9812345678901234"},
    {"kdmc", Source::WaybillText, "kdmc",
     nullptr, "申通快递", "联昊通速递"},
    {"sfrdz", Source::WaybillText, "sfrdz",
     nullptr, "广东省深圳市南山区科技园高新南七道18号", "内蒙古自治区呼和浩特市赛罕区大学东街与昭乌达路交汇处东北角内蒙古师范大学学生公寓12号楼3单元502室"},
    {"sfsf", Source::WaybillText, "sfsf",
     "收件人省份", "广东省", "内蒙古自治区"},
    {"sfsq", Source::WaybillText, "sfsq",
     "收件人城市", "深圳市", "呼和浩特市"},
    {"sfdq", Source::WaybillText, "sfdq",
     "收件人区县", "南山区", "赛罕区"},
    {"sfrxm", Source::WaybillText, "sfrxm",
     nullptr, "张伟", "欧阳志远"},
    {"sjh", Source::WaybillText, "sjh",
     nullptr, "13812345678", "13912345678"},
    {"dhhm", Source::WaybillText, "dhhm",
     nullptr, "0755-86123456", "0471-66123456-8021"},
    {"hbxh", Source::WaybillInteger, "hbxh",
     "智能序号", "", ""},
    {"fhrxm", Source::SenderText, "jjr",
     "寄件人姓名", "李娜", "司马慧琳"},
    {"fhrdz", Source::SenderText, "jjrdz",
     "寄件人地址", "浙江省杭州市西湖区文三路398号", "江苏省苏州市工业园区星湖街328号创意产业园二期B区7栋1801室"},
    {"fhrsjhm", Source::SenderText, "sjhm",
     "寄件人手机", "13587654321", "18612345678"},
    {"fhrdhhm", Source::SenderText, "dh",
     "寄件人电话", "0571-88012345", "0512-62881234-806"},
    {"fhrq", Source::Fhrq, nullptr,
     "寄件日期", "", ""},
    {"fhrdw", Source::SenderText, "dwmc",
     "寄件人单位", "杭州云帆服饰有限公司", "苏州工业园区星辰智能制造科技股份有限公司华东区域销售服务中心"},
    {"ddh", Source::Ddh, "ddh",
     nullptr, "20240518001", "TB2024051812345678901"},
    {"fhjbr", Source::SenderText, "jbr",
     "经办人", "王芳", "诸葛明轩"},
    {"fhnr", Source::WaybillText, "fhnr",
     nullptr, "服装", "女式羊毛呢大衣（驼色，XL）两件、真丝围巾一条"},
    {"zsl", Source::WaybillNumber, "gmsl",
     nullptr, "1", "3"},
    {"xjjs", Source::WaybillText, "xjjs",
     "备用栏一", "", ""},
    {"xyjs", Source::WaybillText, "xyjs",
     "备用栏二", "", ""},
    {"strkdfy", Source::WaybillText, "strkdfy",
     nullptr, "12", "128.50"},
    {"sfrdwmc", Source::WaybillText, "sfrdwmc",
     nullptr, "深圳前海恒达科技有限公司", "呼和浩特市赛罕区大学东街昭乌达路学生服务中心后勤保障部"},
    {"weight", Source::WaybillText, "weight",
     nullptr, "0.8", "12.35"},
    {"fhrsq", Source::SenderText, "csmc",
     "寄件人城市", "杭州", "苏州"},
    {"brqm", Source::SenderText, "bzsm",
     "寄件人备注", "易碎品", "请轻拿轻放，勿倒置，到付前电话联系收件人"},
    {"yzbm", Source::WaybillText, "yzbm",
     "收件人邮编", "518057", "010021"},
    {"fhryzbm", Source::SenderText, "yzbm",
     "寄件人邮编", "310012", "215021"},
};
// clang-format on

int columnCount(FieldSet set)
{
    switch (set) {
    case FieldSet::BasicFieldSet: return 27;
    case FieldSet::SenderCityFieldSet: return 29;
    case FieldSet::PostcodeFieldSet: break;
    }
    return 31;
}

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
QString stagedValue(const StagedColumn &c, PrintJob job)
{
    const QString waybill = QStringLiteral("d.") + QLatin1String(c.from ? c.from : "");
    switch (c.source) {
    case Source::WaybillText: return QStringLiteral("coalesce(%1, '')").arg(waybill);
    case Source::WaybillNumber: return numberText(waybill);
    case Source::WaybillDate: return dateText(waybill);
    case Source::WaybillInteger: return integerValue(waybill);
    case Source::SenderText: return QStringLiteral("coalesce(s.%1, '')").arg(QLatin1String(c.from));
    case Source::Fhrq:
        return job == PrintJob::Batch ? dateText(QStringLiteral("d.sjcjrq"))
                                      : QStringLiteral(":fhrq");
    case Source::Ddh:
        return job == PrintJob::Batch ? QStringLiteral("coalesce(d.ddh, '')")
                                      : QStringLiteral("''");
    }
    return QString();
}

} // namespace

QStringList fieldSetColumns(FieldSet set)
{
    QStringList names;
    for (int i = 0; i < columnCount(set); ++i)
        names << QLatin1String(kColumns[i].column);
    return names;
}

QMap<QString, QString> stagedColumnCaptions()
{
    QMap<QString, QString> captions;
    for (const StagedColumn &c : kColumns)
        captions.insert(QLatin1String(c.column),
                        c.caption ? QString::fromUtf8(c.caption)
                                  : entry::shownWaybillCaption(QLatin1String(c.from)));
    return captions;
}

report::MemoryDataSet sampleStagedRows(FieldSet set)
{
    QStringList columns{QStringLiteral("iid")};
    for (const StagedColumn &c : kColumns)
        columns << QLatin1String(c.column);
    report::MemoryDataSet rows(columns);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const int filled = columnCount(set);
    for (int r = 1; r <= 2; ++r) {
        QVariantList values{r};
        for (int i = 0; i < filled; ++i) {
            const StagedColumn &c = kColumns[i];
            switch (c.source) {
            case Source::WaybillDate:
            case Source::Fhrq: values << today; break;
            case Source::WaybillInteger: values << r; break;
            default: values << QString::fromUtf8(r == 1 ? c.sample : c.longSample); break;
            }
        }
        rows.addRow(values); // the columns past the set stay NULL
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

void emptyStaging()
{
    db::Query &q = app::dbhouse()->qdel;
    app::setSql(q, {QStringLiteral("delete from tb_fhzb ")});
    q.execSQL();
}

QStringList stagingLines(FieldSet set, PrintJob job)
{
    QStringList columns, values;
    for (int i = 0; i < columnCount(set); ++i) {
        columns << QLatin1String(kColumns[i].column);
        values << stagedValue(kColumns[i], job);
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

Stager::Stager(FieldSet set, PrintJob job)
{
    db::Query &qins = app::dbhouse()->qins;
    qins.close();
    qins.sql().clear();
    for (const QString &line : stagingLines(set, job))
        qins.sql().add(line);
    if (job == PrintJob::Single)
        qins.paramByName(QStringLiteral("fhrq"))
            .setAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    m_keys.reserve(StagedPerStatement);
    for (int k = 1; k <= StagedPerStatement; ++k)
        m_keys.push_back(qins.paramByName(QStringLiteral("k%1").arg(k)));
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
    app::dbhouse()->qins.execSQL();
}

} // namespace print
