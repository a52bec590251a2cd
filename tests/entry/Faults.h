#pragma once
// A statement that fails in the middle of a command, as on a full disk: a
// trigger of the test's database that raises on the event it names. RAISE
// (FAIL) keeps what the failing statement changed before it, so a command
// that is not all-or-nothing shows its half-done work.
#include "app/DataModule.h"
#include "db/Query.h"

#include <QString>

namespace testsupport {

class InjectedFault {
public:
    // when: the trigger's event and condition, such as
    // "BEFORE INSERT ON tb_shrxxb" or "BEFORE UPDATE ON tb_ddb WHEN old.iid = 7".
    explicit InjectedFault(const QString &when)
    {
        app::dbhouse()->adoacccon.execScript(
            "CREATE TRIGGER injected_fault " + when
            + " BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END");
    }
    ~InjectedFault() { remove(); }
    // The disk has room again.
    void remove() { app::dbhouse()->adoacccon.execScript("DROP TRIGGER IF EXISTS injected_fault"); }

    static QString message() { return QStringLiteral("database or disk is full"); }
};

// PRAGMA integrity_check of the program's database says ok.
inline bool integrityOk()
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(QStringLiteral("PRAGMA integrity_check"));
    q.open();
    return q.recordCount() == 1 && q.field(0).asString() == QLatin1String("ok");
}

} // namespace testsupport
