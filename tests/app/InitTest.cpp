// The initialisation: what it empties, what it keeps, the date bound of the
// waybills it deletes, and that a failed step leaves every table as it was.
#include "entry/Faults.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace testsupport;

namespace {

// Runs one statement on the program's own connection and returns the first column of its first row
// as text. Every snapshot query folds its result into a single value this way, so two snapshots
// can be compared as plain strings.
QString scalar(const QString &sql)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(sql);
    q.open();
    return q.field(0).asString();
}

// Everything the initialisation may touch or must keep, as text.
struct Snapshot {
    // Compared as an ordered list, taken in iid order by snapshot(). A deleted, added or reordered
    // waybill therefore makes two snapshots differ.
    QStringList waybills; // tbyhm in key order
    // books, aux and kept hold counts joined with '/'. After fill(), books reads "1/2": one
    // tb_fhrxxb row and two tb_shrxxb rows. qsxh holds tb_qsxhb's values joined by commas.
    QString books, aux, qsxh, kept;
    // All five fields take part, so each failure case can assert with one comparison that no table
    // moved.
    bool operator==(const Snapshot &o) const
    {
        return waybills == o.waybills && books == o.books && aux == o.aux && qsxh == o.qsxh
               && kept == o.kept;
    }
};

// Lets googletest print a Snapshot in a failed expectation. Argument-dependent lookup finds it
// because it sits in the same anonymous namespace as Snapshot.
void PrintTo(const Snapshot &s, std::ostream *os)
{
    *os << s.waybills.join(',').toStdString() << " books " << s.books.toStdString() << " aux "
        << s.aux.toStdString() << " qsxh " << s.qsxh.toStdString() << " kept "
        << s.kept.toStdString();
}

Snapshot snapshot()
{
    Snapshot s;
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select tbyhm from tb_ddb order by iid");
    q.open();
    for (q.first(); !q.eof(); q.next())
        s.waybills << q.fieldByName("tbyhm").asString();
    // SQLite's || operator joins the two counts into one text such as "1/2". A successful
    // initialisation must turn it into "0/0".
    s.books = scalar("select (select count(*) from tb_fhrxxb) || '/' || "
                     "(select count(*) from tb_shrxxb)");
    s.aux = scalar("select (select count(*) from tb_cpmcb) || '/' || "
                   "(select count(*) from tb_ddexcelb)");
    // printf('%g') writes each value without trailing zeros. The 7 set by fill() reads "7" and a
    // reset row reads "0".
    s.qsxh = scalar("select group_concat(printf('%g', qsxh)) from tb_qsxhb");
    // tb_rqb's rq values are appended after the three counts. A changed date then shows in the
    // kept text even when no row count changes.
    s.kept = scalar("select (select count(*) from tb_csmcb) || '/' || "
                    "(select count(*) from userb) || '/' || (select count(*) from tb_fhzb) || '/' "
                    "|| (select group_concat(rq) from tb_rqb)");
    return s;
}

// Waybills of three days, one with a time of day on the middle day.
void fill()
{
    // The entry times straddle a day boundary. With the date 2024-03-02, 一日 and 二日 (midnight) are
    // deleted while 二日午后 at 14:30 and 三日 stay, which the "ticked with a day" case expects.
    const struct {
        const char *name;
        QDateTime entered;
    } waybills[] = {
        {"一日", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"二日", QDateTime(QDate(2024, 3, 2), QTime(0, 0))},
        {"二日午后", QDateTime(QDate(2024, 3, 2), QTime(14, 30))},
        {"三日", QDateTime(QDate(2024, 3, 3), QTime(0, 0))},
    };
    // The names are narrow UTF-8 literals, so they are converted with fromUtf8 before being bound.
    for (const auto &w : waybills)
        execSql("insert into tb_ddb(tbyhm, sjcjrq) values(:n, :d)",
                {{"n", QString::fromUtf8(w.name)}, {"d", w.entered}});
    // One row in tb_fhrxxb and two in tb_shrxxb make the books snapshot "1/2". An emptied table is
    // then told apart from one that was never filled.
    execSql("insert into tb_fhrxxb(tbyhm) values('张三')");
    execSql("insert into tb_shrxxb(tbyhm) values('李四')");
    execSql("insert into tb_shrxxb(tbyhm) values('王五')");
    execSql("insert into tb_cpmcb(cpmc) values('茶叶')");
    execSql("insert into tb_ddexcelb(ddh) values('A1')");
    // tb_fhrxxb and tb_shrxxb are emptied, but tb_fhzb belongs to the kept tables. Its one row
    // makes that visible in the kept count.
    execSql("insert into tb_fhzb(kddh) values('K1')");
    // The update touches every row. The value 7 differs from the 0 the initialisation must leave.
    execSql("update tb_qsxhb set qsxh= :q", {{"q", 7}});
    execSql("update tb_rqb set rq= :rq", {{"rq", QDate(2020, 5, 6)}});
}

} // namespace

TEST(Init, EmptiesTheBooksAndDeletesWaybillsUpToTheDate)
{
    // answer is fed to the confirmation box, ticked goes to the cbb1 check box, and changed says
    // whether the tables may differ afterwards.
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        bool ticked;
        QString date; // empty: the window's default
        QStringList messages;
        QStringList waybillsLeft; // empty with changed false: unchanged
        bool changed;
        const char *fault = nullptr; // a step that fails, as on a full disk
    };
    // All four names in iid order: what remains whenever no waybill is deleted.
    const QStringList all{"一日", "二日", "二日午后", "三日"};
    // clang-format off
    const QList<Case> cases = {
        {"answered No", QMessageBox::No, true, "2024-03-03", {"您确定要进行初始化吗？"}, all,
         false},
        {"unticked", QMessageBox::Yes, false, "2024-03-03",
         {"您确定要进行初始化吗？", "初始化成功！"}, all, true},
        {"ticked with a day", QMessageBox::Yes, true, "2024-03-02",
         {"您确定要进行初始化吗？", "初始化成功！"}, {"二日午后", "三日"}, true},
        {"ticked with today", QMessageBox::Yes, true, {},
         {"您确定要进行初始化吗？", "初始化成功！"}, {}, true},
        // Failures after the first steps: the error is shown, the window
        // stays open with its progress, and no table has changed.
        {"bad date", QMessageBox::Yes, true, "2024-13-45",
         {"您确定要进行初始化吗？", "'2024-13-45' is not a valid date and time."}, all, false},
        {"recipient book fails", QMessageBox::Yes, true, {},
         {"您确定要进行初始化吗？", "database or disk is full."}, all, false,
         "BEFORE DELETE ON tb_shrxxb"},
        {"last table fails", QMessageBox::Yes, true, {},
         {"您确定要进行初始化吗？", "database or disk is full."}, all, false,
         "BEFORE DELETE ON tb_ddexcelb"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MsgRecorder msgs;
        RunningProgram run;
        // run is constructed anew in each pass, and the four waybills and book rows are written
        // again for it.
        fill();
        // The list the window shows is opened first. The test can then check that it is open
        // afterwards with exactly the remaining rows.
        app::setSql(app::dbhouse()->qalldd, {"select * from tb_ddb order by iid "});
        app::dbhouse()->qalldd.open();
        const Snapshot before = snapshot();
        // Messages from start-up and filling are dropped, so only the initialisation's messages
        // are compared. The one queued answer goes to the confirmation question.
        msgs.clear();
        msgs.answers.push_back(c.answer);
        // The fault lives until the end of the pass, covering the whole initialisation. Most cases
        // inject none.
        std::optional<InjectedFault> fault;
        if (c.fault)
            fault.emplace(c.fault);

        DialogAnswers answers;
        bool open = false, barHidden = false;
        // Runs while Formxtcsh is shown. It checks that Edit1 defaults to today, applies the
        // case's date and tick, and clicks spSkinButton12. It then records whether the dialog
        // stayed visible and whether pg1 was hidden.
        answers.handlers["Formxtcsh"] = [&](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>("Edit1");
            EXPECT_EQ(edit->text(), core::dateToStr(QDate::currentDate()));
            if (!c.date.isEmpty())
                edit->setText(c.date);
            d->findChild<QCheckBox *>("cbb1")->setChecked(c.ticked);
            d->findChild<QPushButton *>("spSkinButton12")->click();
            open = d->isVisible();
            barHidden = d->findChild<QProgressBar *>("pg1")->isHidden();
            return -1;
        };
        run.program().mainWindow()->s_cshClick();

        // For "answered No" only the question is expected, so nothing after it ran.
        EXPECT_EQ(msgs.texts(), c.messages);
        const bool ran = c.answer == QMessageBox::Yes;
        // The bar must be hidden when the answer was No or the run succeeded. It must still be
        // visible after a confirmed run that failed, e.g. "bad date": ran is true and changed
        // false, so barHidden must be false.
        EXPECT_EQ(barHidden, !ran || c.changed);
        EXPECT_TRUE(integrityOk());
        const Snapshot after = snapshot();
        // On No and on every failure the dialog stays open, and the snapshot equals the one taken
        // before the click, field by field.
        if (!c.changed) {
            EXPECT_TRUE(open);
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_FALSE(open);
        EXPECT_EQ(after.waybills, c.waybillsLeft);
        EXPECT_EQ(after.books, "0/0");
        EXPECT_EQ(after.aux, "0/0");
        // tb_qsxhb is expected to hold "0" afterwards, not to be empty.
        EXPECT_EQ(after.qsxh, "0");
        EXPECT_EQ(after.kept, before.kept) << "regions, operators, staging, backup date";
        // The list shows what remains.
        EXPECT_TRUE(app::dbhouse()->qalldd.isOpen());
        // The row count must match what remains, e.g. 2 for "ticked with a day" and 0 when today's
        // date is used.
        EXPECT_EQ(app::dbhouse()->qalldd.recordCount(), c.waybillsLeft.size());
    }
}

TEST(Init, DateButtonWritesThePickedDate)
{
    MsgRecorder msgs;
    RunningProgram run;
    DialogAnswers answers;
    // The date picker is accepted without choosing anything. The edit is then expected to hold
    // today's date.
    answers.handlers["BrDateForm"] = [](QDialog *) { return int(QDialog::Accepted); };
    answers.handlers["Formxtcsh"] = [&](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>("Edit1");
        auto *button = d->findChild<QPushButton *>("BitBtn1");
        // BitBtn1 starts hidden. It must show after Edit1, focused in the activated dialog, is
        // given text, and hide again once the picked date is written.
        EXPECT_TRUE(button->isHidden());
        d->activateWindow();
        edit->setFocus();
        edit->setText("2000-01-01");
        EXPECT_FALSE(button->isHidden());
        button->click();
        EXPECT_EQ(edit->text(), core::dateToStr(QDate::currentDate()));
        EXPECT_TRUE(button->isHidden());
        // Rejecting ends the dialog without initialising, which is why no message at all may
        // appear.
        return int(QDialog::Rejected);
    };
    run.program().mainWindow()->s_cshClick();
    EXPECT_TRUE(msgs.calls.isEmpty());
}
