/*
 * Implements the report component: it loads, starts and saves the template it holds, and opens the
 * preview and the designer over its parent widget. LoadReportFile reads into a local template and
 * replaces m_template and m_fileName only when the read succeeds. ShowReportPreview streams pages
 * from the bound data set and hands them to showPreview, which runs a modal ReportPreview. The
 * designer and the preview both work on this object.
 */
#include "report/Report.h"

#include "report/ReportDesigner.h"
#include "report/ReportFiles.h"
#include "report/ReportPreview.h"
#include "report/ReportRender.h"
#include "ui/Dialogs.h"

#include <QFileInfo>
#include <QWidget>

namespace report {

Report::Report(QObject *parent) : QObject(parent) { initFonts(); }

LoadResult Report::LoadReportFile(const QString &path)
{
    QString file = path;
    // A name with no suffix gets ".rmf": "orders" becomes "orders.rmf", while "orders.bak" is
    // tried as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".rmf");
    const QFileInfo info(file);
    // A missing file or a directory gives Missing, with the resolved name in the result's file,
    // before any read.
    if (!info.exists() || info.isDir()) {
        LoadResult missing = LoadResult::failed(LoadResult::Missing, QString());
        missing.file = file;
        return missing;
    }
    ReportTemplate t;
    // The file is read into a local template, so a failed read leaves the held template and its
    // file name as they were.
    const LoadResult result = readFileAs(file, limits::maxFileBytes, &readTemplate, &t);
    if (result.ok()) {
        m_template = t;
        m_fileName = file;
    }
    return result;
}

void Report::startNewReport(const QString &fileName)
{
    m_template = ReportTemplate();
    m_fileName = fileName;
}

bool Report::saveReportFile(const QString &path, QString *error)
{
    // The file name is rebound only after a successful write.
    if (!saveTemplateFile(m_template, path, error))
        return false;
    m_fileName = path;
    return true;
}

void Report::ShowReportPreview(QWidget *parent)
{
    // The data set keeps its rows while the preview is open: its pages are
    // made as they are shown and printed, however many there are.
    showPreview(streamReport(m_template, m_data), parent);
}

void Report::showPreview(PreparedReport prepared, QWidget *parent, const QString &note)
{
    // Without a parent, the preview opens over ownerWidget(), which is null when the report's
    // QObject parent is not a widget.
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
    // A target set earlier wins; otherwise a fresh target names the system's default printer.
    if (!m_target.isNull())
        return m_target;
    PrintTarget target;
    target.printerName = defaultPrinterName();
    return target;
}

QWidget *Report::ownerWidget() const { return qobject_cast<QWidget *>(parent()); }

} // namespace report
