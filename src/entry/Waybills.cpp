#include "entry/Waybills.h"

#include "app/DataModule.h"
#include "controls/HzSpell.h"
#include "core/Convert.h"
#include "entry/Lookups.h"
#include "entry/QueryPage.h"
#include "grid/DBGridEh.h"

#include <QColor>

namespace entry {

namespace {

const QString kEmpty;
const QString kNo = QStringLiteral("否");

// Sets the named parameters of a statement in the order given.
class Params {
public:
    explicit Params(db::Query &q) : m_q(q) {}
    Params &operator()(const char *name, const QVariant &value)
    {
        m_q.paramByName(QLatin1String(name)) = value;
        return *this;
    }
    // Each column of the table with its field's text.
    template <typename Columns>
    Params &operator()(const Columns &columns, const WaybillFields &f)
    {
        for (const auto &[column, field] : columns)
            (*this)(column, f.*field);
        return *this;
    }

private:
    db::Query &m_q;
};

db::Query &list() { return app::dbhouse()->qalldd; }

// The waybill's columns that store a field's text as typed.
const ColumnField kWaybillText[] = {
    {"ddh", &WaybillFields::orderNo},          {"mcdp", &WaybillFields::sender},
    {"tbyhm", &WaybillFields::recipient},      {"fhnr", &WaybillFields::contents},
    {"weight", &WaybillFields::weight},        {"strkdfy", &WaybillFields::fee},
    {"csmc", &WaybillFields::destination},     {"yzbm", &WaybillFields::recipientPostcode},
    {"qtsm", &WaybillFields::recipientRemark},
};

// Sets each field of the table to the text of its column.
template <typename Columns, typename Value>
void readColumns(WaybillFields &f, const Columns &columns, Value value)
{
    for (const auto &[column, field] : columns)
        f.*field = value(QLatin1String(column));
}

bool listHasRows() { return list().isOpen() && !list().isEmpty(); }

} // namespace

QString WaybillFields::recipientAddress() const
{
    return recipientProvince + recipientCity + recipientDistrict + recipientStreet;
}

namespace {

// Save-new's values of the columns that no field of the page fills: empty
// texts and numbers, unticked and unprinted, "否" in the yes/no texts and
// today in the three dates.
std::vector<std::pair<const char *, QVariant>> fixedWaybillValues(const QDate &today)
{
    // clang-format off
    return {{"sfxz", false},   {"qzbz", kEmpty},  {"dysj", kEmpty},   {"kdmc", kEmpty},
            {"bz", kEmpty},    {"mfbz", kEmpty},  {"ys", kEmpty},     {"cm", kEmpty},
            {"cpmc", kEmpty},  {"cpxhgg", kEmpty}, {"sfth", false},   {"tcmc", kEmpty},
            {"xsdj", 0.0},     {"ddzt", kEmpty},  {"hjje", 0.0},      {"cjrq", today},
            {"kdps", kEmpty},  {"kdfy", 0.0},     {"zzk", 0.0},       {"sjcjrq", today},
            {"sfdy", false},   {"sffk", kNo},     {"sffh", kNo},      {"sfthth", kNo},
            {"sfhf", kNo},     {"ssfl", kEmpty},  {"sfck", kNo},      {"cppy", kEmpty},
            {"kdcbfy", 0.0},   {"ywy", kEmpty},   {"mjfkfs", kEmpty}, {"cpcbj", 0.0},
            {"dcjrq", today},  {"mjxz", kEmpty},  {"hh", kEmpty},     {"zrealje", 0.0},
            {"sfgb", kNo},     {"xjjs", kEmpty},  {"xyjs", kEmpty}};
    // clang-format on
}

void InsertWaybill(const WaybillFields &f)
{
    db::Query &q = app::dbhouse()->qins;
    app::setSql(
        q,
        {QStringLiteral("insert into tb_ddb(ddh,sfxz,qzbz,tbyhm,dysj,kdmc,sfrdz,sfsf,sfrxm,bz,mfbz,"
                        "ys,cm,cpmc,cpxhgg,sfth,tcmc,sjh,dhhm,xsdj,ddzt,gmsl,hjje,cjrq,kdps,kdfy,"
                        "zzk,kddh,sjcjrq,sfdy,mcdp,sffk,sffh,sfthth,sfhf,ssfl,sfck,cppy,sfsq,sfdq,"
                        "kdcbfy,ywy,mjfkfs"),
         QStringLiteral(" ,cpcbj,yzbm,qtsm,dcjrq,mjxz,hh,zrealje,sfgb,strkdfy,fhnr,weight,xjjs,"
                        "xyjs,hbxh,sfrdwmc,csmc)"),
         QStringLiteral(" values(:ddh,:sfxz,:qzbz,:tbyhm,:dysj,:kdmc,:sfrdz,:sfsf,:sfrxm,:bz,"
                        ":mfbz,:ys,:cm,:cpmc,:cpxhgg,:sfth,:tcmc,:sjh,:dhhm,:xsdj,:ddzt,:gmsl,"
                        ":hjje,:cjrq,:kdps,:kdfy,:zzk,:kddh,:sjcjrq,:sfdy,:mcdp,:sffk,:sffh,"
                        ":sfthth,:sfhf,:ssfl,:sfck "),
         QStringLiteral(",:cppy,:sfsq,:sfdq,:kdcbfy,:ywy,:mjfkfs,:cpcbj,:yzbm,:qtsm,:dcjrq,:mjxz,"
                        ":hh,:zrealje,:sfgb,:strkdfy,:fhnr,:weight,:xjjs,:xyjs,:hbxh,:sfrdwmc,"
                        ":csmc)")});
    Params p(q);
    for (const auto &[column, value] : fixedWaybillValues(QDate::currentDate()))
        p(column, value);
    // clang-format off
    p(kWaybillText, f)("sfrdz", f.recipientAddress())("sfsf", f.recipientProvince)
        ("sfrxm", f.recipient)("sjh", f.recipientMobile)("dhhm", f.recipientPhone)
        ("gmsl", core::strToFloat(f.quantity))("kddh", core::trimBlanks(f.waybillNo))
        ("sfsq", f.recipientCity)("sfdq", f.recipientDistrict)
        ("sfrdwmc", f.recipientCompany)("hbxh", app::NextWaybillSerial());
    // clang-format on
    q.execSQL();
}

bool UpdateWaybill(const WaybillFields &f, qint64 iid, const QDateTime &entered)
{
    db::Query &q = app::dbhouse()->qup;
    app::setSql(
        q, {QStringLiteral("update tb_ddb set ddh= :ddh,cjrq= :cjrq,kdmc= :kdmc,kddh= :kddh,"
                           "sfrxm= :sfrxm,tbyhm= :tbyhm,sjh= :sjh,dhhm= :dhhm,"),
            QStringLiteral(" sfrdz= :sfrdz,sfsf= :sfsf,sfsq= :sfsq,sfdq= :sfdq,sjcjrq= :sjcjrq,"
                           "dysj= :dysj,ddysj= :ddysj,bz= :bz,mfbz= :mfbz,"),
            QStringLiteral(" cpmc= :cpmc,zzk= :zzk,hjje= :hjje,ys= :ys,cm= :cm,xsdj= :xsdj,"
                           "gmsl= :gmsl,ddzt= :ddzt,mjfkfs= :mjfkfs,mcdp= :mcdp,"),
            QStringLiteral(" cpcbj= :cpcbj,yzbm= :yzbm,qtsm= :qtsm,cpxhgg= :cpxhgg,ywy=:ywy,"
                           "fhnr= :fhnr,weight= :weight,xjjs= :xjjs,xyjs= :xyjs,strkdfy= :strkdfy,"
                           "csmc= :csmc where iid= :iid ")});
    const QDateTime now = QDateTime::currentDateTime();
    // The order date is a date column: bound as a date, not as its text.
    Params p(q);
    p(kWaybillText, f)("cjrq", now.date())("kdmc", kEmpty)("kddh", f.waybillNo)(
        "sfrxm", f.recipient)("sjh", f.recipientMobile)("dhhm", f.recipientPhone)(
        "sfrdz", f.recipientAddress())("sfsf", f.recipientProvince)("sfsq", f.recipientCity)(
        "sfdq", f.recipientDistrict)("sjcjrq", entered)(
        "dysj", core::dateToStr(now.date()) + QLatin1Char(' ')
                    + core::timeToStr(now.time()))("ddysj", now.date())("bz", kEmpty)(
        "mfbz", kEmpty)("cpmc", kEmpty)("zzk", 0.0)("hjje", 0.0)("ys", kEmpty)("cm", kEmpty)(
        "xsdj", 0.0)("gmsl", core::strToFloat(f.quantity))("ddzt", kEmpty)("mjfkfs", kEmpty)(
        "cpcbj", 0.0)("cpxhgg", kEmpty)("ywy", kEmpty)("xjjs", kEmpty)("xyjs", kEmpty)("iid", iid);
    q.execSQL();
    return q.rowsAffected() > 0;
}

} // namespace

QVariantHash newGridWaybillValues()
{
    QVariantHash v;
    for (const auto &[column, value] : fixedWaybillValues(QDate::currentDate()))
        v.insert(QLatin1String(column), value);
    // An empty quantity counts one, as save-new stores it.
    v.insert(QStringLiteral("gmsl"), 1.0);
    v.insert(QStringLiteral("hbxh"), app::NextWaybillSerial());
    return v;
}

void deleteWaybill(qint64 iid)
{
    db::Query &q = app::dbhouse()->qdel;
    app::setSql(q, {QStringLiteral("delete from tb_ddb where iid= :iid ")});
    q.paramByName(QStringLiteral("iid")).setAsInteger(iid);
    q.execSQL();
}

QString bookTable(AddressBook book)
{
    return book == AddressBook::Sender ? QStringLiteral("tb_fhrxxb") : QStringLiteral("tb_shrxxb");
}

const ColumnFields &bookColumns(AddressBook book)
{
    using F = WaybillFields;
    static const ColumnFields sender = {
        {"dwmc", &F::senderCompany}, {"sf", &F::senderProvince},  {"sq", &F::senderCity},
        {"dq", &F::senderDistrict},  {"jjrdz", &F::senderStreet}, {"dh", &F::senderPhone},
        {"sjhm", &F::senderMobile},  {"csmc", &F::origin},        {"yzbm", &F::senderPostcode},
        {"bzsm", &F::senderRemark},
    };
    static const ColumnFields recipient = {
        {"dwmc", &F::recipientCompany},  {"sf", &F::recipientProvince},
        {"sq", &F::recipientCity},       {"dq", &F::recipientDistrict},
        {"shrdz", &F::recipientStreet},  {"dh", &F::recipientPhone},
        {"sjhm", &F::recipientMobile},   {"csmc", &F::destination},
        {"yzbm", &F::recipientPostcode}, {"bzsm", &F::recipientRemark},
    };
    return book == AddressBook::Sender ? sender : recipient;
}

void UpsertAddressBook(AddressBook book, const WaybillFields &f)
{
    app::Tdbhouse *d = app::dbhouse();
    const bool sender = book == AddressBook::Sender;
    const QString &name = sender ? f.sender : f.recipient;
    db::Query &count = d->qcx;
    app::setSql(count, {sender ? QStringLiteral("select count(*) as expr1001 from tb_fhrxxb "
                                                "where tbyhm= :tbyhm ")
                               : QStringLiteral("select count(*) as expr1001 from tb_shrxxb "
                                                "where tbyhm= :tbyhm ")});
    count.paramByName(QStringLiteral("tbyhm")).setAsString(name);
    count.open();
    const bool known = count.fieldByName(QStringLiteral("expr1001")).asInteger() != 0;

    db::Query &q = d->qins;
    if (sender && known) {
        app::setSql(
            q, {QStringLiteral("update tb_fhrxxb set jjr= :jjr,jjrdz= :jjrdz,dh= :dh,sjhm= :sjhm,"
                               "yzbm= :yzbm,dwmc= :dwmc,strwz= :strwz,bzsm= :bzsm,sf= :sf,sq= :sq,"
                               "dq= :dq,csmc= :csmc where tbyhm= :tbyhm ")});
    } else if (sender) {
        app::setSql(q, {QStringLiteral("insert into tb_fhrxxb(jjr,jjrdz,dh,jbr,sjhm,yzbm,dwmc,"
                                       "csmc,strwz,tbyhm,bzsm,brqm,fhrsq,tbyhmpy,sf,sq,dq)"),
                        QStringLiteral(" values(:jjr,:jjrdz,:dh,:jbr,:sjhm,:yzbm,:dwmc,:csmc,"
                                       ":strwz,:tbyhm,:bzsm,:brqm,:fhrsq,:tbyhmpy,:sf,:sq,:dq )")});
    } else if (known) {
        app::setSql(
            q, {QStringLiteral("update tb_shrxxb set shr= :shr,shrdz= :shrdz,dh= :dh,sjhm= :sjhm,"
                               "dwmc= :dwmc,csmc= :csmc,yzbm= :yzbm,bzsm= :bzsm,sf= :sf,sq= :sq,"
                               "dq= :dq where tbyhm= :tbyhm ")});
    } else {
        app::setSql(q, {QStringLiteral("insert into tb_shrxxb(shr,shrdz,dh,sjhm,yzbm,dwmc,csmc,"
                                       "tbyhm,bzsm,brqm,tbyhmpy,sf,sq,dq)"),
                        QStringLiteral(" values(:shr,:shrdz,:dh,:sjhm,:yzbm,:dwmc,:csmc,:tbyhm,"
                                       ":bzsm,:brqm,:tbyhmpy,:sf,:sq,:dq )")});
    }
    Params p(q);
    p(bookColumns(book), f)("tbyhm", name);
    if (sender) {
        p("jjr", name)("strwz", kEmpty);
        if (!known)
            p("jbr", f.clerk)("brqm", kEmpty)("fhrsq", kEmpty)("tbyhmpy",
                                                               hzspell::PinyinInitials(name));
    } else {
        p("shr", name);
        if (!known)
            p("brqm", kEmpty)("tbyhmpy", hzspell::PinyinInitials(name));
    }
    q.execSQL();
    count.close();
}

namespace {

void upsertBothBooks(const WaybillFields &f)
{
    if (!f.sender.isEmpty())
        UpsertAddressBook(AddressBook::Sender, f);
    if (!f.recipient.isEmpty())
        UpsertAddressBook(AddressBook::Recipient, f);
}

} // namespace

void saveNewWaybill(const WaybillFields &f)
{
    // The serial is read inside: no other save can take it meanwhile.
    db::Connection::Transaction t(app::dbhouse()->adoacccon);
    InsertWaybill(f);
    upsertBothBooks(f);
    t.commit();
}

bool saveModifiedWaybill(const WaybillFields &f, qint64 iid, const QDateTime &entered)
{
    db::Connection::Transaction t(app::dbhouse()->adoacccon);
    if (!UpdateWaybill(f, iid, entered))
        return false;
    upsertBothBooks(f);
    t.commit();
    return true;
}

WaybillFields readListWaybill()
{
    db::Query &qy = app::dbhouse()->qy;
    WaybillFields f;
    const auto fromBook = [&](AddressBook book, const QString &name, const ColumnFields &more) {
        const auto row = readBookRow(qy, bookTable(book), name);
        const auto value = [&row](const QString &column) {
            return row ? row->value(column) : QString();
        };
        readColumns(f, bookColumns(book), value);
        readColumns(f, more, value);
    };
    fromBook(AddressBook::Sender, listText("mcdp"), {{"jbr", &WaybillFields::clerk}});
    fromBook(AddressBook::Recipient, listText("tbyhm"), {});
    // The waybill's own columns; its destination, postcode and remark win
    // over the recipient book's.
    const ColumnField listed[] = {
        {"kddh", &WaybillFields::waybillNo},
        {"gmsl", &WaybillFields::quantity},
        {"sjcjrq", &WaybillFields::date},
    };
    readColumns(f, kWaybillText, listText);
    readColumns(f, listed, listText);
    return f;
}

void openWaybillList(const QString &phone, const std::optional<QDateTime> &from,
                     const std::optional<QDateTime> &to)
{
    db::Query &q = list();
    app::setSql(
        q, {QStringLiteral("select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) ")});
    // The filter is a prefix; its own "%" and "_" stay wildcards.
    q.paramByName(QStringLiteral("sjh")).setAsString(phone + QLatin1Char('%'));
    q.paramByName(QStringLiteral("dhhm")).setAsString(phone + QLatin1Char('%'));
    if (from) {
        q.sql().add(QStringLiteral(" and sjcjrq>= :rq0 "));
        q.paramByName(QStringLiteral("rq0")).setAsDateTime(*from);
    }
    if (to) {
        q.sql().add(QStringLiteral(" and sjcjrq<= :rq1 "));
        q.paramByName(QStringLiteral("rq1")).setAsDateTime(*to);
    }
    q.sql().add(QStringLiteral(" order by iid "));
    q.open();
}

QString listText(const QString &field)
{
    return listHasRows() ? list().fieldByName(field).asString() : QString();
}

qint64 ListWaybillId()
{
    return listHasRows() ? list().fieldByName(QStringLiteral("iid")).asInteger() : 0;
}

QVector<grid::Column> waybillListColumns()
{
    const auto shown = [](const char *field, const char *caption, int width) {
        return grid::Column{QLatin1String(field), QString::fromUtf8(caption), width, true};
    };
    const auto hidden = [](const char *field, const char *caption) {
        return grid::Column{QLatin1String(field), QString::fromUtf8(caption), 80, false};
    };
    // clang-format off
    return {
        shown("tbyhm", "收件人", 70),        shown("kdmc", "快递名称", 70),
        shown("kddh", "快递单号", 100),      shown("sfdy", "打印否", 45),
        shown("sfrdz", "收货人地址", 200),   shown("sfrxm", "收货人姓名", 70),
        shown("sfrdwmc", "收件人单位名称", 110), shown("sjh", "收件人手机", 95),
        shown("dhhm", "收件人电话", 95),     shown("gmsl", "数量", 45),
        shown("weight", "重量", 45),         shown("strkdfy", "快递费用", 60),
        shown("sjcjrq", "填单日期", 80),     shown("qtsm", "收件人备注", 90),
        shown("mcdp", "寄件人", 70),         shown("fhnr", "发货内容", 90),
        hidden("sfxz", "选中"),              hidden("hbxh", "智能序号"),
        hidden("qzbz", "旗帜"),              hidden("bz", "买家备注"),
        hidden("mfbz", "卖方备注"),          hidden("ys", "颜色"),
        hidden("cm", "尽码"),                hidden("cpmc", "商品名称"),
        hidden("cpxhgg", "商品型号规格"),    hidden("hh", "商品编码"),
        hidden("sfth", "屯货"),              hidden("tcmc", "套餐名称"),
        hidden("xsdj", "销售单价"),          hidden("ddzt", "订单状态"),
        hidden("hjje", "售价"),              hidden("ddh", "订单号"),
        hidden("cjrq", "订单成交日期"),      hidden("kdps", "快递派送"),
        hidden("kdfy", "快递费用"),          hidden("zzk", "折扣"),
        hidden("iid", "iid"),
    };
    // clang-format on
}

QString shownWaybillCaption(const QString &column)
{
    for (const QVector<grid::Column> &columns : {waybillListColumns(), queryGridColumns()})
        for (const grid::Column &c : columns)
            if (c.visible && c.fieldName == column)
                return c.caption;
    return {};
}

void colourPrintedRows(grid::DBGridEh *grid)
{
    grid->setRowTextColor([grid](int row) {
        return grid->value(row, QStringLiteral("sfdy")).toBool() ? QColor(0x800080) : QColor();
    });
}

} // namespace entry
