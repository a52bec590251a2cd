#pragma once
// Which process works on a database: the one that holds an exclusive lock
// on the database file itself (dat/dzxcb.mdb). The lock is held open for the
// whole run and the kernel drops it when the process ends, however it ends.
// No other file takes part, so nothing can be deleted beside the database
// to let a second program in; when the database is replaced by a new file,
// the new file is locked before it takes the name.
#include <QString>

namespace core {

class InstanceLock {
public:
    enum class State {
        Unlocked,      // not tried yet, or released
        Held,          // this object holds the lock
        HeldElsewhere, // another open of the file holds it (another process)
        NoDatabase,    // the database file does not exist: nothing to share
        Failed         // the file cannot be opened or locked: see error()
    };

    explicit InstanceLock(const QString &databasePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Tries without waiting; takes the lock only on the file that is at the
    // path when it is taken.
    State tryAcquire();
    void release();

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    // Why the lock failed, for the user.
    QString error() const { return m_error; }
    QString databasePath() const { return m_databasePath; }

    // True while the file locked is still the one at the path.
    bool stillAtPath() const;

    // A new file is about to take the database's name: it is locked first
    // (false when it cannot be), and once the rename is done (or failed)
    // replacementDone() keeps the lock of the file that has the name.
    bool lockReplacement(const QString &newFile);
    void replacementDone(bool renamed);

    // True when another process holds the lock of this database. This
    // process's own lock does not count; no file means no holder; a file
    // that cannot be opened counts as held.
    static bool heldElsewhere(const QString &databasePath);

    // The lock this process holds on the database, or nullptr; it may be on
    // a file that is no longer at the path (see stillAtPath()).
    static InstanceLock *heldFor(const QString &databasePath);

private:
    QString m_databasePath;
    int m_fd = -1;
    int m_nextFd = -1;
    State m_state = State::Unlocked;
    QString m_error;
};

} // namespace core
