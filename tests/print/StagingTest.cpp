// The staging statement against the way the staging table was filled
// before it: per waybill the sender looked up by name and an insert of the
// list row's values. Both stage the same list, for every column set and
// both kinds of job, from waybills with Chinese texts, NULLs, quantities of
// every form, a sender the book lacks and names the book holds twice.
#include "PrintFixture.h"

#include "app/DataModule.h"
#include "db/Query.h"
#include "print/PrintCommands.h"
#include "print/Staging.h"
#include "support/TestData.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace printtest;
using print::FieldSet;
using print::PrintJob;

namespace {

// Where the old staging took each staged column from: "w.<column>" the
// list row's text, "s.<column>" the sender's book row; the others by name.
// clang-format off
const std::pair<const char *, const char *> kSources[] = {
    {"tbyhm", "w.tbyhm"},     {"sjcjrq", "date"},       {"kddh", "w.kddh"},
    {"kdmc", "w.kdmc"},       {"sfrdz", "w.sfrdz"},     {"sfsf", "w.sfsf"},
    {"sfsq", "w.sfsq"},       {"sfdq", "w.sfdq"},       {"sfrxm", "w.sfrxm"},
    {"sjh", "w.sjh"},         {"dhhm", "w.dhhm"},       {"hbxh", "serial"},
    {"fhrxm", "s.jjr"},       {"fhrdz", "s.jjrdz"},     {"fhrsjhm", "s.sjhm"},
    {"fhrdhhm", "s.dh"},      {"fhrq", "fhrq"},         {"fhrdw", "s.dwmc"},
    {"ddh", "ddh"},           {"fhjbr", "s.jbr"},       {"fhnr", "w.fhnr"},
    {"zsl", "w.gmsl"},        {"xjjs", "w.xjjs"},       {"xyjs", "w.xyjs"},
    {"strkdfy", "w.strkdfy"}, {"sfrdwmc", "w.sfrdwmc"}, {"weight", "w.weight"},
    {"fhrsq", "s.csmc"},      {"brqm", "s.bzsm"},       {"yzbm", "w.yzbm"},
    {"fhryzbm", "s.yzbm"},
};
// clang-format on

// The insert statement of a set as the staging ran it before.
QStringList oldInsertLines(FieldSet set)
{
    QString line2 = "fhrdz,fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,"
                    "sfrdwmc,weight";
    QString line4 = " :fhrdz,:fhrsjhm,:fhrdhhm,:fhrq,:fhrdw,:ddh,:fhjbr,:fhnr,:zsl,:xjjs,:xyjs,"
                    ":strkdfy,:sfrdwmc,:weight";
    if (set != FieldSet::BasicFieldSet) {
        line2 += ",fhrsq,brqm";
        line4 += ",:fhrsq,:brqm";
    }
    if (set == FieldSet::PostcodeFieldSet) {
        line2 += ",yzbm,fhryzbm";
        line4 += ",:yzbm,:fhryzbm";
    }
    return {"insert into tb_fhzb(tbyhm,sjcjrq,kddh,kdmc,sfrdz,sfsf,sfsq,sfdq,sfrxm,sjh,dhhm,hbxh,"
            "fhrxm, ",
            line2 + " )",
            " values(:tbyhm,:sjcjrq,:kddh,:kdmc,:sfrdz,:sfsf,:sfsq,:sfdq,:sfrxm,:sjh,:dhhm,:hbxh,"
            ":fhrxm,",
            line4 + " )"};
}

// Stages the ticked rows of the list, in its order, as it was done before:
// the sender's book row looked up by name, then an insert of the list
// row's values read through the list.
void stageTheOldWay(FieldSet set, PrintJob job)
{
    db::Connection &conn = app::dbhouse()->adoacccon;
    const db::Query &l = list();
    db::Query sender(&conn), insert(&conn);
    sender.sql().add("select * from tb_fhrxxb where tbyhm= :tbyhm  ");
    for (const QString &line : oldInsertLines(set))
        insert.sql().add(line);
    const int columns = set == FieldSet::BasicFieldSet        ? 27
                        : set == FieldSet::SenderCityFieldSet ? 29
                                                              : 31;
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    for (int pos = 0; pos < l.recordCount(); ++pos) {
        if (!l.value(pos, l.fieldIndex("sfxz")).toBool())
            continue;
        sender.close();
        sender.paramByName("tbyhm").setAsString(l.asString(pos, l.fieldIndex("mcdp")));
        sender.open();
        const QVariant entered = l.value(pos, l.fieldIndex("sjcjrq"));
        const QDateTime enteredDate =
            entered.isNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : entered.toDateTime();
        for (int i = 0; i < columns; ++i) {
            const QString column = kSources[i].first, source = kSources[i].second;
            db::Param p = insert.paramByName(column);
            if (source.startsWith("w."))
                p.setAsString(l.asString(pos, l.fieldIndex(source.mid(2))));
            else if (source.startsWith("s."))
                p.setAsString(sender.fieldByName(source.mid(2)).asString());
            else if (source == "date")
                p.setAsDateTime(enteredDate);
            else if (source == "serial") {
                const QVariant v = l.value(pos, l.fieldIndex("hbxh"));
                p.setAsInteger(v.isNull() ? 0 : v.toLongLong());
            } else if (source == "fhrq")
                p.setAsDateTime(job == PrintJob::Batch ? enteredDate : today);
            else
                p.setAsString(job == PrintJob::Batch ? l.asString(pos, l.fieldIndex("ddh"))
                                                     : QString());
        }
        insert.execSQL();
    }
}

// Stages the ticked rows of the list, in its order, with the staging
// statement.
void stageTheNewWay(FieldSet set, PrintJob job)
{
    print::Stager stager(set, job);
    const db::Query &l = list();
    for (int pos = 0; pos < l.recordCount(); ++pos)
        if (l.value(pos, l.fieldIndex("sfxz")).toBool())
            stager.stage(l.value(pos, l.fieldIndex("iid")).toLongLong());
    stager.finish();
}

// The staged rows in staging order, every column as the database holds it
// (its type shows: 'text', numbers bare, NULL).
QStringList stagedAsStored()
{
    QStringList quoted;
    for (const auto &[column, source] : kSources)
        quoted << QStringLiteral("quote(%1)").arg(column);
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select " + quoted.join(" || '|' || ") + " from tb_fhzb order by iid");
    q.open();
    QStringList rows;
    for (int p = 0; p < q.recordCount(); ++p)
        rows << q.asString(p, 0);
    return rows;
}

template <typename Stage>
QStringList staged(Stage stage)
{
    db::Connection::Transaction t(app::dbhouse()->adoacccon);
    print::emptyStaging();
    stage();
    t.commit();
    return stagedAsStored();
}

// Waybills whose staging shows every conversion, listed in an order that
// is not the order of entry.
void listAwkwardWaybills()
{
    using testsupport::insertRow;
    const QDateTime monday(QDate(2024, 5, 6), QTime(9, 30, 5));
    const QVariant null;
    // The sender book: 王小明 twice (the first row counts), a name in
    // other letter case, and a nameless row that a waybill without a
    // sender name finds.
    // clang-format off
    for (const auto &[name, company] : {std::pair<QVariant, QString>{"王小明", "小明商行"},
                                         {"王小明", "第二个王小明"}, {"ABC", "大写公司"},
                                         {"", "无名的寄件人"}})
        insertRow("tb_fhrxxb", {{"tbyhm", name}, {"jjr", name}, {"dwmc", company},
                                {"jjrdz", "上海市徐汇区漕溪北路1号"}, {"sjhm", "13900001111"},
                                {"dh", null}, {"jbr", "经办人"}, {"csmc", "上海"},
                                {"bzsm", null}, {"yzbm", "200030"}});
    struct W { int hbxh; QVariant sender, quantity, entered, recipient, order; bool ticked; };
    const W waybills[] = {
        {1, "王小明", 2.0, monday, "张三", "DD001", true},
        {2, "无名氏", 2.5, monday.addDays(-1), "李四", null, true},   // not in the book
        {3, null, null, null, null, null, true},                      // NULLs
        {4, "abc", 0.1, monday, "王五", "", true},                    // the book's ABC
        {5, "王小明", 1e-5, monday, "赵六", "DD005", true},
        {9, "王小明", 3.0, monday, "吴十", "DD009", false},           // not ticked
        {6, "王小明", 123456789012345678.0, monday, "钱七", "DD006", true},
        {7, "王小明", 1.0 / 3, monday, "孙八", "DD007", true},
        {8, "王小明", -0.5, monday, "周九", "DD008", true},
    };
    // clang-format on
    for (const W &w : waybills)
        testsupport::addWaybill({{"hbxh", w.hbxh},
                                 {"mcdp", w.sender},
                                 {"gmsl", w.quantity},
                                 {"sjcjrq", w.entered},
                                 {"tbyhm", w.recipient},
                                 {"sfrxm", w.recipient},
                                 {"sfrdz", w.hbxh == 3 ? null : QVariant("北京市朝阳区建国路88号")},
                                 {"kddh", QString("KD%1").arg(w.hbxh)},
                                 {"ddh", w.order},
                                 {"fhnr", "衣服"},
                                 {"yzbm", w.hbxh == 3 ? null : QVariant("100020")},
                                 {"sfxz", w.ticked}});
    // A waybill whose serial was stored as a fraction.
    exec("update tb_ddb set hbxh = 8.5 where hbxh = 8");
    // Every waybill, the one without an entry date too.
    app::setSql(list(), {"select * from tb_ddb where hbxh> :n ", " order by iid "});
    list().paramByName("n") = 0;
    list().open();
    list().sortBy({{list().fieldIndex("tbyhm"), false}});
}

} // namespace

TEST(Staging, EveryColumnSetStagesWhatTheLookUpAndInsertStagedBefore)
{
    PrintFixture f;
    listAwkwardWaybills();
    const FieldSet sets[] = {FieldSet::BasicFieldSet, FieldSet::SenderCityFieldSet,
                             FieldSet::PostcodeFieldSet};
    for (FieldSet set : sets) {
        for (PrintJob job : {PrintJob::Single, PrintJob::Batch}) {
            SCOPED_TRACE(testing::Message() << "set " << int(set) << ", job " << int(job));
            const QStringList before = staged([&] { stageTheOldWay(set, job); });
            ASSERT_EQ(before.size(), 8);
            EXPECT_EQ(staged([&] { stageTheNewWay(set, job); }), before);
        }
    }
    // The command itself, on the same list.
    const QStringList before =
        staged([] { stageTheOldWay(FieldSet::PostcodeFieldSet, PrintJob::Batch); });
    ASSERT_TRUE(print::stageSelectedWaybills(print::courierTable()[13]));
    EXPECT_EQ(stagedAsStored(), before);

    // What the reference holds, in the list's order (recipients by pinyin,
    // descending; no name last): the first book row of a name the book
    // holds twice, empty texts for a sender the book lacks, the nameless
    // book row for a waybill without a sender name, the quantity as the
    // lists show it, a serial stored as a fraction rounded.
    const QVector<Row> rows = f.stagedRows();
    QStringList serials, companies, quantities;
    for (const Row &r : rows) {
        serials << r["hbxh"].toString();
        companies << r["fhrdw"].toString();
        quantities << r["zsl"].toString();
    }
    EXPECT_EQ(serials, QStringList({"9", "5", "1", "4", "7", "6", "2", "3"}));
    EXPECT_EQ(companies, QStringList({"小明商行", "小明商行", "小明商行", "大写公司", "小明商行",
                                      "小明商行", "", "无名的寄件人"}));
    EXPECT_EQ(quantities, QStringList({"-0.5", "1E-5", "2", "0.1", "0.333333333333333",
                                       "1.23456789012346E17", "2.5", ""}));
    EXPECT_EQ(rows[7]["sjcjrq"].toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
        << "a missing entry date";
}
