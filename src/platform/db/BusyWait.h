#pragma once
// Waiting for a database file that another program holds: every statement
// waits up to a limit, and an observer hears when a wait has gone on long
// enough to be shown, while it goes on, and when it is over.
#include <QString>

#include <functional>

struct sqlite3;

namespace db {

enum class BusyEvent {
    Started, // the wait has lasted kAnnounceMs
    Still,   // a few times a second while it goes on
    Ended    // the statement got the file, or gave up
};
using BusyObserver = std::function<void(BusyEvent event, const QString &path, int waitedMs)>;

namespace busy {

// How long a wait lasts before it is told.
constexpr int kAnnounceMs = 500;

// The observer hears only waits of the thread that set it (the GUI
// thread); waits of other threads are silent.
void setObserver(BusyObserver observer);
BusyObserver observer();

// How long a statement waits for the file before it fails as busy.
void setLimitMs(int ms);
int limitMs();

// Makes the handle wait (call before its first statement).
void install(sqlite3 *db);

// Called after every call that may have waited: tells the end of a wait
// that was told. Cheap when nothing waited.
void finished();

} // namespace busy

} // namespace db
