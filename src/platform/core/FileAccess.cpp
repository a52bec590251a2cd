/*
 * Works out why a file or folder cannot be written, and whether another process uses a file, on
 * Linux. readOnlyCause checks the file's write bits, a read-only mount and the calling user's
 * access, then the containing folder. accessCause turns an errno value into a message.
 * openedByOtherProcess scans /proc for open descriptors of the same device and inode.
 * recordLockedElsewhere asks fcntl whether a conflicting lock is held. The messages are in
 * Chinese, and an empty text means no cause was found.
 */
#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace core {

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

bool onReadOnlyDisk(const QByteArray &path)
{
    struct statvfs fs;
    // A failing statvfs counts as not read-only.
    return ::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

// Checked in order: the folder is missing, it has no write bit for anyone, its disk is mounted
// read-only, or the current user cannot write in it. Search permission is needed as well, to
// create files there.
QString folderCause(const QString &folder)
{
    const QByteArray p = QFile::encodeName(folder);
    struct stat st;
    if (::stat(p.constData(), &st) != 0)
        return QStringLiteral("文件夹 %1 不存在").arg(shown(folder));
    // 0222 covers the write bits of owner, group and others.
    if ((st.st_mode & 0222) == 0)
        return QStringLiteral("文件夹 %1 是只读的").arg(shown(folder));
    if (onReadOnlyDisk(p))
        return QStringLiteral("文件夹 %1 所在的磁盘是只读的").arg(shown(folder));
    if (::access(p.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("当前用户不能在文件夹 %1 中写入").arg(shown(folder));
    return QString();
}

} // namespace

QString readOnlyCause(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return folderCause(path);
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    // When stat fails, for example because the file does not exist yet, only the folder is
    // checked.
    if (::stat(p.constData(), &st) == 0) {
        // The mark the file carries holds for root too.
        if ((st.st_mode & 0222) == 0)
            return QStringLiteral("文件 %1 是只读的").arg(shown(path));
        if (onReadOnlyDisk(p))
            return QStringLiteral("文件 %1 所在的磁盘是只读的").arg(shown(path));
        if (::access(p.constData(), W_OK) != 0)
            return QStringLiteral("当前用户不能写入文件 %1").arg(shown(path));
    }
    // A file is written through a new file beside it (a journal, a copy).
    return folderCause(info.absolutePath());
}

QString accessCause(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("当前用户没有使用它的权限");
    case EROFS: return QStringLiteral("它所在的磁盘是只读的");
    // Any other code falls back to Qt's text for that errno.
    default: return qt_error_string(error);
    }
}

// Compares device and inode, so the file counts as open under any path or hard link. The process
// itself is skipped, and false is returned when /proc cannot be read.
bool openedByOtherProcess(const QString &path)
{
    struct stat target;
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    const pid_t self = ::getpid();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent *e = ::readdir(proc);
        if (!e)
            break;
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Entries whose names are not all digits, such as "self", are skipped.
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray(e->d_name) + "/fd";
        DIR *fds = ::opendir(fdDir.constData());
        if (!fds)
            continue; // gone, or another user's process
        while (const dirent *f = ::readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            struct stat st;
            // Follows the link to the open file without opening it.
            if (::fstatat(::dirfd(fds), f->d_name, &st, 0) == 0 && st.st_dev == target.st_dev
                && st.st_ino == target.st_ino) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
}

bool recordLockedElsewhere(int fd)
{
    // Locks of this process never conflict with the probe: only others'
    // are reported.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // The zeroed struct asks about a write lock on the whole file, because a length of 0 reaches
    // the end of the file. When fcntl itself fails, the result is false.
    return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

} // namespace core
