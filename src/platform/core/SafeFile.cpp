#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Large enough that a file of hundreds of megabytes costs few system calls.
constexpr size_t CopyChunk = 4 << 20;

QString errnoText(int error) { return qt_error_string(error); }

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// A link is replaced through what it points to, as QSaveFile does.
QString finalTarget(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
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

// A new file beside target named "<target>.XXXXXX", created with mode (less
// the umask); -1 with the reason when none can be made.
int createBeside(const QString &target, mode_t mode, QString *temporary, QString *error)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const int count = int(sizeof letters) - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = target + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(count)]);
        const int fd =
            ::open(nativePath(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temporary = name;
            return fd;
        }
        if (errno != EEXIST) {
            *error = errnoText(errno);
            return -1;
        }
    }
    *error = errnoText(EEXIST);
    return -1;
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
    // Passes writes to the save file; a short one fails the whole file.
    class Device : public QIODevice {
    public:
        explicit Device(Private *owner) : m_owner(owner) {}

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 size) override;

    private:
        Private *m_owner;
    };

    explicit Private(const QString &path) : file(path), device(this) {}

    void fail(const QString &why)
    {
        if (error.isEmpty())
            error = why.isEmpty() ? errnoText(EIO) : why;
        if (file.isOpen()) {
            file.cancelWriting();
            file.commit(); // removes the temporary now, not at destruction
        }
        finished = true;
    }
    // Qt's reason when it set one, else the system's.
    QString reason(int savedErrno) const
    {
        return file.error() != QFileDevice::NoError ? file.errorString() : errnoText(savedErrno);
    }

    QSaveFile file;
    Device device;
    QFileDevice::Permissions newPermissions;
    QString error;
    bool finished = false;
};

qint64 SafeFile::Private::Device::writeData(const char *data, qint64 size)
{
    if (m_owner->finished || !m_owner->file.isOpen())
        return -1;
    errno = 0;
    const qint64 written = m_owner->file.write(data, size);
    if (written != size) {
        m_owner->fail(m_owner->reason(errno ? errno : ENOSPC));
        return -1;
    }
    return written;
}

SafeFile::SafeFile(const QString &path) : d(std::make_unique<Private>(path)) {}

SafeFile::~SafeFile()
{
    if (!d->finished && d->file.isOpen())
        d->fail(QString());
}

void SafeFile::setNewFilePermissions(QFileDevice::Permissions permissions)
{
    d->newPermissions = permissions;
}

bool SafeFile::open()
{
    struct stat old;
    const bool existed = ::stat(nativePath(d->file.fileName()).constData(), &old) == 0;
    if (!d->file.open(QIODevice::WriteOnly)) {
        d->error = d->file.errorString();
        d->finished = true;
        return false;
    }
    // QSaveFile gives the owner read and write whenever this user may read
    // and write the file (always for root), and drops the special bits: the
    // old file's mode is set again as it was.
    if (existed && S_ISREG(old.st_mode) && ::fchmod(d->file.handle(), old.st_mode & 07777) != 0) {
        d->fail(errnoText(errno));
        return false;
    }
    if (!existed && d->newPermissions.toInt() != 0 && !d->file.setPermissions(d->newPermissions)) {
        d->fail(d->file.errorString());
        return false;
    }
    d->device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool SafeFile::write(const QByteArray &bytes)
{
    return !d->finished && d->device.write(bytes) == bytes.size();
}

QIODevice &SafeFile::device() { return d->device; }

bool SafeFile::commit()
{
    if (d->finished) {
        if (d->error.isEmpty())
            d->error = errnoText(EBADF);
        return false;
    }
    if (d->file.error() != QFileDevice::NoError) {
        d->fail(d->file.errorString());
        return false;
    }
    errno = 0;
    if (!d->file.flush()) {
        d->fail(d->reason(errno ? errno : ENOSPC));
        return false;
    }
    if (::fsync(d->file.handle()) != 0) {
        d->fail(errnoText(errno));
        return false;
    }
    d->device.close();
    d->finished = true;
    if (!d->file.commit()) {
        d->error = d->file.errorString();
        return false;
    }
    const QString written = QFileInfo(d->file.fileName()).canonicalFilePath();
    return syncFolderOf(written.isEmpty() ? d->file.fileName() : written, &d->error);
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
}

bool PendingFile::create()
{
    QString temporary;
    const int fd = createBeside(m_target, 0666, &temporary, &m_error);
    if (fd < 0)
        return false;
    ::close(fd);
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

} // namespace core
