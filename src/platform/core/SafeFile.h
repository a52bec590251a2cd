#pragma once
// Every file the program writes replaces its old version only when all of it
// is on the disk: each write and the flush are checked, the data synced, and
// only then the new file is renamed over the old one and the folder synced.
// On any failure the old file stays as it was, no temporary is left beside
// it, and the reason is given as text.
//
// Every temporary is named "<file>.tesmark-XXXXXX.tmp" and held under an
// exclusive flock by its writer for as long as it has that name, so that
// one left by a crash can be told from one being written.
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

class QIODevice;

namespace core {

// A file written into a temporary beside it, every step checked.
class SafeFile {
public:
    explicit SafeFile(const QString &path);
    ~SafeFile(); // a file not committed is given up
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Permissions of the file if it does not exist yet (before open()); an
    // existing file keeps its own. Without this, the user's usual ones.
    void setNewFilePermissions(QFileDevice::Permissions permissions);

    bool open();
    // False, with the file given up, when these bytes or earlier ones failed.
    bool write(const QByteArray &bytes);
    // Overwrites bytes written earlier, at a position from the file's start
    // (the next write() still appends); false as write().
    bool writeAt(qint64 position, QByteArrayView bytes);
    // For writers that take a device: a write that does not take all of its
    // bytes fails, and so does commit().
    QIODevice &device();
    // Flushes, syncs, replaces the old file and syncs the folder. False when
    // this or any earlier step failed; the old file is then untouched.
    bool commit();

    QString errorString() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The whole file from bytes; false with the reason in error.
bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *error,
                     QFileDevice::Permissions newFilePermissions = {});

// For a file that a library writes by name (a PDF through QPrinter): an
// empty temporary beside the target, moved over it once finished.
class PendingFile {
public:
    explicit PendingFile(const QString &target);
    ~PendingFile(); // removes the temporary unless it replaced the target
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates the temporary with the user's usual permissions.
    bool create();
    QString temporaryPath() const { return m_temporary; }
    // Syncs the temporary, gives it the permissions of the old target,
    // renames it over the target and syncs the folder.
    bool replaceTarget();

    QString errorString() const { return m_error; }

private:
    QString m_target;
    QString m_temporary;
    QString m_error;
    int m_lock = -1; // the temporary, open for its lock
};

// Looks at the finished copy under its temporary name before it replaces
// the target; false, with the reason in why, keeps the old target.
using CopyCheck = std::function<bool(const QString &temporary, QString *why)>;

// Copies source over target: into a temporary beside the target, every write
// checked, synced, its size compared with the source's, given the permission
// bits mode (0600 for a private copy), passed by check when one is given,
// renamed over the target, the folder synced. On failure the old target is
// untouched and the temporary removed.
bool copyFileSafely(const QString &source, const QString &target, QString *error, mode_t mode,
                    const CopyCheck &check = {});

// Removes from folder the temporaries that writers of the program left
// behind when they crashed: regular files of this user named exactly as
// above that no writer holds, each still the same file when it goes.
// Anything else stays, also files that only look alike and the database
// engine's journals. Reports nothing.
void removeStaleTemporaries(const QString &folder);

} // namespace core
