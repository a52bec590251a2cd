/*
 * Describes every column of tb_ddb and every column of the print staging in one table, kColumns.
 * Each entry gives the WaybillFields member the column holds, how it is filled on insert and on
 * update, whether it is loaded back into the page, and how it is staged. The insert and update
 * statements, their values, the staged column lists and the loaded columns are all derived by
 * walking this table in order with matching filters. That is why a statement's parameter names and
 * its value pairs always line up. Each statement's values come from one Moment, so all of its
 * columns share a date and time.
 */
#include "waybill/Columns.h"

#include "core/Convert.h"

namespace waybill {

QString WaybillFields::recipientAddress() const
{
    // Joins the four parts with no separator. For example, province "A", city "B", district "C"
    // and street "D" give "ABCD", which Fill::Address stores in sfrdz.
    return recipientProvince + recipientCity + recipientDistrict + recipientStreet;
}

namespace {

using F = WaybillFields;
using FS = FieldSet;
using S = Source;

// A column the staging leaves out.
constexpr Staged kNotStaged{nullptr, S::None, nullptr, FS::BasicFieldSet,
                            nullptr, nullptr, nullptr};

// A staging column read from the sender's book row, no column of tb_ddb.
constexpr Column senderColumn(const char *staged, const char *bookColumn, FieldSet set,
                              const char *caption, const char *sample, const char *longSample)
{
    // A null name keeps the column out of tb_ddb's insert, update, name list and load. Only the
    // staging reads it, from the sender's book column.
    return {nullptr,    nullptr,
            Fill::None, Fill::None,
            false,      {staged, S::SenderText, bookColumn, set, caption, sample, longSample}};
}

// A column of tb_ddb that is not staged.
constexpr Column kept(const char *name, Fill onInsert, Fill onUpdate)
{
    // No field is set, so the column's fills must be ones that read no field; Fill::Field here
    // would give the empty text.
    return {name, nullptr, onInsert, onUpdate, false, kNotStaged};
}

// A column of tb_ddb that holds a field of the page and is not staged.
constexpr Column keptField(const char *name, QString WaybillFields::*field, bool loaded)
{
    // Fill::Field is used on both insert and update, so the stored value always tracks the page
    // field.
    return {name, field, Fill::Field, Fill::Field, loaded, kNotStaged};
}

// The staging order is the order of the courier templates' data: a set
// takes the staged columns up to its last (27, 29 or 31).
// clang-format off
const Column kColumns[] = {
    {"tbyhm", &F::recipient, Fill::Field, Fill::Field, true,
     {"tbyhm", S::WaybillText, "tbyhm", FS::BasicFieldSet, nullptr, "张伟", "欧阳志远"}},
    {"sjcjrq", &F::date, Fill::Today, Fill::Entered, true,
     {"sjcjrq", S::WaybillDate, "sjcjrq", FS::BasicFieldSet, nullptr, "", ""}},
    {"kddh", &F::waybillNo, Fill::Trimmed, Fill::Field, true,
     {"kddh", S::WaybillText, "kddh", FS::BasicFieldSet, nullptr, "368012345678", "9812345678901234"}},
    {"kdmc", nullptr, Fill::Empty, Fill::Empty, false,
     {"kdmc", S::WaybillText, "kdmc", FS::BasicFieldSet, nullptr, "申通快递", "联昊通速递"}},
    {"sfrdz", nullptr, Fill::Address, Fill::Address, false,
     {"sfrdz", S::WaybillText, "sfrdz", FS::BasicFieldSet, nullptr,
      "广东省深圳市南山区科技园高新南七道18号",
      "内蒙古自治区呼和浩特市赛罕区大学东街与昭乌达路交汇处东北角内蒙古师范大学学生公寓12号楼3单元502室"}},
    {"sfsf", &F::recipientProvince, Fill::Field, Fill::Field, false,
     {"sfsf", S::WaybillText, "sfsf", FS::BasicFieldSet, "收件人省份", "广东省", "内蒙古自治区"}},
    {"sfsq", &F::recipientCity, Fill::Field, Fill::Field, false,
     {"sfsq", S::WaybillText, "sfsq", FS::BasicFieldSet, "收件人城市", "深圳市", "呼和浩特市"}},
    {"sfdq", &F::recipientDistrict, Fill::Field, Fill::Field, false,
     {"sfdq", S::WaybillText, "sfdq", FS::BasicFieldSet, "收件人区县", "南山区", "赛罕区"}},
    {"sfrxm", &F::recipient, Fill::Field, Fill::Field, false,
     {"sfrxm", S::WaybillText, "sfrxm", FS::BasicFieldSet, nullptr, "张伟", "欧阳志远"}},
    {"sjh", &F::recipientMobile, Fill::Field, Fill::Field, false,
     {"sjh", S::WaybillText, "sjh", FS::BasicFieldSet, nullptr, "13812345678", "13912345678"}},
    {"dhhm", &F::recipientPhone, Fill::Field, Fill::Field, false,
     {"dhhm", S::WaybillText, "dhhm", FS::BasicFieldSet, nullptr, "0755-86123456", "0471-66123456-8021"}},
    {"hbxh", nullptr, Fill::Serial, Fill::None, false,
     {"hbxh", S::WaybillInteger, "hbxh", FS::BasicFieldSet, "智能序号", "", ""}},
    senderColumn("fhrxm", "jjr", FS::BasicFieldSet, "寄件人姓名", "李娜", "司马慧琳"),
    senderColumn("fhrdz", "jjrdz", FS::BasicFieldSet, "寄件人地址",
                 "浙江省杭州市西湖区文三路398号",
                 "江苏省苏州市工业园区星湖街328号创意产业园二期B区7栋1801室"),
    senderColumn("fhrsjhm", "sjhm", FS::BasicFieldSet, "寄件人手机", "13587654321", "18612345678"),
    senderColumn("fhrdhhm", "dh", FS::BasicFieldSet, "寄件人电话", "0571-88012345", "0512-62881234-806"),
    {nullptr, nullptr, Fill::None, Fill::None, false,
     {"fhrq", S::Fhrq, "sjcjrq", FS::BasicFieldSet, "寄件日期", "", ""}},
    senderColumn("fhrdw", "dwmc", FS::BasicFieldSet, "寄件人单位", "杭州云帆服饰有限公司",
                 "苏州工业园区星辰智能制造科技股份有限公司华东区域销售服务中心"),
    {"ddh", &F::orderNo, Fill::Field, Fill::Field, true,
     {"ddh", S::Ddh, "ddh", FS::BasicFieldSet, nullptr, "20240518001", "TB2024051812345678901"}},
    senderColumn("fhjbr", "jbr", FS::BasicFieldSet, "经办人", "王芳", "诸葛明轩"),
    {"fhnr", &F::contents, Fill::Field, Fill::Field, true,
     {"fhnr", S::WaybillText, "fhnr", FS::BasicFieldSet, nullptr, "服装",
      "女式羊毛呢大衣（驼色，XL）两件、真丝围巾一条"}},
    {"gmsl", &F::quantity, Fill::Number, Fill::Number, true,
     {"zsl", S::WaybillNumber, "gmsl", FS::BasicFieldSet, nullptr, "1", "3"}},
    {"xjjs", nullptr, Fill::Empty, Fill::Empty, false,
     {"xjjs", S::WaybillText, "xjjs", FS::BasicFieldSet, "备用栏一", "", ""}},
    {"xyjs", nullptr, Fill::Empty, Fill::Empty, false,
     {"xyjs", S::WaybillText, "xyjs", FS::BasicFieldSet, "备用栏二", "", ""}},
    {"strkdfy", &F::fee, Fill::Field, Fill::Field, true,
     {"strkdfy", S::WaybillText, "strkdfy", FS::BasicFieldSet, nullptr, "12", "128.50"}},
    {"sfrdwmc", &F::recipientCompany, Fill::Field, Fill::None, false,
     {"sfrdwmc", S::WaybillText, "sfrdwmc", FS::BasicFieldSet, nullptr, "深圳前海恒达科技有限公司",
      "呼和浩特市赛罕区大学东街昭乌达路学生服务中心后勤保障部"}},
    {"weight", &F::weight, Fill::Field, Fill::Field, true,
     {"weight", S::WaybillText, "weight", FS::BasicFieldSet, nullptr, "0.8", "12.35"}},
    senderColumn("fhrsq", "csmc", FS::SenderCityFieldSet, "寄件人城市", "杭州", "苏州"),
    senderColumn("brqm", "bzsm", FS::SenderCityFieldSet, "寄件人备注", "易碎品",
                 "请轻拿轻放，勿倒置，到付前电话联系收件人"),
    {"yzbm", &F::recipientPostcode, Fill::Field, Fill::Field, true,
     {"yzbm", S::WaybillText, "yzbm", FS::PostcodeFieldSet, "收件人邮编", "518057", "010021"}},
    senderColumn("fhryzbm", "yzbm", FS::PostcodeFieldSet, "寄件人邮编", "310012", "215021"),

    keptField("mcdp", &F::sender, true),
    keptField("csmc", &F::destination, true),
    keptField("qtsm", &F::recipientRemark, true),
    kept("sfxz", Fill::False, Fill::None),    kept("qzbz", Fill::Empty, Fill::None),
    kept("dysj", Fill::Empty, Fill::NowText), kept("bz", Fill::Empty, Fill::Empty),
    kept("mfbz", Fill::Empty, Fill::Empty),   kept("ys", Fill::Empty, Fill::Empty),
    kept("cm", Fill::Empty, Fill::Empty),     kept("cpmc", Fill::Empty, Fill::Empty),
    kept("cpxhgg", Fill::Empty, Fill::Empty), kept("sfth", Fill::False, Fill::None),
    kept("tcmc", Fill::Empty, Fill::None),    kept("xsdj", Fill::Zero, Fill::Zero),
    kept("ddzt", Fill::Empty, Fill::Empty),   kept("hjje", Fill::Zero, Fill::Zero),
    kept("cjrq", Fill::Today, Fill::Today),   kept("kdps", Fill::Empty, Fill::None),
    kept("kdfy", Fill::Zero, Fill::None),     kept("zzk", Fill::Zero, Fill::Zero),
    kept("sfdy", Fill::False, Fill::None),    kept("sffk", Fill::No, Fill::None),
    kept("sffh", Fill::No, Fill::None),       kept("sfthth", Fill::No, Fill::None),
    kept("sfhf", Fill::No, Fill::None),       kept("ssfl", Fill::Empty, Fill::None),
    kept("sfck", Fill::No, Fill::None),       kept("cppy", Fill::Empty, Fill::None),
    kept("kdcbfy", Fill::Zero, Fill::None),   kept("ywy", Fill::Empty, Fill::Empty),
    kept("mjfkfs", Fill::Empty, Fill::Empty), kept("cpcbj", Fill::Zero, Fill::Zero),
    kept("dcjrq", Fill::Today, Fill::None),   kept("mjxz", Fill::Empty, Fill::None),
    kept("hh", Fill::Empty, Fill::None),      kept("zrealje", Fill::Zero, Fill::None),
    kept("sfgb", Fill::No, Fill::None),       kept("ddysj", Fill::None, Fill::Today),
};
// clang-format on

// When the statement's values are made: the same moment for every column.
struct Moment {
    // today is the date used by Fill::Today. Insert sets it from the clock, update takes it from
    // now, and fixedInsertValues takes it from its caller.
    QDate today;
    QDateTime now;
    // Only insertValues sets serial and only updateValues sets entered. The table uses Serial only
    // as an insert fill and Entered only as an update fill, so neither default is read by those
    // two paths.
    qint64 serial = 0;
    QDateTime entered;
};

// The value a fill gives, or an invalid QVariant for Fill::None.
QVariant filled(const Column &c, Fill fill, const WaybillFields &f, const Moment &m)
{
    // A column with no field gives the empty text, so Field, Trimmed and Number never dereference
    // a null member pointer.
    const auto text = [&] { return c.field ? f.*(c.field) : QString(); };
    switch (fill) {
    case Fill::None: break;
    case Fill::Field: return text();
    case Fill::Trimmed: return core::trimBlanks(text());
    // The text is stored as a number, for example "3" as 3.0. What an unreadable text gives is
    // decided by core::strToFloat.
    case Fill::Number: return core::strToFloat(text());
    case Fill::Address: return f.recipientAddress();
    case Fill::Serial: return m.serial;
    case Fill::Entered: return m.entered;
    case Fill::NowText:
        // Date and time both come from the same now and are joined by a single space.
        return core::dateToStr(m.now.date()) + QLatin1Char(' ') + core::timeToStr(m.now.time());
    case Fill::Today: return m.today;
    case Fill::Empty: return QString();
    case Fill::No: return QStringLiteral("否");
    case Fill::Zero: return 0.0;
    case Fill::False: return false;
    }
    // Fill::None breaks out of the switch to here and gives an invalid QVariant, which the callers
    // never bind because they filter None out first.
    return QVariant();
}

// The constant fills: those that need neither a field nor the moment's
// serial or entry date.
bool isFixed(Fill fill)
{
    // Today counts as fixed because it depends only on the date supplied in the Moment, not on the
    // fields.
    switch (fill) {
    case Fill::Today:
    case Fill::Empty:
    case Fill::No:
    case Fill::Zero:
    case Fill::False: return true;
    default: return false;
    }
}

} // namespace

const std::vector<Column> &columns()
{
    // The array is copied into a vector once, on the first call.
    static const std::vector<Column> all(std::begin(kColumns), std::end(kColumns));
    return all;
}

std::vector<const Column *> stagedColumns(FieldSet set)
{
    std::vector<const Column *> staged;
    for (const Column &c : kColumns)
        if (c.staged.column && c.staged.set <= set)
            staged.push_back(&c);
    return staged;
}

// PostcodeFieldSet, the last set, takes all 31 staged columns.
std::vector<const Column *> allStagedColumns() { return stagedColumns(FieldSet::PostcodeFieldSet); }

QStringList fieldSetColumns(FieldSet set)
{
    QStringList names;
    // These are the staged names, which can differ from tb_ddb's: the gmsl column is staged as
    // zsl.
    for (const Column *c : stagedColumns(set))
        names << QLatin1String(c->staged.column);
    return names;
}

QStringList waybillColumnNames()
{
    QStringList names;
    // The sender columns and fhrq have no tb_ddb name, so they are skipped.
    for (const Column &c : kColumns)
        if (c.name)
            names << QLatin1String(c.name);
    return names;
}

QString insertSql()
{
    QStringList names, params;
    for (const Column &c : kColumns) {
        // A column with no insert fill, such as ddysj, is left out of the insert and gets whatever
        // the database gives an omitted column.
        if (c.name && c.onInsert != Fill::None) {
            names << QLatin1String(c.name);
            params << QLatin1Char(':') + QLatin1String(c.name);
        }
    }
    // Parameters are named after their columns, as in insert into tb_ddb(tbyhm,sjcjrq,...)
    // values(:tbyhm,:sjcjrq,...), so insertValues's pairs bind by the same names.
    return QStringLiteral("insert into tb_ddb(") + names.join(QLatin1Char(','))
           + QStringLiteral(") values(") + params.join(QLatin1Char(',')) + QLatin1Char(')');
}

std::vector<std::pair<QString, QVariant>> insertValues(const WaybillFields &f, qint64 serial)
{
    Moment m;
    // Only today and serial are set, because the insert fills in the table never use Entered or
    // NowText.
    m.today = QDate::currentDate();
    m.serial = serial;
    std::vector<std::pair<QString, QVariant>> values;
    for (const Column &c : kColumns)
        if (c.name && c.onInsert != Fill::None)
            values.emplace_back(QLatin1String(c.name), filled(c, c.onInsert, f, m));
    return values;
}

QString updateSql()
{
    QStringList sets;
    for (const Column &c : kColumns)
        if (c.name && c.onUpdate != Fill::None)
            sets << QLatin1String(c.name) + QStringLiteral("= :") + QLatin1String(c.name);
    return QStringLiteral("update tb_ddb set ") + sets.join(QLatin1Char(','))
           + QStringLiteral(" where iid= :iid ");
}

std::vector<std::pair<QString, QVariant>> updateValues(const WaybillFields &f, qint64 iid,
                                                       const QDateTime &entered)
{
    Moment m;
    // now and today come from a single clock reading, so dysj's text and the Today columns agree
    // even across midnight.
    m.now = QDateTime::currentDateTime();
    m.today = m.now.date();
    // sjcjrq is written back as the entered date-time passed in, not recomputed.
    m.entered = entered;
    std::vector<std::pair<QString, QVariant>> values;
    for (const Column &c : kColumns)
        if (c.name && c.onUpdate != Fill::None)
            values.emplace_back(QLatin1String(c.name), filled(c, c.onUpdate, f, m));
    // iid comes last and feeds only the where clause; it is not among the set columns.
    values.emplace_back(QStringLiteral("iid"), iid);
    return values;
}

QVariantHash fixedInsertValues(const QDate &today)
{
    Moment m;
    m.today = today;
    // The empty fields are never read, because the fixed fills need neither a field nor the
    // serial. Columns such as sjcjrq, cjrq and dcjrq get today, and the others get their
    // constants.
    const WaybillFields none;
    QVariantHash v;
    for (const Column &c : kColumns)
        if (c.name && isFixed(c.onInsert))
            v.insert(QLatin1String(c.name), filled(c, c.onInsert, none, m));
    return v;
}

std::vector<std::pair<const char *, QString WaybillFields::*>> loadedColumns()
{
    std::vector<std::pair<const char *, QString WaybillFields::*>> loaded;
    for (const Column &c : kColumns)
        if (c.loaded)
            loaded.emplace_back(c.name, c.field);
    return loaded;
}

} // namespace waybill
