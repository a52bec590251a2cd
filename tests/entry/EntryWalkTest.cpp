// The keyboard flow of the general entry page: the Enter walk, the
// drop-down grid's picks and closes with the focus step, the
// numbers-only fields and the date button.
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The program on its general page, its window active so that focus moves.
using testsupport::EntryRun;

QString focused()
{
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

void addSender(const QString &name, const QString &initials)
{
    // clang-format off
    testsupport::insertRow("tb_fhrxxb",
        {{"tbyhm", name}, {"tbyhmpy", initials}, {"dwmc", "某某公司"},
         {"sf", "广东省"}, {"sq", "深圳市"}, {"dq", "福田区"},
         {"jjrdz", "深南大道1号"}, {"dh", "0755-1"}, {"sjhm", "13800000000"},
         {"csmc", "深圳"}, {"yzbm", "518000"}, {"bzsm", "老客户"}});
    // clang-format on
    app::TFormmain::loadLookupData();
}

int g_beeps = 0;
struct BeepCounter {
    BeepCounter()
    {
        g_beeps = 0;
        ui::setBeepHook([] { ++g_beeps; });
    }
    ~BeepCounter() { ui::setBeepHook(nullptr); }
};

} // namespace

TEST(EntryWalk, EnterWalksEveryFieldInOrderAndStopsInEdit20)
{
    EntryRun r;
    BeepCounter beeps;
    addSender("张三", "zs");
    r.focus("Edit12");
    // Press Enter wherever the focus is, in a drop-down grid too; note each
    // field reached and each box whose drop-down opened.
    QStringList path{focused()}, dropped;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (TVeltoExComboBox *box = r.droppedBox()) {
            dropped << box->objectName();
            continue;
        }
        if (focused() != path.last())
            path << focused();
    }
    EXPECT_EQ(path, (QStringList{"Edit12",    "Edit24",    "comjjr", "Edit1",  "combobox1",
                                 "combobox2", "combobox3", "Edit3",  "Edit4",  "Edit5",
                                 "Edit17",    "Edit6",     "Edit7",  "Edit8",  "Edit9",
                                 "Edit18",    "comsjr",    "comcs",  "Edit2",  "combobox5",
                                 "combobox6", "combobox7", "Edit13", "Edit10", "Edit11",
                                 "Edit14",    "Edit15",    "Edit19", "Edit20"}));
    // The recipient book is empty: comsjr moves on at once.
    EXPECT_EQ(dropped, (QStringList{"comjjr", "combobox1", "combobox2", "combobox3", "comcs",
                                    "combobox5", "combobox6", "combobox7"}));
    // The sender pick filled the group; the region picks kept their texts.
    EXPECT_EQ(r.text("comjjr"), "张三");
    EXPECT_EQ(r.text("Edit8"), "张三");
    EXPECT_EQ(r.text("Edit16"), "深圳");
    EXPECT_EQ(r.text("combobox3"), "福田区");
    EXPECT_FALSE(r.text("combobox7").isEmpty());
    // Enter in the three numbers-only fields also beeps.
    EXPECT_EQ(g_beeps, 3);
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(EntryWalk, DropDownClosesWithoutPickKeepTheTextAndMoveOn)
{
    enum class Close { Escape, Letter, Backspace, ClickOutside };
    for (Close how : {Close::Escape, Close::Letter, Close::Backspace, Close::ClickOutside}) {
        SCOPED_TRACE(int(how));
        EntryRun r;
        addSender("张三", "zs");
        TVeltoExComboBox *box = r.box("comjjr");
        r.focus("comjjr");
        box->setEditText("z");
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(box->isDroppedDown());
        switch (how) {
        case Close::Escape: QTest::keyClick(box->grid(), Qt::Key_Escape); break;
        case Close::Letter: QTest::keyClick(box->grid(), Qt::Key_A); break;
        case Close::Backspace: QTest::keyClick(box->grid(), Qt::Key_Backspace); break;
        case Close::ClickOutside:
            QTest::mouseClick(box->popup(), Qt::LeftButton, {}, QPoint(-5, -5));
            break;
        }
        EXPECT_FALSE(box->isDroppedDown());
        EXPECT_EQ(r.text("comjjr"), "z");
        EXPECT_EQ(focused(), "Edit1");
        // "z" names no book row: the leave fills nothing.
        EXPECT_EQ(r.text("Edit1"), "");
    }
}

TEST(EntryWalk, ArrowsMoveTheRowAndDoubleClickPicks)
{
    EntryRun r;
    addSender("张三", "zs");
    addSender("张思", "zs");
    TVeltoExComboBox *box = r.box("comjjr");
    r.focus("comjjr");
    box->setEditText("zs");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(box->isDroppedDown());
    EXPECT_EQ(box->popup()->size(), QSize(550, 320));
    EXPECT_EQ(box->popup()->pos(), box->mapToGlobal(QPoint(0, box->height())));
    QTest::keyClick(box->grid(), Qt::Key_Down);
    EXPECT_TRUE(box->isDroppedDown());
    const QRect row = box->grid()->visualRect(box->grid()->currentIndex());
    QTest::mouseClick(box->grid()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(box->isDroppedDown());
    QTest::mouseDClick(box->grid()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(box->isDroppedDown());
    EXPECT_EQ(r.text("comjjr"), "张思");
    EXPECT_EQ(focused(), "Edit1");
    EXPECT_EQ(r.text("Edit1"), "某某公司");
}

TEST(EntryWalk, EnterInAnEmptyDropDownDoesNothing)
{
    EntryRun r;
    TVeltoExComboBox *box = r.box("combobox2"); // its list is empty until a province narrows it
    r.focus("combobox2");
    box->setEditText("abc");
    box->showDropDown();
    ASSERT_TRUE(box->isDroppedDown());
    QTest::keyClick(box->grid(), Qt::Key_Return);
    EXPECT_TRUE(box->isDroppedDown());
    EXPECT_EQ(r.text("combobox2"), "abc");
    QTest::keyClick(box->grid(), Qt::Key_Escape);
    EXPECT_FALSE(box->isDroppedDown());
    EXPECT_EQ(focused(), "combobox3");
}

TEST(EntryWalk, FocusFlagsFollowEnteringAndTheStepMovesOneField)
{
    EntryRun r;
    auto &flags = app::state().EntryFocusFlags;
    // Tabbing into comcs from comsjr: its flag alone; a close goes to Edit2.
    r.focus("comsjr");
    EXPECT_TRUE(flags[app::FlagComsjr]);
    QTest::keyClick(r.w("comsjr"), Qt::Key_Tab);
    ASSERT_EQ(focused(), "comcs");
    EXPECT_TRUE(flags[app::FlagComcs]);
    EXPECT_FALSE(flags[app::FlagComsjr]);
    EXPECT_EQ(r.box("comcs")->DataGridWidth(), 200);
    r.box("comcs")->showDropDown();
    QTest::keyClick(r.box("comcs")->grid(), Qt::Key_Escape);
    EXPECT_EQ(focused(), "Edit2");

    // A pick in combobox1 lands in combobox2 and clears its flag, so a pick
    // from a drop-down opened there with the mouse keeps the focus.
    r.focus("combobox1");
    r.box("combobox1")->setEditText("广东");
    QTest::keyClick(r.w("combobox1"), Qt::Key_Return);
    QTest::keyClick(r.box("combobox1")->grid(), Qt::Key_Return);
    ASSERT_EQ(focused(), "combobox2");
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 0);
    r.box("combobox2")->showDropDown();
    QTest::keyClick(r.box("combobox2")->grid(), Qt::Key_Return);
    EXPECT_EQ(focused(), "combobox2");
    EXPECT_EQ(r.text("combobox2"), "广州市");
}

TEST(EntryWalk, NumbersOnlyFieldsRefuseOtherCharactersWithABeep)
{
    struct Case {
        const char *field;
        const char *typed;
        const char *text;
        int beeps;
    };
    const Case cases[] = {
        {"Edit14", "1.5", "1.5", 0}, {"Edit14", "1,5", "15", 1}, {"Edit15", "1..2", "1..2", 0},
        {"Edit7", "a-1 x", "1", 4},  {"Edit7", "12\b", "1", 0},
    };
    EntryRun r;
    BeepCounter beeps;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        auto *e = r.w<QLineEdit>(c.field);
        e->clear();
        r.focus(c.field);
        g_beeps = 0;
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Left); // no character: not filtered
        EXPECT_EQ(e->text(), c.text);
        EXPECT_EQ(g_beeps, c.beeps);
    }
}

TEST(EntryWalk, DateButtonWritesThePickedDateOrNothing)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        EntryRun r;
        DialogAnswers answers;
        answers.handlers["BrDateForm"] = [ok](QDialog *d) {
            d->findChild<QCalendarWidget *>("Calendar")->setSelectedDate(QDate(2024, 3, 5));
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        auto *button = r.w<QPushButton>("BitBtn10");
        r.w<QLineEdit>("Edit9")->setText("2020-01-01");
        EXPECT_TRUE(button->isHidden());
        r.focus("Edit9");
        EXPECT_FALSE(button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        // Back from the dialog (this platform does not reactivate by itself).
        r.page->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(r.page->window()));
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(r.text("Edit9"), ok ? "2024-03-05" : "2020-01-01");
        if (ok) {
            EXPECT_EQ(focused(), "Edit18");
        }
        // Leaving by Enter hides the button again.
        r.focus("Edit9");
        QTest::keyClick(r.w("Edit9"), Qt::Key_Return);
        EXPECT_EQ(focused(), "Edit18");
        EXPECT_TRUE(button->isHidden());
    }
}
