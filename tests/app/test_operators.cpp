// The operators window: save, refusals, delete, the stored-password
// placeholder, and the login with what was saved.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "app/login.h"
#include "app/usergl.h"
#include "core/AppConfig.h"
#include "core/Password.h"
#include "core/ProfileFile.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testsupport;

namespace {

// One stored operator as the tests read it back: code from yhbh, name from yhxm and the stored
// password field mm, exactly as the database holds it.
struct Operator {
    QString code, name, mm;
};

// Reads userb straight from the database rather than from the window's grid, so assertions see
// what was actually saved. Ordering by iid keeps rows in the order they were added, which the
// tests rely on when they index all[0], all[1] and all[2]. An empty table gives an empty vector.
std::vector<Operator> operators()
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select * from userb order by iid ");
    q.open();
    std::vector<Operator> all;
    for (q.first(); !q.eof(); q.next())
        all.push_back({q.fieldByName("yhbh").asString(), q.fieldByName("yhxm").asString(),
                       q.fieldByName("mm").asString()});
    return all;
}

// Members are built in declaration order: the message recorder exists before the program starts,
// and the dialog answers are built after it. They are destroyed in reverse.
class Operators : public ::testing::Test {
protected:
    // Opens the window from the main menu and runs f on it.
    void withWindow(const std::function<void()> &f)
    {
        // The handler keeps the dialog in dlg so the helpers below can find its children, and runs
        // f while the dialog is showing. It captures f by reference, so it only works because
        // triggering the menu item runs the dialog to its end before withWindow returns. Each call
        // replaces the previous handler.
        answers.handlers["Formusergl"] = [&](QDialog *d) {
            dlg = d;
            f();
            return -1;
        };
        // Triggering N5 opens the operators window; the handler above runs inside this call.
        run.program().mainWindow()->findChild<QAction *>("N5")->trigger();
        EXPECT_EQ(answers.seen.last(), "Formusergl");
        EXPECT_FALSE(app::dbhouse()->quser.isOpen()); // closed with the window
    }

    // Edits 1 to 4 are, as fill uses them, the code, the name, the password and its confirmation.
    QLineEdit *edit(int n) const { return dlg->findChild<QLineEdit *>(QString("Edit%1").arg(n)); }
    QTableView *grid() const { return dlg->findChild<QTableView *>("DBGrid1"); }
    void click(const char *button) { dlg->findChild<QPushButton *>(button)->click(); }

    void fill(const QString &code, const QString &name, const QString &pw, const QString &confirm)
    {
        edit(1)->setText(code);
        edit(2)->setText(name);
        edit(3)->setText(pw);
        edit(4)->setText(confirm);
    }
    // The same text goes into both password edits, so these saves never trip the mismatch refusal.
    void save(const QString &code, const QString &name, const QString &pw)
    {
        fill(code, name, pw, pw);
        click("spSkinButton1");
    }
    // A real mouse click at the centre of the row's first cell, so the window's own row handling
    // runs and fills the edits from the clicked row.
    void clickRow(int row)
    {
        QTableView *g = grid();
        const QRect r = g->visualRect(g->model()->index(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    bool editsEmpty() const
    {
        for (int i = 1; i <= 4; ++i)
            if (!edit(i)->text().isEmpty())
                return false;
        return true;
    }

    MsgRecorder msgs;
    RunningProgram run;
    DialogAnswers answers;
    QDialog *dlg = nullptr;
};

// Only code and name are columns, even though userb also holds the password. The single row is the
// default operator 001.
TEST_F(Operators, GridShowsCodeAndNameOnlyAndEnterWalksTheEdits)
{
    withWindow([&] {
        QAbstractItemModel *m = grid()->model();
        ASSERT_EQ(m->columnCount(), 2);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "用户代码");
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "姓名");
        EXPECT_EQ(grid()->columnWidth(0), 235);
        EXPECT_EQ(grid()->columnWidth(1), 115);
        EXPECT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->index(0, 0).data().toString(), "001");
        EXPECT_TRUE(grid()->verticalHeader()->isVisible());
        EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

        // The focus checks only start once the dialog has become the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        EXPECT_TRUE(edit(1)->hasFocus());
        for (int i = 1; i <= 3; ++i) {
            QTest::keyClick(edit(i), Qt::Key_Return);
            EXPECT_TRUE(edit(i + 1)->hasFocus()) << i;
        }
    });
}

// Each case trips exactly one refusal. The last row differs from the password only by letter case
// and is still refused, although the login ignores case.
TEST_F(Operators, SaveRefusesIncompleteEntries)
{
    const struct {
        const char *code, *pw, *confirm, *message;
    } cases[] = {
        {"", "abc", "abc", "用户代码不能为空！"},
        {"002", "", "", "密码不能为空"},
        {"002", "abc", "abd", "密码和确认密码不相等"},
        {"002", "abc", "ABC", "密码和确认密码不相等"}, // letter case counts here
    };
    withWindow([&] {
        for (const auto &c : cases) {
            // Clearing first leaves only this case's message to compare.
            msgs.clear();
            fill(c.code, "张三", c.pw, c.confirm);
            click("spSkinButton1");
            EXPECT_EQ(msgs.texts(), QStringList{c.message}) << c.message;
            EXPECT_EQ(edit(1)->text(), c.code); // the entries stay for correction
        }
    });
    // None of the refused entries reached the database; only the default operator remains.
    EXPECT_EQ(operators().size(), 1u);
}

TEST_F(Operators, AddChangeAndDeleteAfterTheQuestion)
{
    withWindow([&] {
        save("002", "张三", "abc");
        EXPECT_TRUE(editsEmpty());
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        // Saving an existing code changes that operator in place.
        save("002", "李四", "xyz");
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        EXPECT_EQ(grid()->model()->index(1, 1).data().toString(), "李四");

        clickRow(1);
        // Only the first question is answered No, so the row survives this click.
        msgs.answers = {QMessageBox::No};
        click("spSkinButton2");
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        click("spSkinButton2"); // Yes
        EXPECT_EQ(grid()->model()->rowCount(), 1);
        EXPECT_TRUE(editsEmpty());

        // The default operator: asked first, then refused.
        msgs.clear();
        // Row 0 is the default operator 001.
        clickRow(0);
        click("spSkinButton2");
        EXPECT_EQ(msgs.texts(), (QStringList{"您确定要删除这条记录吗？", "系统默认操作员不能删除"}));
        EXPECT_EQ(msgs.calls.first().kind, ui::MsgKind::Question);
    });
    const auto all = operators();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].code, "001");
}

// The hash of 001 is taken before the window opens, so the later checks can prove it was never
// rewritten.
TEST_F(Operators, StoredPasswordStandsBehindAPlaceholder)
{
    const QString hash001 = operators()[0].mm;
    const QString placeholder = app::TFormusergl::storedPasswordPlaceholder();
    withWindow([&] {
        save("002", "张三", "Secret9");
        clickRow(1);
        EXPECT_EQ(edit(1)->text(), "002");
        EXPECT_EQ(edit(2)->text(), "张三");
        EXPECT_EQ(edit(3)->text(), placeholder);
        EXPECT_EQ(edit(4)->text(), placeholder);
        EXPECT_EQ(placeholder.size(), 8);

        // Unchanged placeholder: the name changes, the password stays; under
        // a new code the clicked row's password is copied.
        clickRow(0);
        edit(2)->setText("管理员");
        click("spSkinButton1");
        // The clicked row is 001, renamed above. Its placeholder is saved under the new code 003,
        // and the assertions at the end show 003 receives 001's hash.
        clickRow(0);
        edit(1)->setText("003");
        click("spSkinButton1");
        // Typing over the placeholder, even the same characters, sets a password.
        clickRow(1);
        // End, Backspace and re-inserting the last character leave the text equal to the
        // placeholder, yet it counts as typed. The saved hash then verifies against the
        // placeholder text itself.
        QTest::keyClick(edit(3), Qt::Key_End);
        QTest::keyClick(edit(3), Qt::Key_Backspace);
        edit(3)->insert(placeholder.right(1));
        QTest::keyClick(edit(4), Qt::Key_End);
        QTest::keyClick(edit(4), Qt::Key_Backspace);
        edit(4)->insert(placeholder.right(1));
        click("spSkinButton1");
    });
    // Rows in iid order: 001, 002 and 003.
    const auto all = operators();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "管理员");
    EXPECT_EQ(all[0].mm, hash001);
    EXPECT_EQ(all[2].code, "003");
    EXPECT_EQ(all[2].name, "管理员");
    EXPECT_EQ(all[2].mm, hash001);
    EXPECT_TRUE(core::verifyPassword(placeholder, all[1].mm));
    for (const Operator &o : all)
        EXPECT_FALSE(o.mm.contains(placeholder)) << o.code.toStdString();
}

TEST_F(Operators, SavedPasswordIsHashedAndLogsIn)
{
    withWindow([&] { save("007", "王五", "Secret9"); });
    const auto all = operators();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[1].mm, "Secret9");
    EXPECT_FALSE(all[1].mm.contains("Secret9"));

    // This replaces the login answer for the dialog run just below. The handler types the code and
    // a differently cased password, then clicks the login button.
    answers.handlers["Formlogin"] = [](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setEditText("007");
        d->findChild<QLineEdit *>("Edit1")->setText("secret9"); // case does not count
        d->findChild<QPushButton *>("spSkinButton3")->click();
        return -1;
    };
    // Reset first, so that a true value afterwards can only come from this login.
    app::state().LoginOk = false;
    ui::execDialog(app::loginDialog());
    EXPECT_TRUE(app::state().LoginOk);
    EXPECT_EQ(app::state().CurrentOperatorName, "王五");
    // The dialog lives on for the whole run; the password does not.
    EXPECT_TRUE(app::loginDialog()->findChild<QLineEdit *>("Edit1")->text().isEmpty());
}

// tools/mkdb: the default operator's password comes from standard input or
// the ini file, never from the command line; the file is the owner's alone.
TEST(DatabaseTool, OperatorPasswordFromStdinOrIniAndTheFileIsPrivate)
{
    // The tool's path is derived from the test program's folder; if it has not been built, the
    // test is skipped rather than failed.
    const QString mkdb = QStringLiteral(TESMARK_PROGRAM_DIR "/../tools/mkdb");
    if (!QFileInfo(mkdb).isExecutable())
        GTEST_SKIP() << "mkdb is not built";
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("tesmark.ini");
    {
        core::ProfileFile f(ini);
        f.writeString("Database", "DefaultOperatorPassword", "fromIni");
        f.save();
    }
    // Expected results: only the first line of standard input is used, and its "\r\n" is dropped,
    // so "fromStdin\r\nrest\n" gives fromStdin. Standard input wins over the ini file. With
    // neither, the password is 123456. Empty input and a password given as an argument are both
    // refused.
    const struct {
        const char *name;
        QStringList args;
        QByteArray input;
        const char *password; // nullptr: refused, no file made
    } cases[] = {
        {"stdin", {"--password-stdin"}, "s3cret密码\n", "s3cret密码"},
        {"stdin without a line end", {"--password-stdin"}, "abc def", "abc def"},
        {"stdin over the ini", {"--ini", ini, "--password-stdin"}, "fromStdin\r\nrest\n", "fromStdin"},
        {"ini", {"--ini", ini}, "", "fromIni"},
        {"default", {}, "", "123456"},
        {"empty stdin", {"--password-stdin"}, "", nullptr},
        {"no password argument", {"--operator-password", "x"}, "", nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder per case (db0, db1 and so on), so a refused case's "no file" check
        // cannot see an earlier case's output.
        const QString out = tmp.filePath(QString("db%1/dzxcb.mdb").arg(n++));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The started process inherits this mask. Under 022 a plainly created file would be 0644,
        // so the owner-only result checked below must come from the tool itself. The old mask is
        // restored straight after the start.
        const mode_t oldMask = ::umask(022); // the tool sets its own
        p.start(mkdb, QStringList{"--schema", TESMARK_SOURCE_DIR "/data/schema.sql", "--out", out}
                          + c.args);
        ::umask(oldMask);
        ASSERT_TRUE(p.waitForStarted());
        // Closing the write channel gives the tool end of input; with empty input that comes at
        // once.
        p.write(c.input);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        if (!c.password) {
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        ASSERT_EQ(p.exitCode(), 0);
        // Read and write for the owner only, nothing for group or others.
        EXPECT_EQ(QFile::permissions(out), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                               | QFile::WriteUser);
        db::Connection conn;
        conn.setDatabase(out, core::defaultDatabaseKey());
        conn.open();
        db::Query q(&conn);
        q.sql().add("select mm from userb where yhbh='001'");
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        // Checks the default operator's stored hash against the password this case expects.
        EXPECT_TRUE(core::verifyPassword(c.password, q.fieldByName("mm").asString()));
        conn.close();
    }
}

} // namespace
