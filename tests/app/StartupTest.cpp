// The start-up spine: connection, login, status bar, settings at the end.
#include "support/BusyWatch.h"
#include "support/ChildProcess.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/BackupWindow.h"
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
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "print/Wiring.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Reads the ini file raw and returns, in file order, the text before '=' of every line containing
// one. Section headers and blank lines are skipped. A file that cannot be opened gives an empty
// list.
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
    // Looks the pid up under /proc. "Max core file size" is 18 characters, so the text after it is
    // split on spaces and its first two fields are returned: the soft and hard limit, e.g. "0",
    // "0". If the file or the line is missing, the list is empty.
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("Max core file size"))
            return QString::fromLatin1(l.mid(18)).split(' ', Qt::SkipEmptyParts).mid(0, 2);
    return {};
}

// Polls f every 50 ms, letting Qt process events meanwhile, until f holds. Returns false once ms
// (20 s by default) pass without it.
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

// The child reports through its exit code. The check passes only if disableCoreDumps returned
// true, both soft and hard RLIMIT_CORE are 0, and the process is no longer dumpable. r starts at
// {1, 1}, so zeros can only come from getrlimit itself. _exit skips the test framework's exit
// handlers in the forked copy.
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
    // Passes only if the child exited normally with code 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The program itself on a program folder: the first start runs (without
// core dumps), a second ends by itself through the normal end (settings
// written) and a killed first leaves nothing that stops the next start.
TEST(Startup, OneProgramPerDatabase)
{
    // TESMARK_PROGRAM_DIR names where the build put the program; the test is skipped if it is
    // absent.
    const QString built = QStringLiteral(TESMARK_PROGRAM_DIR "/tesmark");
    if (!QFileInfo(built).isExecutable())
        GTEST_SKIP() << "the program is not built";
    ProgramFolder folder;
    const QString exe = folder.path("tesmark");
    // Runs a copy placed in the test folder, so its database and ini are the folder's.
    ASSERT_TRUE(QFile::copy(built, exe));
    auto start = [&](QProcess &p) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(exe, {});
        return p.waitForStarted();
    };
    // True while some process other than this test holds the lock on the folder's database.
    auto held = [&] { return core::InstanceLock::heldElsewhere(folder.databasePath()); };

    QProcess first;
    ASSERT_TRUE(start(first));
    // The second start must not begin before the first holds the lock, otherwise it might take the
    // lock itself.
    ASSERT_TRUE(waitUntil(held));
    EXPECT_EQ(coreLimits(first.processId()), (QStringList{"0", "0"}));

    QProcess second;
    ASSERT_TRUE(start(second));
    // The second start finds the lock held and quits within 30 s with code 0. Settings are written
    // on the way out.
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.iniPath())); // its end wrote the settings
    EXPECT_EQ(first.state(), QProcess::Running);

    // A kill gives the first no chance to release anything. The lock must still be free
    // afterwards, and a third start must take it and keep running.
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
        // stale marks entries a lone start must remove. In the table, only regular files of the
        // current user named like wgmry.mdb.tesmark-Q7x2Lp.tmp, plus dat/tmpDB.mdb, are stale.
        // Shorter or dotted suffixes, a trailing ".1", an empty prefix, links, folders and other
        // users' files are not.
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
        // The folder's database file must survive both rounds.
        QStringList kept = {"dat/dzxcb.mdb"};
        for (const Entry &e : entries) {
            if (e.kind == OtherUsers && ::geteuid() != 0)
                continue; // only root can give a file away
            const QString path = folder.path(e.path);
            if (e.kind == Link) {
                // A symlink with a stale-looking name whose target is the database.
                ASSERT_TRUE(QFile::link(folder.databasePath(), path));
            } else if (e.kind == Folder) {
                ASSERT_TRUE(QDir().mkdir(path));
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
                if (e.kind == OtherUsers) {
                    // Hands the file to uid and gid 65534, so its owner differs from the
                    // program's.
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                }
            }
            // When another program holds the database, nothing may be removed, stale or not.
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
            // The lock must be held before the start, so the program sees the database in use and
            // ends.
            ASSERT_EQ(other->tryAcquire(), core::InstanceLock::State::Held);
        }

        const auto program = startProgram({});
        // Only the held case asks the program to end. The reset keeps that request from leaking
        // into the next round or test.
        EXPECT_EQ(app::terminateRequested(), another);
        app::resetTerminateRequest();
        QStringList found;
        // Hidden and system entries are listed too, so the dot-file and links are counted.
        for (const QString &sub : {QStringLiteral("tmp"), QStringLiteral("dat")})
            for (const QString &name : QDir(folder.path(sub))
                                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot))
                found << sub + "/" + name;
        // Sorted on both sides because the directory listing and the table come in different
        // orders.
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
    // The provinces are read; the books at their first drop-down.
    EXPECT_TRUE(app::dbhouse()->qdms.isOpen());
    EXPECT_FALSE(app::dbhouse()->qsr.isOpen());
    EXPECT_EQ(app::dbhouse()->qsr.sql().text(), "select * from tb_fhrxxb order by iid ");
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    // finish writes the settings. The keys must come out in exactly this order, eleven of them.
    run.program().finish();
    const QStringList keys = keysOf(run.folder().iniPath());
    EXPECT_EQ(keys, (QStringList{"str_dcwl", "str_dcdp", "str_updy", "str_jc", "str_cjys", "cbdpxz",
                                 "str_mykd", "str_myfhd", "str_dylx", "str_exepath", "str_zdkd"}));
    core::ProfileFile ini(run.folder().iniPath());
    // Neither key was set in this run, so these are the values written by default.
    EXPECT_EQ(ini.readString("judge", "str_updy", ""), "打印快递单之后");
    EXPECT_EQ(ini.readString("judge", "str_zdkd", ""), "申通");
}

TEST(Startup, WrongPasswordKeepsTheDialogOpen)
{
    MsgRecorder msgs;
    ProgramFolder folder;
    const auto program = startProgram({});
    DialogAnswers answers;
    // Enters operator 001 with a wrong password and clicks login. The dialog must stay open and
    // show the refusal. Then the right password with Return must log in.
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
    // The login runs inside show, so LoginOk is already known when it returns.
    program->show();
    EXPECT_TRUE(app::state().LoginOk);
}

TEST(Startup, ClosingTheLoginOtherwiseEndsTheProgram)
{
    ProgramFolder folder;
    const auto program = startProgram({});
    DialogAnswers answers;
    answers.handlers["Formlogin"] = [](QDialog *d) {
        // Escape closes the login without logging in. The program must ask to end and leave the
        // operator panel empty.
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
    // Each broken database must give exactly one "data error", ask to end, never log in and leave
    // the file as it was.
    for (Variant variant : {Missing, WrongKey, Empty, Foreign}) {
        SCOPED_TRACE(int(variant));
        MsgRecorder msgs;
        ProgramFolder folder;
        const QString path = folder.databasePath();
        switch (variant) {
        case Missing: QFile::remove(path); break;
        case WrongKey: {
            core::ProfileFile ini(folder.iniPath());
            // The ini's [Database] Password no longer matches the key the file was made with.
            ini.writeString("Database", "Password", "not-the-key");
            ini.save();
            break;
        }
        case Empty:
            QFile::remove(path);
            // A zero-byte file at the database path.
            QFile(path).open(QIODevice::WriteOnly);
            break;
        case Foreign: // a database of the key, but not of the program
            QFile::remove(path);
            db::Connection::createFile(path, core::databaseKey());
            break;
        }
        // The bytes before the start, compared afterwards. For Missing, opening fails and before
        // stays empty.
        QByteArray before;
        if (QFile f(path); f.open(QIODevice::ReadOnly))
            before = f.readAll();
        const auto program = startProgram({});
        DialogAnswers answers; // the login dialog must not even be answered
        program->show();
        EXPECT_EQ(msgs.texts(), QStringList{"data error"});
        EXPECT_TRUE(app::terminateRequested());
        EXPECT_FALSE(app::state().LoginOk);
        // The login dialog may have appeared at most once, and no handler answers it.
        EXPECT_TRUE(answers.seen.isEmpty() || answers.seen == QStringList{"Formlogin"});
        app::resetTerminateRequest();
        if (variant == Missing) {
            // A failed open must not create the missing file.
            EXPECT_FALSE(QFile::exists(path)); // never created
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before); // untouched
        }
    }
}

TEST(Startup, ADatabaseHeldByAnotherProgramIsInUseNotDataError)
{
    MsgRecorder msgs;
    ProgramFolder folder;
    // Another process holds the database before the program starts. It must then report the
    // database in use, naming its path, instead of a data error.
    DatabaseHolder holder(folder.databasePath());
    ASSERT_TRUE(holder.held());
    const auto program = startProgram({});
    BusyWatch busy(1000);
    DialogAnswers answers; // the login dialog must not even be answered
    program->show();
    EXPECT_EQ(msgs.texts(), QStringList{"另一个程序正在使用数据库 " + folder.databasePath()
                                        + "，本程序无法打开它。请先关闭那个程序，再启动本程序。"});
    EXPECT_TRUE(busy.shownAndOver());
    EXPECT_TRUE(app::terminateRequested());
    EXPECT_FALSE(app::state().LoginOk);
    app::resetTerminateRequest();
    EXPECT_TRUE(holder.release());
}

// The database file and its folder may only be read (a mark that holds for
// root too): the program runs on it for reading, a database of an older
// build without the indexes included, and every write names the cause.
TEST(Startup, ADatabaseThatCanOnlyBeReadOpensForReading)
{
    ProgramFolder folder;
    {
        // Scoped, so this connection closes before the folder becomes read-only.
        db::Connection older;
        older.setDatabase(folder.databasePath(), core::databaseKey());
        older.open();
        // Drops two indexes and adds one row, leaving the database as an older build would.
        older.execScript("DROP INDEX tb_ddb_hbxh; DROP INDEX tb_ddb_sjcjrq;");
        db::Query add(&older);
        add.sql().add("insert into tb_ddb(tbyhm, sfrxm, sjh, dhhm, hbxh, sjcjrq) values('甲', "
                      "'甲', '', '', 1, :d)");
        add.paramByName("d") = QDate::currentDate();
        add.execSQL();
    }
    const QString dat = folder.path("dat");
    // Read and enter for everyone, no write for anyone.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                          | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dat, readOnly));
    struct Writable {
        QString dat;
        // Gives the owner write access again when the test ends, even after a failed ASSERT, so
        // the folder can still be removed.
        ~Writable() { QFile::setPermissions(dat, QFile::permissions(dat) | QFile::WriteOwner); }
    } writableAgain{dat};

    MsgRecorder msgs;
    const auto program = startProgram(print::wiring());
    DialogAnswers answers;
    answers.handlers["Formlogin"] = logInAsDefaultOperator;
    program->show();
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    ASSERT_TRUE(app::state().LoginOk);
    EXPECT_TRUE(app::dbhouse()->adoacccon.isReadOnly());
    EXPECT_EQ(app::dbhouse()->qalldd.recordCount(), 1);
    db::Query indexes(&app::dbhouse()->adoacccon);
    indexes.sql().add("select name from sqlite_master where name like 'tb_ddb_%'");
    indexes.open();
    // The count must stay at what the older database has: opening for reading must not recreate
    // the dropped indexes.
    EXPECT_EQ(indexes.recordCount(), 2) << "no index made";

    // 新增保存 is refused with the cause, and nothing is written.
    const QString refusal = "数据库 " + folder.databasePath() + " 只能读取，不能写入：文件夹 "
                            + QDir::cleanPath(dat) + " 是只读的";
    app::global()->str_zdkd = "无";
    entry::EntryPage *page = program->mainWindow()->entryPage();
    for (const auto &[name, text] :
         {std::pair{"comjjr", "王"}, {"comsjr", "李"}, {"comcs", "杭州"}})
        page->findChild<QComboBox *>(name)->setEditText(text);
    // Saving with this entry filled in must be refused with the message naming the read-only
    // folder. The row count must stay at one.
    page->findChild<QPushButton *>("BitBtn3")->click();
    EXPECT_EQ(msgs.texts(), QStringList{refusal + "."});
    EXPECT_EQ(app::dbhouse()->qalldd.recordCount(), 1);

    // The backup names the cause and leaves the connection open.
    msgs.clear();
    // The backup fails with its own message naming the folder, and the program's connection stays
    // open.
    EXPECT_FALSE(app::runBackup(folder.dir() + "backup", nullptr));
    EXPECT_EQ(msgs.texts(),
              QStringList{"无法备份压缩数据库：文件夹 " + QDir::cleanPath(dat) + " 是只读的。"});
    EXPECT_TRUE(app::dbhouse()->adoacccon.isOpen());
}

// A user who may not use the program's folder is told why in one message,
// and the program ends without writing there.
TEST(Startup, AUserWithoutRightsGetsOneMessageWithTheCause)
{
    // Runs a command as uid and gid 65534 with no extra groups.
    const QStringList nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    if (::geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to start as another user";
    // A checkout in a private folder cannot be run by another user.
    if (QProcess::execute(nobody.first(), nobody.mid(1) << "test"
                                                        << "-x" << childProgram())
        != 0)
        GTEST_SKIP() << "the test child program cannot be run by another user";
    ProgramFolder folder;
    // Everyone may look into the folders; only the owner may use the
    // database, and nobody else may make files there.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(folder.dir(), open));
    ASSERT_TRUE(QFile::setPermissions(folder.path("dat"), open));
    // The child's role start-as-another-user.
    ChildProcess child("start-as-another-user", {folder.dir()}, nobody);
    // Waits up to 30 s for the child's "done" line. On failure, every line it printed is joined
    // with '|'.
    ASSERT_EQ(child.waitFor({"done"}, 30000), "done") << child.lines().join('|').toStdString();
    // Exactly one message line is allowed, naming the database and the missing rights.
    QStringList messages = child.lines().filter(QRegularExpression("^message:"));
    EXPECT_EQ(messages, QStringList{"message:无法打开数据库 " + folder.databasePath()
                                    + "：当前用户没有使用它的权限。"});
    // The ini must not be written either.
    EXPECT_FALSE(QFile::exists(folder.iniPath()));
}

TEST(Startup, UnwritableSettingsFailAtTheEnd)
{
    {
        RunningProgram run;
        // A directory where the ini should be makes finish throw AppError.
        QDir().mkdir(run.folder().iniPath());
        EXPECT_THROW(run.program().finish(), core::AppError);
    }
    // A read-only file, also when root runs the program: reported, untouched.
    RunningProgram run;
    const QString ini = run.folder().iniPath();
    // The existing settings are GBK-encoded and must come out byte for byte unchanged.
    const QByteArray before = core::toGbk("[Judge]\nstr_zdkd=顺丰\n");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
    f.close();
    // Mode 0444. Root could still write the file, so the check rests on the mode itself.
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0444), 0);
    try {
        run.program().finish();
        // Reached only if finish returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const core::AppError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + ini);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    // The failed write must also leave the file's mode as it was.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(Startup, HandWrittenSettingsAreReadAndOthersKept)
{
    ProgramFolder folder;
    QFile f(folder.iniPath());
    f.open(QIODevice::WriteOnly);
    // Section and key are written in a different case, next to an unknown section Mine.
    f.write(core::toGbk("[Mine]\nx=1\n[JUDGE]\nSTR_ZDKD=顺丰\n"));
    f.close();
    // Reads the ini on construction. The upper-case key is found, and a key the file lacks gets
    // its default.
    app::TGlobal g;
    EXPECT_EQ(g.str_zdkd, "顺丰");
    EXPECT_EQ(g.str_dcwl, "申通09");
    // Saving rewrites the program's keys and keeps section Mine and its value.
    g.SaveSettings();
    core::ProfileFile ini(folder.iniPath());
    EXPECT_EQ(ini.readString("Mine", "x", ""), "1");
    EXPECT_EQ(ini.readString("judge", "str_zdkd", ""), "顺丰");
}

TEST(NextWaybillSerial, LargestPlusOne)
{
    RunningProgram run;
    // With no rows the first serial is 1.
    EXPECT_EQ(app::NextWaybillSerial(), 1);
    db::Query &q = app::dbhouse()->qins;
    for (int s : {1, 2, 7}) {
        app::setSql(q, {"insert into tb_ddb(hbxh) values(:hbxh)"});
        q.paramByName("hbxh") = s;
        q.execSQL();
    }
    // The result follows the largest hbxh, not the row count: with 1, 2 and 7 it is 8, not 4.
    EXPECT_EQ(app::NextWaybillSerial(), 8);
    app::setSql(q, {"delete from tb_ddb where hbxh=7"});
    q.execSQL();
    // Once 7 is deleted, the largest is 2 again, so the next serial falls back to 3 and reuses a
    // freed number.
    EXPECT_EQ(app::NextWaybillSerial(), 3);
}
