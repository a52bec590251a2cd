/*
 * Keeps one lazily created, borderless wait window with a spinning-dot animation, a main text, a
 * note line and an optional cancel button, and offers three ways of driving it. ShowWait creates
 * the window on first use and shows or hides it by its text. The database-busy observer and the
 * long-work observer each save what the window showed on their first event and give it back on
 * their end event. WaitProgress is a scoped counter that shows the window only for enough items
 * and paints at a limited rate. Each path pumps events without user input, except cancellable long
 * work.
 */
#include "controls/FormWait.h"

#include "ui_TFrmWait.h"

#include "core/Progress.h"
#include "db/BusyWait.h"
#include "ui/WindowFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {
constexpr int SpinnerDots = 8;
TFrmWait *g_wait = nullptr;

void deleteWaitWindow()
{
    delete g_wait;
    g_wait = nullptr;
}
} // namespace

TWaitSpinner::TWaitSpinner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The step runs from 0 to 7 and wraps, so each tick moves the leading dot one place.
        m_step = (m_step + 1) % SpinnerDots;
        update();
    });
}

void TWaitSpinner::start()
{
    if (!m_timer->isActive())
        m_timer->start();
}

void TWaitSpinner::stop() { m_timer->stop(); }

bool TWaitSpinner::isRunning() const { return m_timer->isActive(); }

void TWaitSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double side = std::min(width(), height());
    const double radius = side * 0.35, dot = side * 0.09;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < SpinnerDots; ++i) {
        // The leading dot darkest, the tail fading out.
        const int age = (m_step - i + SpinnerDots) % SpinnerDots;
        QColor c(0, 90, 170);
        // Age 0 is the leading dot. With m_step 2, dot 1 has age 1 and alpha 1 - 1/8 = 0.875,
        // while dot 3 has age 7 and alpha 0.125.
        c.setAlphaF(1.0F - float(age) / float(SpinnerDots));
        p.setBrush(c);
        // The eight dots sit 45 degrees apart on a circle whose radius is 35% of the shorter side.
        const double a = 2 * M_PI * i / SpinnerDots;
        p.drawEllipse(centre + QPointF(radius * std::cos(a), radius * std::sin(a)), dot, dot);
    }
}

TFrmWait::TFrmWait(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmWait)
{
    ui->setupUi(this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnWaitCancel"));
    m_cancel->setGeometry(172, 33, 54, 21);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelAsked = true; });
    setObjectName(QStringLiteral("FrmWait"));
    ui::setFrame(this, ui::Frame::Borderless);
    setFixedSize(231, 58);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(19);
    ui->Label1->setFont(f);
    f.setPixelSize(12);
    ui->Label2->setFont(f);
    // Centred on the desktop.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TFrmWait::~TFrmWait() = default;

void TFrmWait::SetWaitText(const QString &text)
{
    if (ui->Label1->text() != text)
        ui->Label1->setText(text);
    // An empty text is the hide request. It also stops the spinner and clears the note, so the
    // next show starts with no old progress.
    if (text.isEmpty()) {
        ui->ani1->stop();
        setWaitProgress(0, 0);
        hide();
        return;
    }
    if (!isVisible())
        show();
    ui->ani1->start();
    // The caller is busy and will not return to the event loop soon.
    repaint();
}

void TFrmWait::setWaitProgress(int done, int total)
{
    setWaitNote(total > 0 ? QStringLiteral("%1 / %2").arg(done).arg(total) : QString());
}

void TFrmWait::setWaitNote(const QString &note)
{
    ui->Label2->setText(note);
    ui->Label2->setVisible(!note.isEmpty());
}

void TFrmWait::setCancellable(bool on)
{
    m_cancelAsked = false;
    // The cancel request is cleared on every call, even when the mode stays the same, so each new
    // piece of work starts uncancelled.
    if (on == isCancellable())
        return;
    // Modality is set while the window is hidden.
    const bool shown = isVisible();
    hide();
    setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
    m_cancel->setVisible(on);
    // The note narrows to leave room for the cancel button.
    ui->Label2->setFixedWidth(on ? 128 : 183);
    if (shown)
        show();
    if (on)
        activateWindow();
}

// The button's own visibility is the mode flag; isVisibleTo ignores whether the window itself is
// shown.
bool TFrmWait::isCancellable() const { return m_cancel->isVisibleTo(this); }

void TFrmWait::keyPressEvent(QKeyEvent *e)
{
    // Escape acts like the cancel button and is consumed; any other key goes to the base class.
    if (e->key() == Qt::Key_Escape && isCancellable()) {
        m_cancelAsked = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

QString TFrmWait::text() const { return ui->Label1->text(); }

QString TFrmWait::progressText() const
{
    // A hidden note reads as empty, so restoring a saved note hides it again.
    return ui->Label2->isVisibleTo(this) ? ui->Label2->text() : QString();
}

bool TFrmWait::animating() const { return ui->ani1->isRunning(); }

void ShowWait(const QString &text)
{
    if (!g_wait) {
        // Owned by the application: gone before the application object.
        g_wait = new TFrmWait;
        qAddPostRoutine(deleteWaitWindow);
    }
    g_wait->SetWaitText(text);
}

TFrmWait *FrmWait() { return g_wait; }

void showDatabaseWaits()
{
    // What the window showed before the wait, given back after it.
    struct Before {
        bool shown = false;
        QString text, note;
    };
    static Before before;
    db::busy::setObserver([](db::BusyEvent event, const QString &, int waitedMs) {
        switch (event) {
        case db::BusyEvent::Started:
            before.shown = g_wait && g_wait->isVisible();
            before.text = before.shown ? g_wait->text() : QString();
            before.note = before.shown ? g_wait->progressText() : QString();
            ShowWait(QStringLiteral("等待数据库…"));
            // Falls through so that the first event already shows the waited seconds; for example,
            // 2500 ms shows 2.
            [[fallthrough]];
        case db::BusyEvent::Still:
            g_wait->setWaitNote(QStringLiteral("其他程序占用中，已等 %1 秒").arg(waitedMs / 1000));
            // The statement waits outside the engine: the window may paint,
            // but takes no input meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            break;
        case db::BusyEvent::Ended:
            if (!g_wait)
                break;
            g_wait->setWaitNote(before.note);
            // The saved text brings back the earlier wait. When nothing was shown, the saved text
            // is empty and the window hides.
            ShowWait(before.text);
            break;
        }
    });
}

void showLongWork()
{
    // What the window showed before the work, given back after it.
    struct Before {
        bool shown = false;
        QString text, note;
    };
    static Before before;
    static bool shown = false;
    core::Progress::setObserver([](const core::Progress::Report &r) {
        if (r.event == core::Progress::Event::Ended) {
            // shown turns on only after the work has lasted LongWorkShowsAfterMs, so short work
            // never shows the window and its end restores nothing.
            if (shown && g_wait) {
                g_wait->setCancellable(false);
                g_wait->setWaitNote(before.note);
                ShowWait(before.text);
            }
            shown = false;
            return true;
        }
        if (!shown) {
            if (r.elapsedMs < LongWorkShowsAfterMs)
                return true;
            before.shown = g_wait && g_wait->isVisible();
            before.text = before.shown ? g_wait->text() : QString();
            before.note = before.shown ? g_wait->progressText() : QString();
            ShowWait(r.text);
            // Cancellable work makes the window application-modal and shows its cancel button.
            g_wait->setCancellable(r.cancellable);
            shown = true;
        }
        // Without a total only the count shows, such as "37"; with a total it reads "37 / 120".
        if (r.total > 0)
            g_wait->setWaitProgress(int(r.done), int(r.total));
        else
            g_wait->setWaitNote(QString::number(r.done));
        // Work that can stop takes the clicks on its cancel; the rest of
        // the program takes none (the window is modal meanwhile).
        QCoreApplication::processEvents(r.cancellable ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
        // The result stays true until the cancel button or Escape has asked to stop.
        return !g_wait->cancelAsked();
    });
}

// A total of 0 never shows the window. With showFrom 50, 49 items run without it and 50 items show
// it.
WaitProgress::WaitProgress(const QString &text, int total, int showFrom)
    : m_shown(total > 0 && total >= showFrom), m_total(total)
{
    if (!m_shown)
        return;
    ShowWait(text);
    g_wait->setWaitProgress(0, total);
    g_wait->repaint();
    m_clock.start();
}

WaitProgress::~WaitProgress()
{
    // Only an object that showed the window hides it, by passing the empty text.
    if (m_shown)
        ShowWait(QString());
}

void WaitProgress::step(int done)
{
    if (!m_shown || !g_wait)
        return;
    const qint64 now = m_clock.elapsed();
    // Paints at most once per PaintIntervalMs, but the last step (done equal to the total) always
    // paints.
    if (now - m_lastPaint < PaintIntervalMs && done < m_total)
        return;
    m_lastPaint = now;
    g_wait->setWaitProgress(done, m_total);
    // The caller holds the GUI thread: let the window (and the animation)
    // paint, but take no input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
