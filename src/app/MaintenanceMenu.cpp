// The main menu's maintenance commands: backup and initialisation.
#include "app/TFormmain.h"

namespace app {

void TFormmain::s_czyglClick() {}

void TFormmain::s_cshClick() {}

} // namespace app
