/*
 * Gives each window its frame. Sizable and borderless kinds only set window flags. The three
 * dialog kinds make the window frameless and put a CaptionBar child on it; the bar draws the
 * title, a one-pixel border and caption buttons that minimise or close the window. The bar follows
 * the window through an event filter installed on the window: it tracks resizes, redraws on title
 * or activation changes, and paints the border. setFrame must run before the window is shown,
 * because changing window flags hides a visible widget.
 */
#include "ui/WindowFrame.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

// Border width in pixels, added on every side of a drawn frame.
constexpr int kBorder = 1;
constexpr int kTextIndent = 6;

QFont captionFont(const QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    return f;
}

// A button of a drawn caption: a small raised square with its glyph.
class CaptionButton : public QAbstractButton {
public:
    enum Glyph { Minimize, Close };
    CaptionButton(Glyph glyph, int size, QWidget *parent) : QAbstractButton(parent), m_glyph(glyph)
    {
        setFixedSize(size, size);
        // Without focus, a click on a caption button leaves keyboard focus in the dialog.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing draws
        // it sharp instead of blurred over two pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor face = palette().color(QPalette::Button);
        if (isDown())
            face = face.darker(120);
        else if (underMouse())
            face = face.lighter(110);
        p.setPen(palette().color(QPalette::Shadow));
        p.setBrush(face);
        p.drawRoundedRect(box, 2, 2);
        // The stroke grows with the button and is never thinner than 1.5. A 16-pixel button gives
        // 16/9 ≈ 1.78; a 9-pixel one gives 1.0, so 1.5 is used.
        QPen pen(palette().color(QPalette::ButtonText), qMax(1.5, width() / 9.0));
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // The glyph sits in the middle 40% of the button. A 16-pixel button has a box 15 wide,
        // minus 4.8 on each side, which leaves a glyph about 5.4 wide.
        const QRectF g =
            box.adjusted(width() * 0.3, height() * 0.3, -width() * 0.3, -height() * 0.3);
        if (m_glyph == Close) {
            p.drawLine(g.topLeft(), g.bottomRight());
            p.drawLine(g.topRight(), g.bottomLeft());
        } else {
            p.drawLine(g.bottomLeft(), g.bottomRight());
        }
    }

private:
    Glyph m_glyph;
};

// The caption of a dialog frame: the window's title and its buttons, on the
// highlight colour while the window is active. Dragging it moves the window;
// it also draws the frame's border around the window.
class CaptionBar : public QWidget {
public:
    CaptionBar(QWidget *window, bool minimize, bool close) : QWidget(window)
    {
        setObjectName(QStringLiteral("Caption"));
        // The bar is at least 22 pixels high. A font 16 pixels high gives 24, and each button is
        // then 18, which fits inside the 3-pixel margins above and below.
        const int height = qMax(22, QFontMetrics(captionFont(window)).height() + 8);
        setFixedHeight(height);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kTextIndent, 3, 3, 3);
        row->setSpacing(2);
        row->addStretch();
        if (minimize)
            row->addWidget(button(QStringLiteral("CaptionMinimize"), CaptionButton::Minimize,
                                  height - 6, [window] { window->showMinimized(); }));
        // As the desktop's close box does: the window's close event decides.
        if (close)
            row->addWidget(button(QStringLiteral("CaptionClose"), CaptionButton::Close, height - 6,
                                  [window] { window->close(); }));
        // From here on, the window's resize, title, activation and paint events also reach
        // eventFilter.
        window->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool active = window()->isActiveWindow();
        const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
        QPainter p(this);
        p.fillRect(rect(), palette().color(group, active ? QPalette::Highlight : QPalette::Mid));
        p.setPen(palette().color(group, active ? QPalette::HighlightedText : QPalette::WindowText));
        const QFont font = captionFont(this);
        p.setFont(font);
        // The title ends before the leftmost button. With a button at x 279, the text runs from 6
        // to 273, which is 267 pixels wide and elided at its right end.
        int right = width();
        for (const QAbstractButton *b : findChildren<QAbstractButton *>())
            right = qMin(right, b->x());
        const QRect text(kTextIndent, 0, qMax(0, right - 2 * kTextIndent), height());
        p.drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // The window manager moves it where it can; elsewhere we do.
        if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove())
            return;
        m_dragging = true;
        // The grip is the cursor's offset from the window's corner, so the corner keeps that
        // distance from the cursor during the drag.
        m_grip = e->globalPosition().toPoint() - window()->pos();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_dragging)
            window()->move(e->globalPosition().toPoint() - m_grip);
    }

    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only the window's own events are handled. Returning false lets the window process every
        // event as usual.
        if (o != window())
            return false;
        switch (e->type()) {
        case QEvent::Resize:
            // Keeps the bar inside the border and as wide as the window.
            setGeometry(kBorder, kBorder, window()->width() - 2 * kBorder, height());
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: update(); break;
        case QEvent::Paint: {
            QPainter p(window());
            p.setPen(palette().color(QPalette::Shadow));
            // The rectangle is shrunk by one pixel on the right and bottom so its outline stays
            // inside the window.
            p.drawRect(window()->rect().adjusted(0, 0, -1, -1));
            break;
        }
        default: break;
        }
        return false;
    }

private:
    template <typename Slot>
    QAbstractButton *button(const QString &name, CaptionButton::Glyph glyph, int size, Slot slot)
    {
        auto *b = new CaptionButton(glyph, size, this);
        b->setObjectName(name);
        // With the window as context, the connection ends when the window is destroyed.
        connect(b, &QAbstractButton::clicked, window(), slot);
        return b;
    }

    bool m_dragging = false;
    QPoint m_grip;
};

void drawCaption(QWidget *window, bool minimize, bool close)
{
    // Frameless removes the window manager's title bar and buttons, so the drawn caption is the
    // only one.
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto *bar = new CaptionBar(window, minimize, close);
    // With h 24, the margins grow by 1, 25, 1, 1. A window already resized to 400×300 becomes
    // 402×326.
    const int h = bar->height();
    // The client area keeps its size; the caption and the border come on top.
    window->setContentsMargins(window->contentsMargins()
                               + QMargins(kBorder, kBorder + h, kBorder, kBorder));
    // A window sized by its form grows by them; one sized by its layout
    // finds them in its size hint.
    if (window->testAttribute(Qt::WA_Resized))
        window->resize(window->width() + 2 * kBorder, window->height() + h + 2 * kBorder);
    // The first geometry is set here, because the bar only follows Resize events that come after
    // this call.
    bar->setGeometry(kBorder, kBorder, window->width() - 2 * kBorder, h);
}

} // namespace

// Each call of a drawn-caption kind adds another CaptionBar and adds the margins again.
void setFrame(QWidget *window, Frame frame)
{
    switch (frame) {
    case Frame::Sizable:
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        break;
    case Frame::SizableDialog:
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowCloseButtonHint);
        break;
    case Frame::Dialog: drawCaption(window, false, true); break;
    case Frame::DialogNoClose: drawCaption(window, false, false); break;
    case Frame::DialogMinimize: drawCaption(window, true, true); break;
    case Frame::Borderless:
        window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        break;
    }
}

} // namespace ui
