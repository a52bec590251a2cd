// Print jobs that fail half-way: a staging that fails keeps the previous
// job, a marking is all or nothing (also when the process is killed), and
// a template the engine refuses stops the print before any preview.
#include "PrintFixture.h"
#include "support/ChildProcess.h"

#include "app/DataModule.h"
#include "controls/FormWait.h"
#include "core/AppConfig.h"
#include "print/PrintCommands.h"
#include "print/Staging.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "reportmodel/ReportTemplate.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace printtest;
using print::courierTable;

namespace {

// The tests below take this courier's single and batch menu items and its template path from the
// table entry at index 13.
const print::CourierProfile &zt() { return courierTable()[13]; } // 中通快递

// Serials come in the staging table's iid order, as stagedRows reads them, so comparisons against
// expected vectors also check the order.
QVector<int> stagedSerials(PrintFixture &f)
{
    QVector<int> s;
    for (const Row &r : f.stagedRows())
        s << r["hbxh"].toInt();
    return s;
}

// QMap iterates keys in ascending order, so the result is sorted by serial: marks set on 9 and 2
// come back as {2, 9}, matching the expected vectors.
QVector<int> markedSerials(PrintFixture &f)
{
    QVector<int> m;
    const QMap<int, Marks> marks = f.marks();
    for (auto it = marks.begin(); it != marks.end(); ++it)
        if (it.value().sfdy)
            m << it.key();
    return m;
}

// Keeps only error-kind calls, in the order they were shown, so tests count error boxes and ignore
// other message kinds.
QStringList errors(const testsupport::MsgRecorder &msgs)
{
    QStringList e;
    for (const ui::MsgCall &c : msgs.calls)
        if (c.kind == ui::MsgKind::Error)
            e << c.text;
    return e;
}

// Ten waybills, 2, 5 and 9 ticked, listed; waybill 1 staged by an earlier
// single print of 顺丰 whose preview closed without printing.
void tenWaybillsAndAnEarlierJob(PrintFixture &f)
{
    // Every waybill is entered today at 08:00, after listAll's 2000-01-01 lower bound, so all ten
    // are listed.
    const QDateTime when(QDate::currentDate(), QTime(8, 0));
    for (int n = 1; n <= 10; ++n)
        f.addWaybill({n, when, n == 2 || n == 5 || n == 9});
    f.listAll();
    // An empty handler lets the earlier print reach its preview, which the fixture then closes by
    // rejecting it, without printing.
    f.onPreview([](report::ReportPreview *) {});
    list().setCurrentRow(f.listPos(1));
    print::PrintSingleWaybill(courierTable()[1]);
    ASSERT_EQ(stagedSerials(f), QVector<int>{1});
    // Clearing here makes each test's message and dialog counts cover only the faulty print, not
    // this setup print.
    f.msgs.clear();
    f.answers.seen.clear();
}

} // namespace

TEST(PrintFaults, AFailedStagingKeepsThePreviousJobAndShowsNoPreview)
{
    struct Case {
        const char *name;
        bool batch;
        int failingSerial; // the insert of this waybill fails
    } cases[] = {
        {"single print", false, 5},
        {"batch print, second insert", true, 5},
        {"batch print, last insert", true, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        tenWaybillsAndAnEarlierJob(f);
        // RAISE(FAIL) stops the failing insert without undoing earlier rows of the job. In the
        // batch cases the ticked waybills 2, 5 and 9 are inserted in turn, so waybill 2 (and 5) is
        // already in tb_fhzb when the insert fails; the expected {1} requires the staging to bring
        // back the earlier job itself.
        exec(QStringLiteral("create trigger full_disk before insert on tb_fhzb when new.hbxh = %1 "
                            "begin select raise(fail, 'disk full'); end")
                 .arg(c.failingSerial));
        bool previewed = false;
        f.onPreview([&](report::ReportPreview *) { previewed = true; });
        // The current row picks the waybill for a single print; a batch print stages the ticked
        // waybills whatever row is current.
        list().setCurrentRow(f.listPos(c.failingSerial));
        f.choose(c.batch ? zt().batchItem.name : zt().singleItem.name);
        EXPECT_FALSE(previewed);
        EXPECT_EQ(stagedSerials(f), QVector<int>{1});
        EXPECT_TRUE(markedSerials(f).isEmpty());
        // On failure every recorded text is joined with '|' so the unexpected messages can be
        // seen.
        ASSERT_EQ(errors(f.msgs).size(), 1) << f.msgs.texts().join('|').toStdString();
        EXPECT_TRUE(errors(f.msgs)[0].contains("disk full")) << errors(f.msgs)[0].toStdString();
        EXPECT_TRUE(list().isOpen());
    }
}

TEST(PrintFaults, MarkingIsAllOrNothingAndAFailedWholePrintsNothing)
{
    struct Case {
        const char *name;
        QStringList setup;   // statements run before the print
        QVector<int> marked; // serials marked afterwards
        bool printed;        // the PDF was written
        const char *error;   // part of the error shown, "" for none
    } cases[] = {
        {"one row fails by itself",
         {"create trigger refuse before update on tb_ddb when new.hbxh = 5 "
          "begin select raise(abort, 'row refused'); end"},
         {2, 9},
         true,
         ""},
        {"the database gives the transaction up",
         {"create trigger give_up before update on tb_ddb when new.hbxh = 5 "
          "begin select raise(rollback, 'disk I/O error'); end"},
         {},
         false,
         "disk I/O error"},
        {"the commit fails",
         {"create table fk_parent(id integer primary key)",
          "create table fk_child(pid integer references fk_parent(id) deferrable initially "
          "deferred)",
          "create trigger dangling after update on tb_ddb when new.hbxh = 5 "
          "begin insert into fk_child values(99); end",
          "PRAGMA foreign_keys = ON"},
         {},
         false,
         "FOREIGN KEY"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrintFixture f;
        tenWaybillsAndAnEarlierJob(f);
        // RAISE(ABORT) undoes only the update of waybill 5, so 2 and 9 stay marked and the PDF is
        // written. RAISE(ROLLBACK) ends the whole transaction. The deferred foreign key is checked
        // only at commit, so the dangling child row lets every update succeed and the commit
        // itself fails.
        for (const QString &sql : c.setup)
            exec(sql);
        const QString pdf = f.pdfPath("marking");
        bool previewed = false;
        // The handler runs while the preview is open, so the checks inside see the state right
        // after Print is clicked, before the preview closes.
        f.onPreview([&](report::ReportPreview *p) {
            previewed = true;
            // Held only for the click: the print dialog that btnPrint opens is answered to write
            // the PDF.
            PrintDialogAnswer print(printToPdf(pdf));
            p->findChild<QToolButton *>("btnPrint")->click();
            EXPECT_EQ(markedSerials(f), c.marked);
            // A failed marking must also keep the PDF from being written, so output depends on the
            // marking succeeding.
            EXPECT_EQ(QFile::exists(pdf), c.printed);
            const QStringList shown = errors(f.msgs);
            // An empty error text has a zero first character, which selects the no-error branch.
            if (*c.error) {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_TRUE(shown[0].contains(c.error)) << shown[0].toStdString();
            } else {
                EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
            }
        });
        f.choose(zt().batchItem.name);
        EXPECT_TRUE(previewed);
        // After the preview closes, the marks must be exactly as they were right after the click.
        EXPECT_EQ(markedSerials(f), c.marked);
        // Nothing of a failed marking is left open.
        EXPECT_FALSE(app::dbhouse()->adoacccon.inTransaction());
    }
}

TEST(PrintFaults, RefusedTemplateStopsThePrintBeforeAnyPreview)
{
    const QByteArray newer = R"({"format":"tesmark-report-template","version":99})";
    const QByteArray noPage = R"({"format":"tesmark-report-template","version":1})";
    // The padding adds maxFileBytes bytes to a text that is already non-empty, so the file is over
    // the limit. The expected message is the size one, so size is checked before the version is
    // read.
    QByteArray tooLarge = newer;
    tooLarge.append(QByteArray(report::limits::maxFileBytes, ' '));
    struct Case {
        const char *name;
        QByteArray content;
        bool socket;     // a file that cannot be opened at all
        const char *why; // part of the message
    } cases[] = {
        {"empty", "", false, "不是有效的报表模板文件"},
        {"garbage", "RMF binary\x01\x02", false, "不是有效的报表模板文件"},
        {"too large", tooLarge, false, "文件太大"},
        {"newer version", newer, false, "更新版本"},
        {"no page", noPage, false, "缺少页面设置"},
        {"cannot be opened", {}, true, "无法打开文件"},
    };
    // One fixture serves all six cases in both modes, twelve runs in all.
    PrintFixture f;
    tenWaybillsAndAnEarlierJob(f); // 顺丰's template is the report held
    // Recorded before the faulty prints; after each run the held report must still come from this
    // file, so a refused template never replaces it.
    const QString held = f.rmkdst()->fileName();
    const QString file = f.run.folder().path(zt().templatePath());
    for (const Case &c : cases) {
        for (bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (batch ? ", batch print" : ", single print"));
            // Declared inside the loop, so the socket listening at the template's path closes at
            // the end of each run.
            QLocalServer socket;
            // Succeeds whether a file from the previous run was removed or no file existed yet.
            ASSERT_TRUE(QFile::remove(file) || !QFile::exists(file));
            if (c.socket) {
                // The path then exists but cannot be opened as a file.
                ASSERT_TRUE(socket.listen(file)) << socket.errorString().toStdString();
            } else {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(out.write(c.content), c.content.size());
                out.close();
            }
            f.msgs.clear();
            f.answers.seen.clear();
            // Waybill 2 is ticked, so single and batch print both have a waybill to print.
            list().setCurrentRow(f.listPos(2));
            f.choose(batch ? zt().batchItem.name : zt().singleItem.name);
            // "ReportPreview" in the seen list would mean the preview dialog was opened.
            EXPECT_FALSE(f.answers.seen.contains("ReportPreview"));
            EXPECT_TRUE(markedSerials(f).isEmpty());
            const QStringList shown = errors(f.msgs);
            ASSERT_EQ(shown.size(), 1) << f.msgs.texts().join('|').toStdString();
            EXPECT_TRUE(shown[0].startsWith("报表模板无法载入")) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains("zt09.rmf")) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(c.why)) << shown[0].toStdString();
            // Only the error box: the engine's own warning is not shown too.
            EXPECT_EQ(f.msgs.calls.size(), batch ? 1 : 2);
            EXPECT_EQ(f.rmkdst()->fileName(), held);
            EXPECT_TRUE(list().isOpen());
        }
    }
}

// ---- big batches --------------------------------------------------------------

TEST(BigBatch, OneCommitForStagingAndOneForMarking)
{
    PrintFixture f;
    f.addTickedWaybills(1000);
    f.listAll();
    int commits = 0;
    sqlite3 *db = app::dbhouse()->adoacccon.handle();
    // SQLite calls the hook on each commit of this connection; a non-zero return would turn the
    // commit into a rollback.
    sqlite3_commit_hook(
        db,
        [](void *n) {
            ++*static_cast<int *>(n);
            return 0; // let it commit
        },
        &commits);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(print::stageSelectedWaybills(zt()));
    EXPECT_EQ(commits, 1);
    // The clock covers both staging and marking.
    print::MarkWaybillsPrinted(app::state().PrintCourierName);
    const double seconds = clock.elapsed() / 1000.0;
    // Removed before commits goes out of scope, because the hook holds a pointer to it.
    sqlite3_commit_hook(db, nullptr, nullptr);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(count("select count(*) from tb_fhzb"), 1000);
    EXPECT_EQ(count("select count(*) from tb_ddb where sfdy=1 and kdmc='中通速递'"), 1000);
    // A loose guard: one commit per row took seconds.
    EXPECT_LT(seconds, 5.0);
}

TEST(BigBatch, MarkingStampsExactlyTheStagedWaybillsOrNone)
{
    // Marked many thousands at a time: a fault past the first statement
    // must leave the same result as one among a few.
    PrintFixture f;
    f.addTickedWaybills(16000);
    // Unticks every third waybill: 5333 of them, leaving 10667 ticked.
    exec("update tb_ddb set sfxz=0 where hbxh % 3 = 0");
    f.listAll();
    ASSERT_TRUE(print::stageSelectedWaybills(zt()));
    QVector<int> ticked;
    for (int n = 1; n <= 16000; ++n)
        if (n % 3 != 0)
            ticked << n;
    // The list is ordered by iid, and the recursive insert gives iids in serial order, so the
    // staged serials come out ascending.
    ASSERT_EQ(stagedSerials(f), ticked);
    QVector<int> allButOne = ticked;
    // 14002 leaves a remainder of 1 when divided by 3, so it is ticked and staged; the abort case
    // marks the other 10666.
    allButOne.removeOne(14002);
    struct Case {
        const char *name;
        const char *trigger; // on the update of waybill 14002
        QVector<int> marked;
        const char *error; // part of the error thrown, "" for none
    } cases[] = {
        {"no fault", "", ticked, ""},
        {"one waybill refuses its mark", "select raise(abort, 'row refused')", allButOne, ""},
        {"the database gives the transaction up",
         "select raise(rollback, 'disk I/O error')",
         {},
         "disk I/O error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets every waybill to unmarked with a marker courier name, so each case starts from
        // the same state and the untouched rows can be counted.
        exec("update tb_ddb set sfdy=0, kdmc='旧'");
        // An empty trigger text is the no-fault case.
        if (*c.trigger)
            exec(
                QStringLiteral("create trigger fault before update on tb_ddb when new.hbxh = 14002 "
                               "begin %1; end")
                    .arg(c.trigger));
        QString error;
        try {
            // A failure reaches the caller here as a thrown std::exception, whose text is kept for
            // the checks.
            print::MarkWaybillsPrinted(app::state().PrintCourierName);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(markedSerials(f), c.marked);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), !*c.error) << error.toStdString();
        EXPECT_EQ(count("select count(*) from tb_ddb where kdmc='中通速递'"), c.marked.size());
        // Unticked waybills are never marked, so in the abort case 16000 - 10666 = 5334 rows keep
        // the marker.
        EXPECT_EQ(count("select count(*) from tb_ddb where kdmc='旧'"), 16000 - c.marked.size());
        EXPECT_FALSE(app::dbhouse()->adoacccon.inTransaction());
        // Dropped after every case, so the next case's create trigger does not clash with an
        // existing one.
        exec("drop trigger if exists fault");
    }
}

TEST(BigBatch, WaitWindowCountsStagingAndMarking)
{
    PrintFixture f;
    f.addTickedWaybills(3000);
    f.listAll();
    // Timers run while the wait window is painted: they see what it shows.
    QStringList seen;
    QTimer watch;
    // FrmWait() is checked before use because it may return null when no wait window exists.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (FrmWait() && FrmWait()->isVisible())
            seen << FrmWait()->text() + "|" + FrmWait()->progressText();
    });
    // A zero-interval timer fires on every turn of the event loop, so it samples each time the
    // wait window lets events run.
    watch.start(0);
    ASSERT_TRUE(print::stageSelectedWaybills(zt()));
    const QStringList staging = seen;
    seen.clear();
    print::MarkWaybillsPrinted(app::state().PrintCourierName);
    const QStringList marking = seen;
    watch.stop();
    // Each sample must be the wait text followed by a count of the form "n / 3000".
    const QRegularExpression counted("^请稍候\\|\\d+ / 3000$");
    for (const QStringList &shown : {staging, marking}) {
        ASSERT_FALSE(shown.isEmpty());
        for (const QString &s : shown)
            EXPECT_TRUE(counted.match(s).hasMatch()) << s.toStdString();
        // Painted now and then, not on every row.
        EXPECT_LT(shown.size(), 1000);
    }
    // When both jobs are done the window is hidden and its progress text cleared.
    EXPECT_FALSE(FrmWait()->isVisible());
    EXPECT_TRUE(FrmWait()->progressText().isEmpty());

    // A small batch shows no wait window.
    f.resetMarks();
    seen.clear();
    watch.start(0);
    // Narrows the list to serials up to 10, so the batch has ten waybills.
    app::setSql(list(), {"select * from tb_ddb where hbxh<= :n ", " order by iid "});
    list().paramByName("n") = 10;
    list().open();
    ASSERT_TRUE(print::stageSelectedWaybills(zt()));
    print::MarkWaybillsPrinted(app::state().PrintCourierName);
    // Gives the timer at least one turn, so an empty sample list does not just mean the event loop
    // never ran.
    QCoreApplication::processEvents();
    watch.stop();
    EXPECT_TRUE(seen.isEmpty()) << seen.join(',').toStdString();
    EXPECT_EQ(count("select count(*) from tb_ddb where sfdy=1"), 10);
}

// ---- a kill during marking ----------------------------------------------------

// The child is stopped for good half-way through the marking (the child's
// role mark-until-killed) and killed there.
TEST(PrintFaults, AKillDuringMarkingLeavesNoneMarked)
{
    // This many waybills keeps the marking running long enough to be caught half-way.
    constexpr int waybills = 20000;
    PrintFixture f;
    f.addTickedWaybills(waybills);
    f.listAll();
    ASSERT_TRUE(print::stageSelectedWaybills(zt()));
    const QString dbPath = f.run.folder().databasePath();

    // The child opens the same database file and marks the staged waybills there.
    testsupport::ChildProcess child(QStringLiteral("mark-until-killed"), {dbPath});
    // Waits up to 120000 ms for the child to report "marking"; on failure its output lines are
    // shown.
    ASSERT_EQ(child.waitFor({"marking"}, 120000), "marking")
        << child.lines().join('|').toStdString();
    ASSERT_TRUE(child.kill());
    // The kill left a half-done transaction behind.
    EXPECT_TRUE(QFile::exists(dbPath + "-journal"));

    // Although the child was half-way through, no mark survives: its unfinished transaction counts
    // for nothing.
    EXPECT_EQ(count("select count(*) from tb_ddb where sfdy=1"), 0);
    // The staging was committed in this process before the child started, so all staged rows
    // remain.
    EXPECT_EQ(count("select count(*) from tb_fhzb"), waybills);
    QString why;
    // checkFile opens the file with the database key; on failure why holds the reason. Afterwards
    // the journal must be gone too.
    EXPECT_TRUE(db::Connection::checkFile(dbPath, core::databaseKey(), &why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dbPath + "-journal"));
}
