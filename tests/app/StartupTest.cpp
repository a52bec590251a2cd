// The start-up spine: connection, login, status bar, settings at the end.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/LoginWindow.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "core/AppSetup.h"
#include "core/Gbk.h"
#include "core/InstanceLock.h"
#include "core/ProfileFile.h"
#include "core/SafeFile.h"
#include "db/Connection.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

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

// "Max core file size" of a process: soft and hard limit.
QStringList coreLimits(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("Max core file size"))
            return QString::fromLatin1(l.mid(18)).split(' ', Qt::SkipEmptyParts).mid(0, 2);
    return {};
}

bool waitUntil(const std::function<bool()> &f, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!f()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

TEST(Startup, TurningCoreDumpsOffLeavesNoCoreAndNoDump)
{
    // In a child: the switch cannot be undone.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit r = {1, 1};
        const bool ok = core::disableCoreDumps() && getrlimit(RLIMIT_CORE, &r) == 0
                        && r.rlim_cur == 0 && r.rlim_max == 0
                        && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The program itself on a program folder: the first start runs (without
// core dumps), a second ends by itself through the normal end (settings
// written) and a killed first leaves nothing that stops the next start.
TEST(Startup, OneProgramPerDatabase)
{
    const QString built = QStringLiteral(TESMARK_PROGRAM_DIR "/tesmark");
    if (!QFileInfo(built).isExecutable())
        GTEST_SKIP() << "the program is not built";
    ProgramFolder folder;
    const QString exe = folder.path("tesmark");
    ASSERT_TRUE(QFile::copy(built, exe));
    auto start = [&](QProcess &p) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(exe, {});
        return p.waitForStarted();
    };
    auto held = [&] { return core::InstanceLock::heldElsewhere(folder.databasePath()); };

    QProcess first;
    ASSERT_TRUE(start(first));
    ASSERT_TRUE(waitUntil(held));
    EXPECT_EQ(coreLimits(first.processId()), (QStringList{"0", "0"}));

    QProcess second;
    ASSERT_TRUE(start(second));
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.iniPath())); // its end wrote the settings
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
    EXPECT_FALSE(held());
    QProcess third;
    ASSERT_TRUE(start(third));
    EXPECT_TRUE(waitUntil(held));
    EXPECT_EQ(third.state(), QProcess::Running);
    third.kill();
    third.waitForFinished();
}

// A crash leaves the program's temporaries in tmp/ and dat/ and the target
// of the compaction; the next start removes them and nothing else. A start
// that another program's hold on the database ends touches nothing: those
// files may be that program's, being written.
TEST(Startup, RemovesWhatACrashLeftAndNothingElse)
{
    enum Kind { File, Link, Folder, OtherUsers };
    struct Entry {
        const char *path;
        Kind kind;
        bool stale;
    };
    // clang-format off
    const Entry entries[] = {
        {"tmp/wgmry.mdb.tesmark-Q7x2Lp.tmp",   File,       true},
        {"dat/dzxcb.mdb.tesmark-0aZ9bY.tmp",   File,       true},
        {"dat/tmpDB.mdb",                      File,       true},
        {"dat/dzxcb.mdb-journal",              File,       false}, // the database's recovery
        {"tmp/wgmry.mdb.t173cN",               File,       false},
        {"tmp/x.tmp",                          File,       false},
        {"tmp/wgmry.mdb.tesmark-Q7x2.tmp",     File,       false},
        {"tmp/wgmry.mdb.tesmark-Q7.2Lp.tmp",   File,       false},
        {"tmp/wgmry.mdb.tesmark-Q7x2Lp.tmp.1", File,       false},
        {"tmp/.tesmark-Q7x2Lp.tmp",            File,       false},
        {"tmp/link.tesmark-Q7x2Lp.tmp",        Link,       false},
        {"tmp/dir.tesmark-Q7x2Lp.tmp",         Folder,     false},
        {"dat/theirs.tesmark-Q7x2Lp.tmp",      OtherUsers, false},
    };
    // clang-format on
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another program holds the database" : "the only program");
        MsgRecorder msgs;
        ProgramFolder folder;
        ASSERT_TRUE(QDir().mkpath(folder.path("tmp")));
        QStringList kept = {"dat/dzxcb.mdb", "dat/dzxcb.mdb.lock"};
        for (const Entry &e : entries) {
            if (e.kind == OtherUsers && ::geteuid() != 0)
                continue; // only root can give a file away
            const QString path = folder.path(e.path);
            if (e.kind == Link) {
                ASSERT_TRUE(QFile::link(folder.databasePath(), path));
            } else if (e.kind == Folder) {
                ASSERT_TRUE(QDir().mkdir(path));
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
                if (e.kind == OtherUsers)
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            }
            if (!e.stale || another)
                kept << e.path;
        }
        // Being written while the program starts.
        core::PendingFile writing(folder.path("tmp/list.pdf"));
        ASSERT_TRUE(writing.create());
        kept << "tmp/" + QFileInfo(writing.temporaryPath()).fileName();
        std::optional<core::InstanceLock> other;
        if (another) {
            other.emplace(folder.databasePath());
            ASSERT_EQ(other->tryAcquire(), core::InstanceLock::State::Held);
        }

        const auto program = startProgram({});
        EXPECT_EQ(app::terminateRequested(), another);
        app::resetTerminateRequest();
        QStringList found;
        for (const QString &sub : {"tmp", "dat"})
            for (const QString &name : QDir(folder.path(sub))
                                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot))
                found << sub + "/" + name;
        found.sort();
        kept.sort();
        EXPECT_EQ(found, kept);
    }
}

TEST(Startup, LogsInShowsStatusAndWritesSettingsAtTheEnd)
{
    MsgRecorder msgs;
    RunningProgram run;
    app::TFormmain *main = run.program().mainWindow();
    EXPECT_TRUE(app::state().LoginOk);
    EXPECT_EQ(app::state().CurrentOperatorName, "系统管理员");
    EXPECT_EQ(main->statusPanel(0)->text(), "当前操作员：系统管理员");
    EXPECT_EQ(main->statusPanel(1)->text(), "日期：" + QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_TRUE(app::dbhouse()->qsr.isOpen());
    EXPECT_TRUE(app::dbhouse()->qdms.isOpen());
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    run.program().finish();
    const QStringList keys = keysOf(run.folder().iniPath());
    EXPECT_EQ(keys, (QStringList{"str_dcwl", "str_dcdp", "str_updy", "str_jc", "str_cjys", "cbdpxz",
                                 "str_mykd", "str_myfhd", "str_dylx", "str_exepath", "str_zdkd"}));
    core::ProfileFile ini(run.folder().iniPath());
    EXPECT_EQ(ini.readString("judge", "str_updy", ""), "打印快递单之后");
    EXPECT_EQ(ini.readString("judge", "str_zdkd", ""), "申通");
}

TEST(Startup, WrongPasswordKeepsTheDialogOpen)
{
    MsgRecorder msgs;
    ProgramFolder folder;
    const auto program = startProgram({});
    DialogAnswers answers;
    answers.handlers["Formlogin"] = [&](QDialog *d) {
        d->findChild<QComboBox *>("ComboBox1")->setEditText("001");
        d->findChild<QLineEdit *>("Edit1")->setText("wrong");
        d->findChild<QPushButton *>("spSkinButton3")->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(msgs.lastText(), "密码不对！");
        // Case does not count in the password.
        d->findChild<QLineEdit *>("Edit1")->setText("123456");
        QTest::keyClick(d->findChild<QLineEdit *>("Edit1"), Qt::Key_Return);
        return -1;
    };
    program->show();
    EXPECT_TRUE(app::state().LoginOk);
}

TEST(Startup, ClosingTheLoginOtherwiseEndsTheProgram)
{
    ProgramFolder folder;
    const auto program = startProgram({});
    DialogAnswers answers;
    answers.handlers["Formlogin"] = [](QDialog *d) {
        QTest::keyClick(d, Qt::Key_Escape);
        return -1;
    };
    program->show();
    EXPECT_FALSE(app::state().LoginOk);
    EXPECT_TRUE(app::terminateRequested());
    EXPECT_TRUE(program->mainWindow()->statusPanel(0)->text().isEmpty());
    app::resetTerminateRequest();
}

TEST(Startup, MissingWronglyKeyedEmptyOrForeignDatabaseGivesDataError)
{
    enum Variant { Missing, WrongKey, Empty, Foreign };
    for (Variant variant : {Missing, WrongKey, Empty, Foreign}) {
        SCOPED_TRACE(int(variant));
        MsgRecorder msgs;
        ProgramFolder folder;
        const QString path = folder.databasePath();
        switch (variant) {
        case Missing: QFile::remove(path); break;
        case WrongKey: {
            core::ProfileFile ini(folder.iniPath());
            ini.writeString("Database", "Password", "not-the-key");
            ini.save();
            break;
        }
        case Empty:
            QFile::remove(path);
            QFile(path).open(QIODevice::WriteOnly);
            break;
        case Foreign: // a database of the key, but not of the program
            QFile::remove(path);
            db::Connection::createFile(path, core::databaseKey());
            break;
        }
        QByteArray before;
        if (QFile f(path); f.open(QIODevice::ReadOnly))
            before = f.readAll();
        const auto program = startProgram({});
        DialogAnswers answers; // the login dialog must not even be answered
        program->show();
        EXPECT_EQ(msgs.texts(), QStringList{"data error"});
        EXPECT_TRUE(app::terminateRequested());
        EXPECT_FALSE(app::state().LoginOk);
        EXPECT_TRUE(answers.seen.isEmpty() || answers.seen == QStringList{"Formlogin"});
        app::resetTerminateRequest();
        if (variant == Missing) {
            EXPECT_FALSE(QFile::exists(path)); // never created
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before); // untouched
        }
    }
}

TEST(Startup, UnwritableSettingsFailAtTheEnd)
{
    RunningProgram run;
    QDir().mkdir(run.folder().iniPath());
    EXPECT_THROW(run.program().finish(), ui::AppError);
}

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
