/*
 * Draws one ReportTemplate page at m_zoom times its real size, in a widget sized exactly to the
 * page, through renderPage, with a virtual overlay painted on top.
 */
#include "report/PageView.h"

#include "reportmodel/ReportRender.h"

#include <QPainter>

namespace report {

PageView::PageView(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("pageView")); }

void PageView::setPage(const ReportTemplate *layout, const QStringList *texts)
{
    m_layout = layout;
    m_texts = texts;
    updateSize();
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = zoom;
    updateSize();
    update();
}

// At 96 DPI and zoom 1 this is 96/25.4 ≈ 3.78 dots per mm.
double PageView::dotsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

QRectF PageView::toWidget(const QRectF &mm) const
{
    const double d = dotsPerMm();
    return QRectF(mm.x() * d, mm.y() * d, mm.width() * d, mm.height() * d);
}

void PageView::updateSize()
{
    if (!m_layout) {
        // With no page the widget shrinks to nothing.
        setFixedSize(0, 0);
        return;
    }
    const QSizeF mm = m_layout->page.pageSize();
    // Rounding up keeps the page's last fraction of a pixel inside the widget.
    setFixedSize(qCeil(mm.width() * dotsPerMm()), qCeil(mm.height() * dotsPerMm()));
}

void PageView::paintEvent(QPaintEvent *)
{
    if (!m_layout)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    renderPage(p, *m_layout, m_texts, dotsPerMm(), RenderOptions{true});
    paintOverlay(p);
}

} // namespace report
