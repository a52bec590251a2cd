#pragma once
// Which process works on a database: the one that holds an exclusive lock
// on "<database>.lock" (dat/dzxcb.mdb.lock). The lock is held open for the
// whole run; the kernel drops it when the process ends, however it ends,
// so a lock file left behind blocks nobody.
#include <QString>

namespace core {

class InstanceLock {
public:
    enum class State {
        Unlocked,      // not tried yet, or released
        Held,          // this object holds the lock
        HeldElsewhere, // another open of the file holds it (another process)
        NoFolder,      // the database's folder does not exist
        Failed         // the lock file cannot be opened or locked: see error()
    };

    explicit InstanceLock(const QString &databasePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Tries once, without waiting. The lock file is made 0600 if missing.
    State tryAcquire();
    void release();

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    QString error() const { return m_error; }
    QString databasePath() const { return m_databasePath; }
    QString lockPath() const { return lockPathFor(m_databasePath); }

    static QString lockPathFor(const QString &databasePath);

    // True when another process holds the lock of this database. This
    // process's own lock does not count; no lock file means no holder; a
    // lock file that cannot be opened counts as held.
    static bool heldElsewhere(const QString &databasePath);

private:
    QString m_databasePath;
    int m_fd = -1;
    State m_state = State::Unlocked;
    QString m_error;
};

} // namespace core
