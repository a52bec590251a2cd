/*
 * Asks the user for a file to open or save, and reads a file only up to a size cap, reporting a
 * file that cannot be opened through LoadResult with its path attached.
 */
#include "report/ReportFiles.h"

#include "ui/Dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace report {

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &defaultName,
                        const QString &filter, const char *suffix)
{
    QString file = ui::getSaveFileName(parent, caption, QString(), defaultName, filter);
    // The suffix is added only when the chosen name has none: "sales" with suffix "pdf" becomes
    // "sales.pdf", while "sales.txt" is kept as typed.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + QLatin1String(suffix);
    return file;
}

LoadResult readFileCapped(const QString &path, qint64 limit, QByteArray *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LoadResult result = LoadResult::failed(LoadResult::Unreadable, f.errorString());
        result.file = path;
        return result;
    }
    *bytes = f.read(limit + 1);
    return {};
}

} // namespace report
