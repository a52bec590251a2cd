// The main window frame: page changes by the operator, the menu commands.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "core/AppConfig.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets a running program, its main window, a shell hook that records paths instead of
// opening them, and page set-ups replaced by recorders.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = run.program().mainWindow();
        // Returning true reports every open as done, while the path is kept in opened for the
        // test.
        ui::setShellHook([this](const QString &t) {
            opened << t;
            return true;
        });
        // The set-ups record which page was set up and what it found then:
        // the province lists read, the books given their statements (read
        // at their first drop-down).
        auto record = [this](const char *page) {
            return [this, page](app::TFormmain &) {
                app::Tdbhouse *d = app::dbhouse();
                // The SQL texts are compared exactly, trailing space included, so any other
                // statement counts as not loaded.
                const bool loaded =
                    d->qsr.sql().text() == "select * from tb_fhrxxb order by iid "
                    && d->qrr.sql().text() == "select * from tb_shrxxb order by iid "
                    && d->qdms.isOpen() && d->qdmss.isOpen();
                entered << QString::fromLatin1(page) + (loaded && noFlagSet() ? "" : "!");
            };
        };
        // Replacing the three set-ups shows when and in what state each runs, without their own
        // effects on the window.
        main->wiring().enterGeneralPage = record("st");
        main->wiring().enterQueryPage = record("cx");
        main->wiring().enterSettingsPage = record("sz");
    }
    // Removes the hook, so later tests do not append to this fixture's list after it is destroyed.
    void TearDown() override { ui::setShellHook(nullptr); }

    // True when no EntryFocusFlags entry is set. An empty array also counts as no flag set.
    static bool noFlagSet()
    {
        for (bool f : app::state().EntryFocusFlags)
            if (f)
                return false;
        return true;
    }

    // Drops the look-up data and sets every flag, so that a set-up shows.
    static void spoil()
    {
        // Closing the queries and clearing their SQL undoes what a reload sets. The recorder's
        // check and the qsr checks then see only the work of the step that follows.
        app::Tdbhouse *d = app::dbhouse();
        for (db::Query *q : {&d->qsr, &d->qrr, &d->qdms, &d->qdmss}) {
            q->close();
            q->sql().clear();
        }
        app::state().EntryFocusFlags.fill(true);
    }

    // The rows the sender box's drop-down shows.
    QStringList senderDropDown()
    {
        // Rows are read from column 0 of the grid's model while the pop-up is open. The pop-up is
        // closed again before returning.
        auto *box = main->findChild<TVeltoExComboBox *>("comjjr");
        box->showPopup();
        QStringList names;
        const QAbstractItemModel *m = box->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        box->hidePopup();
        return names;
    }

    // Menu commands are found by object name. A name that no action has yields null.
    QAction *action(const char *name) { return main->findChild<QAction *>(name); }

    MsgRecorder msgs;
    RunningProgram run;
    app::TFormmain *main = nullptr;
    QStringList opened, entered;
};

TEST_F(MainWindow, FrameStartsMaximisedWithItsStatusBar)
{
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main->PageControl1()->currentWidget(), main->Tabst());
    // Panels 0 and 1 are fixed at 160 pixels; panel 2 takes the remaining width.
    EXPECT_EQ(main->statusPanel(0)->width(), 160);
    EXPECT_EQ(main->statusPanel(1)->width(), 160);
    EXPECT_GT(main->statusPanel(2)->width(), 160); // reaches to the right edge
    EXPECT_TRUE(main->statusPanel(2)->text().startsWith("提示：为了加快操作员录入速度"));
}

TEST_F(MainWindow, OperatorPageChangesReloadLookupDataClearFlagsAndSetUpThePage)
{
    // A sender added behind the program's back shows after the reload.
    db::Query &q = app::dbhouse()->qup;
    // The insert goes through qup, not qsr. The exact expected list {"王五"} also means the fixture
    // has no other sender row.
    app::setSql(q, {"insert into tb_fhrxxb(tbyhm) values('王五')"});
    q.execSQL();

    QTabBar *bar = main->PageControl1()->tabBar();
    // Controls on the pages that leave Ctrl+Tab to the window.
    auto *onSettings = new QLineEdit(main->tabsz());
    auto *onGeneral = new QLineEdit(main->Tabst());
    onSettings->show();
    onGeneral->show();

    struct Step {
        const char *how;
        std::function<void()> act;
        QWidget *page;
        QString entered; // "" when nothing may run
    };
    // Returns a closure that clicks the centre of tab i, measured when the step runs.
    auto clickTab = [bar](int i) {
        return [bar, i] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center()); };
    };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Steps run in order, each starting where the last one stopped. Tabst goes to Tabcx by click,
    // then to tabsz by the Right key. Ctrl+Tab from tabsz wraps to Tabst, and Ctrl+Shift+Tab from
    // Tabst wraps back to tabsz. Clicking tab 2 while tabsz is current changes nothing.
    const Step steps[] = {
        {"click on a tab", clickTab(1), main->Tabcx(), "cx"},
        {"tab bar key", [&] { QTest::keyClick(bar, Qt::Key_Right); }, main->tabsz(), "sz"},
        {"Ctrl+Tab wraps", [&] { QTest::keyClick(onSettings, Qt::Key_Tab, Qt::ControlModifier); },
         main->Tabst(), "st"},
        {"Ctrl+Shift+Tab wraps", [&] { QTest::keyClick(onGeneral, Qt::Key_Backtab, ctrlShift); },
         main->tabsz(), "sz"},
        {"click on the tab shown", clickTab(2), main->tabsz(), ""},
    };
    for (const Step &s : steps) {
        // Spoiling before each step means any reload or cleared flag seen afterwards was done by
        // that step.
        spoil();
        entered.clear();
        s.act();
        EXPECT_EQ(main->PageControl1()->currentWidget(), s.page) << s.how;
        // When the page stays, no set-up may run, qsr stays closed and the flags stay set.
        if (s.entered.isEmpty()) {
            EXPECT_TRUE(entered.isEmpty()) << s.how;
            EXPECT_FALSE(app::dbhouse()->qsr.isOpen()) << s.how;
            EXPECT_FALSE(noFlagSet()) << s.how;
            continue;
        }
        // Reloaded and cleared before the page's own set-up ran.
        EXPECT_EQ(entered, QStringList{s.entered}) << s.how;
        app::Tdbhouse *d = app::dbhouse();
        // A reload leaves qsr closed with its statement set. The drop-down must still list the row
        // inserted through qup.
        EXPECT_FALSE(d->qsr.isOpen()) << s.how;
        EXPECT_EQ(senderDropDown(), QStringList{"王五"}) << s.how;
        // Both province queries must carry the same bz value "%0" and return the same rows, more
        // than 30.
        EXPECT_EQ(d->qdms.paramValue("bz").toString(), "%0") << s.how;
        EXPECT_EQ(d->qdmss.paramValue("bz").toString(), "%0") << s.how;
        EXPECT_GT(d->qdms.recordCount(), 30) << s.how; // the provinces
        EXPECT_EQ(d->qdmss.recordCount(), d->qdms.recordCount()) << s.how;
    }
    // Any message box shown during the steps fails the test, reporting the last text.
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

TEST_F(MainWindow, PageMenuItemsOnlyBringTheirPageToTheFront)
{
    // N2 comes twice, so the test also checks returning to Tabcx. A single spoil() covers all
    // three triggers, and none may reload or clear anything.
    const std::pair<const char *, QWidget *> items[] = {
        {"N2", main->Tabcx()}, {"s_ktgl", main->Tabst()}, {"N2", main->Tabcx()}};
    spoil();
    for (const auto &[name, page] : items) {
        action(name)->trigger();
        EXPECT_EQ(main->PageControl1()->currentWidget(), page) << name;
    }
    EXPECT_TRUE(entered.isEmpty());
    EXPECT_FALSE(app::dbhouse()->qsr.isOpen());
    EXPECT_FALSE(noFlagSet());
}

TEST_F(MainWindow, AGridKeepsCtrlTabWhileItHasACellToMoveTo)
{
    auto *grid = main->Tabst()->findChild<QTableView *>("DBGridEh1");
    ASSERT_TRUE(grid);
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char *how;
        int rows; // listed waybills
        int column;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QWidget *page;   // the page afterwards
        int nowAt;       // the grid's column afterwards, when the page stays
        QString entered; // "" when the page stays
    };
    // From this column Ctrl+Tab has no cell left to move to, so the key changes the page.
    const int last = grid->model()->columnCount() - 1;
    // At an edge, or on an empty grid, Ctrl+Tab or Ctrl+Shift+Tab changes the page and sets it up.
    // Backwards from the first cell wraps from Tabst to tabsz. Inside the row the key only moves
    // the current column by one.
    const Case cases[] = {
        {"empty grid", 0, -1, Qt::Key_Tab, Qt::ControlModifier, main->Tabcx(), -1, "cx"},
        {"next cell", 1, 0, Qt::Key_Tab, Qt::ControlModifier, main->Tabst(), 1, ""},
        {"previous cell", 1, 1, Qt::Key_Backtab, ctrlShift, main->Tabst(), 0, ""},
        {"from the last cell", 1, last, Qt::Key_Tab, Qt::ControlModifier, main->Tabcx(), -1, "cx"},
        {"from the first cell", 1, 0, Qt::Key_Backtab, ctrlShift, main->tabsz(), -1, "sz"},
    };
    for (const Case &c : cases) {
        // One waybill dated today is added before the first case that needs a row, and the list is
        // reopened so the grid shows it. Later cases reuse it.
        if (c.rows > 0 && app::dbhouse()->qalldd.isEmpty()) {
            testsupport::addWaybill({{"tbyhm", "张三"},
                                     {"sjh", "138"},
                                     {"dhhm", "0571"},
                                     {"sjcjrq", QDateTime(QDate::currentDate(), QTime(0, 0))}});
            app::reopenWaybillList();
        }
        // Entered is cleared after this call, so only the key press's set-up is compared.
        main->PageControl1()->setCurrentWidget(main->Tabst()); // sets nothing up
        entered.clear();
        // A column of -1 leaves the grid without a current cell, as for the empty grid.
        if (c.column >= 0)
            grid->setCurrentIndex(grid->model()->index(0, c.column));
        QTest::keyClick(grid, c.key, c.mods);
        EXPECT_EQ(main->PageControl1()->currentWidget(), c.page) << c.how;
        EXPECT_EQ(entered, c.entered.isEmpty() ? QStringList() : QStringList{c.entered}) << c.how;
        if (c.entered.isEmpty())
            EXPECT_EQ(grid->currentIndex().column(), c.nowAt) << c.how;
    }
}

TEST_F(MainWindow, UpgradeCommandOnlySaysItIsTheLatest)
{
    // N19 must show exactly one message and hand nothing to the shell.
    action("N19")->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{"您已经是最新版了！"});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(MainWindow, SupportWindowChecksTheDriverFolder)
{
    DialogAnswers answers;
    const QString driverDir = core::programDir() + "vfw/bin";
    // The first click finds no folder and shows the message. After mkpath the second click passes
    // the folder to the shell hook, which records it. BitBtn3 then closes the dialog.
    answers.handlers["Formzxbz"] = [&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "在线技术支持");
        auto *driver = d->findChild<QPushButton *>("BitBtn4");
        EXPECT_EQ(driver->text(), "手动安装视频压缩xvid驱动");
        driver->click();
        EXPECT_EQ(msgs.texts(), QStringList{"驱动所在的路径没有找到,请您和开发商联系！"});
        QDir().mkpath(driverDir);
        driver->click();
        d->findChild<QPushButton *>("BitBtn3")->click(); // 返回
        EXPECT_FALSE(d->isVisible());
        return -1;
    };
    action("N4")->trigger();
    EXPECT_EQ(answers.seen, QStringList{"Formzxbz"});
    // Only the first click produced a message; the second, with the folder present, showed none.
    EXPECT_EQ(msgs.calls.size(), 1);
    EXPECT_EQ(opened, QStringList{driverDir});
}

TEST_F(MainWindow, WheelOverTheTabsNeitherTurnsNorSetsUpThePage)
{
    QTabBar *bar = main->PageControl1()->tabBar();
    // Every wheel event is aimed at the centre of tab 0, whatever page is current.
    const QPoint at = bar->tabRect(0).center();
    for (int page : {0, 1, 2}) {
        main->PageControl1()->setCurrentIndex(page);
        spoil();
        entered.clear();
        // Two notches each way, as a hand resting on the wheel does.
        for (int delta : {-120, -120, 120, 120, 120}) {
            // Each event carries one notch, 120 eighths of a degree, in the vertical angle delta.
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers the event at once, so the checks below see the effect of all
            // five.
            QApplication::sendEvent(bar, &wheel);
        }
        EXPECT_EQ(main->PageControl1()->currentIndex(), page);
        EXPECT_TRUE(entered.isEmpty()) << entered.join(',').toStdString();
        EXPECT_FALSE(app::dbhouse()->qsr.isOpen());
        EXPECT_FALSE(noFlagSet());
    }
}

TEST_F(MainWindow, EntryMenuCommandsGoToTheirSlotsAndExitCloses)
{
    int senders = 0, exports = 0;
    // The two slots are replaced by counters. One trigger of s_sfxmsz and two of Excel1 must call
    // openSenderBook once and exportGrid twice.
    main->wiring().openSenderBook = [&](app::TFormmain &) { ++senders; };
    main->wiring().exportGrid = [&](app::TFormmain &) { ++exports; };
    action("s_sfxmsz")->trigger();
    action("Excel1")->trigger();
    action("Excel1")->trigger();
    EXPECT_EQ(senders, 1);
    EXPECT_EQ(exports, 2);

    ASSERT_TRUE(main->isVisible());
    // This action must hide the main window without showing any message.
    action("ifmessageboxhandlembiconquestionormbyesnoidyesthen1")->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(msgs.calls.isEmpty());
}

// A message box is wide enough for its whole caption: the caption's text in
// the caption bar's bold font, the window icon and the caption buttons.
TEST(MessageBoxes, ShowTheirWholeCaption)
{
    struct Case {
        const char *caption;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"Tesmark", [] { ui::showMessage("data error"); }},
        {"Tesmark", [] { ui::showMessage("您已经是最新版了！"); }},
        {"询问", [] { ui::askYesNo("删除记录？"); }},
        {"Quorven软件提示",
         [] { ui::messageBox("路径错误", "Quorven软件提示", QMessageBox::Critical); }},
    };
    // The widths are measured on real boxes, which requires that no message hook is installed.
    ASSERT_FALSE(ui::hasMsgHook());
    for (const Case &c : cases) {
        int width = -1, needed = 0;
        QString title;
        QTimer poll;
        // c.show() returns only after the box is closed. The measuring therefore runs from a 10 ms
        // timer while the box is up, and does nothing until a visible QMessageBox is the active
        // modal widget.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            title = box->windowTitle();
            width = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            // Icon and three caption buttons take at least 120 pixels.
            needed = QFontMetrics(bold).horizontalAdvance(title) + 120;
            // Ends the box, so c.show() returns and the checks run.
            box->done(QMessageBox::Ok);
        });
        poll.start(10);
        c.show();
        EXPECT_EQ(title, c.caption);
        EXPECT_GE(width, needed) << c.caption;
    }
}

} // namespace
