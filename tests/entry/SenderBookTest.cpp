// The sender list window and its edit window: adding, modifying and
// deleting senders, the required fields, the list as it stands after each.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Tests for the sender list window, which is opened from a main-menu action, and for its edit
// window. DialogAnswers handlers run each test body while the modal dialog is up, then return -1.
// Rows are seeded with addSender and read back with senders(), so each test compares what the
// windows did with what tb_fhrxxb holds afterwards. withEdit must be called inside a withList body
// because it clicks a button on the list window that withList records. kColumns holds the thirteen
// columns senders() reads first, so indices 0 to 12 of a row follow this order, with iid at 13 and
// tbyhmpy at 14.
const char *const kColumns[] = {"jjr",  "jjrdz", "dh",    "sjhm", "jbr",  "yzbm", "dwmc",
                                "csmc", "strwz", "tbyhm", "bzsm", "brqm", "fhrsq"};

// Every sender row, in iid order: the columns above, then iid and tbyhmpy.
QVector<QStringList> senders()
{
    // Reads through the data module's own connection, so rows written by the windows under test
    // are visible here.
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select * from tb_fhrxxb order by iid ");
    q.open();
    QVector<QStringList> rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList row;
        for (const char *c : kColumns)
            row << q.fieldByName(c).asString();
        // A NULL tbyhmpy comes back as the text "NULL", so tests can tell it apart from an empty
        // string.
        row << q.fieldByName("iid").asString()
            << (q.fieldByName("tbyhmpy").isNull() ? "NULL" : q.fieldByName("tbyhmpy").asString());
        rows << row;
    }
    return rows;
}

void addSender(const QString &name, const QString &company, const QVariant &pinyin)
{
    // Only these six columns are given. The pinyin is a QVariant so that a test can pass a null
    // one and leave tbyhmpy NULL.
    testsupport::insertRow("tb_fhrxxb", {{"tbyhm", name},
                                         {"tbyhmpy", pinyin},
                                         {"jjr", name},
                                         {"dwmc", company},
                                         {"csmc", "杭州"},
                                         {"bzsm", "备"}});
}

// msgs records message boxes and can queue answers for them. run starts the program, and answers
// intercepts dialogs by the key the handlers use. list and edit point at the current dialogs and
// are set only while their handlers run.
class Senders : public ::testing::Test {
protected:
    // Opens the list window from the main menu and runs f on it.
    void withList(const std::function<void()> &f)
    {
        // The handler captures f by reference, so it is usable only during this call. f runs while
        // the modal list window is open.
        answers.handlers["Formmjxx"] = [&](QDialog *d) {
            list = d;
            f();
            return -1;
        };
        // Triggering the action opens the modal list window, and the handler runs f inside that
        // call. By the next line f has finished.
        run.program().mainWindow()->findChild<QAction *>("s_sfxmsz")->trigger();
        // An ASSERT in a void helper returns only from withList, not from the test.
        ASSERT_TRUE(answers.seen.contains("Formmjxx"));
        // The list's query must be closed once its window is gone.
        EXPECT_FALSE(app::dbhouse()->qmjxx.isOpen()); // closed with the window
    }
    // Clicks a button of the list window that opens the edit window; f runs on it.
    void withEdit(const char *button, const std::function<void()> &f)
    {
        answers.handlers["Formbjmjxx"] = [&](QDialog *d) {
            edit = d;
            f();
            return -1;
        };
        // If the button opens no edit window, f never runs. The empty-list modify test relies on
        // this.
        click(list, button);
    }

    QLineEdit *field(int n) const
    {
        // The fields are edit1 to edit11 plus the hidden Edit12, spelled with a capital E. Edit12
        // holds the row's iid, or "0" when adding. For example, field(3) finds "edit3" and
        // field(12) finds "Edit12".
        return edit->findChild<QLineEdit *>(n == 12 ? QString("Edit12") : QString("edit%1").arg(n));
    }
    QTableView *grid() const { return list->findChild<QTableView *>("DBGrid1"); }
    static void click(QDialog *d, const char *button)
    {
        d->findChild<QPushButton *>(button)->click();
    }
    void fillAll(const QString &prefix)
    {
        // Writes prefix plus number into edit1 to edit11, so "a" gives a1 to a11. Edit12 is left
        // alone.
        for (int n = 1; n <= 11; ++n)
            field(n)->setText(prefix + QString::number(n));
    }

    MsgRecorder msgs;
    RunningProgram run;
    DialogAnswers answers;
    QDialog *list = nullptr;
    QDialog *edit = nullptr;
};

TEST_F(Senders, ListShowsTheBookInItsVisibleColumns)
{
    addSender("甲", "甲公司", "j");
    addSender("乙", "乙公司", "y");
    withList([&] {
        EXPECT_EQ(list->windowTitle(), "卖家信息设置");
        QAbstractItemModel *m = grid()->model();
        QStringList titles;
        for (int k = 0; k < m->columnCount(); ++k)
            titles << m->headerData(k, Qt::Horizontal).toString();
        // There are twelve captions, and "单位名称" appears at both columns 1 and 7. Column 7 is the
        // one that shows dwmc, as the check on "乙公司" shows.
        EXPECT_EQ(titles,
                  (QStringList{"发件人姓名", "单位名称", "寄件人", "电话", "经办人", "手机",
                               "邮政编码", "单位名称", "寄件人地址", "所在城市", "网址", "备注"}));
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->index(1, 0).data().toString(), "乙");
        EXPECT_EQ(m->index(1, 7).data().toString(), "乙公司");
        // The grid is read-only and selects whole rows.
        EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(grid()->currentIndex().row(), 0);
        // The grid and the list share the current row.
        grid()->setCurrentIndex(m->index(1, 2));
        // Moving the grid's current index also moves qmjxx, here to row 1.
        EXPECT_EQ(app::dbhouse()->qmjxx.currentRow(), 1);
        click(list, "spSkinButton5"); // 返回
        EXPECT_FALSE(list->isVisible());
    });
}

TEST_F(Senders, AddingStaysOpenForTheNextSenderAndWritesTheInitials)
{
    withList([&] {
        withEdit("spSkinButton3", [&] {
            EXPECT_EQ(edit->windowTitle(), "卖出店铺(发货信息编辑)");
            // The edit window has no close button, so it can be left only through its own buttons.
            EXPECT_FALSE(edit->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_EQ(field(12)->text(), "0");
            EXPECT_FALSE(field(12)->isVisible());
            ASSERT_TRUE(QTest::qWaitForWindowActive(edit));
            // Enter walks edit1 .. edit11; in edit11 it neither moves nor saves.
            field(1)->setFocus();
            for (int n = 1; n <= 10; ++n) {
                QTest::keyClick(field(n), Qt::Key_Return);
                EXPECT_TRUE(field(n + 1)->hasFocus()) << n;
            }
            fillAll("a");
            QTest::keyClick(field(11), Qt::Key_Return);
            EXPECT_TRUE(field(11)->hasFocus());
            EXPECT_TRUE(msgs.calls.isEmpty());

            // There are three saves: "a" twice with the same name, to show that duplicates are
            // accepted, and "b" between them. The "b" name mixes a full-width Ｌ, a Han character,
            // a space and a digit, and its initials come out as "Lis5".
            for (const char *prefix : {"a", "b", "a"}) {
                fillAll(prefix);
                field(10)->setText(*prefix == 'a' ? "张三丰" : "Ｌi四 5");
                click(edit, "spSkinButton12");
                EXPECT_EQ(msgs.lastText(), "数据保存成功！");
                // After each save the window stays open, the fields are cleared and the focus
                // returns to edit1, ready for the next sender.
                EXPECT_TRUE(edit->isVisible());
                EXPECT_TRUE(field(1)->hasFocus());
                for (int n = 1; n <= 11; ++n)
                    EXPECT_TRUE(field(n)->text().isEmpty()) << n;
            }
            EXPECT_EQ(grid()->model()->rowCount(), 3);
            // After adding, the list's current row is back at 0.
            EXPECT_EQ(app::dbhouse()->qmjxx.currentRow(), 0);
            click(edit, "spSkinButton1"); // 取消
            EXPECT_FALSE(edit->isVisible());
        });
    });
    // Adding leaves SenderEditMode set, while a completed modify clears it.
    EXPECT_TRUE(app::state().SenderEditMode);
    EXPECT_EQ(msgs.texts().count("数据保存成功！"), 3);
    const auto rows = senders();
    ASSERT_EQ(rows.size(), 3); // a name already in the book is added again
    // jjr .. bzsm from edit1 .. edit11 by the table of the window; the city
    // again into fhrsq, the remark into brqm; the name's pinyin initials.
    EXPECT_EQ(rows[1].mid(0, 13), (QStringList{"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9",
                                               "Ｌi四 5", "b11", "b11", "b8"}));
    EXPECT_EQ(rows[1].last(), "Lis5");
    EXPECT_EQ(rows[0].last(), "zsf");
    // The two "a" saves produce identical rows apart from iid.
    EXPECT_EQ(rows[0].mid(0, 13), rows[2].mid(0, 13));
    EXPECT_EQ(rows[2].last(), "zsf");
}

TEST_F(Senders, SaveRequiresCompanyThenSenderName)
{
    // The company is checked before the name, so with both empty only the company message appears,
    // with focus on edit7.
    const struct {
        const char *company, *name, *message, *focus;
    } cases[] = {
        {"", "张三", "单位名称不能为空！", "edit7"},
        {"", "", "单位名称不能为空！", "edit7"},
        {"某公司", "", "淘宝用户名不能为空！", "edit10"},
    };
    withList([&] {
        withEdit("spSkinButton3", [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(edit));
            for (const auto &c : cases) {
                msgs.clear();
                fillAll("x");
                field(7)->setText(c.company);
                field(10)->setText(c.name);
                click(edit, "spSkinButton12");
                // Each failed attempt shows exactly one message.
                EXPECT_EQ(msgs.texts(), QStringList{c.message}) << c.company << c.name;
                EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
                EXPECT_TRUE(edit->isVisible());
                EXPECT_EQ(field(1)->text(), "x1"); // fields kept as typed
            }
            click(edit, "spSkinButton1");
        });
    });
    // No rejected attempt wrote a row.
    EXPECT_TRUE(senders().isEmpty());
}

TEST_F(Senders, ModifyRewritesTheChosenRowAndCloses)
{
    addSender("甲", "甲公司", "j");
    addSender("乙", "乙公司", "y");
    const auto before = senders();
    withList([&] {
        grid()->setCurrentIndex(grid()->model()->index(1, 0));
        // On the list window spSkinButton1 opens the chosen row for editing, while in the edit
        // window the same name is the cancel button.
        withEdit("spSkinButton1", [&] {
            EXPECT_EQ(field(1)->text(), "乙"); // jjr
            EXPECT_EQ(field(7)->text(), "乙公司");
            EXPECT_EQ(field(8)->text(), "杭州");
            EXPECT_EQ(field(10)->text(), "乙"); // tbyhm
            EXPECT_EQ(field(11)->text(), "备");
            // Edit12 carries the chosen row's iid, before[1][13].
            EXPECT_EQ(field(12)->text(), before[1][13]);
            field(10)->setText("丙");
            click(edit, "spSkinButton12");
            EXPECT_EQ(msgs.lastText(), "数据修改成功！");
            EXPECT_FALSE(edit->isVisible());
        });
        // After the modify the list's current row is back at 0, although row 1 was edited.
        EXPECT_EQ(app::dbhouse()->qmjxx.currentRow(), 0);
        EXPECT_EQ(grid()->model()->index(1, 0).data().toString(), "丙");
    });
    EXPECT_FALSE(app::state().SenderEditMode);
    const auto after = senders();
    ASSERT_EQ(after.size(), 2);
    // The other row is untouched.
    EXPECT_EQ(after[0], before[0]);
    // The unchanged fields are written back as they were, the city also
    // into fhrsq and the remark into brqm; the new name's initials.
    EXPECT_EQ(after[1], (QStringList{"乙", "", "", "", "", "", "乙公司", "杭州", "", "丙", "备",
                                     "备", "杭州", before[1][13], "b"}));
}

TEST_F(Senders, ModifyKeepsTheInitialsUnlessTheNameChanges)
{
    const QVariant null;
    const struct {
        QString former;
        QVariant stored;
        QString saved;
        QString after; // the row's initials after the save
    } cases[] = {
        {"张三", "zz", "张三", "zz"}, // the name kept: its initials too, even odd ones
        {"张三", null, "张三", "NULL"}, {"张三", "zz", "李四", "ls"}, {"张三", null, "abc", "abc"},
        {"ABC", "ABC", "abc", "abc"}, // a change of case is a change
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.former + " " + c.saved).toStdString());
        db::Query q(&app::dbhouse()->adoacccon);
        // Empties the table so that each case starts from a single row.
        q.sql().add("delete from tb_fhrxxb");
        q.execSQL();
        addSender(c.former, "某公司", c.stored);
        withList([&] {
            withEdit("spSkinButton1", [&] {
                field(10)->setText(c.saved);
                click(edit, "spSkinButton12");
            });
        });
        const auto rows = senders();
        ASSERT_EQ(rows.size(), 1);
        // rows[0][9] is tbyhm, the name that edit10 holds.
        EXPECT_EQ(rows[0][9], c.saved);
        EXPECT_EQ(rows[0].last(), c.after);
    }
}

TEST_F(Senders, ModifyOnAnEmptyListDoesNothing)
{
    withList([&] {
        // With no rows, modify opens no edit window and save shows no message.
        click(list, "spSkinButton1");
        click(list, "spSkinButton4"); // 保存: nothing is ever pending
    });
    EXPECT_FALSE(answers.seen.contains("Formbjmjxx"));
    EXPECT_TRUE(msgs.calls.isEmpty());
}

TEST_F(Senders, DeleteAsksFirst)
{
    addSender("甲", "甲公司", "j");
    addSender("乙", "乙公司", "y");
    addSender("丙", "丙公司", "b");
    withList([&] {
        grid()->setCurrentIndex(grid()->model()->index(1, 0));
        // The queued No answers only the first question. As the row count shows, the next question
        // is answered Yes.
        msgs.answers = {QMessageBox::No};
        click(list, "spSkinButton2");
        EXPECT_EQ(msgs.lastText(), "您确定要删除当前记录吗？");
        EXPECT_EQ(msgs.calls.last().caption, "询问");
        EXPECT_EQ(grid()->model()->rowCount(), 3);

        click(list, "spSkinButton2"); // Yes
        EXPECT_EQ(grid()->model()->rowCount(), 2);

        // The grid's own Ctrl+Delete, behind its own question.
        grid()->setCurrentIndex(grid()->model()->index(0, 0));
        // Ctrl+Delete on the grid asks "删除记录？" and deletes the current row 甲, which leaves only 丙.
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(msgs.lastText(), "删除记录？");
        EXPECT_EQ(grid()->model()->rowCount(), 1);
    });
    const auto rows = senders();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][9], "丙");
}

TEST_F(Senders, DeleteOnAnEmptyListShowsTheError)
{
    withList([&] {
        click(list, "spSkinButton2");
        // Deleting with no rows shows two messages, the second of them critical, and the list
        // window stays open.
        ASSERT_EQ(msgs.calls.size(), 2);
        EXPECT_EQ(msgs.calls[1].icon, QMessageBox::Critical);
        EXPECT_TRUE(list->isVisible());
    });
}

} // namespace
