/*
 * Ties a zoom combo box, a scroll area and the PageView inside it together. Every zoom change ends
 * in apply, which sets the view's zoom, scrolls so an anchor point keeps its place on the screen,
 * and writes the zoom back into the box through showZoom. setZoom clamps to kMin..kMax and ends
 * any fit. setFit and refit compute the zoom from the viewport, and the event filter refits on
 * viewport resizes and turns Ctrl+wheel into steps.
 */
#include "report/PageZoom.h"

#include "report/PageView.h"
#include "reportmodel/ReportTemplate.h"

#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include <cmath>

namespace report {

namespace {

// The box's entries: two fits, then the zooms in per cent.
const char *const kFitPage = "整页";
const char *const kFitWidth = "页宽";
// These follow the two fit entries in the box, so box index i ≥ 2 is kPercents[i − 2].
constexpr int kPercents[] = {25, 50, 75, 100, 150, 200, 300, 400};
// The steps of zooming in and out, also by the wheel.
constexpr double kSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// A fitted page may be smaller than the smallest step: it is shown whole.
constexpr double kMinFit = 0.05;
// Room left around a fitted page.
constexpr int kFitMargin = 8;

} // namespace

double PageZoom::stepUp(double zoom)
{
    // The first step more than 0.1 % above zoom is returned, so a zoom that already is a step
    // moves on. For example, 1.0 gives 1.25 and 0.8 gives 1.0; anything at or above 4.0 gives
    // kMax.
    for (double s : kSteps)
        if (s > zoom * 1.001)
            return s;
    return kMax;
}

double PageZoom::stepDown(double zoom)
{
    // This mirrors stepUp from the top: 1.0 gives 0.75, and anything at or below 0.25 gives kMin.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < zoom * 0.999)
            return *it;
    return kMin;
}

PageZoom::PageZoom(QScrollArea *scroll, PageView *view, QComboBox *box, QObject *parent)
    : QObject(parent), m_scroll(scroll), m_view(view), m_box(box)
{
    m_box->setEditable(true);
    // NoInsert stops a typed zoom from being added as a new entry.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItem(QString::fromUtf8(kFitPage));
    m_box->addItem(QString::fromUtf8(kFitWidth));
    for (int p : kPercents)
        m_box->addItem(QStringLiteral("%1%").arg(p));
    m_box->setToolTip(QStringLiteral("缩放 (Ctrl+滚轮, Ctrl+加号/减号)"));
    // activated fires only on the user's choice, not when showZoom changes the index.
    connect(m_box, &QComboBox::activated, this, &PageZoom::chosen);
    // A zoom typed into the box, with or without its per cent sign.
    connect(m_box->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // This accepts a number with an optional fraction and an optional % sign, e.g. "150 %"
        // gives 1.5. Anything else puts the current zoom back in the box.
        static const QRegularExpression number(
            QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*%?\\s*$"));
        const auto m = number.match(m_box->currentText());
        if (m.hasMatch())
            setZoom(m.captured(1).toDouble() / 100.0);
        else
            showZoom();
    });

    // Both the viewport and the view are watched, so Ctrl+wheel is caught over the page and over
    // the empty area around it.
    m_scroll->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    QWidget *window = m_scroll->window();
    const auto shortcut = [&](const QKeySequence &keys,
                              void (PageZoom::*step)(std::optional<QPointF>)) {
        auto *s = new QShortcut(keys, window);
        s->setContext(Qt::WindowShortcut);
        // An empty anchor lets setZoom pick defaultAnchor.
        connect(s, &QShortcut::activated, this, [this, step] { (this->*step)({}); });
    };
    shortcut(QKeySequence::ZoomIn, &PageZoom::zoomIn);
    // Ctrl+= is a second zoom-in key besides the platform's ZoomIn.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &PageZoom::zoomIn);
    shortcut(QKeySequence::ZoomOut, &PageZoom::zoomOut);
    showZoom();
}

void PageZoom::chosen(int index)
{
    if (index == 0)
        setFit(Fit::Page);
    else if (index == 1)
        setFit(Fit::Width);
    else if (index - 2 < int(std::size(kPercents)))
        setZoom(kPercents[index - 2] / 100.0);
}

std::optional<QPointF> PageZoom::defaultAnchor() const
{
    QWidget *port = m_scroll->viewport();
    const QPoint mouse = port->mapFromGlobal(QCursor::pos());
    // The point under the mouse is used only while the mouse is over the viewport, mapped into the
    // view's coordinates. Otherwise the setAnchor callback is tried; nullopt makes apply use the
    // viewport's centre.
    if (port->rect().contains(mouse) && port->underMouse())
        return QPointF(m_view->mapFrom(port, mouse));
    if (m_anchor)
        return m_anchor();
    return std::nullopt;
}

void PageZoom::setZoom(double zoom, std::optional<QPointF> anchor)
{
    // Clearing the fit stops later resizes from refitting.
    m_fit = Fit::None;
    apply(qBound(kMin, zoom, kMax), anchor ? anchor : defaultAnchor());
}

void PageZoom::zoomIn(std::optional<QPointF> anchor) { setZoom(stepUp(m_zoom), anchor); }

void PageZoom::zoomOut(std::optional<QPointF> anchor) { setZoom(stepDown(m_zoom), anchor); }

void PageZoom::setFit(Fit fit)
{
    m_fit = fit;
    refit();
}

void PageZoom::refit()
{
    const ReportTemplate *page = m_view->shownPage();
    // With no fit or no page there is nothing to compute, so the box is only brought in line.
    if (m_fit == Fit::None || !page) {
        showZoom();
        return;
    }
    const QSizeF mm = page->page.pageSize();
    // This is dots per mm at zoom 1, not the view's dotsPerMm, which already includes the current
    // zoom. For example, an A4 page 210 mm wide at 96 DPI is about 794 px, so an 800 px viewport
    // leaves 792 and gives z ≈ 0.998.
    const double dotsPerMm = m_view->logicalDpiX() / 25.4;
    const QSize room = m_scroll->viewport()->size() - QSize(kFitMargin, kFitMargin);
    double z = room.width() / (mm.width() * dotsPerMm);
    if (m_fit == Fit::Page)
        z = qMin(z, room.height() / (mm.height() * dotsPerMm));
    // kMinFit, not kMin, is the lower bound, so a small viewport can still show the whole page
    // below 25 %.
    apply(qBound(kMinFit, z, kMax), std::nullopt);
}

void PageZoom::apply(double zoom, std::optional<QPointF> anchor)
{
    QWidget *port = m_scroll->viewport();
    // The anchor's place on the screen before, and its place on the page.
    const QPointF inView = anchor ? *anchor : QPointF(m_view->mapFrom(port, port->rect().center()));
    // mapTo(port, QPoint()) is the view's top-left in the viewport, so adding inView gives the
    // anchor's place on the screen.
    const QPointF onScreen = QPointF(m_view->mapTo(port, QPoint())) + inView;
    const double old = m_zoom;
    m_zoom = zoom;
    m_view->setZoom(zoom);
    // The scroll area has placed the view anew: scroll the anchor back.
    const QPointF moved = inView * (zoom / old);
    const QPointF now = QPointF(m_view->mapTo(port, QPoint())) + moved;
    QScrollBar *h = m_scroll->horizontalScrollBar();
    QScrollBar *v = m_scroll->verticalScrollBar();
    // Scrolling by the difference brings the anchor back to where it was on the screen.
    h->setValue(h->value() + qRound(now.x() - onScreen.x()));
    v->setValue(v->value() + qRound(now.y() - onScreen.y()));
    showZoom();
    // The signal fires only when the zoom really changed.
    if (!qFuzzyCompare(old, zoom))
        emit zoomChanged(zoom);
}

void PageZoom::showZoom()
{
    // Fits show their names, and other zooms show a rounded percent, e.g. 0.998 shows as 100%.
    const QString text = m_fit == Fit::Page    ? QString::fromUtf8(kFitPage)
                         : m_fit == Fit::Width ? QString::fromUtf8(kFitWidth)
                                               : QStringLiteral("%1%").arg(qRound(m_zoom * 100));
    // The blocker keeps setCurrentIndex from emitting. The edit text is always set, so a zoom that
    // is not an entry, such as 125%, still shows.
    const QSignalBlocker block(m_box);
    const int index = m_box->findText(text);
    if (index >= 0)
        m_box->setCurrentIndex(index);
    m_box->setEditText(text);
}

bool PageZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Only the sign matters: each Ctrl+wheel event zooms one step, whatever its size.
            const int steps = wheel->angleDelta().y();
            if (steps != 0) {
                auto *from = static_cast<QWidget *>(watched);
                const QPointF at = m_view->mapFrom(from, wheel->position().toPoint());
                steps > 0 ? zoomIn(at) : zoomOut(at);
            }
            // Ctrl+wheel is consumed even with a zero delta, so the scroll area never scrolls on
            // it.
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == m_scroll->viewport()) {
        // Only a viewport resize with a fit in force refits.
        if (m_fit != Fit::None)
            refit();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace report
