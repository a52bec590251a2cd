// A start of the program on a given program folder, by the user that runs
// this process.
#include "Roles.h"

#include "app/ProgramMain.h"
#include "app/Wiring.h"
#include "core/AppConfig.h"
#include "core/AppError.h"
#include "support/ChildProcess.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "ui/MsgBox.h"

namespace testchild {

int startAsAnotherUser(int &argc, char **argv, const QStringList &args)
{
    testsupport::prepareEnvironment();
    testsupport::TestApp app(argc, argv);
    // Every message box is forwarded as "message:<text>" and answered Ok at once, so the start
    // never waits on a box nobody can click.
    ui::setMsgHook([](const ui::MsgCall &c) {
        testsupport::tellParent(QStringLiteral("message:") + c.text);
        return QMessageBox::Ok;
    });
    // The program folder and file name are set before the program starts below, so it starts on
    // the folder given by the test.
    core::setProgramDir(args[0]);
    core::setProgramFileName(QStringLiteral("tesmark"));
    {
        const auto program = testsupport::startProgram({});
        testsupport::DialogAnswers answers;
        program->show();
        try {
            program->finish();
        } catch (const std::exception &e) {
            testsupport::tellParent(QStringLiteral("message:") + core::errorText(e));
        }
    }
    ui::setMsgHook(nullptr);
    testsupport::tellParent(QStringLiteral("done"));
    return 0;
}

} // namespace testchild
