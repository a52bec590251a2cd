#include "core/InstanceLock.h"

#include "core/FileAccess.h"

#include <QFile>

#include <map>
#include <mutex>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The files this process holds, by device and inode: a second open of the
// same file would see our own lock as a stranger's.
using FileId = std::pair<dev_t, ino_t>;
std::mutex g_mutex;
std::map<FileId, InstanceLock *> &heldHere()
{
    static std::map<FileId, InstanceLock *> m;
    return m;
}

bool idOf(int fd, FileId *id)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    *id = {st.st_dev, st.st_ino};
    return true;
}

bool idAt(const QString &path, FileId *id)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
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

// The file opened for reading alone: the lock needs no more, and a
// database that may only be read is locked as well.
int openForLock(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

void remember(int fd, InstanceLock *lock)
{
    FileId id;
    if (idOf(fd, &id)) {
        std::lock_guard<std::mutex> g(g_mutex);
        heldHere()[id] = lock;
    }
}

void forget(int fd)
{
    FileId id;
    if (idOf(fd, &id)) {
        std::lock_guard<std::mutex> g(g_mutex);
        heldHere().erase(id);
    }
}

} // namespace

InstanceLock::InstanceLock(const QString &databasePath) : m_databasePath(databasePath) {}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::State InstanceLock::tryAcquire()
{
    if (m_state == State::Held)
        return m_state;
    m_error.clear();
    // The file at the path may be replaced between the open and the lock:
    // then the lock is on a file nobody uses, and the new one is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = openForLock(m_databasePath);
        if (fd < 0) {
            const int e = errno;
            if (e == ENOENT)
                return m_state = State::NoDatabase;
            m_error = accessCause(e);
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
        FileId locked, atPath;
        if (!idOf(fd, &locked)) {
            m_error = qt_error_string(errno);
            ::close(fd);
            return m_state = State::Failed;
        }
        if (idAt(m_databasePath, &atPath) && atPath == locked) {
            m_fd = fd;
            remember(fd, this);
            return m_state = State::Held;
        }
        ::close(fd);
    }
    return m_state = State::HeldElsewhere;
}

void InstanceLock::release()
{
    for (int *fd : {&m_nextFd, &m_fd}) {
        if (*fd >= 0) {
            forget(*fd);
            ::close(*fd); // drops the lock
            *fd = -1;
        }
    }
    m_state = State::Unlocked;
}

bool InstanceLock::stillAtPath() const
{
    FileId locked, atPath;
    return m_fd >= 0 && idOf(m_fd, &locked) && idAt(m_databasePath, &atPath) && locked == atPath;
}

bool InstanceLock::lockReplacement(const QString &newFile)
{
    if (m_state != State::Held)
        return false;
    const int fd = openForLock(newFile);
    if (fd < 0)
        return false;
    if (flockNoWait(fd, LOCK_EX) != 0) {
        ::close(fd);
        return false;
    }
    if (m_nextFd >= 0) {
        forget(m_nextFd);
        ::close(m_nextFd);
    }
    m_nextFd = fd;
    remember(fd, this);
    return true;
}

void InstanceLock::replacementDone(bool renamed)
{
    if (m_nextFd < 0)
        return;
    int &dropped = renamed ? m_fd : m_nextFd;
    forget(dropped);
    ::close(dropped);
    if (renamed)
        m_fd = m_nextFd;
    m_nextFd = -1;
}

bool InstanceLock::heldElsewhere(const QString &databasePath)
{
    const int fd = openForLock(databasePath);
    if (fd < 0)
        return errno != ENOENT;
    FileId id;
    bool held = true;
    if (idOf(fd, &id)) {
        std::lock_guard<std::mutex> g(g_mutex);
        // Ours, or free: a shared probe fails only against an exclusive
        // holder; it is let go at once, and a start that meets it tries again.
        if (heldHere().count(id) || flockNoWait(fd, LOCK_SH) == 0)
            held = false;
    }
    ::close(fd);
    return held;
}

InstanceLock *InstanceLock::heldFor(const QString &databasePath)
{
    FileId id;
    const bool exists = idAt(databasePath, &id);
    std::lock_guard<std::mutex> g(g_mutex);
    if (exists)
        if (const auto it = heldHere().find(id); it != heldHere().end())
            return it->second;
    // Ours, on a file that another has since put out of the path's way.
    for (const auto &held : heldHere())
        if (held.second->databasePath() == databasePath)
            return held.second;
    return nullptr;
}

} // namespace core
