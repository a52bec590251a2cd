// The date picker and the wait window.
#include "support/Hooks.h"

#include "controls/FormWait.h"
#include "controls/Pickdate.h"
#include "core/Progress.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Finds the calendar child named "Calendar". Both the test's own picker and the dialog passed to
// an answer handler are searched this way.
QCalendarWidget *calendar(QWidget *d) { return d->findChild<QCalendarWidget *>("Calendar"); }

// Joins the texts of the labels nf, yf and rq with slashes. A picker on 2024-02-29 therefore reads
// "2024/2/29", which matches the "yyyy/M/d" format the test compares against.
QString labels(QWidget *d)
{
    QStringList parts;
    for (const char *n : {"nf", "yf", "rq"})
        parts << d->findChild<QLabel *>(n)->text();
    return parts.join('/');
}

// Each case selects a start date, clicks one step button, then checks the picker's date, the
// calendar's shown month and the three labels. Month steps clamp the day to the target month:
// 2024-01-31 forward gives 2024-02-29 in a leap year but 2023-02-28 otherwise. A year step from 29
// February is refused: the date stays and exactly one error message is recorded.
TEST(DatePicker, MonthAndYearSteps)
{
    const struct {
        QDate from;
        const char *button;
        QDate to; // invalid: refused
    } cases[] = {
        {{2024, 1, 31}, "NextMonthBtn", {2024, 2, 29}},
        {{2023, 1, 31}, "NextMonthBtn", {2023, 2, 28}},
        {{2024, 12, 15}, "NextMonthBtn", {2025, 1, 15}},
        {{2024, 3, 31}, "PrevMonthBtn", {2024, 2, 29}},
        {{2024, 1, 10}, "PrevMonthBtn", {2023, 12, 10}},
        {{2024, 2, 28}, "prioryear", {2023, 2, 28}},
        {{2023, 7, 4}, "nextyear", {2024, 7, 4}},
        {{2024, 2, 29}, "prioryear", {}},
        {{2024, 2, 29}, "nextyear", {}},
    };
    MsgRecorder msgs;
    TBrDateForm picker(nullptr);
    // Before any case, the picker must already hold today's date.
    EXPECT_EQ(picker.GetDate(), QDate::currentDate());
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.button);
        // Cleared per case, so the message checks below count only this click.
        msgs.clear();
        calendar(&picker)->setSelectedDate(c.from);
        picker.findChild<QToolButton *>(name)->click();
        // A refused step leaves the picker where it was, so the expected date falls back to the
        // start date.
        const QDate expected = c.to.isValid() ? c.to : c.from;
        // Names the button and start date in every failure so the failing case can be found.
        const std::string what = name.toStdString() + " " + c.from.toString().toStdString();
        EXPECT_EQ(picker.GetDate(), expected) << what;
        EXPECT_EQ(calendar(&picker)->monthShown(), expected.month()) << what;
        EXPECT_EQ(labels(&picker), expected.toString("yyyy/M/d")) << what;
        if (c.to.isValid()) {
            EXPECT_TRUE(msgs.calls.isEmpty());
        } else {
            ASSERT_EQ(msgs.calls.size(), 1);
            EXPECT_EQ(msgs.calls[0].kind, ui::MsgKind::Error);
        }
    }
}

// Each case picks 2024-03-05 inside the dialog and closes it one way. Only the OK button and Enter
// in the calendar make pickDateInto return true and write the date as yyyy-MM-dd. The close button
// and Escape leave the edit's earlier text.
TEST(DatePicker, PickDateIntoWritesOnlyOnOk)
{
    MsgRecorder msgs;
    DialogAnswers answers;
    QLineEdit edit;
    const struct {
        const char *how;
        std::function<void(QDialog *)> close;
        bool ok;
    } cases[] = {
        {"OK button", [](QDialog *d) { d->findChild<QPushButton *>("OKBtn")->click(); }, true},
        {"Enter in the calendar",
         [](QDialog *d) {
             QTest::keyClick(calendar(d)->findChild<QTableView *>(), Qt::Key_Return);
         },
         true},
        {"close button", [](QDialog *d) { d->findChild<QPushButton *>("cancelBtn")->click(); },
         false},
        {"Escape", [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
    };
    for (const auto &c : cases) {
        // Reset each round, so a date written by an earlier case cannot hide a missing write.
        edit.setText("2000-01-01");
        // Keyed by the dialog's name; each case replaces the previous case's handler.
        answers.handlers["BrDateForm"] = [&](QDialog *d) {
            // Opens on today whatever the edit holds.
            EXPECT_EQ(static_cast<TBrDateForm *>(d)->GetDate(), QDate::currentDate()) << c.how;
            calendar(d)->setSelectedDate(QDate(2024, 3, 5));
            c.close(d);
            return -1;
        };
        EXPECT_EQ(pickDateInto(&edit, nullptr), c.ok) << c.how;
        EXPECT_EQ(edit.text(), c.ok ? "2024-03-05" : "2000-01-01") << c.how;
    }
    // None of the four ways of closing may raise a message.
    EXPECT_TRUE(msgs.calls.isEmpty());
}

TEST(WaitWindow, ShowsWithTextAndHidesWithEmptyText)
{
    // Another test may already have created the single window. If not, an empty text creates it
    // without showing it.
    if (!FrmWait()) {
        // An empty text first creates it, hidden.
        ShowWait("");
        ASSERT_NE(FrmWait(), nullptr);
        EXPECT_FALSE(FrmWait()->isVisible());
    }
    TFrmWait *w = FrmWait();
    ShowWait("请稍候");
    EXPECT_EQ(FrmWait(), w); // one window for the whole program
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->animating());
    EXPECT_EQ(w->text(), "请稍候");
    // The window has a fixed size of 231 by 58 whatever its text.
    EXPECT_EQ(w->size(), QSize(231, 58));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // A second text reuses the visible window and only replaces its text.
    ShowWait("正在导出");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->text(), "正在导出");
    // Empty text both hides the window and stops its animation.
    ShowWait("");
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->animating());
}

// showLongWork installs a progress observer. The previous observer is kept and restored at the end
// so later tests see the old one. Each Step event returns whether the work may go on: true to
// continue, false once the user cancelled.
TEST(WaitWindow, LongWorkShowsItsProgressAndACancelWhereItCanStop)
{
    const core::Progress::Observer before = core::Progress::observer();
    showLongWork();
    const core::Progress::Observer tell = core::Progress::observer();
    using E = core::Progress::Event;
    // Sends a Step of done out of 10, with the cancellable flag and elapsed milliseconds, and
    // returns the observer's answer.
    const auto step = [&](qint64 done, bool cancellable, qint64 ms) {
        return tell({E::Step, "请稍候", done, 10, cancellable, ms});
    };
    const auto end = [&] { tell({E::Ended, "请稍候", 0, 0, false, 0}); };
    // Starts hidden, so any visibility below comes only from progress events.
    ShowWait("");
    TFrmWait *w = FrmWait();
    auto *cancel = w->findChild<QPushButton *>("btnWaitCancel");
    ASSERT_TRUE(cancel);

    // Shown once it has lasted half a second, with its count and cancel.
    EXPECT_TRUE(step(1, true, LongWorkShowsAfterMs - 1));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(step(5, true, LongWorkShowsAfterMs));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->text(), "请稍候");
    EXPECT_EQ(w->progressText(), "5 / 10");
    EXPECT_TRUE(cancel->isVisible());
    // While shown, the window is application modal, so other windows cannot be used during the
    // work.
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // After the click, the next step answers false, which tells the work to stop.
    EXPECT_FALSE(step(6, true, 700));
    end();
    EXPECT_FALSE(w->isVisible());
    // Ending the work hides the window and clears the cancellable state for the next run.
    EXPECT_FALSE(w->isCancellable());

    // Esc stops it too; work that cannot stop has no cancel.
    EXPECT_TRUE(step(5, true, 600));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(step(6, true, 700));
    end();
    // For work that cannot stop, the cancel button is hidden and Escape is ignored: the next step
    // still answers true.
    EXPECT_TRUE(step(5, false, 600));
    EXPECT_FALSE(cancel->isVisible());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(step(6, false, 700));
    end();

    // The window of a command around the work comes back as it was.
    ShowWait("正在导出");
    EXPECT_TRUE(step(5, false, 600));
    end();
    // Ending the work inside a command's own wait restores that window, its text and an empty
    // count, instead of hiding it.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->text(), "正在导出");
    EXPECT_EQ(w->progressText(), "");
    ShowWait("");
    // Puts back the observer that was there before showLongWork.
    core::Progress::setObserver(before);
}

} // namespace
