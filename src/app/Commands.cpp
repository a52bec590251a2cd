/*
 * Keeps one shared Commands table; the print runs only when set.
 */
#include "app/Commands.h"

namespace app {

Commands &commands()
{
    static Commands c;
    return c;
}

void AutoPrintDefaultCourier()
{
    if (commands().AutoPrintDefaultCourier)
        commands().AutoPrintDefaultCourier();
}

} // namespace app
