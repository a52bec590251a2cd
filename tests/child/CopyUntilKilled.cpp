// A copy by another process, stopped once it is whole under its temporary
// name, as a backup is when it checks the copy.
#include "Roles.h"

#include "core/SafeFile.h"
#include "support/ChildProcess.h"

#include <unistd.h>

namespace testchild {

int copyUntilKilled(int &, char **, const QStringList &args)
{
    QString error;
    core::copyFileSafely(args[0], args[1], &error, 0600, [](const QString &temporary, QString *) {
        testsupport::tellParent(QStringLiteral("written:") + temporary);
        for (;;)
            pause();
        return false;
    });
    testsupport::tellParent(QStringLiteral("failed:the copy ended before the kill: ") + error);
    return 1;
}

} // namespace testchild
