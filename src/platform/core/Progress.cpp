/*
 * Keeps one process-wide observer, plus the clock and the told flag of the outermost Progress.
 * Nested objects only raise the depth, so their steps use the outer clock. Only the outermost
 * destructor reports Ended, and only after some Step was told.
 */
#include "core/Progress.h"

namespace core {

namespace {
Progress::Observer g_observer;
// The outermost work under way: its clock and whether the observer has
// heard of it.
int g_depth = 0;
QElapsedTimer g_clock;
bool g_told = false;
} // namespace

void Progress::setObserver(Observer observer) { g_observer = std::move(observer); }

Progress::Observer Progress::observer() { return g_observer; }

Progress::Progress(const QString &text, bool cancellable)
    : m_text(text), m_cancellable(cancellable), m_outermost(g_depth == 0)
{
    if (m_outermost) {
        g_clock.start();
        g_told = false;
    }
    ++g_depth;
}

Progress::~Progress()
{
    --g_depth;
    if (!m_outermost || !g_told)
        return;
    g_told = false;
    if (g_observer)
        g_observer({Event::Ended, m_text, 0, 0, m_cancellable, g_clock.elapsed()});
}

bool Progress::step(qint64 done, qint64 total)
{
    if (m_cancelled || !g_observer)
        return !m_cancelled;
    const qint64 now = g_clock.elapsed();
    // m_lastTold starts at -IntervalMs, so the first step after the start is always told.
    if (now - m_lastTold < IntervalMs)
        return true;
    m_lastTold = now;
    g_told = true;
    const bool goOn = g_observer({Event::Step, m_text, done, total, m_cancellable, now});
    if (!goOn && m_cancellable)
        m_cancelled = true;
    return !m_cancelled;
}

} // namespace core
