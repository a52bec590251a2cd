#include "entry/EntryWiring.h"

#include "app/TFormmain.h"

namespace entry {

void installEntry(app::TFormmain &main)
{
    Q_UNUSED(main);
}

} // namespace entry
