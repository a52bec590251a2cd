#pragma once
// The report component: holds one template bound to its file, reads the
// rows of a data set, and offers the preview and the designer.
#include "report/LoadResult.h"
#include "report/PreparedReport.h"
#include "report/ReportDataSet.h"
#include "report/ReportPrint.h"
#include "report/ReportTemplate.h"

#include <QMap>
#include <QObject>
#include <functional>

class QWidget;

namespace report {

// What the program tells the designer about its data, which the engine
// does not know by itself.
struct DesignAids {
    // A caption for each column, by column name (case-blind).
    QMap<QString, QString> captions;
    // Rows the designer's preview shows while the data set has none.
    MemoryDataSet sampleRows;
};

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);

    // Reads a template file; ".rmf" is added to a name without extension
    // (the result's file). The report takes it only when it is a template
    // of ours; otherwise the report stays as it was, and the result says
    // why. Shows nothing and throws nothing: the caller decides what the
    // user sees.
    LoadResult LoadReportFile(const QString &path);
    // Drops the template for an empty one bound to fileName, which the
    // designer starts afresh and saves there.
    void startNewReport(const QString &fileName);
    // One page per row of the data set (opened when closed), made as it is
    // shown or printed, in the modal preview; the data set keeps its rows
    // until the preview closes.
    void ShowReportPreview(QWidget *parent = nullptr);
    // The modal preview of pages prepared elsewhere; note, when given, is
    // added to its title.
    void showPreview(PreparedReport prepared, QWidget *parent, const QString &note = {});
    // The modal designer on the loaded template.
    void OpenReportDesigner(const DesignAids &aids = {});

    void setDataSet(ReportDataSet *data) { m_data = data; }
    ReportDataSet *dataSet() const { return m_data; }

    // Supplied by the program: runs once per confirmed print dialog, after
    // the dialog and before any page goes out. An error it throws stops
    // the print.
    void setPrintHook(std::function<void()> hook) { m_printHook = std::move(hook); }
    const std::function<void()> &printHook() const { return m_printHook; }

    QString fileName() const { return m_fileName; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    ReportTemplate &reportTemplate() { return m_template; }
    void setReportTemplate(const ReportTemplate &t) { m_template = t; }
    // Writes the template to path and binds the report to it.
    bool saveReportFile(const QString &path, QString *error);

    // Every page of the data set, held.
    PreparedReport prepare() const { return prepareReport(m_template, m_data); }

    // Where "print current page" goes: the printer last chosen in the
    // print dialog, else the system's default printer.
    PrintTarget printTarget() const;
    void setPrintTarget(const PrintTarget &target) { m_target = target; }

    // The window the preview and the designer open over.
    QWidget *ownerWidget() const;

private:
    ReportTemplate m_template;
    QString m_fileName;
    ReportDataSet *m_data = nullptr;
    std::function<void()> m_printHook;
    PrintTarget m_target;
};

} // namespace report
