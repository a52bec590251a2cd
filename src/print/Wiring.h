#pragma once
// The one place where the entry and print parts are plugged into the main
// window: fills every slot of app::Wiring.
#include "app/Wiring.h"

namespace print {

app::Wiring wiring();

} // namespace print
