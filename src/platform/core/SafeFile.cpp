#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Large enough that a file of hundreds of megabytes costs few system calls.
constexpr size_t CopyChunk = 4 << 20;

QString errnoText(int error) { return qt_error_string(error); }

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// A link is replaced through what it points to, along a chain of links.
QString finalTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The folder entry of a renamed file reaches the disk only with the folder.
// A folder that cannot be opened, or a file system that cannot sync one, is
// no failure.
bool syncFolderOf(const QString &file, QString *error)
{
    const QByteArray folder = nativePath(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const int rc = ::fsync(fd);
    const int why = errno;
    ::close(fd);
    if (rc != 0 && why != EINVAL && why != EROFS && why != ENOTSUP) {
        *error = errnoText(why);
        return false;
    }
    return true;
}

// The name of every temporary: "<target>.tesmark-XXXXXX.tmp".
constexpr char kTemporaryInfix[] = ".tesmark-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr int kRandomLength = 6;
constexpr char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isRandomLetter(char c) { return c != '\0' && std::strchr(kRandomLetters, c) != nullptr; }

// Exactly the form the writers below give their temporaries, with a name of
// a target before it.
bool isOwnTemporaryName(const char *name)
{
    const size_t length = std::strlen(name);
    const size_t infix = sizeof kTemporaryInfix - 1;
    const size_t suffix = sizeof kTemporarySuffix - 1;
    const size_t tail = infix + kRandomLength + suffix;
    if (length <= tail)
        return false;
    const char *end = name + length;
    if (std::memcmp(end - suffix, kTemporarySuffix, suffix) != 0)
        return false;
    for (const char *c = end - suffix - kRandomLength; c < end - suffix; ++c)
        if (!isRandomLetter(*c))
            return false;
    return std::memcmp(end - tail, kTemporaryInfix, infix) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Lock { Held, Lost, Failed };

// Locks a temporary just made. Until then a clean-up could have taken it
// for one that a crash left: then it is not ours any more.
Lock lockNewTemporary(int fd, const QByteArray &path)
{
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (rc != 0)
        return errno == EWOULDBLOCK ? Lock::Lost : Lock::Failed;
    struct stat held, named;
    if (::fstat(fd, &held) != 0)
        return Lock::Failed;
    if (::lstat(path.constData(), &named) != 0)
        return errno == ENOENT ? Lock::Lost : Lock::Failed;
    return sameFile(held, named) ? Lock::Held : Lock::Lost;
}

// A new file beside target, created with mode (less the umask) and locked
// for as long as the descriptor is open, so that a clean-up never takes it
// for one left by a crash; -1 with the reason when none can be made.
int createBeside(const QString &target, mode_t mode, QString *temporary, QString *error)
{
    const int count = int(sizeof kRandomLetters) - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = target + QLatin1String(kTemporaryInfix);
        for (int i = 0; i < kRandomLength; ++i)
            name += QLatin1Char(kRandomLetters[QRandomGenerator::global()->bounded(count)]);
        name += QLatin1String(kTemporarySuffix);
        const QByteArray path = nativePath(name);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = errnoText(errno);
            return -1;
        }
        switch (lockNewTemporary(fd, path)) {
        case Lock::Held: *temporary = name; return fd;
        case Lock::Lost: ::close(fd); continue; // a clean-up took it
        case Lock::Failed: {
            const int why = errno;
            ::unlink(path.constData());
            ::close(fd);
            *error = errnoText(why);
            return -1;
        }
        }
    }
    *error = errnoText(EEXIST);
    return -1;
}

// Removes one name of folder if it is a temporary of the program that no
// writer holds, and it is still the same file when it goes.
void removeIfStale(int folder, const char *name)
{
    struct stat named;
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return;
    int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held;
    if (::fstat(fd, &held) == 0 && sameFile(held, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named))
        ::unlinkat(folder, name, 0);
    // Only after the unlink: a writer that locks the file later finds its
    // name gone and makes another.
    ::close(fd);
}

// Syncs the finished temporary, renames it over target, syncs the folder.
bool moveOver(int fd, const QString &temporary, const QString &target, QString *error)
{
    if (::fsync(fd) != 0) {
        *error = errnoText(errno);
        return false;
    }
    if (::rename(nativePath(temporary).constData(), nativePath(target).constData()) != 0) {
        *error = errnoText(errno);
        return false;
    }
    return syncFolderOf(target, error);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Up to size bytes, fewer only at the end of the file; -1 on an error.
ssize_t readFull(int fd, char *data, size_t size, off_t at)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

// The mode bits of Qt's permission flags.
mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    const std::pair<QFileDevice::Permissions, mode_t> bits[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto &[flags, bit] : bits)
        if (p & flags)
            m |= bit;
    return m;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// ---- SafeFile -------------------------------------------------------------

struct SafeFile::Private {
    // Passes writes to the temporary; a short one fails the whole file.
    class Device : public QIODevice {
    public:
        explicit Device(Private *owner) : m_owner(owner) {}

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 size) override
        {
            return m_owner->put(data, size_t(size)) ? size : -1;
        }

    private:
        Private *m_owner;
    };

    explicit Private(const QString &path) : path(path), device(this) {}

    bool put(const char *data, size_t size)
    {
        if (finished || fd < 0)
            return false;
        if (!writeAll(fd, data, size)) {
            fail(errnoText(errno));
            return false;
        }
        return true;
    }
    // Gives the file up: the temporary goes while it is still locked.
    void fail(const QString &why)
    {
        if (error.isEmpty())
            error = why.isEmpty() ? errnoText(EIO) : why;
        if (!temporary.isEmpty())
            ::unlink(nativePath(temporary).constData());
        temporary.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        finished = true;
    }

    QString path;
    QString target; // links resolved
    QString temporary;
    int fd = -1;
    std::optional<mode_t> finalMode; // none: as created
    Device device;
    QFileDevice::Permissions newPermissions;
    QString error;
    bool finished = false;
};

SafeFile::SafeFile(const QString &path) : d(std::make_unique<Private>(path)) {}

SafeFile::~SafeFile()
{
    if (!d->finished)
        d->fail(QString());
}

void SafeFile::setNewFilePermissions(QFileDevice::Permissions permissions)
{
    d->newPermissions = permissions;
}

bool SafeFile::open()
{
    if (d->finished || d->fd >= 0)
        return false;
    d->target = finalTarget(d->path);
    const QByteArray target = nativePath(d->target);
    struct stat existing;
    const bool existed = ::stat(target.constData(), &existing) == 0;
    if (existed && S_ISDIR(existing.st_mode)) {
        d->fail(errnoText(EISDIR));
        return false;
    }
    if (existed && ::access(target.constData(), W_OK) != 0) {
        d->fail(errnoText(errno));
        return false;
    }
    // The old file's permissions, or those asked for a new one, are given
    // just before the rename; until then the temporary is the owner's.
    // All of the old mode, the special bits too.
    if (existed)
        d->finalMode = existing.st_mode & 07777;
    else if (d->newPermissions.toInt() != 0)
        d->finalMode = modeOf(d->newPermissions);
    QString why;
    d->fd = createBeside(d->target, d->finalMode ? 0600 : 0666, &d->temporary, &why);
    if (d->fd < 0) {
        d->fail(why);
        return false;
    }
    d->device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool SafeFile::write(const QByteArray &bytes)
{
    return !d->finished && d->device.write(bytes) == bytes.size();
}

bool SafeFile::writeAt(qint64 position, QByteArrayView bytes)
{
    if (d->finished || d->fd < 0)
        return false;
    const char *data = bytes.data();
    size_t size = size_t(bytes.size());
    off_t at = off_t(position);
    while (size > 0) {
        const ssize_t n = ::pwrite(d->fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            d->fail(errnoText(n == 0 ? ENOSPC : errno));
            return false;
        }
        data += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

QIODevice &SafeFile::device() { return d->device; }

bool SafeFile::commit()
{
    if (d->finished || d->fd < 0) {
        if (d->error.isEmpty())
            d->error = errnoText(EBADF);
        d->finished = true;
        return false;
    }
    d->device.close();
    if (d->finalMode && ::fchmod(d->fd, *d->finalMode) != 0) {
        d->fail(errnoText(errno));
        return false;
    }
    QString why;
    const bool moved = moveOver(d->fd, d->temporary, d->target, &why);
    // A folder that failed its sync already holds the new file.
    if (!QFileInfo::exists(d->temporary))
        d->temporary.clear();
    if (!moved) {
        d->fail(why);
        return false;
    }
    ::close(d->fd);
    d->fd = -1;
    d->finished = true;
    return true;
}

QString SafeFile::errorString() const { return d->error; }

bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *error,
                     QFileDevice::Permissions newFilePermissions)
{
    SafeFile file(path);
    file.setNewFilePermissions(newFilePermissions);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// ---- PendingFile ----------------------------------------------------------

PendingFile::PendingFile(const QString &target) : m_target(finalTarget(target)) {}

PendingFile::~PendingFile()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool PendingFile::create()
{
    QString temporary;
    const int fd = createBeside(m_target, 0666, &temporary, &m_error);
    if (fd < 0)
        return false;
    // Held open for its lock while the library writes the file by name.
    m_lock = fd;
    m_temporary = temporary;
    return true;
}

bool PendingFile::replaceTarget()
{
    if (m_temporary.isEmpty()) {
        m_error = errnoText(ENOENT);
        return false;
    }
    Fd file{::open(nativePath(m_temporary).constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        m_error = errnoText(errno);
        return false;
    }
    struct stat old;
    if (::stat(nativePath(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode)
        && ::fchmod(file.fd, old.st_mode & 07777) != 0) {
        m_error = errnoText(errno);
        return false;
    }
    const QString temporary = m_temporary;
    if (!moveOver(file.fd, temporary, m_target, &m_error)) {
        // A folder that failed its sync already holds the new file.
        if (!QFileInfo::exists(temporary))
            m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    ::close(m_lock);
    m_lock = -1;
    return true;
}

// ---- copyFileSafely -------------------------------------------------------

bool copyFileSafely(const QString &source, const QString &target, QString *error, mode_t mode,
                    const CopyCheck &check)
{
    QString why;
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    Fd in{::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC)};
    struct stat sourceInfo;
    if (in.fd < 0 || ::fstat(in.fd, &sourceInfo) != 0)
        return failed(errnoText(errno));
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const QString finalPath = finalTarget(target);
    QString temporary;
    Fd out{createBeside(finalPath, 0600, &temporary, &why)};
    if (out.fd < 0)
        return failed(why);
    // Removes the temporary on every way out but the rename.
    struct Remover {
        QString path;
        ~Remover()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } remover{temporary};

    std::unique_ptr<char[]> buffer;
    off_t copied = 0;
    // The kernel copies within the system without passing the bytes through
    // this process; where it cannot (another kind of file system), the copy
    // goes on through the buffer.
    bool inKernel = true;
    for (;;) {
        if (inKernel) {
            off_t from = copied, to = copied;
            const ssize_t n = ::copy_file_range(in.fd, &from, out.fd, &to, CopyChunk, 0);
            if (n > 0) {
                copied += n;
                continue;
            }
            if (n == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return failed(errnoText(errno));
            inKernel = false;
            buffer.reset(new char[CopyChunk]);
        }
        const ssize_t n = readFull(in.fd, buffer.get(), CopyChunk, copied);
        if (n < 0)
            return failed(errnoText(errno));
        if (n == 0)
            break;
        if (::lseek(out.fd, copied, SEEK_SET) < 0 || !writeAll(out.fd, buffer.get(), size_t(n)))
            return failed(errnoText(errno));
        copied += n;
    }
    if (::fsync(out.fd) != 0)
        return failed(errnoText(errno));
    struct stat written;
    if (::fstat(out.fd, &written) != 0)
        return failed(errnoText(errno));
    if (copied != sourceInfo.st_size || written.st_size != sourceInfo.st_size)
        return failed(QStringLiteral("复制的文件大小与源文件不符"));

    if (::fchmod(out.fd, mode) != 0)
        return failed(errnoText(errno));
    if (check && !check(temporary, &why))
        return failed(why.isEmpty() ? errnoText(EIO) : why);
    if (!moveOver(out.fd, temporary, finalPath, &why)) {
        if (!QFileInfo::exists(temporary))
            remover.path.clear();
        return failed(why);
    }
    remover.path.clear();
    return true;
}

// ---- removeStaleTemporaries -----------------------------------------------

void removeStaleTemporaries(const QString &folder)
{
    DIR *dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir))
        if (isOwnTemporaryName(entry->d_name))
            names.emplace_back(entry->d_name);
    for (const std::string &name : names)
        removeIfStale(::dirfd(dir), name.c_str());
    ::closedir(dir);
}

} // namespace core
