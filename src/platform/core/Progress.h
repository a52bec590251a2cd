#pragma once
// Long work on the GUI thread says how far it has come. The wait window,
// which lives above this layer, listens (setObserver) and shows the work
// once it has lasted a moment, with a way to stop it where the work can
// stop. Without an observer nothing is shown and nothing stops.
//
// Work inside other work (reading a list whole before ticking it) reports
// into the outer one: its time counts from the outer start, and the end is
// told when the outermost ends, so that the window does not come and go.
#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace core {

class Progress {
public:
    enum class Event { Step, Ended };
    struct Report {
        Event event;
        QString text;
        qint64 done = 0;
        qint64 total = 0; // 0: not known
        bool cancellable = false;
        qint64 elapsedMs = 0; // since the outermost work began
    };
    // Answers false when the user stopped the work (heard only where the
    // work can stop).
    using Observer = std::function<bool(const Report &)>;
    static void setObserver(Observer observer);
    static Observer observer();

    explicit Progress(const QString &text, bool cancellable = false);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Cheap enough for every row: the observer hears a few times a second.
    // False once the user has stopped the work.
    bool step(qint64 done, qint64 total);
    bool cancelled() const { return m_cancelled; }

    // How often the observer hears of the work.
    static constexpr int IntervalMs = 100;

private:
    QString m_text;
    bool m_cancellable;
    bool m_cancelled = false;
    bool m_outermost;
    qint64 m_lastTold = -IntervalMs;
};

} // namespace core
