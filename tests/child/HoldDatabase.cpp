// Another program that holds the database file until released.
#include "Roles.h"

#include "core/AppConfig.h"
#include "db/Connection.h"
#include "support/ChildProcess.h"

namespace testchild {

int holdDatabase(int &, char **, const QStringList &args)
{
    db::Connection c;
    c.setDatabase(args[0], core::defaultDatabaseKey());
    c.open();
    c.execScript(QStringLiteral("BEGIN EXCLUSIVE"));
    testsupport::tellParent(QStringLiteral("held"));
    if (testsupport::lineFromParent() == "release") {
        c.execScript(QStringLiteral("ROLLBACK"));
        testsupport::tellParent(QStringLiteral("released"));
        // After "released" the child waits for one more line, or for its input to end, before it
        // returns, so the parent decides when the process goes away.
        testsupport::lineFromParent();
    }
    return 0;
}

} // namespace testchild
