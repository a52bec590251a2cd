// One program per database: the lock decides which start runs, a later
// start reaches the running one through its socket or says why it cannot,
// and the socket's fallback folder is used only when it is ours and private.
#include "support/ChildProcess.h"

#include "core/InstanceLock.h"
#include "core/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char *name, const std::optional<QByteArray> &value)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                : std::nullopt)
    {
        set(value);
    }
    ~EnvVar() { set(m_old); }

private:
    void set(const std::optional<QByteArray> &v)
    {
        if (v)
            qputenv(m_name, *v);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// A program folder with its dat/ and a database file (the lock does not
// read it), and a runtime folder, both private to the test.
struct Folders {
    QTemporaryDir program;
    QTemporaryDir runtime;
    Folders()
    {
        QDir(program.path()).mkdir(QStringLiteral("dat"));
        QFile(db()).open(QIODevice::WriteOnly);
    }
    QString db() const { return program.path() + QStringLiteral("/dat/dzxcb.mdb"); }
};

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

qint64 monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A start of the program in a child process (the child's role
// instance-start).
class Child : public testsupport::ChildProcess {
public:
    Child(const QString &db, const QString &runtime)
        : ChildProcess(QStringLiteral("instance-start"), {db, runtime})
    {}
    // Starts at the given instant of the system's monotonic clock.
    void go(qint64 atNs) { send(QByteArray::number(atNs)); }
    void quit() { closeInput(); }
};

QString unreachableText(const QString &db, const QString &why)
{
    return QStringLiteral("本程序已在另一处运行并正在使用数据库 %1，无法与它联系：%2。"
                          "请先关闭正在运行的程序。")
        .arg(db, why);
}

} // namespace

TEST(InstanceLock, OneHolderPerDatabaseAndOurOwnDoesNotCountAsElsewhere)
{
    Folders f;
    EXPECT_FALSE(core::InstanceLock::heldElsewhere(f.db()));
    core::InstanceLock a(f.db());
    ASSERT_EQ(a.tryAcquire(), core::InstanceLock::State::Held);
    EXPECT_EQ(core::InstanceLock::heldFor(f.db()), &a);
    // The database itself is locked: no other file is made beside it.
    EXPECT_EQ(QDir(f.program.path() + "/dat").entryList(QDir::Files), QStringList{"dzxcb.mdb"});
    EXPECT_FALSE(core::InstanceLock::heldElsewhere(f.db()));
    // Another open of the same file is a stranger, even in this process.
    core::InstanceLock b(f.db());
    EXPECT_EQ(b.tryAcquire(), core::InstanceLock::State::HeldElsewhere);
    a.release();
    EXPECT_EQ(b.tryAcquire(), core::InstanceLock::State::Held);
    b.release();

    // No database: nothing to lock, nothing made.
    for (const QString &missing : {f.program.path() + "/gone/dzxcb.mdb", f.db() + "x"}) {
        core::InstanceLock none(missing);
        EXPECT_EQ(none.tryAcquire(), core::InstanceLock::State::NoDatabase);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

TEST(InstanceRace, TwoStartsAtTheSameInstantRunOnce)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Folders f;
        Child a(f.db(), f.runtime.path()), b(f.db(), f.runtime.path());
        ASSERT_FALSE(a.waitFor({"ready"}).isEmpty());
        ASSERT_FALSE(b.waitFor({"ready"}).isEmpty());
        const qint64 at = monotonicNs() + 100000000;
        a.go(at);
        b.go(at);
        const QString ra = a.waitFor({"first", "second"});
        const QString rb = b.waitFor({"first", "second"});
        ASSERT_FALSE(ra.isEmpty());
        ASSERT_FALSE(rb.isEmpty());
        EXPECT_NE(ra, rb) << "both " << ra.toStdString();
        Child &winner = ra == "first" ? a : b;
        Child &loser = ra == "first" ? b : a;
        // The second reached the first: no message, a restore request.
        EXPECT_FALSE(winner.waitFor({"restored"}, 5000).isEmpty());
        EXPECT_TRUE(loser.waitFor({"message:"}, 0).isEmpty())
            << loser.lines().join('|').toStdString();
        a.quit();
        b.quit();
        EXPECT_TRUE(a.finished());
        EXPECT_TRUE(b.finished());
    }
}

TEST(InstanceRace, KilledHolderBlocksNothingAndTheNextStartIsReached)
{
    Folders f;
    {
        Child holder(f.db(), f.runtime.path());
        ASSERT_FALSE(holder.waitFor({"ready"}).isEmpty());
        holder.go(0);
        ASSERT_EQ(holder.waitFor({"first", "second"}), "first");
        EXPECT_TRUE(core::InstanceLock::heldElsewhere(f.db()));
        holder.kill();
    }
    // Its socket stays behind.
    EXPECT_FALSE(core::InstanceLock::heldElsewhere(f.db()));

    EnvVar runtime("XDG_RUNTIME_DIR", QFile::encodeName(f.runtime.path()));
    core::SingleInstance first(QStringLiteral("TesmarkTest"), f.db());
    ASSERT_FALSE(first.anotherRunning());
    EXPECT_TRUE(first.lock().isHeld());
    EXPECT_TRUE(first.listening());
    QSignalSpy restored(&first, &core::SingleInstance::restoreRequested);

    Child second(f.db(), f.runtime.path());
    ASSERT_FALSE(second.waitFor({"ready"}).isEmpty());
    second.go(0);
    // Served while the child waits for its answer.
    QDeadlineTimer deadline(10000);
    while (second.waitFor({"first", "second"}, 0).isEmpty() && !deadline.hasExpired())
        restored.wait(20);
    EXPECT_EQ(second.waitFor({"first", "second"}, 0), "second");
    EXPECT_TRUE(restored.count() > 0 || restored.wait(2000));
    EXPECT_TRUE(second.waitFor({"message:"}, 0).isEmpty());
    EXPECT_TRUE(second.finished());
}

TEST(SingleInstance, SecondAsksFirstToRestoreOrSaysWhyItCannot)
{
    Folders f;
    {
        core::SingleInstance first(QStringLiteral("TesmarkTest"), f.db());
        ASSERT_FALSE(first.anotherRunning());
        QSignalSpy restored(&first, &core::SingleInstance::restoreRequested);
        core::SingleInstance second(QStringLiteral("TesmarkTest"), f.db());
        EXPECT_TRUE(second.anotherRunning());
        EXPECT_FALSE(second.lock().isHeld());
        EXPECT_TRUE(restored.wait(2000));
        EXPECT_EQ(restored.count(), 1);
        EXPECT_TRUE(second.message().isEmpty());
    }
    {
        // Held, but nobody listens: the start ends and says why.
        core::InstanceLock holder(f.db());
        ASSERT_EQ(holder.tryAcquire(), core::InstanceLock::State::Held);
        core::SingleInstance second(QStringLiteral("TesmarkTest"), f.db());
        EXPECT_TRUE(second.anotherRunning());
        EXPECT_EQ(second.message(), unreachableText(f.db(), "它没有应答"));
    }
    {
        // Another program folder is another database: both run.
        Folders g;
        core::SingleInstance one(QStringLiteral("TesmarkTest"), f.db());
        core::SingleInstance other(QStringLiteral("TesmarkTest"), g.db());
        EXPECT_FALSE(one.anotherRunning());
        EXPECT_FALSE(other.anotherRunning());
        EXPECT_NE(one.socketPath(), other.socketPath());
        EXPECT_TRUE(one.listening());
        EXPECT_TRUE(other.listening());
    }
}

// Without $XDG_RUNTIME_DIR the socket goes into <temp>/tesmark-<uid>, which
// another local user can make first.
TEST(SingleInstance, FallbackFolderOnlyWhenOursAndPrivate)
{
    QTemporaryDir tmp;
    EnvVar noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    EnvVar tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
    const QString folder = tmp.path() + QStringLiteral("/tesmark-%1").arg(getuid());
    const QString why = QStringLiteral("文件夹 %1 不属于当前用户或不是私有的（0700）").arg(folder);

    struct Case {
        const char *name;
        std::function<bool()> prepare; // false: cannot be set up here
        bool used;
    };
    const std::vector<Case> cases = {
        {"missing: made 0700", [] { return true; }, true},
        {"ours, 0700", [&] { return ::mkdir(QFile::encodeName(folder), 0700) == 0; }, true},
        {"ours, 0755",
         [&] {
             return ::mkdir(QFile::encodeName(folder), 0700) == 0
                    && ::chmod(QFile::encodeName(folder), 0755) == 0;
         },
         false},
        {"another user's, 0700",
         [&] {
             return ::mkdir(QFile::encodeName(folder), 0700) == 0
                    && ::chown(QFile::encodeName(folder), 65534, 65534) == 0;
         },
         false},
        {"a link to a folder of ours",
         [&] {
             const QString real = tmp.path() + "/real";
             return ::mkdir(QFile::encodeName(real), 0700) == 0 && QFile::link(real, folder);
         },
         false},
        {"a file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tmp.path() + "/real").removeRecursively();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        if (!c.prepare()) {
            std::printf("skipped \"%s\": cannot be set up by this user\n", c.name);
            continue;
        }
        QString reason;
        const QString got = core::SingleInstance::socketFolder(&reason);
        if (c.used) {
            EXPECT_EQ(got, folder);
            EXPECT_EQ(modeOf(folder), 0700);
            EXPECT_TRUE(reason.isEmpty());
        } else {
            EXPECT_TRUE(got.isEmpty());
            EXPECT_EQ(reason, why);
        }
    }

    // Refused: the first start still runs, without a socket; a second is
    // told why it cannot reach it.
    Folders f;
    core::SingleInstance first(QStringLiteral("TesmarkTest"), f.db());
    EXPECT_TRUE(first.socketPath().isEmpty());
    EXPECT_FALSE(first.anotherRunning());
    EXPECT_TRUE(first.lock().isHeld());
    EXPECT_FALSE(first.listening());
    core::SingleInstance second(QStringLiteral("TesmarkTest"), f.db());
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_EQ(second.message(), unreachableText(f.db(), why));
}
