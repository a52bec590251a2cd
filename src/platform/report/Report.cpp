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

TemplateLoad Report::ReadReportFile(const QString &path)
{
    TemplateLoad load;
    load.file = path;
    if (QFileInfo(load.file).suffix().isEmpty())
        load.file += QStringLiteral(".rmf");
    const QFileInfo info(load.file);
    if (!info.exists() || info.isDir())
        return load;
    QByteArray bytes;
    QString error;
    if (!readFileCapped(load.file, limits::maxFileBytes, &bytes, &error)) {
        load.status = TemplateLoad::Unreadable;
        load.message = QStringLiteral("无法打开文件“%1”：%2").arg(load.file, error);
        return load;
    }
    ReportTemplate t;
    const ReadResult result = readTemplate(bytes, &t);
    if (result.ok()) {
        m_template = t;
        m_fileName = load.file;
        load.status = TemplateLoad::Loaded;
        return load;
    }
    const QString name = info.fileName();
    load.status = TemplateLoad::Refused;
    load.message = result.status == ReadStatus::NewerVersion
        ? QStringLiteral("“%1”是更新版本的报表模板，本程序不能读取。").arg(name)
        : QStringLiteral("“%1”不是有效的报表模板文件（%2）。").arg(name, result.error);
    return load;
}

bool Report::LoadReportFile(const QString &path)
{
    const TemplateLoad load = ReadReportFile(path);
    switch (load.status) {
    case TemplateLoad::Loaded:
        return true;
    case TemplateLoad::Missing:
        return false;
    case TemplateLoad::Unreadable:
        throw ui::AppError(load.message);
    case TemplateLoad::Refused:
        break;
    }
    // The designer starts a new template under that name.
    m_template = ReportTemplate();
    m_fileName = load.file;
    ui::messageBox(load.message, QString::fromLatin1(ui::appTitle()), QMessageBox::Warning,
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

void Report::ShowReportPreview(QWidget *parent) { showPreview(PrepareReport(), parent); }

void Report::showPreview(PreparedReport prepared, QWidget *parent, const QString &note)
{
    ReportPreview preview(this, std::move(prepared), parent ? parent : ownerWidget());
    if (!note.isEmpty())
        preview.setWindowTitle(preview.windowTitle() + QStringLiteral("（%1）").arg(note));
    ui::execDialog(&preview);
}

void Report::OpenReportDesigner(const DesignAids &aids)
{
    ReportDesigner designer(this, ownerWidget(), aids);
    ui::execDialog(&designer);
}

PrintTarget Report::printTarget() const
{
    if (!m_target.isNull())
        return m_target;
    PrintTarget target;
    target.printerName = defaultPrinterName();
    return target;
}

QWidget *Report::ownerWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

} // namespace report
