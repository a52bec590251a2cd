#include "report/Report.h"

#include "report/ReportDesigner.h"
#include "report/ReportFiles.h"
#include "report/ReportPreview.h"
#include "report/ReportRender.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QFileInfo>
#include <QWidget>

namespace report {

Report::Report(QObject *parent) : QObject(parent) { initFonts(); }

bool Report::LoadReportFile(const QString &path)
{
    QString file = path;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".rmf");
    const QFileInfo info(file);
    if (!info.exists() || info.isDir())
        return false;
    QByteArray bytes;
    QString error;
    if (!readFileCapped(file, limits::maxFileBytes, &bytes, &error))
        throw ui::AppError(QStringLiteral("无法打开文件“%1”：%2").arg(file, error));
    ReportTemplate t;
    const ReadResult result = readTemplate(bytes, &t);
    m_fileName = file;
    if (result.ok()) {
        m_template = t;
        return true;
    }
    m_template = ReportTemplate();
    const QString name = info.fileName();
    const QString text = result.status == ReadStatus::NewerVersion
        ? QStringLiteral("“%1”是更新版本的报表模板，本程序不能读取。").arg(name)
        : QStringLiteral("“%1”不是有效的报表模板文件（%2）。").arg(name, result.error);
    ui::messageBox(text, QString::fromLatin1(ui::appTitle()), QMessageBox::Warning,
                   QMessageBox::Ok, ownerWidget());
    return true;
}

bool Report::SaveReportFile(const QString &path, QString *error)
{
    if (!saveTemplateFile(m_template, path, error))
        return false;
    m_fileName = path;
    return true;
}

void Report::ShowReportPreview(QWidget *parent)
{
    ReportPreview preview(this, PrepareReport(), parent ? parent : ownerWidget());
    ui::execDialog(&preview);
}

void Report::OpenReportDesigner()
{
    ReportDesigner designer(this, ownerWidget());
    ui::execDialog(&designer);
}

PrintTarget Report::printTarget() const
{
    if (!m_target.isNull())
        return m_target;
    return {defaultPrinterName(), QString()};
}

QWidget *Report::ownerWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

} // namespace report
