#include "print/Wiring.h"

#include "app/TFormmain.h"
#include "entry/EntryWiring.h"
#include "print/PrintPart.h"

namespace print {

void installPages(app::TFormmain &main)
{
    // The entry part first: the print part connects its page buttons.
    entry::installEntry(main);
    installPrint(main);
}

} // namespace print
