// The query page: its set-up when entered by the tab, the criteria and the
// ticks of a query, the select-all box, the tick column of its grid, the
// date checks, the date buttons and the criteria reset.
#include "entry/Faults.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "entry/QueryPage.h"
#include "grid/DBGridEh.h"

#include <QApplication>
#include <QBrush>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

using namespace testsupport;

namespace {

using Ids = QList<qint64>;

// One waybill seeded by QueryRun; its position in kWaybills, counted from 1, becomes hbxh and the
// number in KD<n> and DD<n>, and the tests take it as the iid too.
struct Waybill {
    const char *name; // sfrxm and tbyhm; nullptr for NULL
    const char *company;
    const char *mobile;
    const char *phone;
    const char *province;
    const char *city;
    // The entry date sjcjrq is today minus this many days: 0 is today, 30 the first day of the
    // page's default range, 31 one day before it and -1 tomorrow, so waybills 5 and 9 fall outside
    // the default query.
    int daysAgo;
    // Stored as sfxz; printed is stored as sfdy, which the grid draws in a colour of its own.
    bool ticked;
    bool printed;
};

// iid 1 to 10, kddh KD<iid>, ddh DD<iid>.
const Waybill kWaybills[] = {
    {"张三", "华为技术", "13800000001", "010-88888888", "广东省", "深圳市", 0, false, false},
    {"张四", "华润万家", "13700000002", "13800000001", "广东省", "广州市", 1, false, true},
    {"李四", "腾讯科技", "13900000003", "0755-3", "广东省", "深圳市", 10, false, false},
    {"王五", "华为技术", "13600000004", "021-4", "北京市", "北京市", 30, false, false},
    {"赵六", "阿里巴巴", "13500000005", "0571-5", "浙江省", "杭州市", 31, true, false},
    {nullptr, "无名公司", "13800000001", "", "广东省", "深圳市", 0, false, false},
    {"张三丰", "武当派", "13300000007", "", "湖北省", "十堰市", 5, false, false},
    {"孙七", "华联超市", "13200000008", "", "上海市", "上海市", 2, true, false},
    {"周八", "京东物流", "13100000009", "", "北京市", "北京市", -1, false, false},
    {"吴九", nullptr, "13000000010", "", nullptr, nullptr, 3, false, false},
};
// The iids whose ticked flag is set above, entries 5 and 8; tests restore exactly these ticks
// before a case so each case starts alike.
const Ids kTickedAtStart = {5, 8};

// Formats through core::dateToStr, the same text the page puts in its date edits, so edits and
// expectations compare as text.
QString daysAgo(int n) { return core::dateToStr(QDate::currentDate().addDays(-n)); }

// A nullptr becomes a null QVariant, so the column is stored as NULL and not as an empty string.
QVariant textOrNull(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

// The data module's shared qalldd query, whose rows the query page's grid shows; tests read and
// reopen it directly.
db::Query &list() { return app::dbhouse()->qalldd; }

// Runs the statement on a query of its own over the shared connection and collects iid in row
// order, so list() and its cursor are left as they are.
Ids ids(const QString &statement)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(statement);
    q.open();
    Ids out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName("iid").asInteger();
    return out;
}

// Ordered by iid so the result compares directly with a sorted Ids such as unite() returns.
Ids tickedInDb() { return ids("select iid from tb_ddb where sfxz=1 order by iid"); }

// One update rewrites sfxz on every row to whether its iid is in on, so ticks not named are
// cleared; for {5, 8} the statement is "update tb_ddb set sfxz = (iid in (5,8))".
void setTicksInDb(const Ids &on)
{
    QStringList keys;
    for (qint64 k : on)
        keys << QString::number(k);
    app::dbhouse()->adoacccon.execScript("update tb_ddb set sfxz = (iid in (" + keys.join(',')
                                         + "))");
}

// Reads iid in list()'s present row order, which follows a local grid sort and not only the
// statement's order by.
Ids listed()
{
    Ids out;
    const int c = list().fieldIndex("iid");
    for (int p = 0; p < list().recordCount(); ++p)
        out << list().value(p, c).toLongLong();
    return out;
}

// Sorts and drops repeats so two lists compare as sets, e.g. {8, 5, 5} gives {5, 8}.
Ids sorted(Ids a)
{
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

// Union as a sorted list without repeats: unite({1, 2, 8}, {5, 8}) gives {1, 2, 5, 8}.
Ids unite(const Ids &a, const Ids &b) { return sorted(a + b); }

// Sorted so the check does not depend on the order the box was filled in; an empty entry sorts
// first.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    out.sort();
    return out;
}

// Empty when no widget has focus, so a comparison then fails with an empty name.
QString focused()
{
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

// The program with the ten waybills, its window active so that focus moves.
struct QueryRun {
    // Records every message box the program raises, with its kind and text; tests clear it before
    // the step they check.
    MsgRecorder msgs;
    RunningProgram run;
    app::TFormmain *main = nullptr;
    entry::QueryPage *page = nullptr;

    // Opens the program, then stores the ten waybills in kWaybills order, each name going into
    // both tbyhm and sfrxm.
    QueryRun()
    {
        main = run.program().mainWindow();
        page = main->queryPage();
        int i = 0;
        for (const Waybill &w : kWaybills) {
            ++i;
            testsupport::addWaybill({{"hbxh", i},
                                     {"tbyhm", textOrNull(w.name)},
                                     {"sfrxm", textOrNull(w.name)},
                                     {"sfrdwmc", textOrNull(w.company)},
                                     {"sjh", textOrNull(w.mobile)},
                                     {"dhhm", textOrNull(w.phone)},
                                     {"kddh", QString("KD%1").arg(i)},
                                     {"ddh", QString("DD%1").arg(i)},
                                     {"sfsf", textOrNull(w.province)},
                                     {"sfsq", textOrNull(w.city)},
                                     {"sfdy", w.printed},
                                     {"sfxz", w.ticked},
                                     {"sjcjrq", QDate::currentDate().addDays(-w.daysAgo)}});
        }
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    }

    // Looks the widget up by object name below the page; a missing one fails the test with its
    // name and the caller gets nullptr.
    template <typename T = QWidget>
    T *w(const char *name) const
    {
        T *found = page->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    grid::DBGridEh *grid() const { return page->DBGridEh3(); }

    // Clicks tab 1 with a real mouse event, as an operator would, so the page's set-up on entering
    // runs; the ASSERT stops only this helper, not the calling test.
    void enterByTab() const
    {
        QTabBar *bar = main->PageControl1()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        ASSERT_EQ(main->PageControl1()->currentWidget(), main->Tabcx());
    }
    // Presses the page's query button, which reads the criteria and date edits as they stand.
    void query() const { w<QPushButton>("spSkinButton14")->click(); }
};

} // namespace

TEST(QueryPage, EnteringByTheTabTicksTheListAndFillsTheChoices)
{
    QueryRun r;
    // The general page's list: every waybill up to iid 6.
    app::setSql(list(), {"select * from tb_ddb where iid<= 6 ", " order by iid "});
    list().open();
    // A cursor away from the top and stale criteria, to see entering reset them.
    list().setCurrentRow(4);
    r.edit("edit66")->setText("x");
    r.w<QComboBox>("ComboBox4")->setEditText("浙江省");
    ASSERT_FALSE(r.w<QCheckBox>("cbb1")->isChecked());

    r.enterByTab();
    // Entering ticks every listed row, 1 to 6, and keeps the tick of 8, which is not listed; 5 was
    // ticked already.
    EXPECT_EQ(tickedInDb(), (Ids{1, 2, 3, 4, 5, 6, 8}));
    EXPECT_EQ(listed(), (Ids{1, 2, 3, 4, 5, 6})); // no query ran
    // The cursor goes back to the first row.
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_TRUE(r.w<QCheckBox>("cbb1")->isChecked());
    // A NULL province or city is an empty entry; the text stays empty.
    auto *province = r.w<QComboBox>("ComboBox4");
    auto *city = r.w<QComboBox>("ComboBox8");
    // The choices come from all ten waybills, not only the six listed: 湖北省 is only on waybill 7
    // and 上海市 only on waybill 8.
    EXPECT_EQ(items(province), (QStringList{"", "上海市", "北京市", "广东省", "浙江省", "湖北省"}));
    EXPECT_EQ(items(city),
              (QStringList{"", "上海市", "北京市", "十堰市", "广州市", "杭州市", "深圳市"}));
    EXPECT_EQ(province->currentText(), "");
    EXPECT_EQ(city->currentText(), "");
    // The dates are reset to their default range, 30 days back to today, whatever was typed
    // before.
    EXPECT_EQ(r.edit("edit66")->text(), daysAgo(30));
    EXPECT_EQ(r.edit("edit67")->text(), daysAgo(0));
    EXPECT_EQ(focused(), "DBGridEh3");
    // Focus lands on the grid in column 2, the one with this header.
    EXPECT_EQ(r.grid()->currentIndex().column(), 2);
    EXPECT_EQ(r.grid()->displayModel()->headerData(2, Qt::Horizontal).toString(), "收件人单位名称");
    // Entering raises no message box.
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(QueryPage, EachQueryListsAndTicksExactlyWhatItsStatementSelects)
{
    QueryRun r;
    r.enterByTab();
    const struct {
        const char *how;
        const char *name, *phone, *kddh, *ddh, *province, *city, *company;
        int from, to; // days ago
        Ids want;
    } cases[] = {
        // A NULL name is never found; the bounds hold whole days.
        {"dates only", "", "", "", "", "", "", "", 30, 0, {1, 2, 3, 4, 7, 8, 10}},
        {"name prefix", "张", "", "", "", "", "", "", 30, 0, {1, 2, 7}},
        {"company prefix", "", "", "", "", "", "", "华", 30, 0, {1, 2, 4, 8}},
        {"mobile or phone", "", "13800000001", "", "", "", "", "", 30, 0, {1, 2}},
        {"phone is exact", "", "138", "", "", "", "", "", 30, 0, {}},
        {"waybill number", "", "", "KD3", "", "", "", "", 30, 0, {3}},
        {"order number", "", "", "", "DD7", "", "", "", 30, 0, {7}},
        {"province and city", "", "", "", "", "广东省", "深圳市", "", 30, 0, {1, 3}},
        {"city is exact", "", "", "", "", "", "深圳", "", 30, 0, {}},
        {"date range", "", "", "", "", "", "", "", 10, 1, {2, 3, 7, 8, 10}},
        {"several", "张", "", "", "", "广东省", "", "华", 30, 0, {1, 2}},
        {"several, one day", "张", "", "", "", "广东省", "", "华", 1, 1, {2}},
    };
    // Each case starts from the ticks {5, 8} and an empty message record, so ticks and messages of
    // one case do not carry into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        setTicksInDb(kTickedAtStart);
        r.msgs.clear();
        r.edit("edit61")->setText(c.name);
        r.edit("edit62")->setText(c.phone);
        r.edit("edit63")->setText(c.kddh);
        r.edit("edit64")->setText(c.ddh);
        r.w<QComboBox>("ComboBox4")->setEditText(c.province);
        r.w<QComboBox>("ComboBox8")->setEditText(c.city);
        r.edit("edit65")->setText(c.company);
        // Both bounds are whole days: from 10 to 1 takes waybills 2, 3, 7, 8 and 10, entered 1,
        // 10, 5, 2 and 3 days ago.
        r.edit("edit66")->setText(daysAgo(c.from));
        r.edit("edit67")->setText(daysAgo(c.to));
        r.query();
        ASSERT_TRUE(list().isOpen());
        // For "mobile or phone", 13800000001 is waybill 1's mobile and waybill 2's phone; waybill
        // 6 has the same mobile but a NULL name and is not found.
        EXPECT_EQ(listed(), c.want);
        // Ticks outside the list stay as they were.
        EXPECT_EQ(tickedInDb(), unite(c.want, kTickedAtStart));
        // An empty result raises one message box and leaves no row to check.
        if (c.want.isEmpty()) {
            EXPECT_EQ(r.msgs.texts(), QStringList{"没有查询到您需要的数据！"});
            continue;
        }
        EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
        EXPECT_EQ(list().currentRow(), 0);
        // The list's own copy of sfxz shows the ticks written, so the grid agrees with the table.
        for (int p = 0; p < list().recordCount(); ++p)
            EXPECT_TRUE(list().value(p, list().fieldIndex("sfxz")).toBool()) << p;
    }
}

TEST(QueryPage, SelectAllBoxUnticksAndTicksTheListedRowsInTheirShownOrder)
{
    QueryRun r;
    r.enterByTab();
    r.query(); // the last 30 days: 1, 2, 3, 4, 7, 8, 10
    const Ids found = listed();
    // A local sort by recipient, the cursor further down.
    r.grid()->sortByTitle(1, false);
    const Ids shown = listed();
    // If the sort left the order as found, the checks on shown order below would prove nothing.
    ASSERT_NE(shown, found);
    // A cursor away from the top, to see each click put it back on the first row.
    list().setCurrentRow(3);

    auto *box = r.w<QCheckBox>("cbb1");
    // The box is checked after entering, so the first click unticks and the second ticks again.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        box->click();
        ASSERT_EQ(box->isChecked(), on);
        // Waybill 5, 31 days old, is not listed and keeps its tick either way, while 8 is listed
        // and follows the box.
        EXPECT_EQ(tickedInDb(), on ? unite(found, {5}) : Ids{5});
        // The rows keep the local sort after each click.
        EXPECT_EQ(listed(), shown);
        EXPECT_EQ(list().currentRow(), 0);
        for (int p = 0; p < list().recordCount(); ++p)
            EXPECT_EQ(list().value(p, list().fieldIndex("sfxz")).toBool(), on) << p;
    }
    // An empty list: nothing to do, the box keeps its state.
    app::setSql(list(), {"select * from tb_ddb where iid< 0 "});
    list().open();
    box->click();
    EXPECT_FALSE(box->isChecked());
    // The click on the empty list leaves the ticks as the last click set them.
    EXPECT_EQ(tickedInDb(), unite(found, {5}));
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
    // A closed list (a failed list command) is the list's error.
    list().close();
    box->click();
    // Exactly one message box, of kind Error.
    ASSERT_EQ(r.msgs.calls.size(), 1);
    EXPECT_EQ(r.msgs.calls[0].kind, ui::MsgKind::Error);
}

TEST(QueryPage, GridTicksOneWaybillAtOnceAndDrawsPrintedRowsPurple)
{
    QueryRun r;
    r.enterByTab();
    r.query();
    const Ids found = listed();
    // Row 1 is waybill 2 in the found order, so the clicks below act on it.
    ASSERT_EQ(found.value(1), 2);
    const QAbstractItemModel *shown = r.grid()->displayModel();
    const QRect cell = r.grid()->visualRect(shown->index(1, 0));
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Each click on column 0 of that row toggles waybill 2 alone: off leaves 1, 3, 4, 7, 8, 10
        // and 5 ticked, on restores every listed row plus 5.
        QTest::mouseClick(r.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(tickedInDb(), on ? unite(found, {5}) : unite(Ids{1, 3, 4, 7, 8, 10}, {5}));
        // The check state the grid shows follows the stored tick.
        EXPECT_EQ(shown->index(1, 0).data(Qt::CheckStateRole).toInt(),
                  on ? Qt::Checked : Qt::Unchecked);
    }
    // Waybill 2 is printed.
    EXPECT_EQ(shown->index(1, 5).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0x800080));
    // Waybill 1, not printed, has no foreground set and keeps the default colour.
    EXPECT_FALSE(shown->index(0, 5).data(Qt::ForegroundRole).isValid());
}

TEST(QueryPage, BadDatesAreReportedBeforeTheListIsTouched)
{
    QueryRun r;
    r.enterByTab();
    r.query();
    // Statement, rows, cursor and ticks are recorded first so each bad case can show none of them
    // moved.
    const QString statement = list().sql().text();
    const Ids found = listed();
    list().setCurrentRow(3);
    setTicksInDb(kTickedAtStart);
    const struct {
        const char *from, *to, *message;
    } cases[] = {
        {"", "2024-03-05", "日期不能为空！"},
        {"2024-03-05", "", "日期不能为空！"},
        {"2024-02-30", "2024-03-05", "日期格式不对！"},
        {"2024-03-05", "明天", "日期格式不对！"},
    };
    // The cases cover either bound empty, a day that does not exist and a word that is not a date.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " / " + c.to);
        r.msgs.clear();
        r.edit("edit66")->setText(c.from);
        r.edit("edit67")->setText(c.to);
        r.query();
        // Each bad input raises exactly its one message, and the checks below show the list was
        // not queried again.
        EXPECT_EQ(r.msgs.texts(), QStringList{c.message});
        ASSERT_TRUE(list().isOpen());
        EXPECT_EQ(list().sql().text(), statement);
        EXPECT_EQ(listed(), found);
        EXPECT_EQ(list().currentRow(), 3);
        // No tick is written either, though a query ticks its rows.
        EXPECT_EQ(tickedInDb(), kTickedAtStart);
    }
}

TEST(QueryPage, DateButtonsShowWithTheirBoxAndResetKeepsTheList)
{
    QueryRun r;
    r.enterByTab();
    // Answers the dialog named BrDateForm by picking a fixed day in its Calendar and accepting, so
    // no one has to work the dialog.
    DialogAnswers answers;
    answers.handlers["BrDateForm"] = [](QDialog *d) {
        d->findChild<QCalendarWidget *>("Calendar")->setSelectedDate(QDate(2024, 3, 5));
        return int(QDialog::Accepted);
    };
    auto *b8 = r.w<QPushButton>("BitBtn8");
    auto *b9 = r.w<QPushButton>("BitBtn9");
    // BitBtn8 shows only while edit66 has focus and hides again when focus moves elsewhere.
    EXPECT_TRUE(b8->isHidden());
    r.edit("edit66")->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(b8->isHidden());
    r.edit("edit61")->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(b8->isHidden());

    r.edit("edit66")->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(b8, Qt::LeftButton);
    // The dialog took the activation; the main window must be active again before focus is
    // checked.
    r.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r.main));
    // An accepted pick fills edit66, moves focus on to edit67 and so swaps which date button is
    // visible.
    EXPECT_EQ(r.edit("edit66")->text(), "2024-03-05");
    EXPECT_EQ(focused(), "edit67");
    EXPECT_TRUE(b8->isHidden());
    EXPECT_FALSE(b9->isHidden());
    answers.handlers["BrDateForm"] = [](QDialog *) { return int(QDialog::Rejected); };
    QTest::mouseClick(b9, Qt::LeftButton);
    // A rejected dialog leaves edit67 at today.
    EXPECT_EQ(r.edit("edit67")->text(), daysAgo(0));
    EXPECT_TRUE(b9->isHidden());

    // "重填查询条件" empties the criteria and keeps the list, its ticks and the choices.
    r.query();
    // Records the list, ticks and number of province choices before the reset.
    const Ids found = listed();
    const Ids ticks = tickedInDb();
    auto *province = r.w<QComboBox>("ComboBox4");
    const int choices = province->count();
    for (const char *e : {"edit61", "edit62", "edit63", "edit64", "edit65"})
        r.edit(e)->setText("x");
    province->setEditText("广东省");
    r.w<QComboBox>("ComboBox8")->setEditText("深圳市");
    // spSkinButton19 is the reset button.
    r.w<QPushButton>("spSkinButton19")->click();
    for (const char *e : {"edit61", "edit62", "edit63", "edit64", "edit65"})
        EXPECT_EQ(r.edit(e)->text(), "") << e;
    EXPECT_EQ(province->currentText(), "");
    EXPECT_EQ(r.w<QComboBox>("ComboBox8")->currentText(), "");
    // Reset keeps the choices, not only clears the text.
    EXPECT_EQ(province->count(), choices);
    // The dates go back to their default range, not to empty.
    EXPECT_EQ(r.edit("edit66")->text(), daysAgo(30));
    EXPECT_EQ(r.edit("edit67")->text(), daysAgo(0));
    EXPECT_EQ(listed(), found);
    EXPECT_EQ(tickedInDb(), ticks);
    EXPECT_TRUE(r.w<QCheckBox>("cbb1")->isChecked());
}

TEST(QueryPage, ATickRunThatFailsChangesNoTickAndCanBeRunAgain)
{
    struct Case {
        const char *how;
        std::function<void(QueryRun &)> prepare, run;
        bool on;
    };
    // Lists every waybill, so entering by the tab must tick them all, waybill 7 included.
    const auto allListed = [] {
        app::setSql(list(), {"select * from tb_ddb order by iid "});
        list().open();
    };
    // Checks the box with its signals blocked, so no tick run happens, then clicks it to run the
    // untick of every listed row.
    const auto tickOffAll = [](QueryRun &r) {
        auto *box = r.w<QCheckBox>("cbb1");
        {
            const QSignalBlocker block(box);
            box->setChecked(true);
        }
        box->click();
    };
    const Case cases[] = {
        {"entering by the tab", [](QueryRun &) {},
         [&](QueryRun &r) {
             // Leaving for tab 0 first makes the click on tab 1 a change of tab, which a click on
             // the current tab would not be.
             QTabBar *bar = r.main->PageControl1()->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
             allListed();
             r.enterByTab();
         },
         true},
        {"查询", [](QueryRun &r) { r.enterByTab(); }, [](QueryRun &r) { r.query(); }, true},
        {"全选/取消",
         [](QueryRun &r) {
             r.enterByTab();
             r.query();
         },
         tickOffAll, false},
    };
    // Each case gets a fresh program, so faults and ticks of one case cannot reach the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        QueryRun r;
        c.prepare(r);
        const Ids before = tickedInDb();
        // Each list row's sfxz must match whether the table has its iid ticked, so after a failed
        // run the list shows no tick the table refused.
        const auto listShowsTheTable = [&] {
            const Ids ticked = tickedInDb();
            for (int p = 0; p < list().recordCount(); ++p)
                EXPECT_EQ(list().value(p, list().fieldIndex("sfxz")).toBool(),
                          ticked.contains(listed()[p]))
                    << p;
        };

        // Makes any update of sfxz on waybill 7 fail; the assert below shows 7 is listed in every
        // case, so each run reaches it.
        InjectedFault fault("BEFORE UPDATE OF sfxz ON tb_ddb WHEN old.iid = 7");
        r.msgs.clear();
        c.run(r);
        ASSERT_EQ(r.msgs.calls.size(), 1);
        EXPECT_EQ(r.msgs.calls[0].kind, ui::MsgKind::Error);
        EXPECT_TRUE(r.msgs.lastText().contains(InjectedFault::message()));
        ASSERT_TRUE(listed().contains(7));
        // Ticks of other rows written in the same run are gone too: the run stores all or nothing.
        EXPECT_EQ(tickedInDb(), before);
        listShowsTheTable();
        EXPECT_TRUE(integrityOk());

        // With the fault gone the same step runs again and must succeed.
        fault.remove();
        r.msgs.clear();
        c.run(r);
        EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
        // A tick run adds every listed iid to the ticks before it; the untick run removes them and
        // keeps ticks of rows not listed.
        Ids want = before;
        if (c.on)
            want = unite(before, listed());
        else
            want.erase(std::remove_if(want.begin(), want.end(),
                                      [](qint64 k) { return listed().contains(k); }),
                       want.end());
        EXPECT_EQ(tickedInDb(), want);
        listShowsTheTable();
    }
}

TEST(QueryPage, AWaybillAppendedInTheGridIsStoredAsSaveNewStoresOne)
{
    QueryRun r;
    r.enterByTab();
    r.query(); // the last 30 days; serials 1 to 10 are taken
    grid::DBGridEh *g = r.grid();
    const QAbstractItemModel *shown = g->displayModel();
    // Columns are found by field name, since their shown positions depend on the grid's layout.
    const int quantity = g->shownColumnOf("gmsl");
    const int entered = g->shownColumnOf("sjcjrq");
    const auto storedCount = [] { return ids("select iid from tb_ddb").size(); };
    // Puts the cursor on the last row's quantity column and presses Down, which appends a new row
    // and moves onto it.
    const auto appendRow = [&] {
        g->setCurrentIndex(shown->index(shown->rowCount() - 1, quantity));
        QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(g->currentIndex().row(), shown->rowCount() - 1);
        return shown->rowCount() - 1;
    };
    // Down on the last row, then only the quantity typed.
    const auto appendWithQuantity = [&](char digit) {
        const int row = appendRow();
        // The digit opens the cell's editor holding it; Return commits it, and processEvents lets
        // posted events run before the new row's iid is read.
        QTest::keyClick(g, digit);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        EXPECT_TRUE(editor);
        if (editor)
            QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return g->value(row, "iid").toLongLong();
    };
    const QString today = core::dateToStr(QDate::currentDate());

    const int before = storedCount();
    const qint64 first = appendWithQuantity('3');
    const qint64 second = appendWithQuantity('5');
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
    // Two appended rows with a quantity stored exactly two waybills.
    ASSERT_EQ(storedCount(), before + 2);
    // The seeded serials are 1 to 10, so the first new waybill gets 11 and the second 12; each
    // stores the quantity typed and today's dates.
    for (const auto &[iid, serial, typed] :
         {std::tuple{first, "11", "3"}, std::tuple{second, "12", "5"}}) {
        SCOPED_TRACE(serial);
        db::Query row(&app::dbhouse()->adoacccon);
        row.sql().add(QString("select * from tb_ddb where iid= %1").arg(iid));
        row.open();
        ASSERT_EQ(row.recordCount(), 1);
        // clang-format off
        for (const auto &[column, want] : std::initializer_list<std::pair<const char *, QString>>{
                 {"sjcjrq", today},  {"hbxh", serial},  {"gmsl", typed},   {"cjrq", today},
                 {"dcjrq", today},   {"sfxz", "False"}, {"sfdy", "False"}, {"sffk", "否"},
                 {"sfgb", "否"},     {"tbyhm", ""},     {"sfrxm", ""},     {"kdmc", ""}})
            EXPECT_EQ(row.fieldByName(column).asString(), want) << column;
        // clang-format on
        // A date without time, as save-new stores it, and NULL only where
        // save-new leaves it too.
        EXPECT_EQ(storedText("tb_ddb", "sjcjrq", iid), today + " 00:00:00");
        QStringList nulls;
        for (int c = 0; c < row.fieldCount(); ++c)
            if (row.field(c).isNull())
                nulls << row.fieldName(c);
        // ddysj is the only column left NULL; every other holds a value, even if empty.
        EXPECT_EQ(nulls, QStringList{"ddysj"});
    }
    // The grid shows the stored date.
    EXPECT_EQ(shown->index(shown->rowCount() - 1, entered).data().toString(), today);

    // A cleared date is refused and stays today's.
    r.msgs.clear();
    const int last = shown->rowCount() - 1;
    // setData on an emptied entry date returns false, raises one Error beginning with the date
    // format message and keeps today's date in both table and grid.
    EXPECT_FALSE(g->displayModel()->setData(shown->index(last, entered), "", Qt::EditRole));
    ASSERT_EQ(r.msgs.calls.size(), 1);
    EXPECT_EQ(r.msgs.calls[0].kind, ui::MsgKind::Error);
    EXPECT_TRUE(r.msgs.lastText().startsWith("日期格式不对！"));
    EXPECT_EQ(storedText("tb_ddb", "sjcjrq", second), today + " 00:00:00");
    EXPECT_EQ(shown->index(last, entered).data().toString(), today);
    // A new row left untouched goes again without a trace.
    appendRow();
    EXPECT_EQ(shown->rowCount(), last + 2);
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(shown->rowCount(), last + 1);
    EXPECT_EQ(storedCount(), before + 2);

    // A query of today alone finds both.
    r.edit("edit66")->setText(today);
    r.edit("edit67")->setText(today);
    r.query();
    // Today's query finds waybill 1 and the two new ones; waybill 6 is also today's but has a NULL
    // name.
    EXPECT_EQ(listed(), (Ids{1, first, second}));
}
