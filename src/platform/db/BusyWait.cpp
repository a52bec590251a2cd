#include "db/BusyWait.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace db::busy {

namespace {

constexpr int kDefaultLimitMs = 10000;
constexpr int kStepMs = 20;
constexpr int kStillEveryMs = 100;

std::atomic<int> g_limitMs{kDefaultLimitMs};
BusyObserver g_observer;
QThread *g_observerThread = nullptr;

// One wait at a time per thread: a thread runs one statement at a time.
struct Wait {
    QElapsedTimer clock;
    qint64 lastTold = 0;
    bool told = false;
    QString path;
};
thread_local Wait t_wait;

void tell(BusyEvent event, const QString &path, qint64 waited)
{
    if (g_observer && QThread::currentThread() == g_observerThread)
        g_observer(event, path, int(waited));
}

int handler(void *db, int count)
{
    Wait &w = t_wait;
    if (count == 0) {
        w.clock.start();
        w.lastTold = 0;
    }
    const qint64 waited = w.clock.elapsed();
    if (waited >= g_limitMs.load())
        return 0;
    if (!w.told && waited >= kAnnounceMs) {
        const char *name = sqlite3_db_filename(static_cast<sqlite3 *>(db), "main");
        w.path = name ? QString::fromUtf8(name) : QString();
        w.told = true;
        w.lastTold = waited;
        tell(BusyEvent::Started, w.path, waited);
    } else if (w.told && waited - w.lastTold >= kStillEveryMs) {
        w.lastTold = waited;
        tell(BusyEvent::Still, w.path, waited);
    }
    sqlite3_sleep(kStepMs);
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

void install(sqlite3 *db) { sqlite3_busy_handler(db, &handler, db); }

void finished()
{
    Wait &w = t_wait;
    if (!w.told)
        return;
    w.told = false;
    tell(BusyEvent::Ended, w.path, w.clock.elapsed());
}

} // namespace db::busy
