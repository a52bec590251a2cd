// The test child program: a second process that fault tests start in one
// role (tests/support/ChildProcess.h), named by the first argument.
#include "Roles.h"

#include "core/AppError.h"
#include "support/ChildProcess.h"

#include <cstdio>
#include <exception>

namespace {

// One row per role: the name expected in argv[1], the exact number of arguments that must follow
// it, and the function that runs the role.
struct Role {
    const char *name;
    int argCount;
    int (*run)(int &, char **, const QStringList &);
};

// clang-format off
const Role kRoles[] = {
    {"hold-database",         1, testchild::holdDatabase},
    {"instance-start",        2, testchild::instanceStart},
    {"mark-until-killed",     1, testchild::markUntilKilled},
    {"copy-until-killed",     2, testchild::copyUntilKilled},
    {"start-as-another-user", 1, testchild::startAsAnotherUser},
};
// clang-format on

} // namespace

int main(int argc, char **argv)
{
    // args starts at argv[2], so args[0] is the role's first own argument and the role name itself
    // is left out.
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (const Role &role : kRoles) {
        if (argc < 2 || qstrcmp(argv[1], role.name) != 0)
            continue;
        // A known name with the wrong argument count ends the search. Control falls to the usage
        // line and the exit code is 2.
        if (args.size() != role.argCount)
            break;
        // A std::exception that escapes a role is sent to the parent as "failed:<text>" with exit
        // code 1, so the test reads the reason instead of seeing a bare crash.
        try {
            return role.run(argc, argv, args);
        } catch (const std::exception &e) {
            testsupport::tellParent(QStringLiteral("failed:") + core::errorText(e));
            return 1;
        }
    }
    // Reached when there is no role name, the name is unknown, or the argument count is wrong.
    std::fprintf(stderr, "usage: %s <role> <arguments>; no such role or wrong arguments\n",
                 argv[0]);
    return 2;
}
