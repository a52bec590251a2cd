// The backup: copy, compaction in place, copy into the backup folder, the
// folder chooser, and that the database survives every failure.
#include "support/ChildProcess.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/BackupFolderDialog.h"
#include "app/BackupWindow.h"
#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "core/InstanceLock.h"
#include "core/SafeFile.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/SmallDisk.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

using Rows = QList<QPair<qint64, QString>>;

// The waybills of a database file, opened with the program's key.
Rows waybillsIn(const QString &path)
{
    db::Connection c;
    c.setDatabase(path, core::databaseKey());
    c.open();
    db::Query q(&c);
    q.sql().add("select iid, tbyhm from tb_ddb order by iid");
    q.open();
    Rows rows;
    for (q.first(); !q.eof(); q.next())
        rows << qMakePair(q.fieldByName("iid").asInteger(), q.fieldByName("tbyhm").asString());
    return rows;
}

QDate lastBackupDate()
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add("select rq from tb_rqb");
    q.open();
    return q.fieldByName("rq").asDateTime().date();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Another process tries the program's lock on the database file.
bool lockedForOthers(const QString &dbPath)
{
    QProcess probe;
    probe.start("flock", {"-n", "-E", "99", dbPath, "true"});
    probe.waitForFinished();
    return probe.exitCode() == 99;
}

// Overwrites some bytes in the middle of the file's middle page: the
// engine finds the page damaged when it reads it.
void damageMiddlePage(const QString &path)
{
    constexpr qint64 kPage = 1024;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(f.size() / kPage / 2 * kPage + kPage / 2));
    ASSERT_EQ(f.write(QByteArray(32, '\x5a')), 32);
}

// A program with waybills 1..n of which all but `keep` are deleted, the
// list open and the date of the last backup set long ago.
struct BackupFixture {
    MsgRecorder msgs;
    RunningProgram run;
    QString dir = run.folder().dir();
    QString dbPath = run.folder().databasePath();
    DialogAnswers answers; // after the start-up's own

    explicit BackupFixture(int n = 20, int keep = 5)
    {
        const QString filler(200, QChar('x'));
        app::dbhouse()->adoacccon.execScript("BEGIN");
        for (int i = 1; i <= n; ++i)
            execSql("insert into tb_ddb(tbyhm, bz, sjcjrq) values(:n, :bz, :d)",
                    {{"n", QString("收件人%1").arg(i)}, {"bz", filler}, {"d", QDate(2024, 1, 2)}});
        app::dbhouse()->adoacccon.execScript("COMMIT");
        execSql("delete from tb_ddb where iid > :k", {{"k", keep}});
        execSql("update tb_rqb set rq= :rq", {{"rq", QDate(2001, 2, 3)}});
        app::setSql(app::dbhouse()->qalldd, {"select * from tb_ddb order by iid "});
        app::dbhouse()->qalldd.open();
        msgs.clear();
    }

    // Opens the backup window from the menu; fill prepares it, then "备份"
    // is clicked. Returns the window's result.
    int backup(const std::function<void(QDialog *)> &fill = {})
    {
        int result = -2;
        answers.handlers["Formxtbf"] = [&](QDialog *d) {
            EXPECT_TRUE(app::state().BackupFromMainMenu);
            if (fill)
                fill(d);
            d->findChild<QPushButton *>("spSkinButton12")->click();
            result = d->isVisible() ? 0 : d->result();
            return -1;
        };
        run.program().mainWindow()->s_czyglClick();
        return result;
    }

    void expectReopened()
    {
        EXPECT_FALSE(app::state().BackupFromMainMenu);
        EXPECT_TRUE(app::dbhouse()->adoacccon.isOpen());
        EXPECT_TRUE(app::dbhouse()->qalldd.isOpen());
        EXPECT_EQ(app::dbhouse()->qalldd.recordCount(), waybillsIn(dbPath).size());
    }
};

} // namespace

TEST(Backup, CopiesCompactsAndReopensTheList)
{
    BackupFixture f(3000, 10);
    const Rows before = waybillsIn(f.dbPath);
    const qint64 sizeBefore = QFileInfo(f.dbPath).size();

    // A second click while the backup runs is ignored.
    QDialog *window = nullptr;
    bool clicked = false;
    app::backupBeforeReplaceHook() = [&] {
        if (!std::exchange(clicked, true))
            window->findChild<QPushButton *>("spSkinButton12")->click();
    };
    EXPECT_EQ(f.backup([&](QDialog *d) { window = d; }), QDialog::Accepted);
    app::backupBeforeReplaceHook() = nullptr;
    EXPECT_EQ(f.msgs.texts(), QStringList{"备份成功！"});

    for (const QString &copy : {f.dir + "backup/wgmry.mdb", f.dir + "tmp/wgmry.mdb"})
        EXPECT_EQ(waybillsIn(copy), before) << copy.toStdString();
    // Copies and the compacted database are readable by their owner only.
    for (const QString &file : {f.dir + "backup/wgmry.mdb", f.dir + "tmp/wgmry.mdb", f.dbPath}) {
        const QFile::Permissions p = QFile::permissions(file);
        EXPECT_TRUE(p.testFlags(QFile::ReadOwner | QFile::WriteOwner)) << file.toStdString();
        EXPECT_EQ(p & 0x00ff, 0) << file.toStdString(); // nothing for group or others
    }
    EXPECT_EQ(waybillsIn(f.dbPath), before);
    EXPECT_LT(QFileInfo(f.dbPath).size() * 4, sizeBefore);
    EXPECT_EQ(QFileInfo(f.dir + "tmp/wgmry.mdb").size(), sizeBefore);
    EXPECT_TRUE(db::Connection::checkFile(f.dbPath, core::databaseKey()));
    EXPECT_EQ(lastBackupDate(), QDate::currentDate());
    f.expectReopened();
    // The autonumber goes on after the deleted waybills.
    execSql("insert into tb_ddb(tbyhm) values('新')");
    EXPECT_EQ(waybillsIn(f.dbPath).last().first, 3001);

    // A second backup replaces the first; no temporary file stays behind.
    f.msgs.clear();
    EXPECT_EQ(f.backup(), QDialog::Accepted);
    EXPECT_EQ(f.msgs.texts(), QStringList{"备份成功！"});
    EXPECT_EQ(entries(f.dir + "backup"), QStringList{"wgmry.mdb"});
    EXPECT_EQ(entries(f.dir + "tmp"), QStringList{"wgmry.mdb"});
    EXPECT_EQ(entries(f.dir + "dat"), QStringList{"dzxcb.mdb"});
    EXPECT_EQ(waybillsIn(f.dir + "backup/wgmry.mdb").size(), 11);
    f.expectReopened();
}

// The lock of the one program per database goes with the database file
// when the backup puts the compacted file in its place.
TEST(Backup, TheProgramsLockFollowsTheReplacedDatabase)
{
    BackupFixture f;
    const auto inode = [&] {
        struct stat st;
        return ::stat(QFile::encodeName(f.dbPath).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    EXPECT_TRUE(lockedForOthers(f.dbPath));
    ASSERT_EQ(f.backup(), QDialog::Accepted);
    EXPECT_NE(inode(), before) << "the database is a new file";
    EXPECT_TRUE(lockedForOthers(f.dbPath));
    EXPECT_TRUE(core::InstanceLock::heldFor(f.dbPath)->stillAtPath());
}

// A damaged database replaces neither earlier copy; the message says it is
// damaged and where the copies are.
TEST(Backup, ADamagedDatabaseReplacesNoEarlierCopy)
{
    BackupFixture f(2000, 2000);
    ASSERT_EQ(f.backup(), QDialog::Accepted);
    const QString tmpCopy = f.dir + "tmp/wgmry.mdb", backupCopy = f.dir + "backup/wgmry.mdb";
    const QByteArray inTmp = testdisk::readFile(tmpCopy), inBackup = testdisk::readFile(backupCopy);
    execSql("update tb_rqb set rq= :rq", {{"rq", QDate(2001, 2, 3)}});
    // The list reads a table that the damage does not reach.
    app::setSql(app::dbhouse()->qalldd, {"select * from tb_rqb"});
    app::dbhouse()->qalldd.open();
    damageMiddlePage(f.dbPath);
    const QByteArray damaged = testdisk::readFile(f.dbPath);
    f.msgs.clear();

    EXPECT_EQ(f.backup(), 0) << "the window stays open";
    ASSERT_EQ(f.msgs.calls.size(), 1);
    const QString text = f.msgs.lastText();
    EXPECT_TRUE(text.startsWith("数据库 " + f.dbPath + " 已损坏，没有进行备份压缩"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("原有的备份都已保留：" + tmpCopy + "、" + backupCopy + "。"))
        << text.toStdString();
    EXPECT_EQ(testdisk::readFile(tmpCopy), inTmp);
    EXPECT_EQ(testdisk::readFile(backupCopy), inBackup);
    EXPECT_EQ(testdisk::readFile(f.dbPath), damaged);
    EXPECT_EQ(entries(f.dir + "tmp"), QStringList{"wgmry.mdb"});
    EXPECT_EQ(entries(f.dir + "backup"), QStringList{"wgmry.mdb"});
    EXPECT_EQ(entries(f.dir + "dat"), QStringList{"dzxcb.mdb"});
    EXPECT_EQ(lastBackupDate(), QDate(2001, 2, 3));
}

// Another program holding the database is refused before anything is
// closed: the refusal alone, the connection and the list as they were.
TEST(Backup, ADatabaseHeldByAnotherProgramIsRefusedAlone)
{
    BackupFixture f;
    const int listed = int(app::dbhouse()->qalldd.recordCount());
    DatabaseHolder holder(f.dbPath);
    ASSERT_TRUE(holder.held());

    EXPECT_EQ(f.backup(), 0);
    EXPECT_EQ(f.msgs.texts(),
              QStringList{"其他程序可能正在使用文件 " + f.dbPath + "，请关闭后再执行！"});
    EXPECT_TRUE(app::dbhouse()->adoacccon.isOpen());
    EXPECT_TRUE(app::dbhouse()->qalldd.isOpen());
    EXPECT_EQ(app::dbhouse()->qalldd.recordCount(), listed);
    EXPECT_FALSE(QFile::exists(f.dir + "tmp/wgmry.mdb"));
    EXPECT_FALSE(QFile::exists(f.dir + "backup/wgmry.mdb"));
    ASSERT_TRUE(holder.release());
}

TEST(Backup, FailuresKeepTheDatabaseAndWriteNoDate)
{
    struct Case {
        const char *name;
        std::function<void(BackupFixture &)> setUp;
        QString folder; // relative to the program folder; empty: default
        QString message;
    };
    QProcess other;
    const QList<Case> cases = {
        {"folder under a regular file",
         [](BackupFixture &f) { QFile(f.dir + "afile").open(QIODevice::WriteOnly); }, "afile/sub",
         "数据库备份没有成功！"},
        {"failure between compaction and replacement",
         [](BackupFixture &) {
             app::backupBeforeReplaceHook() = [] { throw core::AppError("simulated"); };
         },
         {},
         "数据库备份失败"},
        {"database open in another program",
         [&](BackupFixture &f) {
             other.setStandardInputFile(f.dbPath);
             other.start("sleep", {"30"});
             ASSERT_TRUE(other.waitForStarted());
         },
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackupFixture f;
        const Rows before = waybillsIn(f.dbPath);
        // A copy from an earlier backup stays as it was.
        QDir().mkpath(f.dir + "backup");
        ASSERT_TRUE(core::writeFileSafely(f.dir + "backup/wgmry.mdb", "earlier copy", nullptr));
        c.setUp(f);
        const QString message = c.message.isEmpty()
                                    ? "其他程序可能正在使用文件 " + f.dbPath + "，请关闭后再执行！"
                                    : c.message;
        const int result = f.backup([&](QDialog *d) {
            if (c.folder.isEmpty())
                return;
            d->findChild<QRadioButton *>("RadioButton2")->click();
            d->findChild<QLineEdit *>("Edit1")->setText(f.dir + c.folder);
        });
        app::backupBeforeReplaceHook() = nullptr;
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
            EXPECT_FALSE(QFile::exists(f.dir + "tmp/wgmry.mdb"));
        }
        EXPECT_EQ(result, 0) << "the window stays open";
        EXPECT_EQ(f.msgs.texts(), QStringList{message});
        EXPECT_EQ(waybillsIn(f.dbPath), before);
        EXPECT_TRUE(db::Connection::checkFile(f.dbPath, core::databaseKey()));
        EXPECT_EQ(lastBackupDate(), QDate(2001, 2, 3));
        EXPECT_FALSE(QFile::exists(f.dir + "dat/tmpDB.mdb"));
        QFile earlier(f.dir + "backup/wgmry.mdb");
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier copy");
        EXPECT_EQ(entries(f.dir + "backup"), QStringList{"wgmry.mdb"}) << "no temporary copy left";
        f.expectReopened();
    }
}

// A copy that does not fit on its disk is reported, and the copy that was
// there before stays as it was.
TEST(Backup, ACopyThatDoesNotFitKeepsTheOldCopy)
{
    testdisk::SmallDisk disk(1024);
    SMALL_DISK_OR_SKIP(disk);
    BackupFixture f;
    const QString folder = QFileInfo(disk.filePath("x")).absolutePath();
    auto chosenFolder = [&](QDialog *d) {
        d->findChild<QRadioButton *>("RadioButton2")->click();
        d->findChild<QLineEdit *>("Edit1")->setText(folder);
    };
    ASSERT_EQ(f.backup(chosenFolder), QDialog::Accepted);
    const QByteArray oldCopy = testdisk::readFile(folder + "/wgmry.mdb");
    ASSERT_FALSE(oldCopy.isEmpty());
    // The database grows beyond what the disk has left.
    const QString filler(400, QChar('y'));
    app::dbhouse()->adoacccon.execScript("BEGIN");
    for (int i = 0; i < 3000; ++i)
        execSql("insert into tb_ddb(tbyhm, bz) values('大', :bz)", {{"bz", filler}});
    app::dbhouse()->adoacccon.execScript("COMMIT");
    execSql("update tb_rqb set rq= :rq", {{"rq", QDate(2001, 2, 3)}});
    ASSERT_TRUE(disk.fill(64 * 1024));
    const Rows before = waybillsIn(f.dbPath);
    f.msgs.clear();

    EXPECT_EQ(f.backup(chosenFolder), 0) << "the window stays open";
    EXPECT_EQ(f.msgs.texts(), QStringList{"数据库备份没有成功！"});
    EXPECT_EQ(testdisk::readFile(folder + "/wgmry.mdb"), oldCopy);
    EXPECT_EQ(disk.entries(), QStringList{"wgmry.mdb"});
    EXPECT_EQ(lastBackupDate(), QDate(2001, 2, 3));
    EXPECT_EQ(waybillsIn(f.dbPath), before);
    f.expectReopened();
}

// The copy before compaction on a full disk stops the backup before the
// database is touched.
TEST(Backup, AFullDiskForTheFirstCopyLeavesEverything)
{
    testdisk::SmallDisk disk(256);
    SMALL_DISK_OR_SKIP(disk);
    BackupFixture f(3000, 3000);
    const QString tmpFolder = QFileInfo(disk.filePath("x")).absolutePath();
    ASSERT_TRUE(testdisk::writeFile(tmpFolder + "/wgmry.mdb", "an older copy"));
    ASSERT_TRUE(QFile::link(tmpFolder, f.dir + "tmp"));
    ASSERT_TRUE(disk.fill(16 * 1024));
    const QByteArray database = testdisk::readFile(f.dbPath);

    EXPECT_EQ(f.backup(), 0);
    EXPECT_EQ(f.msgs.texts(), QStringList{"数据库备份没有成功！"});
    EXPECT_EQ(testdisk::readFile(tmpFolder + "/wgmry.mdb"), "an older copy");
    EXPECT_EQ(disk.entries(), QStringList{"wgmry.mdb"});
    EXPECT_EQ(testdisk::readFile(f.dbPath), database);
    EXPECT_FALSE(QFile::exists(f.dir + "backup/wgmry.mdb"));
    EXPECT_EQ(lastBackupDate(), QDate(2001, 2, 3));
    f.expectReopened();
}

// ---- a kill during a copy ------------------------------------------------------

namespace {

// A copy by another process, stopped once it is whole under its temporary
// name, as a backup is when it checks the copy (the child's role
// copy-until-killed).
class CopyChild : public ChildProcess {
public:
    CopyChild(const QString &from, const QString &to)
        : ChildProcess("copy-until-killed", {from, to})
    {}

    // The file name of its temporary once it has stopped; empty when it
    // ended first.
    QString temporary()
    {
        const QString line = waitFor({"written:"}, 60000);
        return line.isEmpty() ? QString() : QFileInfo(line.mid(8)).fileName();
    }
};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// A backup killed while its copy is written leaves the copy under its
// temporary name; the next backup removes it, and what a crash left in tmp/
// and dat/, but not a copy that another program is writing into the same
// folder, nor a file that only looks like a temporary.
TEST(Backup, ACrashDuringACopyLeavesNothingForTheNextBackup)
{
    BackupFixture f;
    const QString folder = f.dir + "backup";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(f.dir + "tmp"));
    // The children copy a copy: another program with the database open
    // would stop the backup.
    const QString source = f.dir + "source.mdb";
    ASSERT_TRUE(QFile::copy(f.dbPath, source));
    CopyChild crashed(source, folder + "/wgmry.mdb");
    CopyChild writing(source, folder + "/wgmry.mdb");
    const QString left = crashed.temporary();
    const QString held = writing.temporary();
    ASSERT_FALSE(left.isEmpty());
    ASSERT_FALSE(held.isEmpty());
    crashed.kill();
    const QString lookAlike = "wgmry.mdb.t173cN";
    ASSERT_TRUE(testdisk::writeFile(folder + "/" + lookAlike, "not the program's"));
    for (const QString &stale :
         {f.dir + "tmp/wgmry.mdb.tesmark-Q7x2Lp.tmp", f.dir + "dat/dzxcb.mdb.tesmark-0aZ9bY.tmp"})
        ASSERT_TRUE(testdisk::writeFile(stale, "left by a crash"));
    ASSERT_EQ(sorted(entries(folder)), sorted({left, held, lookAlike}));
    ASSERT_EQ(QFileInfo(folder + "/" + left).size(), QFileInfo(f.dbPath).size());

    EXPECT_EQ(f.backup(), QDialog::Accepted);
    EXPECT_EQ(f.msgs.texts(), QStringList{"备份成功！"});
    EXPECT_EQ(sorted(entries(folder)), sorted({"wgmry.mdb", held, lookAlike}));
    EXPECT_EQ(entries(f.dir + "tmp"), QStringList{"wgmry.mdb"});
    EXPECT_EQ(entries(f.dir + "dat"), QStringList{"dzxcb.mdb"});

    // Once its writer is gone, its copy is one that a crash left.
    writing.kill();
    EXPECT_EQ(f.backup(), QDialog::Accepted);
    EXPECT_EQ(sorted(entries(folder)), sorted({"wgmry.mdb", lookAlike}));
}

TEST(Backup, LockedFilesAreInUse)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mdb");
    const QByteArray key("k");
    db::Connection::createFile(file, key);
    const QString missing = tmp.filePath("none.mdb");
    EXPECT_FALSE(app::IsFileLocked(missing));
    EXPECT_FALSE(app::IsFileLocked(file));
    EXPECT_TRUE(app::IsFileLocked(tmp.path())) << "cannot be opened for writing";

    // This program's own lock and its own engine writing do not count.
    {
        core::InstanceLock own(file);
        ASSERT_EQ(own.tryAcquire(), core::InstanceLock::State::Held);
        db::Connection writer;
        writer.setDatabase(file, key);
        writer.open();
        writer.execScript("BEGIN IMMEDIATE; CREATE TABLE t(x);");
        EXPECT_FALSE(app::IsFileLocked(file)) << "our own";
        writer.execScript("COMMIT");
    }

    // The holder takes the file a moment after it starts, and a busy
    // machine may make that moment long.
    auto lockedWithin = [&](bool wanted) {
        for (int i = 0; i < 500 && app::IsFileLocked(file) != wanted; ++i)
            QThread::msleep(20);
        return app::IsFileLocked(file) == wanted;
    };
    // Another copy of the program holds its lock while it does nothing; any
    // other program that merely has the file open would lose what it writes
    // once the file is replaced.
    struct Holder {
        const char *name;
        std::function<void(QProcess &)> start;
    } holders[] = {
        {"another program's lock",
         [&](QProcess &p) {
             p.start("flock", {"-n", "-o", file, "sleep", "30"});
         }},
        {"another program with the file open",
         [&](QProcess &p) {
             p.setStandardInputFile(file);
             p.start("sleep", {"30"});
         }},
    };
    for (Holder &h : holders) {
        SCOPED_TRACE(h.name);
        QProcess holder;
        h.start(holder);
        ASSERT_TRUE(holder.waitForStarted());
        EXPECT_TRUE(lockedWithin(true));
        holder.kill();
        holder.waitForFinished();
        EXPECT_TRUE(lockedWithin(false));
    }
}

TEST(Backup, ChosenFolderThroughTheChooser)
{
    BackupFixture f;
    QTemporaryDir target;
    const QString folder = QDir::cleanPath(target.path());
    QStringList inputs;
    ui::setInputHook([&](const QString &caption, const QString &prompt, bool *ok) {
        inputs << caption << prompt;
        *ok = true;
        return QString("新备份");
    });
    const int result = f.backup([&](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>("Edit1");
        d->findChild<QRadioButton *>("RadioButton2")->click();
        EXPECT_TRUE(edit->isEnabled());
        auto *dots = d->findChild<QPushButton *>("BitBtn4");
        EXPECT_TRUE(dots->isVisible());
        f.answers.handlers["qdljfm"] = [&](QDialog *c) {
            auto *chooser = static_cast<app::Tqdljfm *>(c);
            auto *list = c->findChild<QListView *>("DirectoryListBox1");
            auto *model = static_cast<QFileSystemModel *>(list->model());
            auto *ok = c->findChild<QPushButton *>("BitBtn2");
            // The program's database folder is refused, by double-click too.
            chooser->openFolder(f.dir);
            emit list->doubleClicked(model->index(f.dir + "dat"));
            EXPECT_EQ(chooser->currentFolder(), QDir::cleanPath(f.dir + "dat"));
            ok->click();
            EXPECT_TRUE(c->isVisible());
            EXPECT_EQ(f.msgs.lastText(), "不能和系统在用的数据库路径相同，请重新选择!");
            EXPECT_EQ(f.msgs.calls.last().caption, "提示");
            EXPECT_EQ(f.msgs.calls.last().icon, QMessageBox::Information);
            EXPECT_EQ(edit->text(), f.dir + "backup");
            // A new folder inside the one shown, then chosen.
            chooser->openFolder(folder);
            c->findChild<QPushButton *>("BitBtn1")->click();
            chooser->openFolder(folder + "/新备份");
            ok->click();
            EXPECT_FALSE(c->isVisible());
            return -1;
        };
        dots->click();
        EXPECT_EQ(edit->text(), folder + "/新备份");
        f.msgs.clear();
    });
    ui::setInputHook(nullptr);
    EXPECT_EQ(inputs, (QStringList{"新建文件夹", "新文件夹名称："}));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(f.msgs.texts(), QStringList{"备份成功！"});
    EXPECT_EQ(waybillsIn(folder + "/新备份/wgmry.mdb"), waybillsIn(f.dbPath));
    EXPECT_FALSE(QFile::exists(f.dir + "backup/wgmry.mdb"));
}

TEST(Backup, RootFoldersAndRefusedDrives)
{
    EXPECT_EQ(app::backupFileIn("/"), "/wgmry.mdb");
    EXPECT_EQ(app::backupFileIn("/media/usb"), "/media/usb/wgmry.mdb");
    QLineEdit target;
    app::Tqdljfm chooser(&target);
    auto *drives = chooser.findChild<QComboBox *>("DriveComboBox1");
    chooser.openFolder(QDir::tempPath());
    const int root = drives->findData("/");
    ASSERT_GE(root, 0);
    drives->setCurrentIndex(root);
    emit drives->activated(root);
    EXPECT_EQ(chooser.currentFolder(), "/");

    struct Case {
        bool ready, readOnly;
        const char *type;
        QString refusal;
    } cases[] = {
        {true, false, "ext4", {}},
        {false, false, "vfat", "驱动器内没有磁盘!"},
        {true, true, "iso9660", "光盘是只读的存储器，不能保存!"},
        {true, true, "udf", "光盘是只读的存储器，不能保存!"},
        {true, true, "vfat", "软盘不可写，请检查软盘是否写保护!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::driveRefusal(c.ready, c.readOnly, c.type), c.refusal) << c.type;
}
