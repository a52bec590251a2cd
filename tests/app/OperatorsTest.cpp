// The operators window: save, refusals, delete, the stored-password
// placeholder, and the login with what was saved.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/DataModule.h"
#include "app/LoginWindow.h"
#include "app/OperatorsWindow.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "core/Password.h"
#include "core/ProfileFile.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testsupport;

namespace {

// One userb row as text: yhbh, yhxm and mm.
struct Operator {
    QString code, name, mm;
};

// Ordered by iid, so index 0 is the default operator 001 and later rows follow in insertion order.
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

class Operators : public ::testing::Test {
protected:
    // Opens the window from the main menu and runs f on it.
    void withWindow(const std::function<void()> &f)
    {
        // Stores the shown dialog in dlg for the helpers below, then runs f. dlg is meant for use
        // inside f only.
        answers.handlers["Formusergl"] = [&](QDialog *d) {
            dlg = d;
            f();
            return -1;
        };
        run.program().mainWindow()->findChild<QAction *>("N5")->trigger();
        EXPECT_EQ(answers.seen.last(), "Formusergl");
        // quser must be closed again once the window has returned.
        EXPECT_FALSE(app::dbhouse()->quser.isOpen()); // closed with the window
    }

    // Edit1 to Edit4 are the code, name, password and confirmation, in the order fill() sets them.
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
    void save(const QString &code, const QString &name, const QString &pw)
    {
        // The password is passed twice, so the confirmation always matches.
        fill(code, name, pw, pw);
        click("spSkinButton1");
    }
    void clickRow(int row)
    {
        QTableView *g = grid();
        // The click lands on the centre of the row's first cell in the viewport, as a user's
        // would.
        const QRect r = g->visualRect(g->model()->index(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Logs in through the login dialog; true when the check let the operator in.
    bool logIn(const QString &code, const QString &password)
    {
        answers.handlers["Formlogin"] = [&](QDialog *d) {
            d->findChild<QComboBox *>("ComboBox1")->setEditText(code);
            d->findChild<QLineEdit *>("Edit1")->setText(password);
            d->findChild<QPushButton *>("spSkinButton3")->click();
            return -1;
        };
        // Both are reset first, so success left over from an earlier login cannot count for this
        // one.
        app::state().LoginOk = false;
        app::state().CurrentOperatorName.clear();
        ui::execDialog(app::loginDialog());
        return app::state().LoginOk;
    }
    // text() ignores placeholder text, so edits showing only the placeholder count as empty.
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

TEST_F(Operators, GridShowsCodeAndNameOnlyAndEnterWalksTheEdits)
{
    withWindow([&] {
        QAbstractItemModel *m = grid()->model();
        // Both columns are indexed below, so the test stops here if the count is wrong.
        ASSERT_EQ(m->columnCount(), 2);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "用户代码");
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "姓名");
        EXPECT_EQ(grid()->columnWidth(0), 235);
        EXPECT_EQ(grid()->columnWidth(1), 115);
        EXPECT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->index(0, 0).data().toString(), "001");
        EXPECT_TRUE(grid()->verticalHeader()->isVisible());
        EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);

        // Focus is only meaningful once the dialog is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        EXPECT_TRUE(edit(1)->hasFocus());
        // Return in Edit1, Edit2 and Edit3 must move focus to the next edit, ending in Edit4.
        for (int i = 1; i <= 3; ++i) {
            QTest::keyClick(edit(i), Qt::Key_Return);
            EXPECT_TRUE(edit(i + 1)->hasFocus()) << i;
        }
    });
}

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
            // Cleared for each case, so each expects exactly its one refusal.
            msgs.clear();
            fill(c.code, "张三", c.pw, c.confirm);
            click("spSkinButton1");
            EXPECT_EQ(msgs.texts(), QStringList{c.message}) << c.message;
            EXPECT_EQ(edit(1)->text(), c.code); // the entries stay for correction
        }
    });
    // None of the refused saves reached userb; only 001 remains.
    EXPECT_EQ(operators().size(), 1u);
}

TEST_F(Operators, AddChangeAndDeleteAfterTheQuestion)
{
    withWindow([&] {
        // A successful save clears all four edits and adds row 1.
        save("002", "张三", "abc");
        EXPECT_TRUE(editsEmpty());
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        // Saving an existing code changes that operator in place.
        save("002", "李四", "xyz");
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        EXPECT_EQ(grid()->model()->index(1, 1).data().toString(), "李四");

        clickRow(1);
        // Only one answer is queued, for the first delete question.
        msgs.answers = {QMessageBox::No};
        click("spSkinButton2");
        EXPECT_EQ(grid()->model()->rowCount(), 2);
        click("spSkinButton2"); // Yes
        EXPECT_EQ(grid()->model()->rowCount(), 1);
        EXPECT_TRUE(editsEmpty());

        // The default operator: asked first, then refused.
        msgs.clear();
        // Deleting 001 still asks first and only then refuses, so the first recorded call must be
        // the question.
        clickRow(0);
        click("spSkinButton2");
        EXPECT_EQ(msgs.texts(),
                  (QStringList{"您确定要删除这条记录吗？", "系统默认操作员不能删除"}));
        EXPECT_EQ(msgs.calls.first().kind, ui::MsgKind::Question);
    });
    // 002 was deleted and 001 refused, so userb holds 001 alone.
    const auto all = operators();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].code, "001");
}

TEST_F(Operators, StoredPasswordStandsBehindAPlaceholder)
{
    // 001's hash from before any edit; it must survive the rename and be copied unchanged to 003.
    const QString hash001 = operators()[0].mm;
    // Clicking a row leaves Edit3 and Edit4 empty and shows this 8-character text only as their
    // placeholder.
    const QString placeholder = app::TFormusergl::storedPasswordPlaceholder();
    withWindow([&] {
        save("002", "张三", "Secret9");
        clickRow(1);
        EXPECT_EQ(edit(1)->text(), "002");
        EXPECT_EQ(edit(2)->text(), "张三");
        EXPECT_EQ(placeholder.size(), 8);
        for (int i : {3, 4}) {
            EXPECT_TRUE(edit(i)->text().isEmpty()) << i;
            EXPECT_EQ(edit(i)->placeholderText(), placeholder) << i;
        }

        // Unchanged placeholder: the name changes, the password stays; under
        // a new code the clicked row's password is copied.
        clickRow(0);
        // Saving row 0 with a new name and empty password edits keeps 001's stored hash. The
        // placeholders then clear with the row.
        edit(2)->setText("管理员");
        click("spSkinButton1");
        for (int i : {3, 4})
            EXPECT_TRUE(edit(i)->placeholderText().isEmpty()) << i; // gone with the row
        clickRow(0);
        // A new code saved from the clicked row 0 creates 003, whose mm is hash001.
        edit(1)->setText("003");
        click("spSkinButton1");
        // The placeholder's characters typed for real are a password.
        clickRow(1);
        // insert() types the placeholder's characters as real text into 002's edits. The saved mm
        // must then verify against that text.
        edit(3)->insert(placeholder);
        edit(4)->insert(placeholder);
        click("spSkinButton1");
    });
    const auto all = operators();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "管理员");
    EXPECT_EQ(all[0].mm, hash001);
    EXPECT_EQ(all[2].code, "003");
    EXPECT_EQ(all[2].name, "管理员");
    EXPECT_EQ(all[2].mm, hash001);
    EXPECT_TRUE(core::verifyPassword(placeholder, all[1].mm));
    // No stored mm may contain the placeholder text itself.
    for (const Operator &o : all)
        EXPECT_FALSE(o.mm.contains(placeholder)) << o.code.toStdString();
}

// Typing into a password edit and deleting it again brings the placeholder
// back, and the save keeps the stored password; only a typed password
// replaces it.
TEST_F(Operators, PasswordTypedAndDeletedKeepsTheStoredOne)
{
    const QString placeholder = app::TFormusergl::storedPasswordPlaceholder();
    // End, x and Backspace leave the edit empty again after it held text.
    const auto typeAndDelete = [](QLineEdit *e) {
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClick(e, Qt::Key_X);
        QTest::keyClick(e, Qt::Key_Backspace);
    };
    const auto selectAndDelete = [](QLineEdit *e) {
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
    };
    const struct {
        const char *name;
        std::function<void(QLineEdit *, QLineEdit *)> keys;
        const char *message; // nullptr: saved, keeping the password
    } cases[] = {
        {"type and delete in both",
         [&](QLineEdit *a, QLineEdit *b) {
             typeAndDelete(a);
             typeAndDelete(b);
         },
         nullptr},
        {"type and delete in the first", [&](QLineEdit *a, QLineEdit *) { typeAndDelete(a); },
         nullptr},
        {"select and delete in both",
         [&](QLineEdit *a, QLineEdit *b) {
             selectAndDelete(a);
             selectAndDelete(b);
         },
         nullptr},
        {"new password in the first only",
         [](QLineEdit *a, QLineEdit *) { QTest::keyClicks(a, "x"); }, "密码和确认密码不相等"},
    };
    QString stored;
    withWindow([&] {
        save("002", "张三", "Secret9");
        // 002's hash right after the first save; every case must leave it unchanged.
        stored = operators()[1].mm;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            msgs.clear();
            clickRow(1);
            c.keys(edit(3), edit(4));
            // The placeholder is checked only in edits left empty; in the last case Edit3 holds
            // "x".
            for (int i : {3, 4})
                if (edit(i)->text().isEmpty()) {
                    EXPECT_EQ(edit(i)->placeholderText(), placeholder) << i;
                }
            click("spSkinButton1");
            EXPECT_EQ(msgs.texts(), c.message ? QStringList{c.message} : QStringList{});
            EXPECT_EQ(operators()[1].mm, stored);
        }
    });
    // After all four saves the original password still logs in.
    EXPECT_TRUE(logIn("002", "Secret9"));
    EXPECT_EQ(app::state().CurrentOperatorName, "张三");

    // A real new password is hashed and replaces the old one.
    withWindow([&] {
        clickRow(1);
        QTest::keyClicks(edit(3), "Neu8");
        QTest::keyClicks(edit(4), "Neu8");
        click("spSkinButton1");
    });
    const QString mm = operators()[1].mm;
    EXPECT_TRUE(core::isPasswordHash(mm));
    EXPECT_FALSE(mm.contains("Neu8"));
    // The old password no longer admits, while "neu8" does, because login ignores the letter case
    // of ASCII letters.
    EXPECT_FALSE(logIn("002", "Secret9"));
    EXPECT_TRUE(logIn("002", "neu8"));
}

TEST_F(Operators, SavedPasswordIsHashedAndLogsIn)
{
    withWindow([&] { save("007", "王五", "Secret9"); });
    const auto all = operators();
    ASSERT_EQ(all.size(), 2u);
    // mm must differ from the typed password and must not contain it.
    EXPECT_NE(all[1].mm, "Secret9");
    EXPECT_FALSE(all[1].mm.contains("Secret9"));

    answers.handlers["Formlogin"] = [](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setEditText("007");
        d->findChild<QLineEdit *>("Edit1")->setText("secret9"); // case does not count
        d->findChild<QPushButton *>("spSkinButton3")->click();
        return -1;
    };
    // Reset first, so only this login can set it.
    app::state().LoginOk = false;
    ui::execDialog(app::loginDialog());
    EXPECT_TRUE(app::state().LoginOk);
    EXPECT_EQ(app::state().CurrentOperatorName, "王五");
    // The dialog lives on for the whole run; the password does not.
    EXPECT_TRUE(app::loginDialog()->findChild<QLineEdit *>("Edit1")->text().isEmpty());
}

// An operator row of an older database keeps its password as plain text:
// it logs in by the same rule as a hash (letter case of ASCII letters does
// not count) and the row gets the hash at that first login.
TEST_F(Operators, PlainStoredPasswordLogsInOnceAndIsHashed)
{
    // Example: "Abc123" against "aBC123" matches once ASCII letters are folded. "密码" against "密碼"
    // differs in a character that is not folded, so it is refused.
    const struct {
        const char *code;
        QVariant stored; // a null QVariant writes NULL
        const char *typed;
        bool logsIn;
    } cases[] = {
        {"101", "Abc123", "aBC123", true},
        {"102", "密码Ab", "密码aB", true},
        {"103", "密码", "密碼", false}, // no folding beyond ASCII letters
        {"104", "Ärger", "ärger", false},
        {"105", "abc", "abc ", false},
        {"106", "", "", true}, // an empty password equals an empty one
        {"107", "", "x", false},
        {"108", QVariant(), "", false}, // no password at all admits nobody
        {"109", "$argon2id$v=19$broken", "$argon2id$v=19$broken", false}, // a damaged hash
    };
    db::Query ins(&app::dbhouse()->adoacccon);
    ins.sql().add("insert into userb(yhbh,yhxm,mm) values(:yhbh,:yhxm,:mm)");
    for (const auto &c : cases) {
        ins.paramByName("yhbh") = QString(c.code);
        ins.paramByName("yhxm") = QString("操作员") + c.code;
        // A null QVariant in the case is bound as a fresh null value, giving NULL in mm; every
        // other case binds its stored text.
        ins.paramByName("mm") = c.stored.isNull() ? QVariant() : c.stored;
        ins.execSQL();
    }
    // Returns the raw value, so a NULL mm compares equal to the null QVariant of case 108.
    const auto mmOf = [](const QString &code) {
        db::Query q(&app::dbhouse()->adoacccon);
        q.sql().add("select mm from userb where yhbh= :yhbh ");
        q.paramByName("yhbh") = code;
        q.open();
        return q.fieldByName("mm").value();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        msgs.clear();
        EXPECT_EQ(logIn(c.code, c.typed), c.logsIn);
        const QVariant mm = mmOf(c.code);
        // A refused login shows 密码不对！ once and leaves mm exactly as stored.
        if (!c.logsIn) {
            EXPECT_EQ(msgs.texts(), QStringList{"密码不对！"});
            EXPECT_EQ(mm, c.stored); // untouched, NULL included
            continue;
        }
        EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
        EXPECT_EQ(app::state().CurrentOperatorName, QString("操作员") + c.code);
        // A successful plain-text login must replace mm with a hash that verifies the typed text,
        // e.g. "aBC123" for 101.
        EXPECT_TRUE(core::isPasswordHash(mm.toString()));
        EXPECT_TRUE(core::verifyPassword(c.typed, mm.toString()));
        // From now on the hash decides, by the same rule.
        EXPECT_TRUE(logIn(c.code, c.stored.toString()));
        EXPECT_EQ(mmOf(c.code), mm);
        // Rows with an empty password are skipped, because an empty typed password matches them.
        if (!c.stored.toString().isEmpty()) {
            EXPECT_FALSE(logIn(c.code, ""));
        }
    }
}

// The hash goes into the row that logged in, not into other rows of the
// same code; a hash that cannot be stored leaves the plain password and
// does not stop the login.
TEST_F(Operators, PlainPasswordIsHashedInItsOwnRowAndAFailedStoreStillLogsIn)
{
    const QString hashOne = core::hashPassword("one");
    db::Query q(&app::dbhouse()->adoacccon);
    // Two rows share code 200: 甲 with a hash of "one", and 乙 with the plain text "two".
    q.sql().add("insert into userb(yhbh,yhxm,mm) values('200','甲',:a),('200','乙','two')");
    q.paramByName("a") = hashOne;
    q.execSQL();
    q.sql().clear();
    // The temporary trigger aborts every update of userb with "disk I/O error", so the hash cannot
    // be stored at the next login.
    q.sql().add("create temp trigger refuse_update before update on main.userb "
                "begin select raise(abort, 'disk I/O error'); end");
    q.execSQL();

    // "TWO" matches 乙's "two" by ASCII case folding. The login must succeed without a message even
    // though the update fails.
    EXPECT_TRUE(logIn("200", "TWO"));
    EXPECT_EQ(app::state().CurrentOperatorName, "乙");
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    auto all = operators();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].mm, "two");

    // With the trigger dropped, the next login hashes only 乙's row. 甲's hash stays, and "one"
    // still logs in as 甲.
    q.sql().clear();
    q.sql().add("drop trigger refuse_update");
    q.execSQL();
    EXPECT_TRUE(logIn("200", "two"));
    EXPECT_EQ(app::state().CurrentOperatorName, "乙");
    all = operators();
    EXPECT_EQ(all[1].mm, hashOne);
    EXPECT_TRUE(core::verifyPassword("two", all[2].mm));
    EXPECT_TRUE(logIn("200", "one"));
    EXPECT_EQ(app::state().CurrentOperatorName, "甲");
}

// tools/mkdb: the default operator's password comes from standard input or
// the ini file, never from the command line; the file is the owner's alone.
TEST(DatabaseTool, OperatorPasswordFromStdinOrIniAndTheFileIsPrivate)
{
    // The tool is looked up relative to the build directory, and the test is skipped when it is
    // absent.
    const QString mkdb = QStringLiteral(TESMARK_PROGRAM_DIR "/../tools/mkdb");
    if (!QFileInfo(mkdb).isExecutable())
        GTEST_SKIP() << "mkdb is not built";
    // QTemporaryDir removes the folder and its contents when it is destroyed.
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("tesmark.ini");
    {
        core::ProfileFile f(ini);
        f.writeString("Database", "DefaultOperatorPassword", "fromIni");
        f.save();
    }
    // Standard input yields its first line without the line end, so "fromStdin\r\nrest\n" gives
    // "fromStdin" and wins over the ini. With no source the password is "123456". Empty input, or
    // a password given as an argument, is refused.
    const struct {
        const char *name;
        QStringList args;
        QByteArray input;
        const char *password; // nullptr: refused, no file made
    } cases[] = {
        {"stdin", {"--password-stdin"}, "s3cret密码\n", "s3cret密码"},
        {"stdin without a line end", {"--password-stdin"}, "abc def", "abc def"},
        {"stdin over the ini",
         {"--ini", ini, "--password-stdin"},
         "fromStdin\r\nrest\n",
         "fromStdin"},
        {"ini", {"--ini", ini}, "", "fromIni"},
        {"default", {}, "", "123456"},
        {"empty stdin", {"--password-stdin"}, "", nullptr},
        {"no password argument", {"--operator-password", "x"}, "", nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes into its own numbered folder, db0, db1 and so on. A refused case can
        // then be checked for the absence of its file.
        const QString out = tmp.filePath(QString("db%1/dzxcb.mdb").arg(n++));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A child process inherits the umask. Setting 022 around start means an owner-only file
        // proves the tool restricts permissions itself.
        const mode_t oldMask = ::umask(022); // the tool sets its own
        p.start(mkdb, QStringList{"--schema", TESMARK_SOURCE_DIR "/data/schema.sql", "--out", out}
                          + c.args);
        ::umask(oldMask);
        ASSERT_TRUE(p.waitForStarted());
        // Closing the write channel gives the tool end of input. With --password-stdin, empty
        // input then counts as no password.
        p.write(c.input);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        if (!c.password) {
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        ASSERT_EQ(p.exitCode(), 0);
        // Only the owner's read and write bits may be set, with nothing for group or others.
        EXPECT_EQ(QFile::permissions(out),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        db::Connection conn;
        // The file is opened with core::defaultDatabaseKey(), so the tool must have written it
        // with that key.
        conn.setDatabase(out, core::defaultDatabaseKey());
        conn.open();
        db::Query q(&conn);
        q.sql().add("select mm from userb where yhbh='001'");
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        // The 001 row's mm must verify against the case's password.
        EXPECT_TRUE(core::verifyPassword(c.password, q.fieldByName("mm").asString()));
        conn.close();
    }
}

} // namespace
