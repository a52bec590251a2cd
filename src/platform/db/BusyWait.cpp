#include "db/BusyWait.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace db::busy {

namespace {

constexpr int kDefaultLimitMs = 10000;
constexpr int kInsideStepMs = 20;  // sleeps inside the engine
constexpr int kOutsideStepMs = 50; // between two tries outside it

std::atomic<int> g_limitMs{kDefaultLimitMs};
BusyObserver g_observer;
QThread *g_observerThread = nullptr;

// One wait at a time per thread: a thread runs one statement at a time.
struct Wait {
    QElapsedTimer clock;
    bool outside = false; // the statement waits and tries again itself
    bool told = false;
    QString path;
};
thread_local Wait t_wait;

bool toldHere() { return g_observer && QThread::currentThread() == g_observerThread; }

int handler(void *, int count)
{
    Wait &w = t_wait;
    if (w.outside)
        return 0;
    if (count == 0)
        w.clock.start();
    // Inside the engine the thread can do nothing else: one that shows its
    // waits goes on waiting outside after a moment.
    if (w.clock.elapsed() >= (toldHere() ? kAnnounceMs : g_limitMs.load()))
        return 0;
    sqlite3_sleep(kInsideStepMs);
    return 1;
}

} // namespace

void setObserver(BusyObserver observer)
{
    g_observer = std::move(observer);
    g_observerThread = QThread::currentThread();
}

BusyObserver observer() { return g_observer; }

void setLimitMs(int ms) { g_limitMs = ms; }
int limitMs() { return g_limitMs; }

void install(sqlite3 *db) { sqlite3_busy_handler(db, &handler, nullptr); }

bool waitAgain(sqlite3 *db, bool retryable)
{
    Wait &w = t_wait;
    if (!retryable || !toldHere() || !w.clock.isValid() || w.clock.elapsed() >= g_limitMs.load()) {
        finished();
        return false;
    }
    if (!w.told) {
        const char *name = sqlite3_db_filename(db, "main");
        w.path = name ? QString::fromUtf8(name) : QString();
        w.outside = true;
        w.told = true;
        g_observer(BusyEvent::Started, w.path, int(w.clock.elapsed()));
    } else {
        g_observer(BusyEvent::Still, w.path, int(w.clock.elapsed()));
    }
    sqlite3_sleep(kOutsideStepMs);
    return true;
}

void finished()
{
    Wait &w = t_wait;
    const bool told = w.told;
    w.outside = false;
    w.told = false;
    w.clock.invalidate();
    if (told && g_observer)
        g_observer(BusyEvent::Ended, w.path, 0);
}

} // namespace db::busy
