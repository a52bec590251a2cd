#include "ui/AppSetup.h"

#include "core/AppSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void setupApplication()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without TZ the C library reads the zone file again for every local
    // date it converts; a batch print converts hundreds of thousands.
    if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    core::installFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    auto *tr = new QTranslator(qApp);
    if (tr->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(tr);
    else
        delete tr;
}

} // namespace ui
