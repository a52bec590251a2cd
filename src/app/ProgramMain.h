#pragma once
// The program's main block: start-up in its order, the message loop and
// the shutdown that writes the settings.
#include "app/Terminate.h"
#include "app/Wiring.h"

#include <QString>

#include <memory>

namespace app {

class TFormmain;
class TGlobal;
class Tdbhouse;
class TFormlogin;

// The objects of one run, in the order they come into being.
class Program {
public:
    // Without wiring the main window is a bare frame.
    explicit Program(Wiring wiring = {});
    ~Program();

    // Settings, title, main window (creation handler), data module, the
    // wiring's pages, login dialog.
    void start();
    // Shows the main window (its show handler runs the login).
    void show();
    // After the message loop: writes the settings. Throws core::AppError when
    // they cannot be written.
    void finish();

    TGlobal *global() const { return m_global.get(); }
    TFormmain *mainWindow() const { return m_main.get(); }
    Tdbhouse *dbhouse() const { return m_dbhouse.get(); }
    TFormlogin *login() const { return m_login.get(); }

private:
    Wiring m_wiring;
    std::unique_ptr<TGlobal> m_global;
    std::unique_ptr<TFormmain> m_main;
    std::unique_ptr<Tdbhouse> m_dbhouse;
    std::unique_ptr<TFormlogin> m_login;
};

// The whole run; returns the exit code.
int ProgramMain(int &argc, char **argv, Wiring wiring);

TFormlogin *loginDialog();

} // namespace app
