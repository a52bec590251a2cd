// One start of the program against another started at the same instant.
#include "Roles.h"

#include "core/SingleInstance.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QFile>

#include <time.h>

namespace testchild {

namespace {

// Nanoseconds on the system's monotonic clock. Roles.h names this clock as the one whose instant
// the parent sends, so a value read from the parent can be compared with it directly.
qint64 monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int instanceStart(int &argc, char **argv, const QStringList &args)
{
    // Set before QCoreApplication and the SingleInstance are built, so everything made after it
    // sees the runtime folder given by the test rather than the user's own.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(args[1]));
    QCoreApplication app(argc, argv);
    core::SingleInstance instance(QStringLiteral("TesmarkTest"), args[0]);
    QObject::connect(&instance, &core::SingleInstance::restoreRequested,
                     [] { testsupport::tellParent(QStringLiteral("restored")); });
    testsupport::tellParent(QStringLiteral("ready"));
    // Both starts leave this spin at the same instant.
    const qint64 at = testsupport::lineFromParent(false).toLongLong();
    // A busy wait rather than a sleep, so no scheduler wake-up delay pushes one process's check
    // later than the other's.
    while (monotonicNs() < at) {}
    const bool ended = instance.anotherRunning();
    if (!instance.message().isEmpty())
        testsupport::tellParent(QStringLiteral("message:") + instance.message());
    testsupport::tellParent(ended ? QStringLiteral("second") : QStringLiteral("first"));
    // Only the start that runs stays up, waiting on its input. Meanwhile the second start can send
    // its restore request, and the first answers "restored".
    if (!ended)
        testsupport::lineFromParent(true);
    return 0;
}

} // namespace testchild
