// A marking of the staged waybills that stops half-way, to be killed there.
#include "Roles.h"

#include "app/DataModule.h"
#include "core/AppConfig.h"
#include "print/PrintCommands.h"
#include "print/Staging.h"
#include "support/ChildProcess.h"
#include "support/TestApp.h"

#include <sqlite3.h>
#include <unistd.h>

namespace testchild {

namespace {

constexpr int kKillAfter = 5000;

int g_updates = 0;

void pauseDuringMarking(void *, int, const char *, const char *table, sqlite3_int64)
{
    if (qstrcmp(table, "tb_ddb") != 0 || ++g_updates != kKillAfter)
        return;
    testsupport::tellParent(QStringLiteral("marking"));
    for (;;)
        pause();
}

} // namespace

int markUntilKilled(int &argc, char **argv, const QStringList &args)
{
    testsupport::prepareEnvironment();
    testsupport::TestApp app(argc, argv);
    app::Tdbhouse d;
    app::setDbhouse(&d);
    d.adoacccon.setDatabase(args[0], core::defaultDatabaseKey());
    d.adoacccon.open();
    // A small page cache: changed pages reach the file before the commit.
    d.adoacccon.execScript(QStringLiteral("PRAGMA cache_size = 10"));
    sqlite3_update_hook(d.adoacccon.handle(), pauseDuringMarking, nullptr);
    app::setSql(d.qkdst, {QLatin1String(print::StagedRowsInOrderSql)});
    d.qkdst.open();
    app::state().PrintCourierName = QStringLiteral("中通速递");
    print::MarkWaybillsPrinted(app::state().PrintCourierName);
    testsupport::tellParent(QStringLiteral("failed:the marking ended before the kill"));
    return 1;
}

} // namespace testchild
