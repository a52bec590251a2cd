#pragma once
// A ruler in millimetres along the designer's page, top or left: it follows
// the page's zoom and scroll, marks the selection's extent and the mouse.
#include <QWidget>

#include <optional>

namespace report {

class PageView;

class DesignRuler : public QWidget {
    Q_OBJECT
public:
    DesignRuler(Qt::Orientation orientation, PageView *view, QWidget *parent = nullptr);

    // The selected objects' extent along the ruler (mm on the paper).
    void setMarked(std::optional<std::pair<double, double>> range);
    void setCursorMm(std::optional<double> mm);
    // Where a millimetre of the paper lies on the ruler (pixels).
    double pixelAt(double mm) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Orientation m_orientation;
    PageView *m_view;
    std::optional<std::pair<double, double>> m_marked;
    std::optional<double> m_cursor;
};

} // namespace report
