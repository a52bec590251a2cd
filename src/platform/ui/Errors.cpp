/*
 * Turns the exceptions of handlers into the application's critical error box and appends a full
 * stop to the box's text by character code.
 */
#include "ui/Errors.h"

#include "ui/MsgBox.h"

#include <QApplication>

namespace ui {

QString withFullStop(const QString &text)
{
    // Only a last character ordered after '.' gets one, so a text ending in '!', ',' or ')' keeps
    // its end.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showErrorBox(const QString &text)
{
    messageBox(withFullStop(text), QString::fromLatin1(appTitle()), QMessageBox::Critical,
               QMessageBox::Ok, nullptr);
}

bool runGuarded(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (...) {
        showErrorBox(core::errorText(std::current_exception()));
    }
    return false;
}

} // namespace ui
