#pragma once
// The wait note: one borderless, stay-on-top window with a small searching
// animation that a long operation shows while it works.
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QPushButton;
class QTimer;

namespace Ui {
class TFrmWait;
}

// The animation: dots going round, drawn by a timer.
class TWaitSpinner : public QWidget {
    Q_OBJECT
public:
    explicit TWaitSpinner(QWidget *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const;
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QTimer *m_timer;
    int m_step = 0;
};

class TFrmWait : public QWidget {
    Q_OBJECT
public:
    explicit TFrmWait(QWidget *parent = nullptr);
    ~TFrmWait() override;

    // A text shows the window (label set, animation running); an empty
    // text hides it and drops the count.
    void SetWaitText(const QString &text);
    // "done / total" under the text; a total of 0 takes it away.
    void setWaitProgress(int done, int total);
    // Any short line under the text; an empty one takes it away.
    void setWaitNote(const QString &note);
    // Work that can stop: a "取消" button (and Esc) asks it to, and the
    // window takes the input of the whole program meanwhile.
    void setCancellable(bool on);
    bool isCancellable() const;
    bool cancelAsked() const { return m_cancelAsked; }

    QString text() const;
    QString progressText() const; // empty when no count is shown
    bool animating() const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TFrmWait> ui;
    QPushButton *m_cancel;
    bool m_cancelAsked = false;
};

// Creates the wait window on first use, then passes the text to it.
void ShowWait(const QString &text);

// The wait window; nullptr before the first ShowWait.
TFrmWait *FrmWait();

// From now on a statement that waits for a database file that another
// program holds shows the wait window after a moment, with the seconds
// waited, until it gets the file or gives up.
void showDatabaseWaits();

// From now on long work of the lists (reading a big list whole, ticking it,
// finding in it) shows the wait window once it has lasted half a second,
// with "done / total", and a "取消" where the work can stop.
void showLongWork();

// How long work goes on before the wait window shows it.
constexpr int LongWorkShowsAfterMs = 500;

// The wait window over a long loop: the text with "done / total", hidden
// again when this goes. step() is cheap enough to call on every row: the
// window is brought up to date and painted a few times a second only.
class WaitProgress {
public:
    // Nothing is shown for a loop of fewer than showFrom rows.
    WaitProgress(const QString &text, int total, int showFrom = 0);
    ~WaitProgress();
    WaitProgress(const WaitProgress &) = delete;
    WaitProgress &operator=(const WaitProgress &) = delete;

    void step(int done);
    bool shown() const { return m_shown; }

    // How often the window is painted while the loop runs.
    static constexpr int PaintIntervalMs = 100;

private:
    bool m_shown;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_lastPaint = 0;
};
