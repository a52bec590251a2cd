// A waybill list bigger than its first screen: it shows its first rows at
// once, grows to the whole list while the window goes on, and every
// command that needs the whole list gives what it gives on a list read
// whole.
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/ExportCommands.h"
#include "entry/QueryPage.h"
#include "export/DesktopApp.h"
#include "export/GridExport.h"
#include "grid/DBGridEh.h"
#include "print/CourierTable.h"
#include "print/PrintCommands.h"
#include "ui/Dialogs.h"
#include "ui/Shell.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

// 600 rows: with the 64 KiB budget set below, a refresh does not read the list whole (the first
// test asserts this), while the numbers stay easy to check.
constexpr int kWaybills = 600;

// The program's waybill query, the list that both pages' grids show and that every command under
// test reads.
db::Query &list() { return app::dbhouse()->qalldd; }

// Runs a statement on the program's connection and joins the first column of every row with
// commas, e.g. "3,7,9", or a single count such as "600".
QString keys(const QString &statement)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(statement);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).asString();
    return out.join(',');
}

// Key of the list's current row; several commands are compared by where they leave the cursor.
QString listedKey() { return list().fieldByName("iid").asString(); }

// The program with 600 waybills, one a day back from today, kept as keys
// as a big list keeps them.
struct BigListRun : EntryRun {
    // The main window and its query page, taken from the running program set up by EntryRun.
    app::TFormmain *main = run.program().mainWindow();
    entry::QueryPage *query = main->queryPage();

    BigListRun()
    {
        // A 64 KiB budget, against the 16 MiB the destructor restores, is what makes this list be
        // kept as keys and read in steps.
        db::Query::setFullResultBudget(size_t(64) << 10);
        // Inserts rows 1 to 600. Names cycle over 97 values, and phone numbers take the last 8
        // digits of the zero-padded i, so i = 5 gives '13800000005'. Express numbers are 'KD'||i
        // and order numbers 'DD'||i. Every row is dated today with sfxz and sfdy at 0.
        execSql("with recursive n(i) as (select 1 union all select i+1 from n where i < :rows)"
                " insert into tb_ddb(hbxh,tbyhm,sfrxm,sjh,dhhm,kddh,ddh,mcdp,sjcjrq,sfxz,sfdy)"
                " select i, '收件人'||(i % 97), '收件人'||(i % 97), '138'||substr('0000000'||i,-8),"
                " '', 'KD'||i, 'DD'||i, '寄件人', :day0, 0, 0 from n",
                {{"rows", kWaybills}, {"day0", QDate::currentDate()}});
        // Entry dates one a day back, so that the widest range holds them all.
        execSql("update tb_ddb set sjcjrq = date(sjcjrq, '-'||(iid % :rows)||' days')"
                "||' 00:00:00'",
                {{"rows", kWaybills}});
    }
    // Puts the budget back to 16 MiB so that later tests see lists held whole again.
    ~BigListRun() { db::Query::setFullResultBudget(size_t(16) << 20); }

    // "刷新全部数据" on the general page: every waybill, from 750 days back.
    void refreshAll() const
    {
        // The general page is brought to the front before its fields are filled and its button is
        // clicked, as a user would do it.
        main->PageControl1()->setCurrentWidget(main->Tabst());
        edit("Edit21")->clear();
        edit("Edit22")->setText(core::dateToStr(QDate::currentDate().addDays(-30)));
        edit("Edit23")->setText(core::dateToStr(QDate::currentDate()));
        click("spSkinButton12");
    }
    // The general page's grid over the list.
    grid::DBGridEh *grid() const { return page->DBGridEh1(); }
    // The query page's tick-all box.
    QCheckBox *cbb1() const { return query->findChild<QCheckBox *>("cbb1"); }
    // What the list and the table show of the ticks.
    QString ticks() const
    {
        QStringList shown;
        for (int p = 0; p < list().recordCount(); ++p)
            shown << list().asString(p, list().fieldIndex("sfxz"));
        return keys("select iid from tb_ddb where sfxz=1 order by iid") + "|" + shown.join(',')
               + "|" + QString::number(list().currentRow());
    }
};

// Lets the event loop run until q reports itself complete. Each turn waits at most 100 ms and
// there are at most 100000 turns, so a list that never completes ends the wait instead of hanging
// the test.
void readByEvents(const db::Query &q)
{
    for (int turn = 0; !q.isComplete() && turn < 100000; ++turn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

} // namespace

TEST(BigList, ShowsItsFirstRowsAtOnceAndGrowsToTheWholeList)
{
    BigListRun r;
    r.refreshAll();
    const QAbstractItemModel *shown = r.grid()->displayModel();
    // Must hold, or the rest of the test would check a list read whole and prove nothing about
    // reading in steps.
    ASSERT_FALSE(list().isComplete());
    EXPECT_GT(shown->rowCount(), 0);
    EXPECT_LT(shown->rowCount(), kWaybills);
    // While the rest is still being read, the cursor is on the first row, both in the list and in
    // the grid.
    EXPECT_EQ(list().currentRow(), 0);
    EXPECT_EQ(r.grid()->currentIndex().row(), 0);
    readByEvents(list());
    EXPECT_EQ(shown->rowCount(), kWaybills);
    // The indicator column is wide enough for the widest row number, "600", plus the margin, so it
    // grew as rows arrived.
    EXPECT_EQ(r.grid()->indicatorWidth(),
              r.grid()->fontMetrics().horizontalAdvance("600") + grid::DBGridEh::IndicatorMargin);
    // The rows in the order of entry, as a whole read gives them.
    QStringList listed;
    // Every position is read back by key and compared with a plain ordered select.
    for (int p = 0; p < kWaybills; ++p)
        listed << list().asString(p, list().fieldIndex("iid"));
    EXPECT_EQ(listed.join(','), keys("select iid from tb_ddb order by iid"));
    // Reading in steps must not have shown any message box.
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(BigList, CommandsOnTheWholeListGiveTheSameOnAListStillReading)
{
    BigListRun r;
    QTemporaryDir dir;
    // Batch printing stages against the first courier profile in the table.
    const print::CourierProfile &courier = print::courierTable().front();
    const struct {
        const char *what;
        std::function<QString()> run;
    } commands[] = {
        {"全选/取消 ticks all",
         [&] {
             {
                 // Blocking the box's signals sets its start state without running its command.
                 // The click below then toggles from a known state and runs the command exactly
                 // once.
                 const QSignalBlocker quiet(r.cbb1());
                 r.cbb1()->setChecked(false);
             }
             r.cbb1()->click();
             EXPECT_EQ(keys("select count(*) from tb_ddb where sfxz=1"), "600");
             return r.ticks();
         }},
        {"全选/取消 unticks all",
         [&] {
             // Everything is ticked in the table and the box starts checked, so the click runs the
             // untick-all path.
             execSql("update tb_ddb set sfxz = 1");
             {
                 const QSignalBlocker quiet(r.cbb1());
                 r.cbb1()->setChecked(true);
             }
             r.cbb1()->click();
             EXPECT_EQ(keys("select count(*) from tb_ddb where sfxz=1"), "0");
             return r.ticks();
         }},
        {"查询 ticks what it finds",
         [&] {
             // A range from 700 days back to today covers every date, the oldest being 599 days
             // back, so the query must find and tick all 600 rows.
             r.query->findChild<QLineEdit *>("edit66")->setText(
                 core::dateToStr(QDate::currentDate().addDays(-700)));
             r.query->findChild<QLineEdit *>("edit67")->setText(
                 core::dateToStr(QDate::currentDate()));
             r.query->findChild<QPushButton *>("spSkinButton14")->click();
             EXPECT_EQ(keys("select count(*) from tb_ddb where sfxz=1"), "600");
             EXPECT_EQ(list().currentRow(), 0);
             return r.ticks();
         }},
        {"find a hit",
         [&] {
             // The cell must equal the text as a whole. Only the current row afterwards is
             // compared between the two runs.
             grid::FindOptions o;
             o.text = "KD590";
             o.wholeCell = true;
             EXPECT_TRUE(r.grid()->findNext(o));
             return listedKey();
         }},
        {"find a miss",
         [&] {
             // A text no row holds: the miss must leave the cursor on the same row in both runs.
             grid::FindOptions o;
             o.text = "无此单号";
             EXPECT_FALSE(r.grid()->findNext(o));
             return listedKey();
         }},
        {"sort by a title",
         [&] {
             // Two sorts on the same title. The result holds the current key and the first field
             // of the last row, so the whole order must agree between the two runs, not just its
             // start.
             r.grid()->sortByTitle(r.grid()->shownColumnOf("kddh"), false);
             r.grid()->sortByTitle(r.grid()->shownColumnOf("kddh"), false);
             return listedKey() + "," + list().asString(list().recordCount() - 1, 0);
         }},
        {"locate the waybill last clicked",
         [&] {
             // Key 590 must be found whether or not the list has already read that far.
             EXPECT_TRUE(list().locate("iid", 590));
             return listedKey();
         }},
        {"Ctrl+End goes to the last row",
         [&] {
             // Ctrl+End must land on row 599 even while the list is still reading.
             QTest::keyClick(r.grid(), Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(r.grid()->currentIndex().row(), kWaybills - 1);
             return listedKey();
         }},
        {"a batch print stages the ticked rows in the order shown",
         [&] {
             // Ticks every seventh key, iid 7, 14, …, 595: 85 rows, which is the count that 600 /
             // 7 in integer division expects.
             execSql("update tb_ddb set sfxz = (iid % 7 = 0)");
             // Sorting by the recipient column makes the staged order, read back by tb_fhzb key,
             // differ from key order. It must then follow the order shown.
             r.grid()->sortByTitle(r.grid()->shownColumnOf("tbyhm"), false);
             EXPECT_TRUE(print::stageSelectedWaybills(courier));
             EXPECT_EQ(keys("select count(*) from tb_fhzb"), QString::number(kWaybills / 7));
             return keys("select ddh from tb_fhzb order by iid");
         }},
        {"the export writes every row",
         [&] {
             // Both runs write the same file. Removing it first means a failed write gives "not
             // written" rather than the lines from the previous run.
             const QString file = dir.filePath("list.csv");
             QFile::remove(file);
             ui::setSaveFileHook([&](const ui::SaveFileCall &c) {
                 *c.selectedFilter = c.filter.split(";;").value(3);
                 return file;
             });
             entry::ExportGridToFile(r.grid(), false);
             ui::setSaveFileHook(nullptr);
             QFile f(file);
             const QString lines = f.open(QIODevice::ReadOnly)
                                       ? QString::number(f.readAll().count('\n'))
                                       : QString("not written");
             // 601 lines: the title line and one per waybill.
             EXPECT_EQ(lines, QString::number(kWaybills + 1)); // the titles and every row
             return lines;
         }},
    };
    // Each command runs twice from the same start (nothing ticked, list refreshed): first on a
    // list read whole, then on one still reading. The two results must be equal.
    for (const auto &c : commands) {
        SCOPED_TRACE(c.what);
        QString results[2];
        for (bool whole : {true, false}) {
            execSql("update tb_ddb set sfxz = 0");
            r.refreshAll();
            if (whole)
                list().readAll();
            // Guards the comparison: without readAll the refresh must leave the list incomplete,
            // or both runs would be on whole lists.
            ASSERT_EQ(list().isComplete(), whole);
            results[whole] = c.run();
        }
        // results[true] holds the whole-list run and results[false] the run on the list still
        // reading.
        EXPECT_EQ(results[false], results[true]);
    }
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

// The exports read a big list once, in key order or, sorted, by key, and
// write what the grid shows: the very file that the grid's own cells give,
// in each format and in both grids, for a list kept as keys or held.
TEST(BigList, ExportsWriteWhatTheGridShows)
{
    BigListRun r;
    // The remarks cycle over iid % 6 to cover every format's escaping. They include a leading '=',
    // a comma with quotes and a CR LF line break, HTML markup, NULL, a negative number as text,
    // and a trailing space. The other columns mix NULLs, decimals and integers.
    execSql("update tb_ddb set"
            " qtsm = case iid % 6 when 0 then '=1+1' when 1 then 'a,b \"q\"'||char(13,10)||'第二行'"
            "  when 2 then '<b>&amp;</b>' when 3 then null when 4 then '-12.5' else '备注 ' end,"
            " sfrdz = '浙江省杭州市西湖区文三路'||iid||'号',"
            " kdmc = case when iid % 4 = 0 then null else 'EMS' end,"
            " gmsl = case iid % 3 when 0 then 1.5 when 1 then 2.0 else null end,"
            " sfdy = iid % 2, weight = iid % 7");
    // Rows the list leaves out: its keys have gaps.
    execSql("update tb_ddb set sjh = null where iid % 50 = 7");
    // Logical column 4 becomes the first shown, so the exports must follow the visual order and
    // not the model's.
    r.grid()->horizontalHeader()->moveSection(4, 0);
    // Both hooks answer true, so no real application is started and no "cannot open" message
    // appears.
    ui::setShellHook([](const QString &) { return true; });
    gridexport::setDesktopAppHook([](const QString &) { return true; });
    QTemporaryDir dir;
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("not written");
    };
    // Logical column indexes in visual order, leaving out hidden ones. This is the column list the
    // reference export is given, so both files see the same columns.
    const auto shown = [](const grid::DBGridEh &g) {
        QVector<int> columns;
        for (int visual = 0; visual < g.horizontalHeader()->count(); ++visual)
            if (!g.isColumnHidden(g.horizontalHeader()->logicalIndex(visual)))
                columns << g.horizontalHeader()->logicalIndex(visual);
        return columns;
    };
    const struct {
        int entry;
        const char *extension;
        gridexport::Format format;
    } formats[] = {{0, "xls", gridexport::Format::Xls},
                   {1, "htm", gridexport::Format::Htm},
                   {2, "txt", gridexport::Format::Txt},
                   {3, "csv", gridexport::Format::Csv},
                   {4, "rtf", gridexport::Format::Rtf}};
    for (bool keyed : {true, false}) {
        // The keyed pass uses 64 KiB and the held pass 16 MiB. The ASSERT checks that each budget
        // gave the mode it is meant to.
        db::Query::setFullResultBudget(keyed ? size_t(64) << 10 : size_t(16) << 20);
        r.refreshAll();
        list().readAll();
        ASSERT_EQ(list().isKeyed(), keyed);
        // A row gone from the table since the list read it shows empty.
        execSql("delete from tb_ddb where iid = :iid", {{"iid", keyed ? 300 : 301}});
        for (bool sorted : {false, true}) {
            // The sort from the sorted pass stays in force for both grids and every format.
            if (sorted)
                r.grid()->sortByTitle(r.grid()->shownColumnOf("qtsm"), false);
            // Both the general page's grid and the query page's grid are checked against the same
            // list.
            for (grid::DBGridEh *g : {r.grid(), r.query->DBGridEh3()}) {
                SCOPED_TRACE(std::string(keyed ? "keyed" : "held") + (sorted ? " sorted " : " ")
                             + g->objectName().toStdString());
                for (const auto &f : formats) {
                    SCOPED_TRACE(f.extension);
                    const QString file = dir.filePath(QString("list.") + f.extension);
                    const QString grids = dir.filePath(QString("grid.") + f.extension);
                    // The filter entry decides the format the command writes; the file name is the
                    // same every time, so each format overwrites the last.
                    ui::setSaveFileHook([&](const ui::SaveFileCall &c) {
                        *c.selectedFilter = c.filter.split(";;").value(f.entry);
                        return file;
                    });
                    entry::ExportGridToFile(g, false);
                    // Reference file made directly from the grid's model cells and its shown
                    // columns. The command's file must be byte for byte the same.
                    ASSERT_TRUE(gridexport::exportGrid(*g->model(), shown(*g), f.format, grids));
                    EXPECT_EQ(contents(file), contents(grids));
                }
                // The query page's workbook of text cells.
                const QString book = dir.filePath("book.xls"), grids = dir.filePath("grids.xls");
                // The workbook command asks before overwriting an existing file. Removing it keeps
                // that question, and its recorded message, out of every pass after the first.
                QFile::remove(book);
                ui::setSaveFileHook([&](const ui::SaveFileCall &) { return book; });
                EXPECT_TRUE(entry::ExportGridToExcel(g));
                ASSERT_TRUE(gridexport::exportExcelWorkbook(*g->model(), shown(*g), grids));
                EXPECT_EQ(contents(book), contents(grids));
            }
        }
    }
    // All three hooks are cleared so the tests that follow use the real dialogs and desktop.
    ui::setSaveFileHook(nullptr);
    ui::setShellHook(nullptr);
    gridexport::setDesktopAppHook(nullptr);
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}
