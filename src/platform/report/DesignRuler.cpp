/*
 * Draws a millimetre ruler beside a PageView. pixelAt turns paper millimetres into ruler pixels
 * from where the view's origin lies relative to the ruler and from the view's dots per millimetre;
 * paintEvent draws the paper span, the marked range, the ticks with their labels and the cursor
 * line, all through that one conversion. setMarked and setCursorMm repaint only when the value
 * changes, and the event filter on the view repaints when the view moves or resizes.
 */
#include "report/DesignRuler.h"

#include "report/PageView.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace report {

namespace {
// The ruler's fixed height or width and the longest tick's basis.
constexpr int kThickness = 20;
const QColor kMarkColor(150, 190, 245);
const QColor kCursorColor(210, 0, 0);

// The first step of the list at least minPx apart at dotsPerMm.
double stepFor(double dotsPerMm, double minPx)
{
    // With 3 dots per mm, a 4-pixel minimum gives step 2 (1 mm is only 3 px) and a 36-pixel
    // minimum gives 20 (10 mm is 30 px); past the list the step is 1000 mm.
    for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0}) {
        if (step * dotsPerMm >= minPx)
            return step;
    }
    return 1000.0;
}
} // namespace

DesignRuler::DesignRuler(Qt::Orientation orientation, PageView *view, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("rulerTop")
                                                : QStringLiteral("rulerLeft"));
    if (orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
    // The page moves under the ruler when it scrolls, zooms or is centred.
    m_view->installEventFilter(this);
}

QSize DesignRuler::sizeHint() const { return QSize(kThickness, kThickness); }

void DesignRuler::setMarked(std::optional<std::pair<double, double>> range)
{
    if (range != m_marked) {
        m_marked = range;
        update();
    }
}

void DesignRuler::setCursorMm(std::optional<double> mm)
{
    if (mm != m_cursor) {
        m_cursor = mm;
        update();
    }
}

double DesignRuler::pixelAt(double mm) const
{
    // Both origins in window coordinates; their difference is where the view's top-left, taken as
    // paper 0 mm, lies on the ruler: 30 px along at 4 dots per mm puts 10 mm at pixel 70.
    const QPoint origin = m_view->mapTo(window(), QPoint()) - mapTo(window(), QPoint());
    const double at = m_orientation == Qt::Horizontal ? origin.x() : origin.y();
    return at + mm * m_view->dotsPerMm();
}

bool DesignRuler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void DesignRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool across = m_orientation == Qt::Horizontal;
    const int length = across ? width() : height();
    p.fillRect(rect(), palette().window());
    const double dpmm = m_view->dotsPerMm();
    // Without a shown page the paper span has no width and nothing is painted white.
    const QSizeF page = m_view->shownPage() ? m_view->shownPage()->page.pageSize() : QSizeF(0, 0);
    const double pageMm = across ? page.width() : page.height();
    const auto span = [&](double a, double b) {
        return across ? QRectF(a, 0, b - a, kThickness) : QRectF(0, a, kThickness, b - a);
    };
    // The paper white, the rest as the window.
    p.fillRect(span(pixelAt(0), pixelAt(pageMm)), Qt::white);
    if (m_marked)
        p.fillRect(span(pixelAt(m_marked->first), pixelAt(m_marked->second)), kMarkColor);

    // Zero dots per mm would divide by zero in the range below, so no ticks are drawn then.
    if (dpmm > 0) {
        const double minor = stepFor(dpmm, 4);
        const double label = stepFor(dpmm, 36);
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        // first is the paper position at the ruler's pixel 0, rounded down to a minor step: with
        // pixelAt(0) = 30, 4 dots per mm and a 2 mm step, -7.5 mm becomes -8 mm; last reaches past
        // the ruler's end by a step.
        const double first = std::floor(-pixelAt(0) / dpmm / minor) * minor;
        const double last = first + (length + 1) / dpmm + minor;
        for (double mm = first; mm <= last; mm += minor) {
            // Snapping to a multiple of the step removes the drift from adding the step again and
            // again.
            const double v = std::round(mm / minor) * minor;
            // Adding half a pixel puts the one-pixel line on a whole pixel instead of across two.
            const double at = std::round(pixelAt(v)) + 0.5;
            const bool labelled = std::fmod(std::abs(v), label) < 1e-6;
            const bool half = std::fmod(std::abs(v), label / 2) < 1e-6;
            // At each label step the tick is 18 px with a number, at half a label step 8 px,
            // otherwise 4 px; marks left of or above the paper get negative numbers.
            const int tick = labelled ? kThickness - 2 : half ? 8 : 4;
            if (across)
                p.drawLine(QPointF(at, kThickness - tick), QPointF(at, kThickness));
            else
                p.drawLine(QPointF(kThickness - tick, at), QPointF(kThickness, at));
            if (labelled) {
                const QString text = QString::number(qRound(v));
                if (across) {
                    p.drawText(QPointF(at + 2, 9), text);
                } else {
                    p.save();
                    // On the left ruler the number is turned 90 degrees to run along the ruler.
                    p.translate(9, at + 2);
                    p.rotate(90);
                    p.drawText(QPointF(0, 0), text);
                    p.restore();
                }
            }
        }
    }
    if (m_cursor) {
        const double at = std::round(pixelAt(*m_cursor)) + 0.5;
        p.setPen(kCursorColor);
        if (across)
            p.drawLine(QPointF(at, 0), QPointF(at, kThickness));
        else
            p.drawLine(QPointF(0, at), QPointF(kThickness, at));
    }
    // A border line on the ruler's inner edge, bottom for the top ruler and right for the left
    // one.
    p.setPen(palette().color(QPalette::Mid));
    if (across)
        p.drawLine(0, kThickness - 1, width(), kThickness - 1);
    else
        p.drawLine(kThickness - 1, 0, kThickness - 1, height());
}

} // namespace report
