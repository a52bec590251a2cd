#pragma once
// The modal preview: prepared pages drawn as they print, with zoom, page
// navigation, find, open and save of prepared reports, PDF export, page
// setup and the print commands.
#include "report/PreparedReport.h"
#include "report/ReportPrint.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace report {

class Report;
class PageView;
class PageZoom;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(Report *report, PreparedReport prepared, QWidget *parent = nullptr);

    const PreparedReport &prepared() const { return m_prepared; }
    int pageCount() const { return m_prepared.pageCount(); }
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);

    // The print command: the print dialog, then the report's print hook,
    // then the pages chosen in the dialog.
    void PreviewPrint();
    // The current page on the current printer, one copy, no dialog and no
    // hook.
    void printCurrentPage();
    void pageSetup();
    void find();
    void exportPdf();
    void saveReport();
    void openReport();

    bool exportPdfFile(const QString &file);
    bool savePreparedFile(const QString &file);
    bool openPreparedFile(const QString &file);

    // 1.0 is 100 %.
    double zoom() const;
    void setZoom(double zoom);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QToolButton *addButton(const char *name, const QString &tip, int icon);
    void updatePage();
    void printOn(const QVector<int> &sheets, const PrintTarget &target);

    Report *m_report;
    PreparedReport m_prepared;
    int m_current = 0;
    QStringList m_pageTexts; // of the page shown

    QString m_lastFind;

    QToolBar *m_toolBar;
    QComboBox *m_zoomBox;
    QSpinBox *m_pageBox;
    QLabel *m_pageTotal;
    QScrollArea *m_scroll;
    PageView *m_view;
    PageZoom *m_zoom;
    QAction *m_printAction, *m_printCurrentAction;
};

} // namespace report
