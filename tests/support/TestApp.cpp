#include "support/TestApp.h"

#include "ui/AppSetup.h"

#include <QDir>
#include <QtGlobal>

#include <cstdlib>

namespace testsupport {

void prepareEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of this test program's own, so that test programs
    // running side by side never meet each other's single-instance socket.
    char tmpl[] = "/tmp/tesmark-test-XXXXXX";
    if (char *d = mkdtemp(tmpl))
        qputenv("XDG_RUNTIME_DIR", d);
}

TestApp::~TestApp()
{
    // The runtime folder made for this test program.
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.startsWith(QLatin1String("/tmp/tesmark-test-")))
        QDir(dir).removeRecursively();
}

TestApp::TestApp(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tesmark"));
    ui::setupApplication();
}

} // namespace testsupport
