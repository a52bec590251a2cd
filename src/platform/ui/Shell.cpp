/*
 * Opens a path or URL with the desktop's default application and sounds the refusal beep. Each
 * call goes through a hook held in a function-local static, and an empty hook falls back to the Qt
 * call.
 */
#include "ui/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ui {

namespace {
ShellHook &shellHook()
{
    static ShellHook h;
    return h;
}
BeepHook &beepHook()
{
    static BeepHook h;
    return h;
}
} // namespace

void setShellHook(ShellHook h) { shellHook() = std::move(h); }
void setBeepHook(BeepHook h) { beepHook() = std::move(h); }

bool openWithShell(const QString &target)
{
    // A set hook takes over entirely: its result is returned and no URL is built.
    if (shellHook())
        return shellHook()(target);
    QUrl url(target);
    if (url.scheme().size() <= 1) // a path (or a drive-like "c:")
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

} // namespace ui
