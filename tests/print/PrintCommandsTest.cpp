// Single and batch print over the 23 couriers: what is staged, what the
// preview shows, what a confirmed print stamps and where the list ends up.
#include "PrintFixture.h"

#include "app/DataModule.h"
#include "print/PrintCommands.h"
#include "print/PrintPart.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace printtest;
using print::CourierCount;
using print::courierTable;

namespace {

// The list row of waybill n as the grids now show it.
Marks listedMarks(PrintFixture &f, int n)
{
    // Reads the list query at waybill n's position, so the result is what the grids show, not the
    // table.
    const int pos = f.listPos(n);
    return {list().asString(pos, list().fieldIndex("kdmc")),
            list().value(pos, list().fieldIndex("sfdy")).toBool()};
}

} // namespace

TEST(SinglePrint, EveryCourierStampsItsNameAndStagesItsColumnSet)
{
    PrintFixture f;
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(10, 30));
    f.addWaybill({1, yesterday, false, true});
    f.addWaybill({2, yesterday.addDays(-3), false, false}); // sender not in the book
    const qint64 clicked = f.addWaybill({3, yesterday, false, true});
    f.listAll();
    // Waybill 3 counts as the row last clicked; after each print the list must return to it.
    app::state().LastClickedWaybillId = clicked;
    // A few stamps spelled out: one courier company behind several forms.
    const QMap<int, QString> spelled{
        {0, "申通快递"}, {1, "顺丰速运"}, {10, "顺丰速运"}, {17, "EMS"}, {22, "联昊快递"}};

    for (int row = 0; row < CourierCount; ++row) {
        SCOPED_TRACE(courierTable()[row].caption);
        // waybills is indexed from 0, so row parity alternates between waybills 1 and 2.
        const Waybill &w = f.waybills[row % 2];
        f.resetMarks();
        // Setting the row is not a click and leaves the last-clicked waybill at 3.
        list().setCurrentRow(f.listPos(w.n)); // reached by the keyboard
        f.msgs.clear();
        bool previewed = false;
        f.onPreview([&](report::ReportPreview *p) {
            previewed = true;
            // Exactly one row is staged, with the courier's single field set, today's date and an
            // empty ddh.
            const QVector<Row> staged = f.stagedRows();
            ASSERT_EQ(staged.size(), 1);
            expectStaged(staged[0], w, courierTable()[row].singleSet, QDate::currentDate(), "");
            EXPECT_EQ(p->pageCount(), 1);
            EXPECT_EQ(f.rmkdst()->fileName(),
                      f.run.folder().path(courierTable()[row].templatePath()));
            PrintDialogAnswer print(printToPdf(f.pdfPath("single")));
            p->PreviewPrint();
            const QString name = courierTable()[row].singleCourierName();
            EXPECT_EQ(f.marks()[w.n].kdmc, name);
            // Worked example: rows 1 and 10 are different forms yet both stamp 顺丰速运.
            EXPECT_EQ(name, spelled.value(row, name));
            EXPECT_TRUE(f.marks()[w.n].sfdy);
            // Waybill 3, the clicked one, is never stamped by these prints.
            EXPECT_FALSE(f.marks()[3].sfdy);
            // The grids show the mark while the preview is open.
            EXPECT_EQ(listedMarks(f, w.n).kdmc, name);
            EXPECT_TRUE(listedMarks(f, w.n).sfdy);
        });
        f.choose(courierTable()[row].singleItem.name);
        EXPECT_TRUE(previewed);
        // A single question naming the consignee of the printed waybill.
        EXPECT_EQ(f.msgs.texts(), QStringList{"您确定要打印收货人为："
                                              + QString("tbyhm-%1").arg(w.n) + "快递单吗？"});
        // Back on the row last clicked, not on the one printed.
        EXPECT_EQ(list().fieldByName("iid").asInteger(), clicked);
    }
}

TEST(BatchPrint, EveryCourierStampsItsBatchNameOnTheTickedRows)
{
    PrintFixture f;
    const QDate today = QDate::currentDate();
    // Ten waybills entered n days ago; 2, 5 and 9 are ticked.
    for (int n = 1; n <= 10; ++n)
        f.addWaybill(
            {n, QDateTime(today.addDays(-n), QTime(9, n)), n == 2 || n == 5 || n == 9, n != 5});
    f.listAll();

    for (int row = 0; row < CourierCount; ++row) {
        SCOPED_TRACE(courierTable()[row].caption);
        f.resetMarks();
        list().setCurrentRow(6);
        bool previewed = false;
        f.onPreview([&](report::ReportPreview *p) {
            previewed = true;
            const QVector<Row> staged = f.stagedRows();
            ASSERT_EQ(staged.size(), 3);
            for (int i = 0; i < 3; ++i) {
                // Indices 1, 4 and 8 of waybills are waybills 2, 5 and 9.
                const Waybill &w = f.waybills[QVector<int>{1, 4, 8}[i]];
                // Batch staging uses the postcode field set with each waybill's entry date and its
                // ddh.
                expectStaged(staged[i], w, print::FieldSet::PostcodeFieldSet, w.entered,
                             QString("ddh-%1").arg(w.n));
            }
            EXPECT_EQ(p->pageCount(), 3);
            EXPECT_EQ(app::dbhouse()->qkdst.sql().lines(),
                      QStringList{"select * from tb_fhzb order by iid "});
            // Only page 2 goes out, yet all three are stamped.
            PrintDialogAnswer print(printToPdf(f.pdfPath("batch"), "2"));
            p->PreviewPrint();
            const QMap<int, Marks> m = f.marks();
            for (int n = 1; n <= 10; ++n) {
                const bool printed = n == 2 || n == 5 || n == 9;
                EXPECT_EQ(m[n].sfdy, printed) << n;
                // Unprinted waybills keep their own kdmc-n.
                EXPECT_EQ(m[n].kdmc, printed ? courierTable()[row].batchCourierName()
                                             : QString("kdmc-%1").arg(n))
                    << n;
            }
            EXPECT_TRUE(listedMarks(f, 9).sfdy);
            // The first courier's batch stamp differs from its single stamp 申通快递.
            if (row == 0)
                EXPECT_EQ(m[2].kdmc, "申通E物流");
        });
        f.choose(courierTable()[row].batchItem.name);
        EXPECT_TRUE(previewed);
        // The batch print ends on row 0 and asks no question.
        EXPECT_EQ(list().currentRow(), 0);
        EXPECT_TRUE(f.msgs.calls.isEmpty()) << f.msgs.lastText().toStdString();
    }
    // Ticks stay set.
    EXPECT_EQ(f.stagedRows().size(), 3);
}

TEST(BatchPrint, FollowsTheListsOrderAndStagesOnlyTicksOfTheList)
{
    PrintFixture f;
    const QDate today = QDate::currentDate();
    for (int n = 1; n <= 10; ++n)
        f.addWaybill({n, QDateTime(today, QTime(8, 0)), n == 2 || n == 5 || n == 9});
    const print::CourierProfile &zt = courierTable()[13];
    // The hbxh of the staged rows in staging order.
    auto stagedSerials = [&] {
        QVector<int> s;
        for (const Row &r : f.stagedRows())
            s << r["hbxh"].toInt();
        return s;
    };
    struct Case {
        const char *name;
        std::function<void()> setup;
        bool previewed;
        QVector<int> staged;
    } cases[] = {
        {"sorted by the grid",
         [&] {
             f.listAll();
             // Sorting descending by hbxh must stage 9, 5, 2: staging follows the list, not the
             // table.
             list().sortBy({{list().fieldIndex("hbxh"), false}});
         },
         true,
         {9, 5, 2}},
        {"a ticked waybill outside the list",
         [&] {
             db::Query &q = list();
             app::setSql(q, {"select * from tb_ddb where hbxh<> :n ", " order by iid "});
             // Waybill 5 is ticked but not listed, so it is not staged.
             q.paramByName("n") = 5;
             q.open();
         },
         true,
         {2, 9}},
        // Nothing is staged afresh: the previous job's rows stay.
        {"an empty list", [&] { f.listNone(); }, false, {2, 9}},
        {"no ticks",
         [&] {
             app::setSql(app::dbhouse()->qup, {"update tb_ddb set sfxz=0"});
             app::dbhouse()->qup.execSQL();
             f.listAll();
         },
         true,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.resetMarks();
        c.setup();
        int opened = 0;
        // Counts reopenings of the list during the job.
        auto link = QObject::connect(&list(), &db::Query::opened, [&] { ++opened; });
        bool previewed = false;
        f.onPreview([&](report::ReportPreview *p) {
            previewed = true;
            EXPECT_EQ(stagedSerials(), c.staged);
            PrintDialogAnswer print(printToPdf(f.pdfPath("order")));
            p->PreviewPrint();
            for (int n = 1; n <= 10; ++n)
                EXPECT_EQ(f.marks()[n].sfdy, c.staged.contains(n)) << n;
        });
        // Called directly with courier row 13.
        print::PrintSelectedWaybills(zt);
        QObject::disconnect(link);
        EXPECT_EQ(previewed, c.previewed);
        EXPECT_EQ(stagedSerials(), c.staged);
        // Reopened by the closing step (and by the print when there was one).
        EXPECT_EQ(opened, c.previewed ? 2 : 1);
        // An empty list has no current row, hence -1.
        EXPECT_EQ(list().currentRow(), list().isEmpty() ? -1 : 0);
    }
}

TEST(SinglePrint, GuardAndNoStageNothingAndStillReopenTheList)
{
    PrintFixture f;
    const QDateTime when(QDate::currentDate(), QTime(8, 0));
    const qint64 first = f.addWaybill({1, when});
    f.addWaybill({2, when});
    const qint64 clicked = f.addWaybill({3, when});
    f.listAll();
    f.onPreview([](report::ReportPreview *) {});
    const print::CourierProfile &sf = courierTable()[1];
    list().setCurrentRow(1);
    print::PrintSingleWaybill(sf); // a previous job: waybill 2 staged, 顺丰速运
    ASSERT_EQ(f.stagedRows().size(), 1);

    struct Case {
        const char *name;
        bool emptyList;
        qint64 lastClicked;
        QStringList questions;
        qint64 rowAfter; // iid, 0 for an empty list
    } cases[] = {
        {"answered No", false, clicked, {"您确定要打印收货人为：tbyhm-3快递单吗？"}, clicked},
        {"answered No, nothing clicked",
         false,
         0,
         {"您确定要打印收货人为：tbyhm-3快递单吗？"},
         first},
        {"empty list", true, clicked, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyList)
            f.listNone();
        else
            f.listAll();
        // Row 2 is waybill 3, whose consignee the question names.
        list().setCurrentRow(2);
        app::state().LastClickedWaybillId = c.lastClicked;
        f.msgs.clear();
        // The question is answered No.
        f.msgs.answers = {QMessageBox::No};
        f.answers.seen.clear();
        int opened = 0;
        auto link = QObject::connect(&list(), &db::Query::opened, [&] { ++opened; });
        print::PrintSingleWaybill(courierTable()[0]);
        QObject::disconnect(link);
        EXPECT_EQ(f.msgs.texts(), c.questions);
        EXPECT_TRUE(f.answers.seen.isEmpty());
        // The list is reopened exactly once, whether or not anything was asked.
        EXPECT_EQ(opened, 1);
        // Worked example: with no click recorded the list returns to waybill 1's iid.
        if (c.rowAfter)
            EXPECT_EQ(list().fieldByName("iid").asInteger(), c.rowAfter);
        // The previous job's staging and courier name are left untouched.
        ASSERT_EQ(f.stagedRows().size(), 1);
        EXPECT_EQ(f.stagedRows()[0]["hbxh"].toInt(), 2);
        EXPECT_EQ(app::state().PrintCourierName, "顺丰速运");
    }
}

TEST(SinglePrint, MissingTemplateShowsTheReportHeldWithoutAMessage)
{
    PrintFixture f;
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.listAll();
    const print::CourierProfile &st = courierTable()[0], &sf = courierTable()[1];
    ASSERT_TRUE(QFile::remove(f.run.folder().path(st.templatePath())));
    // Starting at -1, a value of 0 proves the preview ran with an empty report.
    int objects = -1;
    f.onPreview([&](report::ReportPreview *p) {
        objects = p->prepared().layout.objects.size();
        // The staged row is there all the same, and a print stamps it.
        EXPECT_EQ(p->pageCount(), 1);
        PrintDialogAnswer print(printToPdf(f.pdfPath("missing")));
        p->PreviewPrint();
        EXPECT_EQ(f.marks()[1].kdmc, app::state().PrintCourierName);
    });
    // No template was ever loaded, so the preview has no objects.
    print::PrintSingleWaybill(st); // nothing loaded yet: an empty report
    EXPECT_EQ(objects, 0);
    print::PrintSingleWaybill(sf);
    const int sfObjects = objects;
    EXPECT_GT(sfObjects, 0);
    // The missing st.rmf leaves 顺丰's layout and file name in place, yet the stamp is 申通快递.
    print::PrintSingleWaybill(st); // the form of 顺丰, still loaded
    EXPECT_EQ(objects, sfObjects);
    EXPECT_EQ(f.rmkdst()->fileName(), f.run.folder().path(sf.templatePath()));
    EXPECT_EQ(f.marks()[1].kdmc, "申通快递");
    // Only questions are shown, and no message about the missing file.
    for (const ui::MsgCall &c : f.msgs.calls)
        EXPECT_EQ(c.kind, ui::MsgKind::Question) << c.text.toStdString();
}

TEST(SinglePrint, AFailedStagingShowsTheErrorAfterReopeningTheList)
{
    PrintFixture f;
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.listAll();
    // Without a sender book no waybill can be staged.
    exec("drop table tb_fhrxxb");
    db::Query &q = list();
    int opened = 0;
    QObject::connect(&q, &db::Query::opened, [&] { ++opened; });
    f.choose(courierTable()[4].singleItem.name);
    // First the print question, then an error naming the dropped table.
    ASSERT_EQ(f.msgs.calls.size(), 2);
    EXPECT_EQ(f.msgs.calls[0].kind, ui::MsgKind::Question);
    EXPECT_EQ(f.msgs.calls[1].kind, ui::MsgKind::Error);
    EXPECT_TRUE(f.msgs.calls[1].text.contains("tb_fhrxxb")) << f.msgs.calls[1].text.toStdString();
    EXPECT_TRUE(f.answers.seen.isEmpty());
    // The list is still reopened once, and nothing is staged.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f.stagedRows().isEmpty());
}
