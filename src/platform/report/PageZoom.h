#pragma once
// The zoom of a page shown in a scroll area, the same in the preview and the
// designer: a box with 整页, 页宽 and 25 %–400 %, steps in and out, Ctrl+wheel
// and Ctrl+plus/minus around a point that stays where it is on the screen.
// The box always shows the zoom in use.
#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QComboBox;
class QScrollArea;

namespace report {

class PageView;

class PageZoom : public QObject {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    // Fills the box with its entries and takes Ctrl+wheel over the scroll
    // area and Ctrl+plus/minus in its window. The view is the scroll area's
    // widget.
    PageZoom(QScrollArea *scroll, PageView *view, QComboBox *box, QObject *parent = nullptr);

    // 1.0 is 100 %.
    double zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }

    // A point of the view (its own coordinates) that stays under the same
    // place of the viewport; without one, the point under the mouse when
    // it is over the viewport, else what anchor() gives, else the centre.
    void setZoom(double zoom, std::optional<QPointF> anchor = {});
    void zoomIn(std::optional<QPointF> anchor = {});
    void zoomOut(std::optional<QPointF> anchor = {});
    // Fits the page and keeps fitting it as the viewport changes size.
    void setFit(Fit fit);
    // Fits again (after the page's size changed).
    void refit();

    // Where keyboard zooming centres when the mouse is not over the page
    // (the designer's selection); empty: the viewport's centre.
    void setAnchor(std::function<std::optional<QPointF>()> anchor) { m_anchor = std::move(anchor); }

    // The zoom box's steps.
    static constexpr double kMin = 0.25;
    static constexpr double kMax = 4.0;
    // The next step above or below a zoom.
    static double stepUp(double zoom);
    static double stepDown(double zoom);

signals:
    void zoomChanged(double zoom);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chosen(int index);
    void apply(double zoom, std::optional<QPointF> anchor);
    std::optional<QPointF> defaultAnchor() const;
    void showZoom();

    QScrollArea *m_scroll;
    PageView *m_view;
    QComboBox *m_box;
    double m_zoom = 1.0;
    Fit m_fit = Fit::None;
    std::function<std::optional<QPointF>()> m_anchor;
};

} // namespace report
