#pragma once
// Waiting for a database file that another program holds: every statement
// waits up to a limit. A thread that shows its waits (the GUI thread, once
// an observer is set) waits inside the engine only for a moment; after that
// the statement waits outside the engine, where the observer may let the
// window paint, and tries again, as long as trying again is safe.
#include <QString>

#include <functional>

struct sqlite3;

namespace db {

enum class BusyEvent {
    Started, // the wait has lasted kAnnounceMs
    Still,   // between two tries while it goes on
    Ended    // the statement got the file, or gave up
};
using BusyObserver = std::function<void(BusyEvent event, const QString &path, int waitedMs)>;

namespace busy {

// How long a wait lasts before it is told.
constexpr int kAnnounceMs = 500;

// The observer hears only waits of the thread that set it; waits of other
// threads are silent and stay inside the engine.
void setObserver(BusyObserver observer);
BusyObserver observer();

// How long a statement waits for the file before it fails as busy.
void setLimitMs(int ms);
int limitMs();

// Makes the handle wait (call before its first statement).
void install(sqlite3 *db);

// After a call on the handle returned SQLITE_BUSY: true when the call is to
// be made again (the wait goes on, told to the observer), false when the
// caller is to fail as busy. retryable: the engine allows the call again
// (nothing of it has taken effect).
bool waitAgain(sqlite3 *db, bool retryable);

// After every call that may have waited and will not be made again: tells
// the end of a wait that was told. Cheap when nothing waited.
void finished();

} // namespace busy

} // namespace db
