#pragma once
// Builds the entry part's pages (the general entry page, the query page)
// and commands into the main window and sets the frame's hooks.
namespace app {
class TFormmain;
}

namespace entry {

void installEntry(app::TFormmain &main);

} // namespace entry
