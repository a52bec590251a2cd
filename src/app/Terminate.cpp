/*
 * A request sets process-wide flags and schedules two zero-delay timers: one closes the active
 * modal dialog as rejected, the other quits the application, so both happen at the loop's next
 * turn.
 */
#include "app/Terminate.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace app {

namespace {
bool g_terminate = false;
bool g_leaveSettingsFile = false;
} // namespace

void requestTerminate(bool leaveSettingsFile)
{
    g_terminate = true;
    // The flag only ever turns on: a later plain request keeps an earlier ask to leave the
    // settings file alone.
    g_leaveSettingsFile = g_leaveSettingsFile || leaveSettingsFile;
    // Carried out at the loop's next turn; modal loops close as cancelled.
    if (QWidget *modal = QApplication::activeModalWidget())
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            QTimer::singleShot(0, dlg, [dlg] { dlg->done(QDialog::Rejected); });
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

bool terminateRequested() { return g_terminate; }

bool settingsFileLeftAlone() { return g_leaveSettingsFile; }

void resetTerminateRequest()
{
    g_terminate = false;
    g_leaveSettingsFile = false;
}

} // namespace app
