// The zoom of a page in a scroll area: the box shows the zoom in use after
// every way of zooming, a fit shows the page whole, and zooming around a
// point keeps that point where it is on the screen.
#include "report/PageZoom.h"
#include "report/PageView.h"
#include "reportmodel/ReportTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using report::PageZoom;

namespace {

struct ZoomWindow {
    QWidget window;
    QComboBox *box = new QComboBox(&window);
    QScrollArea *scroll = new QScrollArea(&window);
    report::PageView *view = new report::PageView;
    report::ReportTemplate page; // A4 portrait
    PageZoom *zoom;

    ZoomWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(scroll);
        scroll->setAlignment(Qt::AlignCenter);
        scroll->setWidget(view);
        view->setPage(&page, nullptr);
        zoom = new PageZoom(scroll, view, box, &window);
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString shown() const { return box->currentText(); }
    // Where a point of the view is in the viewport.
    QPoint onScreen(const QPointF &inView) const
    {
        return view->mapTo(scroll->viewport(), inView.toPoint());
    }
    void wheel(const QPoint &at, int delta)
    {
        QWheelEvent e(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &e);
    }
};

} // namespace

TEST(PageZoom, TheBoxShowsTheZoomAfterEveryWayOfZooming)
{
    ZoomWindow w;
    EXPECT_EQ(w.shown(), "100%");
    w.zoom->zoomIn();
    EXPECT_EQ(w.shown(), "125%");
    w.wheel(QPoint(100, 100), 120);
    EXPECT_EQ(w.shown(), "150%");
    w.wheel(QPoint(100, 100), -120);
    w.wheel(QPoint(100, 100), -120);
    EXPECT_EQ(w.shown(), "100%");
    w.box->lineEdit()->setText("80");
    QTest::keyClick(w.box->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(w.zoom->zoom(), 0.8);
    EXPECT_EQ(w.shown(), "80%");
    // The steps end at 25 % and 400 %.
    for (int i = 0; i < 20; ++i)
        w.zoom->zoomOut();
    EXPECT_EQ(w.shown(), "25%");
    for (int i = 0; i < 20; ++i)
        w.zoom->zoomIn();
    EXPECT_EQ(w.shown(), "400%");
    EXPECT_EQ(w.view->zoom(), 4.0);
}

TEST(PageZoom, FitsShowTheWholePageOrItsWidthAndFollowTheWindow)
{
    ZoomWindow w;
    w.box->setCurrentIndex(w.box->findText("整页"));
    emit w.box->activated(w.box->currentIndex());
    EXPECT_EQ(w.shown(), "整页");
    const QSize port = w.scroll->viewport()->size();
    EXPECT_LE(w.view->width(), port.width());
    EXPECT_LE(w.view->height(), port.height());
    EXPECT_GE(w.view->height(), port.height() - 10) << "as large as fits";
    // A taller window shows the whole page larger.
    const int before = w.view->height();
    w.window.resize(800, 900);
    QApplication::processEvents();
    EXPECT_GT(w.view->height(), before);
    EXPECT_EQ(w.shown(), "整页");

    w.zoom->setFit(PageZoom::Fit::Width);
    EXPECT_EQ(w.shown(), "页宽");
    EXPECT_LE(w.view->width(), w.scroll->viewport()->width());
    EXPECT_GE(w.view->width(), w.scroll->viewport()->width() - 10);
}

TEST(PageZoom, ZoomingAroundAPointKeepsItInItsPlace)
{
    ZoomWindow w;
    w.zoom->setZoom(2.0);
    // A point inside the page, away from the centre.
    const QPointF at(w.view->width() * 0.3, w.view->height() * 0.6);
    w.zoom->setZoom(2.0, at);
    const QPoint before = w.onScreen(at);
    w.zoom->zoomIn(at);
    const QPointF moved = at * (w.zoom->zoom() / 2.0);
    const QPoint after = w.onScreen(moved);
    EXPECT_NEAR(after.x(), before.x(), 2);
    EXPECT_NEAR(after.y(), before.y(), 2);
}
