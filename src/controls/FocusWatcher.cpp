/*
 * Turns a field's focus events into three signals by filtering them on the field itself. It uses
 * them to show a side button while its field holds the focus.
 */
#include "controls/FocusWatcher.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace controls {

bool isFieldFocusChange(Qt::FocusReason reason)
{
    // For example, a drop-down opening or closing and a window switch give these two reasons;
    // neither counts as a move between fields.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// Parented to the field, so the watcher is deleted with it.
FocusWatcher::FocusWatcher(QWidget *field) : QObject(field) { field->installEventFilter(this); }

bool FocusWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const bool field = isFieldFocusChange(static_cast<QFocusEvent *>(event)->reason());
        // A focus-out for a popup or window reason emits nothing; a focus-in for one emits
        // returned.
        if (type == QEvent::FocusOut) {
            if (field)
                emit left();
        } else if (field) {
            emit entered();
        } else {
            emit returned();
        }
    }
    return QObject::eventFilter(watched, event);
}

void showButtonWhileFocused(QWidget *field, QWidget *button)
{
    auto *watcher = new FocusWatcher(field);
    const auto show = [button] { button->setVisible(true); };
    QObject::connect(watcher, &FocusWatcher::entered, button, show);
    QObject::connect(watcher, &FocusWatcher::returned, button, show);
    // During the focus-out the focus already names its new holder.
    QObject::connect(watcher, &FocusWatcher::left, button, [button] {
        if (QApplication::focusWidget() != button)
            button->setVisible(false);
    });
}

} // namespace controls
