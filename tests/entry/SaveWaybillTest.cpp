// Saving a new waybill, loading one back by a double-click, saving it
// modified, deleting it and starting a new one on the general entry page.
#include "entry/Faults.h"
#include "support/BusyWatch.h"
#include "support/ChildProcess.h"
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "core/AppConfig.h"
#include "core/Convert.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace testsupport;

namespace {

using Texts = std::initializer_list<std::pair<const char *, QString>>;

// Today as the page writes dates, the text stored and shown dates are compared with.
const QString kToday = core::dateToStr(QDate::currentDate());

// Every field of the page, as an operator fills it in.
// clang-format off
const Texts kFilled = {
    {"comjjr", "王小明"},       {"Edit1", "寄件公司"},      {"combobox1", "广东省"},
    {"combobox2", "深圳市"},    {"combobox3", "福田区"},    {"Edit3", "深南大道1号"},
    {"Edit4", "0755-1"},        {"Edit5", "13800000001"},   {"Edit16", "深圳"},
    {"Edit17", "518000"},       {"Edit18", "寄件备注"},     {"Edit8", "经办甲"},
    {"Edit6", "衣服"},          {"Edit7", ""},              {"Edit9", "2020-01-02"},
    {"Edit14", "1.5"},          {"Edit15", "12"},           {"Edit12", " SF123 "},
    {"Edit24", ""},             {"comsjr", "李大华"},       {"comcs", "杭州"},
    {"Edit2", "收件公司"},      {"combobox5", "浙江省"},    {"combobox6", "杭州市"},
    {"combobox7", "西湖区"},    {"Edit13", "文三路2号"},    {"Edit10", "0571-2"},
    {"Edit11", "13900000002"},  {"Edit19", "310000"},       {"Edit20", "放门口"},
};
// clang-format on

struct SaveRun : testsupport::EntryRun {
    // Sets str_zdkd to "无", with which a save-new raises no print question, and clears the last
    // clicked waybill, so each test starts with neither.
    SaveRun()
    {
        app::global()->str_zdkd = "无";
        app::state().LastClickedWaybillId = 0;
    }
    using testsupport::EntryRun::set;
    // Sets the fields one by one in the order given.
    void set(Texts texts) const
    {
        for (const auto &[name, t] : texts)
            set(name, t);
    }
    // Focus goes to Edit12 first, then every field of kFilled is set.
    void fill() const
    {
        focus("Edit12");
        set(kFilled);
    }
    bool enabled(const char *button) const { return w(button)->isEnabled(); }
    // Centre of a row's column 0 cell, in the viewport's coordinates where the mouse events are
    // sent.
    QPoint rowCenter(int row) const
    {
        return grid()->visualRect(grid()->displayModel()->index(row, 0)).center();
    }
    void clickRow(int row) const
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowCenter(row));
    }
    void doubleClickRow(int row) const
    {
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowCenter(row));
    }
};

QString focused()
{
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

// The shared list the entry page's grid shows; tests check its rows and current record.
db::Query &list() { return app::dbhouse()->qalldd; }

// Rows of a table as texts, in the order of entry.
QList<QHash<QString, QString>> rows(const QString &table)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select * from " + table + " order by iid");
    q.open();
    QList<QHash<QString, QString>> out;
    // Every column as text, keyed by field name, so whole tables compare with ==.
    for (int r = 0; r < q.recordCount(); ++r) {
        QHash<QString, QString> row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row.insert(q.fieldName(c), q.asString(r, c));
        out << row;
    }
    return out;
}

// Seeds a waybill with only these columns; the recipient goes into both tbyhm and sfrxm and a
// sender name into mcdp.
qint64 addWaybill(const QString &recipient, qint64 serial, const QDate &entered)
{
    return testsupport::addWaybill({{"tbyhm", recipient},
                                    {"sfrxm", recipient},
                                    {"mcdp", "旧寄件人"},
                                    {"sjh", "1"},
                                    {"dhhm", ""},
                                    {"hbxh", serial},
                                    {"sjcjrq", entered}});
}

// A column missing from the row reads as an empty string, QHash::value's default.
void expectColumns(const QHash<QString, QString> &row, Texts expected)
{
    for (const auto &[column, value] : expected)
        EXPECT_EQ(row.value(column), value) << column;
}

} // namespace

TEST(SaveNew, StoresTheWaybillAndUpdatesBothBooksWithoutTheirInitials)
{
    SaveRun r;
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // A waybill of yesterday with serial 41, so the new one's serial follows it.
    addWaybill("旧收件人", 41, yesterday);
    // spSkinButton22 opens the list the grid shows.
    r.click("spSkinButton22");
    r.fill();
    r.click("BitBtn3");
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();

    auto waybills = rows("tb_ddb");
    ASSERT_EQ(waybills.size(), 2);
    // The new waybill is the second by iid: serial 42 is one above 41, blank Edit24 is stored as
    // ddh " ", blank Edit7 as gmsl 1, " SF123 " trimmed to "SF123", and sfrdz joins province,
    // city, district and street.
    const qint64 iid = waybills[1].value("iid").toLongLong();
    // clang-format off
    expectColumns(waybills[1],
                  {{"hbxh", "42"},          {"ddh", " "},          {"sfxz", "False"},
                   {"qzbz", ""},            {"tbyhm", "李大华"},   {"dysj", ""},
                   {"kdmc", ""},            {"sfrdz", "浙江省杭州市西湖区文三路2号"},
                   {"sfsf", "浙江省"},      {"sfrxm", "李大华"},   {"bz", ""},
                   {"mfbz", ""},            {"ys", ""},            {"cm", ""},
                   {"cpmc", ""},            {"cpxhgg", ""},        {"sfth", "False"},
                   {"tcmc", ""},            {"sjh", "13900000002"}, {"dhhm", "0571-2"},
                   {"xsdj", "0"},           {"ddzt", ""},          {"gmsl", "1"},
                   {"hjje", "0"},           {"cjrq", kToday},      {"kdps", ""},
                   {"kdfy", "0"},           {"zzk", "0"},          {"kddh", "SF123"},
                   {"sjcjrq", kToday},      {"sfdy", "False"},     {"mcdp", "王小明"},
                   {"sffk", "否"},          {"sffh", "否"},        {"sfthth", "否"},
                   {"sfhf", "否"},          {"ssfl", ""},          {"sfck", "否"},
                   {"cppy", ""},            {"sfsq", "杭州市"},    {"sfdq", "西湖区"},
                   {"kdcbfy", "0"},         {"ywy", ""},           {"mjfkfs", ""},
                   {"cpcbj", "0"},          {"yzbm", "310000"},    {"qtsm", "放门口"},
                   {"dcjrq", kToday},       {"mjxz", ""},          {"hh", ""},
                   {"zrealje", "0"},        {"sfgb", "否"},        {"strkdfy", "12"},
                   {"fhnr", "衣服"},        {"weight", "1.5"},     {"xjjs", ""},
                   {"xyjs", ""},            {"sfrdwmc", "收件公司"}, {"csmc", "杭州"}});
    // clang-format on
    // The page keeps its entries with the two defaults; the date field is
    // only checked.
    EXPECT_EQ(r.text("Edit7"), "1");
    EXPECT_EQ(r.text("Edit24"), " ");
    EXPECT_EQ(r.text("Edit9"), "2020-01-02");
    // After a save-new only BitBtn3 is enabled; BitBtn2 needs a loaded waybill.
    EXPECT_FALSE(r.enabled("BitBtn2"));
    EXPECT_TRUE(r.enabled("BitBtn3"));
    // The list stands on the new waybill, its last row.
    ASSERT_EQ(list().recordCount(), 2);
    EXPECT_EQ(list().fieldByName("iid").asInteger(), iid);
    EXPECT_EQ(r.grid()->currentIndex().row(), 1);

    auto senders = rows("tb_fhrxxb");
    auto recipients = rows("tb_shrxxb");
    // One row in each book, holding the names with their initials in tbyhmpy.
    ASSERT_EQ(senders.size(), 1);
    ASSERT_EQ(recipients.size(), 1);
    // clang-format off
    expectColumns(senders[0], {{"tbyhm", "王小明"}, {"tbyhmpy", "wxm"}, {"jjr", "王小明"},
                               {"jjrdz", "深南大道1号"}, {"dh", "0755-1"}, {"sjhm", "13800000001"},
                               {"jbr", "经办甲"}, {"yzbm", "518000"}, {"dwmc", "寄件公司"},
                               {"csmc", "深圳"}, {"strwz", ""}, {"bzsm", "寄件备注"},
                               {"brqm", ""}, {"fhrsq", ""}, {"sf", "广东省"}, {"sq", "深圳市"},
                               {"dq", "福田区"}});
    expectColumns(recipients[0], {{"tbyhm", "李大华"}, {"tbyhmpy", "ldh"}, {"shr", "李大华"},
                                  {"shrdz", "文三路2号"}, {"dh", "0571-2"},
                                  {"sjhm", "13900000002"}, {"yzbm", "310000"},
                                  {"dwmc", "收件公司"}, {"csmc", "杭州"}, {"bzsm", "放门口"},
                                  {"brqm", ""}, {"sf", "浙江省"}, {"sq", "杭州市"},
                                  {"dq", "西湖区"}});
    // clang-format on

    // Saved again under the same names, with a list that ends yesterday:
    // the books are updated and keep their initials and the clerk, and the
    // default courier's print (answered No) asks about the new waybill,
    // though the list's last row is the older one.
    db::Query q(&app::dbhouse()->adoacccon);
    // Overwrites the initials in both books to see whether a second save computes them again.
    q.sql().add("update tb_fhrxxb set tbyhmpy = 'own'");
    q.execSQL();
    q.sql().clear();
    q.sql().add("update tb_shrxxb set tbyhmpy = 'own'");
    q.execSQL();
    r.set("Edit23", core::dateToStr(yesterday));
    r.click("spSkinButton22");
    r.fill();
    // A changed sender street, clerk and recipient street, and an empty date for the save to fill
    // in.
    r.set({{"Edit3", "新地址"}, {"Edit8", "经办乙"}, {"Edit13", "新街道"}, {"Edit9", ""}});
    app::global()->str_zdkd = "申通";
    // The queued No answers the print question the default courier now raises.
    r.msgs.answers = {QMessageBox::No};
    r.click("BitBtn3");
    EXPECT_EQ(r.msgs.texts(), QStringList{"您确定要打印收货人为：李大华快递单吗？"});
    EXPECT_EQ(r.text("Edit9"), kToday);

    waybills = rows("tb_ddb");
    ASSERT_EQ(waybills.size(), 3);
    // The serial follows on at 43, and sfrdz takes the new street.
    EXPECT_EQ(waybills[2].value("hbxh"), "43");
    EXPECT_EQ(waybills[2].value("sfrdz"), "浙江省杭州市西湖区新街道");
    senders = rows("tb_fhrxxb");
    recipients = rows("tb_shrxxb");
    ASSERT_EQ(senders.size(), 1);
    ASSERT_EQ(recipients.size(), 1);
    // Still one row per book: the sender's street changes, its clerk and both initials do not.
    expectColumns(senders[0], {{"jjrdz", "新地址"}, {"jbr", "经办甲"}, {"tbyhmpy", "own"}});
    expectColumns(recipients[0], {{"shrdz", "新街道"}, {"tbyhmpy", "own"}});
}

TEST(SaveNew, AFailedCheckShowsItsMessageAndWritesNothing)
{
    struct Case {
        const char *field;
        QString value;
        QString message; // empty: the conversion error of the quantity
        const char *focus;
    };
    const Case cases[] = {
        {"comjjr", "", "寄件人姓名不能为空！", "comjjr"},
        {"comsjr", "", "收件人姓名不能为空！", "comsjr"},
        {"comcs", "", "目的地不能为空！", "comcs"},
        {"Edit9", "2024-13-45", "日期格式不对！", "Edit9"},
        {"Edit9", "昨天", "日期格式不对！", "Edit9"},
        {"Edit7", "1.2.3", "", nullptr},
    };
    // One run serves every case; each case refills the page and clears the record of messages.
    SaveRun r;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toStdString());
        r.fill();
        r.set(c.field, c.value);
        // BitBtn2 is enabled by hand so the check below shows a failed check changed no button
        // state.
        r.w("BitBtn2")->setEnabled(true);
        r.msgs.clear();
        r.click("BitBtn3");
        // Each bad field raises exactly one message box, and no table gets a row.
        ASSERT_EQ(r.msgs.calls.size(), 1);
        EXPECT_TRUE(rows("tb_ddb").isEmpty());
        EXPECT_TRUE(rows("tb_fhrxxb").isEmpty());
        EXPECT_TRUE(rows("tb_shrxxb").isEmpty());
        // The page keeps what was typed: a failed save takes its defaults back.
        EXPECT_EQ(r.text("Edit24"), "");
        // Checked fields name their failure and put focus back on the field; the quantity's
        // conversion error instead contains the typed 1.2.3.
        if (c.focus) {
            EXPECT_EQ(r.msgs.lastText(), c.message);
            EXPECT_EQ(focused(), c.focus);
            // Checked before anything changes.
            EXPECT_TRUE(r.enabled("BitBtn2"));
        } else {
            EXPECT_TRUE(r.msgs.lastText().contains("1.2.3"));
        }
    }
}

TEST(Modify, DoubleClickLoadsTheWaybillAndSaveModifyRewritesIt)
{
    SaveRun r;
    r.fill();
    // A quantity and order number of its own, to see them loaded back.
    r.set({{"Edit7", "2.5"}, {"Edit24", "DD-1"}});
    r.click("BitBtn3");
    // Printed and ticked since; the books changed through another waybill.
    db::Query q(&app::dbhouse()->adoacccon);
    // Marks the waybill printed and ticked and changes both books without the page.
    for (const char *sql : {"update tb_ddb set sfdy = 1, sfxz = 1, kdmc = '申通快递'",
                            "update tb_fhrxxb set dh = '0755-9', jbr = '经办丙'",
                            "update tb_shrxxb set shrdz = '书里的街道', yzbm = '999999'"}) {
        q.sql().clear();
        q.sql().add(sql);
        q.execSQL();
    }
    // Reopening the list brings in the changed waybill.
    r.click("spSkinButton22");
    ASSERT_EQ(list().recordCount(), 1);
    const QString hbxh = rows("tb_ddb")[0].value("hbxh");
    const qint64 iid = rows("tb_ddb")[0].value("iid").toLongLong();

    // The double-click loads the waybill, enables BitBtn2 instead of BitBtn3, shows the iid in
    // Estiid and puts focus on Edit12.
    r.doubleClickRow(0);
    EXPECT_TRUE(r.enabled("BitBtn2"));
    EXPECT_FALSE(r.enabled("BitBtn3"));
    EXPECT_EQ(r.text("Estiid"), QString::number(iid));
    EXPECT_EQ(focused(), "Edit12");
    // The sender's fields and the recipient's address come from the books,
    // the rest from the waybill.
    for (const auto &[field, value] : kFilled) {
        QString expected = value;
        const QString name = field;
        if (name == "Edit4")
            expected = "0755-9";
        else if (name == "Edit8")
            expected = "经办丙";
        else if (name == "Edit13")
            expected = "书里的街道";
        else if (name == "Edit7")
            expected = "2.5";
        else if (name == "Edit9")
            expected = kToday;
        else if (name == "Edit12")
            expected = "SF123";
        else if (name == "Edit24")
            expected = "DD-1";
        EXPECT_EQ(r.text(field), expected) << field;
    }

    // Empty quantity and date, a waybill number with spaces, no order number and a new recipient
    // street.
    r.set({{"Edit7", ""}, {"Edit9", ""}, {"Edit12", " 99 "}, {"Edit24", ""}, {"Edit13", "新街道"}});
    r.msgs.clear();
    r.click("BitBtn2");
    EXPECT_EQ(r.msgs.texts(), QStringList{"修改成功！"});
    // An empty quantity becomes 0 here, where save-new used 1, and the empty date becomes today.
    EXPECT_EQ(r.text("Edit7"), "0");
    EXPECT_EQ(r.text("Edit9"), kToday);
    EXPECT_TRUE(r.enabled("BitBtn2"));
    // The serial, print and tick flags are kept, kdmc is emptied, " 99 " is stored untrimmed and
    // ddysj takes today.
    const auto row = rows("tb_ddb").value(0);
    // clang-format off
    expectColumns(row, {{"hbxh", hbxh}, {"sfdy", "True"}, {"sfxz", "True"}, {"kdmc", ""},
                        {"gmsl", "0"}, {"kddh", " 99 "}, {"ddh", ""}, {"sjcjrq", kToday},
                        {"ddysj", kToday}, {"sfrdz", "浙江省杭州市西湖区新街道"},
                        {"tbyhm", "李大华"}, {"mcdp", "王小明"}});
    // clang-format on
    // Dates are stored as date values, the print-date text as date and time.
    EXPECT_EQ(testsupport::storedText("tb_ddb", "cjrq", iid), kToday + " 00:00:00");
    // dysj holds today followed by a time of day.
    EXPECT_TRUE(QRegularExpression("^" + kToday + " \\d{1,2}:\\d\\d:\\d\\d$")
                    .match(row.value("dysj"))
                    .hasMatch())
        << row.value("dysj").toStdString();
    // The recipient book takes the page's street and postcode over the values set in the book and
    // keeps its initials; the sender book keeps the phone and clerk the page loaded from it.
    expectColumns(rows("tb_shrxxb").value(0),
                  {{"shrdz", "新街道"}, {"yzbm", "310000"}, {"tbyhmpy", "ldh"}});
    expectColumns(rows("tb_fhrxxb").value(0), {{"jbr", "经办丙"}, {"dh", "0755-9"}});

    // 新填写快递单: No changes nothing; Yes starts a new waybill with every
    // look-up list unfiltered.
    r.msgs.clear();
    // With No the page stays as it was, still modifying.
    r.msgs.answers = {QMessageBox::No};
    r.click("spSkinButton2");
    EXPECT_EQ(r.msgs.texts(), QStringList{"您确定要新填写一张快递单吗？"});
    EXPECT_TRUE(r.enabled("BitBtn2"));
    EXPECT_EQ(r.text("Edit12"), " 99 ");
    // The second press starts a new waybill: BitBtn3 enabled, every field empty but the date,
    // focus on Edit12.
    r.click("spSkinButton2");
    EXPECT_FALSE(r.enabled("BitBtn2"));
    EXPECT_TRUE(r.enabled("BitBtn3"));
    EXPECT_EQ(focused(), "Edit12");
    for (const auto &[field, value] : kFilled)
        EXPECT_EQ(r.text(field), QString(field) == QLatin1String("Edit9") ? kToday : "") << field;
    // Estiid still shows the last loaded iid.
    EXPECT_EQ(r.text("Estiid"), QString::number(iid));
    const int regions = int(rows("tb_csmcb").size());
    app::Tdbhouse *d = app::dbhouse();
    // Each region look-up holds every row of tb_csmcb, unfiltered by the earlier province and
    // city.
    for (db::Query *lookup : {&d->qdms, &d->qdmss, &d->qdmdqs, &d->qmd})
        EXPECT_EQ(lookup->recordCount(), regions);
    EXPECT_FALSE(d->qsr.isOpen()); // read by the first drop-down
    r.box("comjjr")->showPopup();
    // Opening the sender box's drop-down fills qsr with the whole sender book, here its one row.
    EXPECT_EQ(d->qsr.recordCount(), 1);
    EXPECT_EQ(d->qsr.sql().text(), "select * from tb_fhrxxb");
    r.box("comjjr")->hidePopup();
    // The list is left as it was.
    EXPECT_EQ(list().recordCount(), 1);
}

TEST(Modify, UpdatesTheLoadedWaybillAndReturnsToTheRowLastClicked)
{
    SaveRun r;
    const QDate today = QDate::currentDate();
    const qint64 ids[] = {addWaybill("甲", 1, today), addWaybill("乙", 2, today),
                          addWaybill("丙", 3, today)};
    r.click("spSkinButton22");
    // A double-click loads the first waybill and records its id as last clicked; a single click on
    // row 2 records another without loading it.
    r.doubleClickRow(0);
    EXPECT_EQ(app::state().LastClickedWaybillId, ids[0]);
    r.clickRow(2);
    EXPECT_EQ(app::state().LastClickedWaybillId, ids[2]);
    r.set({{"comsjr", "丁"}, {"comcs", "杭州"}});
    // The save rewrites the loaded waybill, not the last clicked one, and the list then stands on
    // the last clicked.
    r.click("BitBtn2");
    EXPECT_EQ(r.msgs.lastText(), "修改成功！");
    const auto waybills = rows("tb_ddb");
    EXPECT_EQ(waybills[0].value("tbyhm"), "丁");
    EXPECT_EQ(waybills[1].value("tbyhm"), "乙");
    EXPECT_EQ(waybills[2].value("tbyhm"), "丙");
    EXPECT_EQ(list().fieldByName("iid").asInteger(), ids[2]);
}

TEST(Delete, AsksThenRemovesOnlyTheCurrentWaybillWhichCannotBeModifiedAfterwards)
{
    SaveRun r;
    const QDate today = QDate::currentDate();
    const qint64 ids[] = {addWaybill("甲", 1, today), addWaybill("乙", 2, today),
                          addWaybill("丙", 3, today)};
    r.click("spSkinButton22");
    r.doubleClickRow(1);
    // With No nothing is deleted and the page keeps the waybill.
    r.msgs.answers = {QMessageBox::No};
    r.click("spSkinButton4");
    EXPECT_EQ(r.msgs.texts(), QStringList{"您确定要删除收货人姓名为乙快递单吗？"});
    EXPECT_EQ(rows("tb_ddb").size(), 3);
    EXPECT_EQ(r.text("comsjr"), "乙");

    // The second press deletes only the loaded second waybill; the list moves to the next, ids[2],
    // and the page is emptied with today's date.
    r.click("spSkinButton4");
    auto waybills = rows("tb_ddb");
    ASSERT_EQ(waybills.size(), 2);
    EXPECT_EQ(waybills[0].value("iid").toLongLong(), ids[0]);
    EXPECT_EQ(waybills[1].value("iid").toLongLong(), ids[2]);
    EXPECT_EQ(list().fieldByName("iid").asInteger(), ids[2]);
    EXPECT_EQ(r.text("comsjr"), "");
    EXPECT_EQ(r.text("Edit9"), kToday);
    // Still in modification mode on the deleted waybill: saving it again
    // would update nothing, so it writes nothing at all.
    EXPECT_TRUE(r.enabled("BitBtn2"));
    r.fill();
    r.msgs.clear();
    r.click("BitBtn2");
    // The save finds no waybill to rewrite and says so, writing neither the waybill nor the books.
    EXPECT_EQ(r.msgs.texts(), QStringList{"请先双击下面的网格选择一条要修改的记录！"});
    EXPECT_EQ(rows("tb_ddb"), waybills);
    EXPECT_TRUE(rows("tb_fhrxxb").isEmpty());
    EXPECT_TRUE(rows("tb_shrxxb").isEmpty());
}

TEST(Modify, NeedsBothNamesAndALoadedWaybill)
{
    SaveRun r;
    struct Case {
        Texts texts;
        QString message;
    };
    const Case cases[] = {
        {{{"comjjr", ""}}, "信息不全不能修改！"},
        {{{"comsjr", ""}}, "信息不全不能修改！"},
        {{}, "请先双击下面的网格选择一条要修改的记录！"},
    };
    // One stored waybill and none loaded, so the third case reaches the check for a loaded
    // waybill.
    addWaybill("甲", 1, QDate::currentDate());
    r.click("spSkinButton22");
    const auto before = rows("tb_ddb");
    for (const Case &c : cases) {
        r.fill();
        r.set(c.texts);
        // BitBtn2 forced on so the save runs without a double-click.
        r.w("BitBtn2")->setEnabled(true);
        r.msgs.clear();
        r.click("BitBtn2");
        EXPECT_EQ(r.msgs.texts(), QStringList{c.message});
        // No case changes the waybills or the recipient book.
        EXPECT_EQ(rows("tb_ddb"), before);
        EXPECT_TRUE(rows("tb_shrxxb").isEmpty());
    }
}

// Another program holds the database: the press waits with the wait window
// shown, then says which program holds it; once it is let go, one press
// stores the waybill once.
TEST(SaveCommands, ADatabaseHeldByAnotherProgramIsWaitedForThenNamed)
{
    SaveRun r;
    r.fill();
    const QString db = core::databasePath();
    // Keeps the database held, as another program would, until release().
    testsupport::DatabaseHolder holder(db);
    ASSERT_TRUE(holder.held());
    {
        // Watches whether the wait window is shown during the press and gone after it.
        testsupport::BusyWatch busy(800);
        r.click("BitBtn3");
        EXPECT_TRUE(busy.shownAndOver());
    }
    ASSERT_EQ(r.msgs.calls.size(), 1);
    EXPECT_EQ(r.msgs.calls[0].kind, ui::MsgKind::Error);
    // The error names the database file path.
    EXPECT_EQ(r.msgs.lastText(), "数据库 " + db + " 正被另一个程序使用，请关闭那个程序后再试.");

    // Once released, one press stores exactly one waybill, serial 1.
    ASSERT_TRUE(holder.release());
    r.msgs.clear();
    r.click("BitBtn3");
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
    const auto waybills = rows("tb_ddb");
    ASSERT_EQ(waybills.size(), 1);
    expectColumns(waybills[0], {{"tbyhm", "李大华"}, {"hbxh", "1"}});
}

TEST(SaveCommands, AWriteThatFailsStoresNothingOfTheCommandAndThePressCanBeRepeated)
{
    struct Case {
        const char *name;
        bool modify;         // 修改保存 of a loaded waybill, else 新增保存
        bool knownRecipient; // the recipient is in the book (its row is updated)
        // The write InjectedFault makes fail, as trigger timing and table.
        const char *fault;
    };
    const Case cases[] = {
        {"new, sender book insert", false, false, "BEFORE INSERT ON tb_fhrxxb"},
        {"new, recipient book insert", false, false, "BEFORE INSERT ON tb_shrxxb"},
        {"new, recipient book update", false, true, "BEFORE UPDATE ON tb_shrxxb"},
        {"modify, sender book insert", true, false, "BEFORE INSERT ON tb_fhrxxb"},
        {"modify, recipient book insert", true, false, "BEFORE INSERT ON tb_shrxxb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveRun r;
        // One waybill already stored: the one a modify loads, and the reason a new one gets serial
        // 2.
        const qint64 old = addWaybill("甲", 1, QDate::currentDate());
        // With the recipient already in the book, a save updates that row instead of inserting
        // one.
        if (c.knownRecipient) {
            db::Query q(&app::dbhouse()->adoacccon);
            q.sql().add("insert into tb_shrxxb(tbyhm, shrdz) values('李大华', '旧街道')");
            q.execSQL();
        }
        r.click("spSkinButton22");
        if (c.modify)
            r.doubleClickRow(0);
        r.fill();
        r.set("Edit9", ""); // each save fills it in by itself
        const char *button = c.modify ? "BitBtn2" : "BitBtn3";
        const QStringList tables{"tb_ddb", "tb_fhrxxb", "tb_shrxxb"};
        // Every table's rows before the first press.
        QList<QList<QHash<QString, QString>>> before;
        for (const QString &t : tables)
            before << rows(t);

        InjectedFault fault(c.fault);
        // A full disk: every press shows the error and stores nothing.
        for (int press = 0; press < 5; ++press) {
            r.msgs.clear();
            r.click(button);
            ASSERT_EQ(r.msgs.calls.size(), 1);
            EXPECT_EQ(r.msgs.calls[0].kind, ui::MsgKind::Error);
            EXPECT_TRUE(r.msgs.lastText().contains(InjectedFault::message()));
            for (int t = 0; t < tables.size(); ++t)
                EXPECT_EQ(rows(tables[t]), before[t]) << tables[t].toStdString();
            // The page and the list as before the press.
            EXPECT_EQ(r.text("Edit7"), "");
            EXPECT_EQ(r.text("Edit24"), "");
            EXPECT_EQ(r.text("Edit9"), "");
            ASSERT_EQ(list().recordCount(), 1);
            EXPECT_EQ(list().fieldByName("tbyhm").asString(), "甲");
        }
        EXPECT_TRUE(integrityOk());

        // Room on the disk again: one press stores the waybill and both books.
        fault.remove();
        r.msgs.clear();
        r.click(button);
        // Save-new stores silently; modify shows its one success message.
        EXPECT_EQ(r.msgs.texts(), c.modify ? QStringList{"修改成功！"} : QStringList{});
        const auto waybills = rows("tb_ddb");
        ASSERT_EQ(waybills.size(), c.modify ? 1 : 2);
        const auto &saved = waybills.last();
        // Modify rewrites the loaded waybill, keeping its serial 1; save-new adds one with serial
        // 2.
        EXPECT_EQ(saved.value("iid").toLongLong() == old, c.modify);
        expectColumns(saved,
                      {{"tbyhm", "李大华"}, {"mcdp", "王小明"}, {"hbxh", c.modify ? "1" : "2"}});
        ASSERT_EQ(rows("tb_fhrxxb").size(), 1);
        ASSERT_EQ(rows("tb_shrxxb").size(), 1);
        // The recipient's street is the page's, replacing the old one where the book already had
        // the recipient.
        EXPECT_EQ(rows("tb_shrxxb")[0].value("shrdz"), "文三路2号");
        // The list holds every stored waybill.
        EXPECT_EQ(list().recordCount(), waybills.size());
    }
}
