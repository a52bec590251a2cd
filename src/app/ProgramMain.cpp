/*
 * Runs the program: ProgramMain turns core dumps off, creates the application object, whose notify
 * hands any escaped error to ui::runGuarded, then builds a Program. start creates the settings
 * object, main window, data module and login dialog in that order, installs the wiring and
 * publishes them through the global setters; show maximises the main window, and the event loop
 * runs unless an end was already requested. finish then writes the settings unless they are left
 * alone, and the Program's destructor frees its objects and clears the globals it set.
 */
#include "app/ProgramMain.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/LoginWindow.h"
#include "app/TFormmain.h"
#include "controls/FormWait.h"
#include "core/AppSetup.h"
#include "ui/AppSetup.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QApplication>

namespace app {

namespace {
// Set by start and cleared by the destructor only while it still points at that Program's dialog;
// loginDialog returns it.
TFormlogin *g_login = nullptr;

// The application object: an error that no handler caught ends the event,
// is shown, and the program keeps running.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        bool result = false;
        // When the handler throws, result stays false, so the event counts as not handled.
        ui::runGuarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};
} // namespace

TFormlogin *loginDialog() { return g_login; }

Program::Program(Wiring wiring) : m_wiring(std::move(wiring)) {}

// Frees the login dialog, main window and data module in that order; each global is cleared only
// while it still points at this Program's object.
Program::~Program()
{
    if (g_login == m_login.get())
        g_login = nullptr;
    m_login.reset();
    m_main.reset();
    m_dbhouse.reset();
    if (global() == m_global.get())
        setGlobal(nullptr);
}

void Program::start()
{
    m_global = std::make_unique<TGlobal>();
    setGlobal(m_global.get());
    QApplication::setApplicationName(QString::fromLatin1(ui::appTitle()));
    showDatabaseWaits();
    showLongWork();
    m_main = std::make_unique<TFormmain>();
    m_dbhouse = std::make_unique<Tdbhouse>();
    setDbhouse(m_dbhouse.get());
    m_main->install(std::move(m_wiring));
    m_login = std::make_unique<TFormlogin>();
    g_login = m_login.get();
    m_main->setLoginDialog(m_login.get());
}

void Program::show() { m_main->showMaximized(); }

void Program::finish()
{
    if (m_global && !settingsFileLeftAlone())
        m_global->SaveSettings();
}

int ProgramMain(int &argc, char **argv, Wiring wiring)
{
    // Before anything holds a key or a password.
    if (!core::disableCoreDumps())
        qWarning("Tesmark: core dumps could not be turned off");
    Application a(argc, argv);
    ui::setupApplication();
    int code = 0;
    {
        Program program(std::move(wiring));
        ui::runGuarded([&] { program.start(); });
        // When start threw before the main window existed, nothing is shown and the loop never
        // runs, but finish still runs.
        if (program.mainWindow()) {
            program.show();
            // The main window's show handler runs the login, and a login ended with its exit
            // button requests termination, so the loop is skipped.
            if (!terminateRequested())
                a.exec();
        }
        try {
            // Outside the loop and outside runGuarded, so its error can only be caught here.
            program.finish();
        } catch (const std::exception &e) {
            // Nothing catches this any more: the platform's box, exit code 1.
            ui::messageBox(core::errorText(e), QStringLiteral("Application Error"),
                           QMessageBox::Critical);
            code = 1;
        }
    }
    return code;
}

} // namespace app
