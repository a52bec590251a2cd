// Writes the default print template of each courier form into a folder:
//   gentemplates data/report
// The forms' layout is in CourierForms.h; which columns a template shows
// follows the courier table's column set.
#include "CourierForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: gentemplates <folder>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "cannot make " << dir.path() << "\n";
        return 1;
    }
    for (const print::CourierProfile &courier : print::courierTable()) {
        const gentemplates::CourierForm *form = gentemplates::formOf(courier);
        if (!form) {
            err << "no form for " << courier.templatePath() << "\n";
            return 1;
        }
        const QString path = dir.filePath(QLatin1String(form->file) + QStringLiteral(".rmf"));
        QString error;
        if (!report::saveTemplateFile(gentemplates::buildTemplate(*form, courier.singleSet), path,
                                      &error)) {
            err << path << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}
