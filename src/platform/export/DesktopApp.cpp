/*
 * Answers whether the desktop has a default application for a MIME type, either by running
 * `xdg-mime query default` or, when a hook is set, by asking the hook.
 */
#include "export/DesktopApp.h"

#include <QProcess>
#include <QStandardPaths>

namespace gridexport {

namespace {
DesktopAppHook &hook()
{
    // A function-local static is built on first use and then shared by the setter and the query.
    static DesktopAppHook h;
    return h;
}
} // namespace

void setDesktopAppHook(DesktopAppHook h) { hook() = std::move(h); }

bool desktopHasApplicationFor(const QString &mimeType)
{
    if (hook())
        return hook()(mimeType);
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A desktop that does not answer in time has nothing ready to open the file.
    if (!query.waitForFinished(5000)) {
        // After a kill, the short wait lets the process end before QProcess is destroyed.
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
           && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace gridexport
