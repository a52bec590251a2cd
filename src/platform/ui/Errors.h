#pragma once
// Errors of event handlers. A handler that fails throws core::AppError (or
// any std::exception). Every handler connected with connectGuarded / run
// through runGuarded is caught here, so no exception unwinds through Qt's
// event loop.
#include "core/AppError.h"

#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>

namespace ui {

// Runs f; an uncaught error is shown in the application's error box.
// Returns false when f did not finish.
bool runGuarded(const std::function<void()> &f);

// Shows the application's error box: caption "Tesmark", stop icon,
// a full stop appended unless the text already ends in '.' or a
// character ordered before it.
void showErrorBox(const QString &text);

// Applies the full-stop rule alone (for tests and the box).
QString withFullStop(const QString &text);

// Connects a signal to a handler that runs guarded.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
auto connectGuarded(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    // [=]: the receiver is taken only by a member function handler.
    return QObject::connect(sender, signal, receiver, [=](auto &&...) {
        runGuarded([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (receiver->*handler)();
            else
                handler();
        });
    });
}

} // namespace ui
