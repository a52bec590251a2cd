// The drawn caption of a dialog frame: its place, its buttons, and that
// they and a drag act as the desktop's frame would.
#include "support/TestApp.h"

#include "ui/WindowFrame.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Looks up the child widget named "Caption" that setFrame adds; a null result means the frame has
// no drawn caption, which the last test expects for the sizable and borderless frames.
QWidget *caption(QWidget *w) { return w->findChild<QWidget *>("Caption"); }
// Finds a caption button by object name anywhere under the widget; null means the chosen frame did
// not create that button.
QAbstractButton *button(QWidget *w, const char *name)
{
    return w->findChild<QAbstractButton *>(name);
}

// Each of the three dialog frames runs twice: once with the dialog already resized to the client's
// size before setFrame, once left for the layout to size. Both must end with the same geometry.
TEST(DrawnCaption, SitsAboveTheClientAreaWithExactlyItsButtons)
{
    // clang-format off
    const struct {
        ui::Frame frame;
        // Which caption buttons the frame must create; the count check below also rules out any
        // extra button.
        bool minimize, close;
    } cases[] = {
        {ui::Frame::Dialog,         false, true},
        {ui::Frame::DialogNoClose,  false, false},
        {ui::Frame::DialogMinimize, true,  true},
    };
    // clang-format on
    for (const auto &c : cases)
        for (bool sizedByForm : {true, false}) {
            QDialog d;
            auto *client = new QWidget;
            client->setMinimumSize(300, 200);
            (new QVBoxLayout(&d))->addWidget(client);
            // Zero layout margins make the client fill the dialog exactly, so the sizes below can
            // be compared to the pixel.
            d.layout()->setContentsMargins(0, 0, 0, 0);
            if (sizedByForm)
                d.resize(300, 200);
            // A non-Latin title; the caption must still be at least one line of the dialog's font
            // high.
            d.setWindowTitle("选择日期");
            ui::setFrame(&d, c.frame);
            d.show();
            const std::string what =
                std::to_string(int(c.frame)) + (sizedByForm ? " form" : " layout");
            // No frame from the window manager: the caption is ours.
            EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint) << what;
            ASSERT_NE(caption(&d), nullptr) << what;
            const int h = caption(&d)->height();
            EXPECT_GE(h, QFontMetrics(d.font()).height()) << what;
            // The client keeps its size; caption and a border of one pixel come on top.
            EXPECT_EQ(d.size(), QSize(302, 200 + h + 2)) << what;
            // The client is shifted right by the left border and down by the top border plus the
            // caption.
            EXPECT_EQ(client->geometry(), QRect(1, 1 + h, 300, 200)) << what;
            EXPECT_EQ(caption(&d)->geometry(), QRect(1, 1, 300, h)) << what;
            EXPECT_EQ(button(&d, "CaptionMinimize") != nullptr, c.minimize) << what;
            EXPECT_EQ(button(&d, "CaptionClose") != nullptr, c.close) << what;
            EXPECT_EQ(caption(&d)->findChildren<QAbstractButton *>().size(),
                      int(c.minimize) + int(c.close))
                << what;
        }
}

// A dialog that may refuse to close, as the login dialog does.
class Refusing : public QDialog {
public:
    // Set to make closeEvent ignore the event, so the dialog stays open.
    bool refuse = false;
    // Counts delivered close events, so the test can see that the caption's close button goes
    // through closeEvent rather than hiding the widget directly.
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closeEvents;
        if (refuse)
            e->ignore();
        else
            QDialog::closeEvent(e);
    }
};

TEST(DrawnCaption, ButtonsActAsTheDesktopsButtons)
{
    Refusing d;
    ui::setFrame(&d, ui::Frame::DialogMinimize);
    d.show();
    // A refused close still delivers exactly one close event and leaves the dialog visible.
    d.refuse = true;
    button(&d, "CaptionClose")->click();
    EXPECT_EQ(d.closeEvents, 1);
    EXPECT_TRUE(d.isVisible());
    d.refuse = false;
    // Accepted is set first, so a Rejected result afterwards can only come from the close itself.
    d.setResult(QDialog::Accepted);
    button(&d, "CaptionClose")->click();
    EXPECT_EQ(d.closeEvents, 2);
    EXPECT_FALSE(d.isVisible());
    // Closed by its close box, the dialog is cancelled.
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // The dialog was closed above and is shown again so that minimizing acts on a visible window.
    d.show();
    button(&d, "CaptionMinimize")->click();
    EXPECT_TRUE(d.windowState() & Qt::WindowMinimized);
}

TEST(DrawnCaption, DraggingItMovesTheWindow)
{
    QDialog d;
    d.resize(300, 200);
    ui::setFrame(&d, ui::Frame::DialogNoClose);
    d.move(100, 100);
    d.show();
    // Waiting for exposure lets the window manager place the window before the drag reads its
    // position.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QWidget *bar = caption(&d);
    const QPoint from = d.pos();
    // Worked example: a press at (50, 10) on the caption and a move to (90, 40) must shift the
    // window by (40, 30).
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseMove(bar, QPoint(90, 40));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(90, 40));
    EXPECT_EQ(d.pos(), from + QPoint(40, 30));
    // A press elsewhere in the window moves nothing.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(&d, QPoint(190, 190));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(190, 190));
    // Still the position after the drag: the press on the client area changed nothing.
    EXPECT_EQ(d.pos(), from + QPoint(40, 30));
}

TEST(WindowFrame, SizableWindowsKeepTheDesktopsFrame)
{
    // clang-format off
    const struct {
        ui::Frame frame;
        Qt::WindowFlags set, unset;
    } cases[] = {
        {ui::Frame::Sizable,       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint,
                                   Qt::FramelessWindowHint},
        {ui::Frame::SizableDialog, Qt::Dialog | Qt::WindowCloseButtonHint,
                                   Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint},
        {ui::Frame::Borderless,    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint,
                                   Qt::WindowCloseButtonHint},
    };
    // clang-format on
    for (const auto &c : cases) {
        QDialog d;
        // Taken before setFrame: these frames add no caption or border, so the size must not
        // change.
        const QSize size = d.size();
        ui::setFrame(&d, c.frame);
        const std::string what = std::to_string(int(c.frame));
        // Every bit of set must be present, and none of the bits of unset.
        EXPECT_EQ(d.windowFlags() & c.set, c.set) << what;
        EXPECT_EQ(d.windowFlags() & c.unset, Qt::WindowFlags()) << what;
        EXPECT_EQ(caption(&d), nullptr) << what;
        EXPECT_EQ(d.size(), size) << what;
    }
}

} // namespace
