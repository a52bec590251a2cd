#pragma once
// The frame of every window of the program, chosen here and nowhere else.
//
// Sizable windows keep the desktop's own frame. A dialog frame is drawn by
// the dialog itself: some window managers (openbox among them) put a
// minimise, a maximise and a close button on every window with a title bar,
// whatever the window asks for, so a dialog takes no frame from the window
// manager and draws its caption with exactly the buttons it has.
class QWidget;

namespace ui {

enum class Frame {
    Sizable,        // sizable window with close, minimise and maximise buttons
    SizableDialog,  // sizable dialog with a close box
    Dialog,         // dialog frame with a close box
    DialogNoClose,  // dialog frame without system menu or close box
    DialogMinimize, // dialog frame with system menu (close box) and minimise button
    Borderless,     // no frame at all, above the other windows
};

// Sets the frame of a window that is not shown yet. A drawn caption adds
// its height and a border to the window, as a frame of the desktop would.
void setFrame(QWidget *window, Frame frame);

} // namespace ui
