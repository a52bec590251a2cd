#pragma once
// The wait note: one borderless, stay-on-top window with a small searching
// animation that a long operation shows while it works.
#include <QWidget>

#include <memory>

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
    // text hides it.
    void SetWaitText(const QString &text);

    QString text() const;
    bool animating() const;

private:
    std::unique_ptr<Ui::TFrmWait> ui;
};

// Creates the wait window on first use, then passes the text to it.
void ShowWait(const QString &text);

// The wait window; nullptr before the first ShowWait.
TFrmWait *FrmWait();
