#pragma once
// Asking the desktop to open files and addresses, and the beep.
#include <QString>
#include <functional>

namespace ui {

// Opens a file path or URL with the desktop's default application.
// Returns false when nothing could open it.
bool openWithShell(const QString &target);
using ShellHook = std::function<bool(const QString &target)>;
void setShellHook(ShellHook hook);

// The refusal beep of the numbers-only fields.
void beep();
using BeepHook = std::function<void()>;
void setBeepHook(BeepHook hook);

} // namespace ui
