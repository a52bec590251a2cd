#pragma once
// Fills the main window with the pages and commands of the entry and
// print parts and connects them to the frame.
namespace app {
class TFormmain;
}

namespace print {

void installPages(app::TFormmain &main);

} // namespace print
