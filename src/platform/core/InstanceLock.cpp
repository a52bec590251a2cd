#include "core/InstanceLock.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The lock files this process holds, by device and inode: a second open
// of the same file would see our own lock as a stranger's.
using FileId = std::pair<dev_t, ino_t>;
std::mutex g_mutex;
std::set<FileId> &heldHere()
{
    static std::set<FileId> s;
    return s;
}

bool idOf(int fd, FileId *id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

int flockNoWait(int fd, int op)
{
    int r;
    do
        r = ::flock(fd, op | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r;
}

} // namespace

InstanceLock::InstanceLock(const QString &databasePath) : m_databasePath(databasePath) {}

InstanceLock::~InstanceLock() { release(); }

QString InstanceLock::lockPathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

InstanceLock::State InstanceLock::tryAcquire()
{
    if (m_state == State::Held)
        return m_state;
    m_error.clear();
    const QByteArray path = QFile::encodeName(lockPath());
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock needs no write access to a lock file that exists already.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT && !QFileInfo(QFileInfo(lockPath()).absolutePath()).isDir())
            return m_state = State::NoFolder;
        m_error = qt_error_string(e);
        return m_state = State::Failed;
    }
    if (flockNoWait(fd, LOCK_EX) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return m_state = State::HeldElsewhere;
        m_error = qt_error_string(e);
        return m_state = State::Failed;
    }
    FileId id;
    if (!idOf(fd, &id)) {
        m_error = qt_error_string(errno);
        ::close(fd);
        return m_state = State::Failed;
    }
    {
        std::lock_guard<std::mutex> g(g_mutex);
        heldHere().insert(id);
    }
    m_fd = fd;
    return m_state = State::Held;
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        FileId id;
        if (idOf(m_fd, &id)) {
            std::lock_guard<std::mutex> g(g_mutex);
            heldHere().erase(id);
        }
        ::close(m_fd); // drops the lock
        m_fd = -1;
    }
    m_state = State::Unlocked;
}

bool InstanceLock::heldElsewhere(const QString &databasePath)
{
    const QByteArray path = QFile::encodeName(lockPathFor(databasePath));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    FileId id;
    bool held = true;
    if (idOf(fd, &id)) {
        std::lock_guard<std::mutex> g(g_mutex);
        if (heldHere().count(id))
            held = false;
        // A shared probe fails only against an exclusive holder; it is let
        // go at once, and a start that meets it tries again.
        else if (flockNoWait(fd, LOCK_SH) == 0)
            held = false;
    }
    ::close(fd);
    return held;
}

} // namespace core
