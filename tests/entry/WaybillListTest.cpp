// The waybill list of the general entry page: its two list commands with
// the phone filter and the date range, their date checks, the date
// buttons, and the list grid with its columns, sorting, purple printed
// rows, the waybill remembered on a mouse press and the double-click below
// the rows.
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBrush>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// Tests for the entry page's waybill list and its grid. ListRun writes the phone filter and the
// two dates into Edit21 to Edit23, then clicks one of the two list commands. The tests compare
// listed(), which reads the rows of the qalldd query, and shownColumn(), which reads what the grid
// displays, against expected recipient names. addWaybill seeds rows with only recipient, mobile,
// phone, entry date and printed flag set. The constructor resets LastClickedWaybillId to 0 so that
// the checks on the remembered waybill start from a known value. Other tests cover the date-picker
// buttons, grid styling and mouse handling.
struct ListRun : testsupport::EntryRun {
    ListRun() { app::state().LastClickedWaybillId = 0; }
    void listWith(const char *button, const QString &phone, const QString &from,
                  const QString &to) const
    {
        edit("Edit21")->setText(phone);
        edit("Edit22")->setText(from);
        edit("Edit23")->setText(to);
        click(button);
    }
};

QString focused()
{
    // Returns an empty name when nothing has focus, instead of dereferencing null.
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

// The query behind the list. The grid reads it through qalldd_s.
db::Query &list() { return app::dbhouse()->qalldd; }

// Adds a waybill; a null phone stays NULL.
qint64 addWaybill(const QString &name, const QVariant &sjh, const QVariant &dhhm,
                  const QDate &entered, bool printed = false)
{
    // Returns the new waybill's id, which the grid tests compare with LastClickedWaybillId and
    // Estiid.
    return testsupport::addWaybill(
        {{"tbyhm", name}, {"sjh", sjh}, {"dhhm", dhhm}, {"sjcjrq", entered}, {"sfdy", printed}});
}

// The recipients of the list in its order.
QStringList listed()
{
    QStringList names;
    const int c = list().fieldIndex("tbyhm");
    // A closed list reads as empty here.
    for (int r = 0; list().isOpen() && r < list().recordCount(); ++r)
        names << list().asString(r, c);
    return names;
}

// Reads the grid's display model rather than the query, so sorting and the column order are
// checked as they appear on screen.
QStringList shownColumn(const grid::DBGridEh *g, int column)
{
    QStringList texts;
    const QAbstractItemModel *m = g->displayModel();
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->index(r, column).data().toString();
    return texts;
}

// A null QVariant, stored as NULL in sjh or dhhm.
const QVariant kNull;

} // namespace

TEST(WaybillList, CommandsListByPhonePrefixAndEntryDates)
{
    ListRun r;
    addWaybill("a", "13800001111", "", QDate(2022, 4, 10));
    addWaybill("b", "", "13812345678", QDate(2022, 4, 11));
    addWaybill("c", "13080000000", "", QDate(2024, 3, 30));
    addWaybill("d", "13180000000", "", QDate(2024, 3, 31));
    addWaybill("e", "15900000000", kNull, QDate(2024, 4, 30));
    addWaybill("f", "13800000000", "", QDate(2024, 5, 1));
    addWaybill("g", kNull, kNull, QDate(2024, 4, 1)); // no phone at all: never listed

    struct Case {
        const char *button;
        QString phone, from, to;
        QStringList names;
    };
    const char *query = "spSkinButton22", *refresh = "spSkinButton12";
    // Both ends of the range are inclusive: 查询 with 03-31 to 04-30 gives d and e but not c or f.
    // 刷新全部数据 also accepts an empty date as no bound, 查询 does not. A reversed range gives an empty
    // list with no message, and dates without leading zeros are accepted. A phone prefix matches
    // either sjh or dhhm.
    const Case cases[] = {
        {query, "", "2024-03-31", "2024-04-30", {"d", "e"}},
        // 720 days before 2024-03-31 is 2022-04-11.
        {refresh, "", "2024-03-31", "2024-04-30", {"b", "c", "d", "e"}},
        {refresh, "", "2024-03-31", "", {"b", "c", "d", "e", "f"}},
        {refresh, "", "", "2024-03-30", {"a", "b", "c"}},
        {refresh, "", "", "", {"a", "b", "c", "d", "e", "f"}},
        {query, "138", "2020-01-01", "2030-01-01", {"a", "b", "f"}},
        {query, "13_8", "2020-01-01", "2030-01-01", {"c", "d"}}, // "_" is any one character
        {query, "159", "2024-4-30", "2024-4-30", {"e"}},
        {query, "", "2024-04-30", "2024-03-31", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.button + (" " + c.phone + " " + c.from + " " + c.to)).toStdString());
        list().close();
        r.listWith(c.button, c.phone, c.from, c.to);
        ASSERT_TRUE(list().isOpen());
        EXPECT_EQ(listed(), c.names);
        // recNo counts from 1 on the first row, and is 0 when the list is empty.
        EXPECT_EQ(list().recNo(), c.names.isEmpty() ? 0 : 1);
        EXPECT_EQ(shownColumn(r.grid(), 0), c.names);
        // The from-date is moved for the statement only.
        EXPECT_EQ(r.edit("Edit22")->text(), c.from);
    }
    // No case showed any message, not even the reversed range.
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(WaybillList, AnEmptyOrBadDateLeavesTheListAsItWas)
{
    ListRun r;
    for (const char *n : {"a", "b", "c"})
        addWaybill(n, "1", "", QDate::currentDate());
    struct Case {
        const char *button;
        QString from, to;
        QString message; // empty: the conversion error naming the text
        QString bad;
    };
    const char *query = "spSkinButton22", *refresh = "spSkinButton12";
    const Case cases[] = {
        {query, "", "2030-01-01", "日期不能为空！", ""},
        {query, "2020-01-01", "", "日期不能为空！", ""},
        {query, "2024-02-30", "2030-01-01", "", "2024-02-30"},
        {query, "2020-01-01", "明天", "", "明天"},
        {refresh, "x", "", "", "x"},
        {refresh, "", "2024-99-01", "", "2024-99-01"},
    };
    // Opens the list once and moves to row 2. The SQL and rq0 captured here prove that a rejected
    // command changed nothing.
    r.listWith(query, "", "2020-01-01", "2030-01-01");
    list().setCurrentRow(2);
    const QStringList sql = list().sql().lines();
    const QVariant from = list().paramValue("rq0");
    for (const Case &c : cases) {
        SCOPED_TRACE((c.button + (" " + c.from + " " + c.to)).toStdString());
        // Edit12 is refilled each time to see whether the command cleared the page before checking
        // its dates.
        r.edit("Edit12")->setText("单号");
        r.msgs.clear();
        r.listWith(c.button, "", c.from, c.to);
        // Each rejection shows exactly one message. For a bad date the message is the conversion
        // error, which contains the offending text such as "2024-02-30".
        ASSERT_EQ(r.msgs.calls.size(), 1);
        if (c.message.isEmpty())
            EXPECT_TRUE(r.msgs.lastText().contains(c.bad)) << r.msgs.lastText().toStdString();
        else
            EXPECT_EQ(r.msgs.lastText(), c.message);
        ASSERT_TRUE(list().isOpen());
        EXPECT_EQ(listed(), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(list().currentRow(), 2);
        EXPECT_EQ(list().sql().lines(), sql);
        EXPECT_EQ(list().paramValue("rq0"), from);
        EXPECT_EQ(r.grid()->displayModel()->rowCount(), 3);
        // 查询 clears the page first; 刷新全部数据 leaves it.
        EXPECT_EQ(r.edit("Edit12")->text(), c.button == query ? "" : "单号");
    }
}

TEST(WaybillGrid, ShowsTheListsColumnsAndItsPrintedRowsInPurple)
{
    ListRun r;
    addWaybill("a", "1", "", QDate::currentDate());
    addWaybill("b", "1", "", QDate::currentDate(), true);
    r.click("spSkinButton22");
    grid::DBGridEh *g = r.grid();
    ASSERT_EQ(g->objectName(), "DBGridEh1");
    EXPECT_EQ(g->parentWidget()->objectName(), "DBGridEh1Host");
    EXPECT_EQ(g->dataSource(), &app::dbhouse()->qalldd_s);

    const QStringList captions{"收件人",     "快递名称",   "快递单号",       "打印否",
                               "收货人地址", "收货人姓名", "收件人单位名称", "收件人手机",
                               "收件人电话", "数量",       "重量",           "快递费用",
                               "填单日期",   "收件人备注", "寄件人",         "发货内容"};
    QStringList shown;
    for (int c = 0; c < g->displayModel()->columnCount(); ++c)
        shown << g->displayModel()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, captions);
    for (const char *field :
         {"sfxz", "hbxh", "qzbz", "bz",   "mfbz", "ys",   "cm",   "cpmc", "cpxhgg", "hh", "sfth",
          "tcmc", "xsdj", "ddzt", "hjje", "ddh",  "cjrq", "kdps", "kdfy", "zzk",    "iid"}) {
        // These fields are grid columns but are not shown, so shownColumnOf gives -1.
        EXPECT_EQ(g->shownColumnOf(field), -1) << field;
        EXPECT_TRUE(std::any_of(g->columns().begin(), g->columns().end(),
                                [&](const grid::Column &c) { return c.fieldName == field; }))
            << field;
    }
    EXPECT_TRUE(g->showSerialNo());
    EXPECT_EQ(g->hint(), "双击可以修改记录");
    // An empty Operations set: the grid allows no inserting, editing or deleting.
    EXPECT_EQ(g->allowedOperations(), grid::Operations());

    const QAbstractItemModel *m = g->displayModel();
    ASSERT_EQ(m->rowCount(), 2);
    for (int c = 0; c < m->columnCount(); ++c) {
        SCOPED_TRACE(c);
        // The unprinted row has no foreground colour. The printed row, the second one added, is
        // purple in every column and can be neither edited nor checked.
        EXPECT_FALSE(m->index(0, c).data(Qt::ForegroundRole).isValid());
        EXPECT_EQ(m->index(1, c).data(Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(0x80, 0x00, 0x80));
        EXPECT_FALSE(m->flags(m->index(1, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    }
}

TEST(WaybillGrid, TitleClickSortsAndAMousePressRemembersTheWaybill)
{
    ListRun r;
    const qint64 b = addWaybill("b", "1", "", QDate::currentDate());
    const qint64 c = addWaybill("c", "1", "", QDate::currentDate());
    const qint64 a = addWaybill("a", "1", "", QDate::currentDate());
    r.click("spSkinButton22");
    grid::DBGridEh *g = r.grid();
    QHeaderView *titles = g->horizontalHeader();
    const QPoint title(titles->sectionViewportPosition(0) + 5, titles->height() / 2);

    // Clicking the first title sorts by recipient ascending, and a second click reverses it.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(listed(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(shownColumn(g, 0), (QStringList{"a", "b", "c"}));
    // A press on the titles remembers the row that is current.
    EXPECT_EQ(app::state().LastClickedWaybillId, b);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(listed(), (QStringList{"c", "b", "a"}));

    const QPoint row0 = g->visualRect(g->displayModel()->index(0, 2)).center();
    // A right-button press also remembers its row, here c at row 0 of the descending order.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, row0);
    EXPECT_EQ(app::state().LastClickedWaybillId, c);
    const QPoint row2 = g->visualRect(g->displayModel()->index(2, 2)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(app::state().LastClickedWaybillId, a);

    // An empty list: a press remembers nothing, a double-click loads nothing.
    r.listWith("spSkinButton22", "999", "2020-01-01", "2030-01-01");
    ASSERT_TRUE(list().isEmpty());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // The page's own check, whatever the grid makes of a click on no row.
    emit g->dblClicked();
    // With no row, nothing is remembered or loaded. The id stays a, Estiid stays "0", and BitBtn2
    // and BitBtn3 keep the state they have with no waybill loaded.
    EXPECT_EQ(app::state().LastClickedWaybillId, a);
    EXPECT_FALSE(r.w("BitBtn2")->isEnabled());
    EXPECT_TRUE(r.w("BitBtn3")->isEnabled());
    EXPECT_EQ(r.w<QLineEdit>("Estiid")->text(), "0");
}

TEST(WaybillGrid, ADoubleClickBelowTheRowsLoadsTheCurrentWaybill)
{
    ListRun r;
    addWaybill("b", "1", "", QDate::currentDate());
    const qint64 c = addWaybill("c", "1", "", QDate::currentDate());
    addWaybill("a", "1", "", QDate::currentDate());
    r.click("spSkinButton22");
    grid::DBGridEh *g = r.grid();
    // Makes row 1, which is c in insertion order b, c, a, the current row.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->displayModel()->index(1, 2)).center());
    ASSERT_EQ(list().currentRow(), 1);
    const QPoint below(g->visualRect(g->displayModel()->index(2, 2)).center().x(),
                       g->viewport()->height() - 5);
    // The point must lie below the last row, where rowAt gives -1.
    ASSERT_EQ(g->rowAt(below.y()), -1);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, below);
    // The double-click still loads the current row's waybill, c, and flips BitBtn2 and BitBtn3 the
    // other way round from the empty case.
    EXPECT_EQ(r.w<QLineEdit>("Estiid")->text(), QString::number(c));
    EXPECT_EQ(r.text("comsjr"), "c");
    EXPECT_TRUE(r.w("BitBtn2")->isEnabled());
    EXPECT_FALSE(r.w("BitBtn3")->isEnabled());
}

TEST(WaybillList, DateButtonsShowWhileTheirFieldHasTheFocusAndWriteThePickedDate)
{
    ListRun r;
    DialogAnswers answers;
    bool accept = true;
    // The handler always picks 2024-03-05 and accepts or rejects according to accept, so one
    // handler serves both outcomes.
    answers.handlers["BrDateForm"] = [&accept](QDialog *d) {
        d->findChild<QCalendarWidget *>("Calendar")->setSelectedDate(QDate(2024, 3, 5));
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    auto *b5 = r.w<QAbstractButton>("BitBtn5");
    auto *b6 = r.w<QAbstractButton>("BitBtn6");
    EXPECT_TRUE(b5->isHidden());
    EXPECT_TRUE(b6->isHidden());
    // BitBtn5 shows only while Edit22 has focus. BitBtn6 does the same for Edit23.
    r.edit("Edit22")->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(b5->isHidden());
    r.edit("Edit21")->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(b5->isHidden());

    r.edit("Edit22")->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(b5, Qt::LeftButton);
    // Reactivates the page's window after the modal date dialog, so the focus checks below see the
    // page.
    r.page->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r.page->window()));
    // The picked date is written as yyyy-MM-dd, and the focus moves on to Edit23, which shows
    // BitBtn6.
    EXPECT_EQ(r.edit("Edit22")->text(), "2024-03-05");
    EXPECT_EQ(focused(), "Edit23");
    EXPECT_TRUE(b5->isHidden());
    EXPECT_FALSE(b6->isHidden());

    const QString to = r.edit("Edit23")->text();
    accept = false;
    QTest::mouseClick(b6, Qt::LeftButton);
    // A rejected pick leaves the text alone, but the button still hides.
    EXPECT_EQ(r.edit("Edit23")->text(), to);
    EXPECT_TRUE(b6->isHidden());
    accept = true;
    r.edit("Edit23")->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(b6, Qt::LeftButton);
    EXPECT_EQ(r.edit("Edit23")->text(), "2024-03-05");
    EXPECT_TRUE(b6->isHidden());
}
