#pragma once
// Waits for a database file held by another program, in one scope: a short
// limit instead of the program's, and whether the wait window showed while a
// statement waited. Made after the program has started (the start sets the
// program's own observer, which this one wraps).
#include "controls/FormWait.h"
#include "db/BusyWait.h"

#include <QList>

namespace testsupport {

class BusyWatch {
public:
    explicit BusyWatch(int limitMs)
    {
        db::busy::setLimitMs(limitMs);
        db::busy::setObserver([this](db::BusyEvent e, const QString &path, int waitedMs) {
            if (m_inner)
                m_inner(e, path, waitedMs);
            events << e;
            if (e != db::BusyEvent::Ended && FrmWait() && FrmWait()->isVisible())
                windowShown = true;
        });
    }
    ~BusyWatch()
    {
        db::busy::setLimitMs(m_oldLimit);
        db::busy::setObserver(m_inner);
    }
    BusyWatch(const BusyWatch &) = delete;
    BusyWatch &operator=(const BusyWatch &) = delete;

    // A wait that was shown and is over, the window hidden again.
    bool shownAndOver() const
    {
        return windowShown && !events.isEmpty() && events.first() == db::BusyEvent::Started
               && events.last() == db::BusyEvent::Ended && !FrmWait()->isVisible();
    }

    QList<db::BusyEvent> events;
    bool windowShown = false;

private:
    int m_oldLimit = db::busy::limitMs();
    db::BusyObserver m_inner = db::busy::observer();
};

} // namespace testsupport
