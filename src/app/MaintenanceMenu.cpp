// The main menu's maintenance commands: backup and initialisation.
#include "app/TFormmain.h"

#include "app/BackupWindow.h"
#include "app/DataModule.h"
#include "app/InitWindow.h"
#include "ui/Dialogs.h"

#include <memory>

namespace app {

void TFormmain::s_czyglClick()
{
    // The backup window reopens the connection and the list only while
    // this flag says it came from here.
    state().BackupFromMainMenu = true;
    struct ClearFlag {
        ~ClearFlag() { state().BackupFromMainMenu = false; }
    };
    std::unique_ptr<TFormxtbf> form;
    // Declared after the window: the flag is cleared before it is freed,
    // also when an error escapes.
    ClearFlag clear;
    form = std::make_unique<TFormxtbf>(this);
    ui::execDialog(form.get());
}

void TFormmain::s_cshClick()
{
    std::unique_ptr<TFormxtcsh> form = std::make_unique<TFormxtcsh>(this);
    ui::execDialog(form.get());
}

} // namespace app
