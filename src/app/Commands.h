#pragma once
// Commands that one part of the program runs and a later part supplies:
// the entry page's save-new ends with the automatic print of the default
// courier, which belongs to the print part.
#include <functional>

namespace app {

struct Commands {
    // Prints the list's current waybill on the default courier's form when
    // the default courier is one of the couriers; does nothing otherwise.
    std::function<void()> AutoPrintDefaultCourier;
};

Commands &commands();

// Runs the automatic print when the print part has supplied it.
void AutoPrintDefaultCourier();

} // namespace app
