#include "print/Wiring.h"

#include "app/TFormmain.h"
#include "entry/EntryWiring.h"

namespace print {

void installPages(app::TFormmain &main)
{
    entry::installEntry(main);
}

} // namespace print
