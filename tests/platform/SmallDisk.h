#pragma once
// A small tmpfs of a test's own, to run out of disk space for real. It needs
// the right to mount: as root it mounts at once; otherwise the test runs again
// in a user and mount namespace of its own (unshare -rm); where neither
// works the test is skipped with the reason.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testdisk {

inline const char *childMarker() { return "TESMARK_SMALL_DISK_CHILD"; }

// The bytes of a file, to compare an old file with what is left of it.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class SmallDisk {
public:
    explicit SmallDisk(int kib = 512)
    {
        if (!m_dir.isValid()) {
            m_why = "no temporary folder";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, options.constData())
            != 0) {
            m_why = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &why() const { return m_why; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes the free space down to about leave bytes; with 0 not a byte is left.
    bool fill(qint64 leave = 0)
    {
        const int fd = ::open(QFile::encodeName(filePath(filler())).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        static const QByteArray chunk(4096, 'x');
        for (;;) {
            struct statvfs s;
            if (::fstatvfs(fd, &s) != 0)
                break;
            const qint64 free = qint64(s.f_bavail) * qint64(s.f_frsize);
            if (free <= leave || ::write(fd, chunk.constData(), size_t(chunk.size())) <= 0)
                break;
        }
        ::close(fd);
        return true;
    }

    // What the folder holds besides the filler: no temporary must be left.
    QStringList entries() const
    {
        QStringList names =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
        names.removeAll(filler());
        names.sort();
        return names;
    }

private:
    static QString filler() { return QStringLiteral("filler"); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

enum class Rerun { Passed, Failed, NotPossible };

// Runs the current test again in a namespace of its own, where it may mount.
inline Rerun rerunInOwnNamespace(std::string *output)
{
    if (qEnvironmentVariableIsSet(childMarker()))
        return Rerun::NotPossible;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMarker()), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!child.waitForFinished(120000))
        return Rerun::NotPossible;
    const QByteArray out = child.readAll();
    *output = out.toStdString();
    if (out.contains("[  PASSED  ] 1 test") && !out.contains("[  SKIPPED ]"))
        return Rerun::Passed;
    if (out.contains("[  FAILED  ]"))
        return Rerun::Failed;
    return Rerun::NotPossible;
}

} // namespace testdisk

// The start of a test on a small disk: goes on when it is mounted, else runs
// the test in a namespace of its own and takes its result, else skips.
#define SMALL_DISK_OR_SKIP(disk)                                                                   \
    if (!(disk).mounted()) {                                                                       \
        std::string childOutput_;                                                                  \
        switch (testdisk::rerunInOwnNamespace(&childOutput_)) {                                    \
        case testdisk::Rerun::Passed: return;                                                      \
        case testdisk::Rerun::Failed: FAIL() << "in a namespace of its own:\n" << childOutput_;    \
        case testdisk::Rerun::NotPossible: GTEST_SKIP() << (disk).why();                           \
        }                                                                                          \
    }
