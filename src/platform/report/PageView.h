#pragma once
// A page drawn at a zoom on screen, through the shared page renderer.
#include "reportmodel/ReportTemplate.h"

#include <QStringList>
#include <QWidget>

namespace report {

class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // texts null: the objects' own texts (the designer). layout null: no page.
    void setPage(const ReportTemplate *layout, const QStringList *texts);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    const ReportTemplate *shownPage() const { return m_layout; }
    double dotsPerMm() const;
    // Widget position to millimetres on the paper and back.
    QPointF toMm(const QPointF &pos) const { return pos / dotsPerMm(); }
    QRectF toWidget(const QRectF &mm) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Drawn over the page (the designer's selection).
    virtual void paintOverlay(QPainter &) {}
    const ReportTemplate *shown() const { return m_layout; }

private:
    void updateSize();

    const ReportTemplate *m_layout = nullptr;
    const QStringList *m_texts = nullptr;
    double m_zoom = 1.0;
};

} // namespace report
