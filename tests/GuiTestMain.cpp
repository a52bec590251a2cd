// Test entry of the programs that must run without widgets: an offscreen
// QGuiApplication and no QApplication, so that a widget made anywhere
// stops the test.
#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tesmark"));
    // Dates and numbers as the program shows them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return RUN_ALL_TESTS();
}
