// The start-up spine: connection, login, status bar, settings at the end.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/Global.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "app/login.h"
#include "core/Gbk.h"
#include "core/ProfileFile.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Returns the key names of every line that contains '=', in file order and across all sections;
// section headers have no '=' and are skipped. If the file cannot be opened, readAll returns
// nothing and the list is empty.
QStringList keysOf(const QString &iniPath)
{
    QFile f(iniPath);
    f.open(QIODevice::ReadOnly);
    QStringList keys;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.contains('='))
            keys << QString::fromLatin1(l.left(l.indexOf('=')));
    return keys;
}

} // namespace

TEST(Startup, LogsInShowsStatusAndWritesSettingsAtTheEnd)
{
    MsgRecorder msgs;
    RunningProgram run;
    app::TFormmain *main = run.program().mainWindow();
    EXPECT_TRUE(app::state().LoginOk);
    EXPECT_EQ(app::state().CurrentOperatorName, "系统管理员");
    EXPECT_EQ(main->statusPanel(0)->text(), "当前操作员：系统管理员");
    EXPECT_EQ(main->statusPanel(1)->text(),
              "日期：" + QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_TRUE(app::dbhouse()->qsr.isOpen());
    EXPECT_TRUE(app::dbhouse()->qdms.isOpen());
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    // The settings file is only written here, so keysOf reads what this finish wrote.
    run.program().finish();
    const QStringList keys = keysOf(run.folder().iniPath());
    // Exactly these eleven keys in this order, and nothing else in any section.
    EXPECT_EQ(keys, (QStringList{"str_dcwl", "str_dcdp", "str_updy", "str_jc", "str_cjys",
                                 "cbdpxz", "str_mykd", "str_myfhd", "str_dylx", "str_exepath",
                                 "str_zdkd"}));
    core::ProfileFile ini(run.folder().iniPath());
    EXPECT_EQ(ini.readString("judge", "str_updy", ""), "打印快递单之后");
    EXPECT_EQ(ini.readString("judge", "str_zdkd", ""), "申通");
}

// The program is built by hand instead of through RunningProgram, so that this test's handler
// answers the login. Terminate request and state are reset first so earlier tests leave nothing
// behind.
TEST(Startup, WrongPasswordKeepsTheDialogOpen)
{
    MsgRecorder msgs;
    ProgramFolder folder;
    app::resetTerminateRequest();
    app::state() = app::ProgramState();
    app::Program program(nullptr);
    program.start();
    // The handler is installed before show, which is the call that brings up the login dialog.
    DialogAnswers answers;
    answers.handlers["Formlogin"] = [&](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setEditText("001");
        d->findChild<QLineEdit *>("Edit1")->setText("wrong");
        d->findChild<QPushButton *>("spSkinButton3")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(msgs.lastText(), "密码不对！");
        // Case does not count in the password.
        d->findChild<QLineEdit *>("Edit1")->setText("123456");
        // The Return key in the password edit confirms the login just like the button.
        QTest::keyClick(d->findChild<QLineEdit *>("Edit1"), Qt::Key_Return);
        return -1;
    };
    program.show();
    EXPECT_TRUE(app::state().LoginOk);
}

TEST(Startup, ClosingTheLoginOtherwiseEndsTheProgram)
{
    ProgramFolder folder;
    app::resetTerminateRequest();
    app::state() = app::ProgramState();
    app::Program program(nullptr);
    program.start();
    DialogAnswers answers;
    answers.handlers["Formlogin"] = [](QDialog *d) {
        QTest::keyClick(d, Qt::Key_Escape);
        return -1;
    };
    program.show();
    EXPECT_FALSE(app::state().LoginOk);
    EXPECT_TRUE(app::terminateRequested());
    EXPECT_TRUE(program.mainWindow()->statusPanel(0)->text().isEmpty());
    // Cleared so that later tests in the same run start without the terminate request.
    app::resetTerminateRequest();
}

TEST(Startup, MissingOrWronglyKeyedDatabaseGivesDataError)
{
    // Variant 0 deletes the database file; variant 1 keeps it but gives the wrong key in the ini
    // file. Both must end the same way.
    for (int variant = 0; variant < 2; ++variant) {
        MsgRecorder msgs;
        ProgramFolder folder;
        if (variant == 0) {
            QFile::remove(folder.databasePath());
        } else {
            core::ProfileFile ini(folder.iniPath());
            ini.writeString("Database", "Password", "not-the-key");
            ini.save();
        }
        app::resetTerminateRequest();
        app::state() = app::ProgramState();
        app::Program program(nullptr);
        program.start();
        DialogAnswers answers; // the login dialog must not even be answered
        program.show();
        EXPECT_EQ(msgs.texts(), QStringList{"data error"}) << variant;
        EXPECT_TRUE(app::terminateRequested());
        EXPECT_FALSE(app::state().LoginOk);
        // The login dialog may appear, or may not appear at all, but no other dialog may.
        EXPECT_TRUE(answers.seen.isEmpty() || answers.seen == QStringList{"Formlogin"});
        app::resetTerminateRequest();
        if (variant == 0)
            EXPECT_FALSE(QFile::exists(folder.databasePath())); // never created
    }
}

TEST(Startup, UnwritableSettingsFailAtTheEnd)
{
    RunningProgram run;
    // A directory at the ini path makes the settings write fail.
    QDir().mkdir(run.folder().iniPath());
    EXPECT_THROW(run.program().finish(), ui::AppError);
}

// The hand-written GBK file uses uppercase section and key names; JUDGE/STR_ZDKD is still read as
// judge/str_zdkd. Keys not given keep their defaults, such as 申通09, and the unknown [Mine] section
// survives the save.
TEST(Startup, HandWrittenSettingsAreReadAndOthersKept)
{
    ProgramFolder folder;
    QFile f(folder.iniPath());
    f.open(QIODevice::WriteOnly);
    f.write(core::toGbk("[Mine]\nx=1\n[JUDGE]\nSTR_ZDKD=顺丰\n"));
    f.close();
    app::TGlobal g;
    EXPECT_EQ(g.str_zdkd, "顺丰");
    EXPECT_EQ(g.str_dcwl, "申通09");
    g.SaveSettings();
    core::ProfileFile ini(folder.iniPath());
    EXPECT_EQ(ini.readString("Mine", "x", ""), "1");
    EXPECT_EQ(ini.readString("judge", "str_zdkd", ""), "顺丰");
}

// The next serial is the largest hbxh plus one, not the first gap. An empty table gives 1; after
// 1, 2 and 7 it gives 8; once 7 is deleted, 2 is the largest, so it gives 3.
TEST(NextWaybillSerial, LargestPlusOne)
{
    RunningProgram run;
    EXPECT_EQ(app::NextWaybillSerial(), 1);
    db::Query &q = app::dbhouse()->qins;
    for (int s : {1, 2, 7}) {
        app::setSql(q, {"insert into tb_ddb(hbxh) values(:hbxh)"});
        q.paramByName("hbxh") = s;
        q.execSQL();
    }
    EXPECT_EQ(app::NextWaybillSerial(), 8);
    app::setSql(q, {"delete from tb_ddb where hbxh=7"});
    q.execSQL();
    EXPECT_EQ(app::NextWaybillSerial(), 3);
}
