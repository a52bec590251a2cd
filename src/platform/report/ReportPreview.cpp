/*
 * Shows a prepared report one page at a time in a zoomable, scrollable view, with a toolbar and
 * keys for paging, finding text, opening and saving prepared files, exporting PDF, printing and
 * page setup. The shared state is the page index m_current: every way of paging goes through
 * setCurrentPage, which clamps it, and updatePage copies that page's texts into m_pageTexts,
 * points the PageView at them and at the prepared layout, and syncs the page box and total.
 * Printing and export hand lists of page indices to printSheets, and printOn shows any error.
 * Replacing the prepared report or its page setup is followed by updatePage and then a refit of
 * the zoom.
 */
#include "report/ReportPreview.h"

#include "report/PageSetupDialog.h"
#include "report/PageView.h"
#include "report/PageZoom.h"
#include "report/Report.h"
#include "report/ReportFiles.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

ReportPreview::ReportPreview(Report *report, PreparedReport prepared, QWidget *parent)
    : QDialog(parent), m_report(report), m_prepared(std::move(prepared))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 720);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("previewToolBar"));
    // Small icons leave the fixed-width captioned buttons room for their text.
    toolBar->setIconSize(QSize(16, 16));
    // addButton appends to m_toolBar, so this must be set before the first button is made; buttons
    // appear in the order they are added.
    m_toolBar = toolBar;

    m_zoomBox = new QComboBox(toolBar);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    toolBar->addWidget(m_zoomBox);
    QToolButton *zoomIn = addButton("btnZoomIn", QStringLiteral("放大"), QStyle::SP_ArrowUp);
    QToolButton *zoomOut = addButton("btnZoomOut", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
    toolBar->addSeparator();
    QToolButton *first =
        addButton("btnFirst", QStringLiteral("第一页"), QStyle::SP_MediaSkipBackward);
    QToolButton *prev =
        addButton("btnPrior", QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward);
    m_pageBox = new QSpinBox(toolBar);
    m_pageBox->setObjectName(QStringLiteral("spPage"));
    toolBar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(toolBar);
    m_pageTotal->setObjectName(QStringLiteral("lbPageCount"));
    toolBar->addWidget(m_pageTotal);
    QToolButton *next = addButton("btnNext", QStringLiteral("下一页"), QStyle::SP_MediaSeekForward);
    QToolButton *last =
        addButton("btnLast", QStringLiteral("最后一页"), QStyle::SP_MediaSkipForward);
    toolBar->addSeparator();
    QToolButton *findButton =
        addButton("btnFind", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView);
    QToolButton *open =
        addButton("btnOpen", QStringLiteral("打开报表"), QStyle::SP_DialogOpenButton);
    QToolButton *save =
        addButton("btnSave", QStringLiteral("保存报表"), QStyle::SP_DialogSaveButton);
    QToolButton *exportButton =
        addButton("btnExport", QStringLiteral("导出PDF"), QStyle::SP_FileIcon);
    toolBar->addSeparator();
    QToolButton *print = addButton("btnPrint", QStringLiteral("打印"), QStyle::SP_DialogOkButton);
    print->setText(QStringLiteral("打印"));
    print->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    print->setFixedWidth(60);
    QToolButton *setup = addButton("btnPageSetup", QStringLiteral("打印边距设置"),
                                   QStyle::SP_FileDialogDetailedView);
    setup->setText(QStringLiteral("打印边距设置"));
    setup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setup->setFixedWidth(100);
    toolBar->addSeparator();
    QToolButton *closeButton =
        addButton("btnClose", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);

    // The view gets no parent here; setWidget below puts it inside the scroll area.
    m_view = new PageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("previewScroll"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);
    // PageZoom works on the scroll area, the view and the zoom box together; the zoom in and out
    // buttons and zoom()/setZoom only forward to it.
    m_zoom = new PageZoom(m_scroll, m_view, m_zoomBox, this);

    m_printAction = new QAction(QStringLiteral("打印..."), this);
    m_printAction->setObjectName(QStringLiteral("actPrint"));
    m_printAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_printCurrentAction = new QAction(QStringLiteral("打印当前页"), this);
    m_printCurrentAction->setObjectName(QStringLiteral("actPrintCurrent"));
    m_printCurrentAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // Added to the dialog so their shortcuts work anywhere in it, and to the view so they show in
    // its right-click menu.
    addAction(m_printAction);
    addAction(m_printCurrentAction);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addAction(m_printAction);
    m_view->addAction(m_printCurrentAction);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scroll);

    using ui::connectGuarded;
    // The print, setup, find, file and export handlers go through ui::connectGuarded; closing,
    // paging and zooming use plain connections.
    connectGuarded(print, &QToolButton::clicked, this, &ReportPreview::PreviewPrint);
    connectGuarded(m_printAction, &QAction::triggered, this, &ReportPreview::PreviewPrint);
    connectGuarded(m_printCurrentAction, &QAction::triggered, this,
                   &ReportPreview::printCurrentPage);
    connectGuarded(setup, &QToolButton::clicked, this, &ReportPreview::pageSetup);
    connectGuarded(findButton, &QToolButton::clicked, this, &ReportPreview::find);
    connectGuarded(open, &QToolButton::clicked, this, &ReportPreview::openReport);
    connectGuarded(save, &QToolButton::clicked, this, &ReportPreview::saveReport);
    connectGuarded(exportButton, &QToolButton::clicked, this, &ReportPreview::exportPdf);
    connect(closeButton, &QToolButton::clicked, this, &ReportPreview::reject);
    connect(first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(prev, &QToolButton::clicked, this, [this] { setCurrentPage(m_current - 1); });
    connect(next, &QToolButton::clicked, this, [this] { setCurrentPage(m_current + 1); });
    connect(last, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    // The box counts pages from 1 while m_current counts from 0, so box value 3 selects page index
    // 2.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_zoom->zoomIn(); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_zoom->zoomOut(); });

    // Shows page m_current, clamped, and fills the page box before the dialog is shown.
    updatePage();
}

QToolButton *ReportPreview::addButton(const char *name, const QString &tip, int icon)
{
    auto *button = new QToolButton(m_toolBar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    // The icon arrives as an int and is cast back to QStyle::StandardPixmap.
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    m_toolBar->addWidget(button);
    return button;
}

void ReportPreview::setCurrentPage(int page)
{
    // Clamps into the page range: with 5 pages, 7 becomes 4 and -1 becomes 0; with no pages qMax
    // keeps the bound at 0.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    // Returns early only when both the index and the box already agree, so a box out of step with
    // m_current is still resynced.
    if (page == m_current && m_pageBox->value() == page + 1)
        return;
    m_current = page;
    updatePage();
}

void ReportPreview::updatePage()
{
    const int n = pageCount();
    // Clamped again because the page count changes when another prepared file is opened.
    m_current = qBound(0, m_current, qMax(0, n - 1));
    if (n > 0) {
        // The page's texts are kept in a member so the pointer handed to the view stays valid
        // after this returns.
        m_pageTexts = m_prepared.page(m_current);
        m_view->setPage(&m_prepared.layout, &m_pageTexts);
    } else {
        m_view->setPage(nullptr, nullptr);
    }
    // Without the blocker, setValue would emit valueChanged and call setCurrentPage from inside
    // updatePage.
    const QSignalBlocker block(m_pageBox);
    // A report with no pages gives the range 0 to 0, so the box shows 0 rather than 1.
    m_pageBox->setRange(n > 0 ? 1 : 0, n);
    m_pageBox->setValue(n > 0 ? m_current + 1 : 0);
    m_pageTotal->setText(QStringLiteral(" / %1 ").arg(n));
}

double ReportPreview::zoom() const { return m_zoom->zoom(); }

void ReportPreview::setZoom(double zoom) { m_zoom->setZoom(zoom); }

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: setCurrentPage(m_current + 1); return;
    case Qt::Key_PageUp: setCurrentPage(m_current - 1); return;
    case Qt::Key_Home: setCurrentPage(0); return;
    case Qt::Key_End: setCurrentPage(pageCount() - 1); return;
    // Keys other than the four paging keys go to QDialog, so Esc and the dialog's default handling
    // still work.
    default: QDialog::keyPressEvent(event);
    }
}

void ReportPreview::printOn(const QVector<int> &sheets, const PrintTarget &target)
{
    QString error;
    if (!report::printSheets(m_prepared, sheets, target, &error))
        ui::showMessage(error, this);
}

void ReportPreview::PreviewPrint()
{
    PrintChoice choice;
    // The dialog starts from the report's current print target.
    choice.target = m_report->printTarget();
    if (!askPrintChoice(choice, m_current, pageCount(), this))
        return;
    // A PDF file is a one-off; a printer stays the current printer.
    if (choice.target.outputFile.isEmpty())
        m_report->setPrintTarget(choice.target);
    // The report's print hook, when set, runs after the choice is made and before any sheet is
    // printed.
    if (m_report->printHook())
        m_report->printHook()();
    QVector<int> pages;
    QString error;
    selectPages(choice, m_current, pageCount(), &pages, &error);
    // printSequence turns the chosen pages, copies, collation and reverse order into the list of
    // sheets printed.
    printOn(printSequence(pages, choice.copies, choice.collate, choice.reverse), choice.target);
    m_view->update();
}

void ReportPreview::printCurrentPage()
{
    // An empty report prints nothing and shows no message.
    if (pageCount() == 0)
        return;
    const PrintTarget target = m_report->printTarget();
    // A null target means there is no printer to print the current page on, so the user is told
    // instead.
    if (target.isNull()) {
        ui::showMessage(QStringLiteral("没有安装打印机。"), this);
        return;
    }
    printOn({m_current}, target);
}

void ReportPreview::pageSetup()
{
    // The dialog starts from the prepared layout's page, not from the template held by the Report.
    PageSetupDialog dialog(m_prepared.layout.page, this);
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return;
    // Every prepared page comes from the one template page.
    m_prepared.layout.page = dialog.pageSetup();
    // The page is redrawn and the zoom refitted because the new setup can change the paper size.
    updatePage();
    m_zoom->refit();
}

void ReportPreview::find()
{
    bool ok = false;
    // The field starts with the last search text.
    const QString needle =
        ui::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："), m_lastFind, &ok);
    // Cancelling or an empty entry leaves m_lastFind and the page unchanged.
    if (!ok || needle.isEmpty())
        return;
    m_lastFind = needle;
    // Searching starts at the page after the current one, so pressing find again with the same
    // text moves on: from page index 2 it searches from 3.
    const int page = m_prepared.findText(needle, m_current + 1);
    if (page < 0) {
        ui::showMessage(QStringLiteral("没有找到“%1”。").arg(needle), this);
        return;
    }
    setCurrentPage(page);
}

bool ReportPreview::exportPdfFile(const QString &file)
{
    // Collects every page index from 0 to pageCount() - 1 in order.
    QVector<int> all;
    for (int p = 0; p < pageCount(); ++p)
        all.append(p);
    QString error;
    // The target carries an empty string and the chosen file name instead of the report's printer.
    if (!report::printSheets(m_prepared, all, {QString(), file}, &error)) {
        ui::showMessage(error, this);
        return false;
    }
    return true;
}

void ReportPreview::exportPdf()
{
    // The default name comes from the report file's complete base name: "sales.v2.rpt" gives
    // "sales.v2.pdf".
    const QString base = QFileInfo(m_report->fileName()).completeBaseName();
    const QString file =
        askSaveFileName(this, QStringLiteral("导出PDF"), base + QStringLiteral(".pdf"),
                        QStringLiteral("PDF文件(*.pdf)"), "pdf");
    if (!file.isEmpty())
        exportPdfFile(file);
}

bool ReportPreview::savePreparedFile(const QString &file)
{
    QString error;
    // The whole prepared report is serialised and written to the chosen file; on failure the file
    // name and reason are shown and false is returned.
    if (!writeFileAtomically(file, writePreparedReport(m_prepared), &error)) {
        ui::showMessage(QStringLiteral("无法保存“%1”：%2").arg(file, error), this);
        return false;
    }
    return true;
}

void ReportPreview::saveReport()
{
    const QString base = QFileInfo(m_report->fileName()).completeBaseName();
    const QString file =
        askSaveFileName(this, QStringLiteral("保存报表"), base + QStringLiteral(".rmp"),
                        QStringLiteral("报表文件(*.rmp)"), "rmp");
    if (!file.isEmpty())
        savePreparedFile(file);
}

bool ReportPreview::openPreparedFile(const QString &file)
{
    PreparedReport r;
    // Parses into a local object, capped at limits::maxPreparedBytes, so a read or parse failure
    // leaves m_prepared and the shown page as they were.
    const LoadResult result = readFileAs(file, limits::maxPreparedBytes, &readPreparedReport, &r);
    if (!result.ok()) {
        ui::showMessage(QStringLiteral("无法打开报表“%1”：%2").arg(file, result.reason()), this);
        return false;
    }
    m_prepared = std::move(r);
    // A newly opened report starts at its first page and is refitted, since its paper may differ.
    m_current = 0;
    updatePage();
    m_zoom->refit();
    return true;
}

void ReportPreview::openReport()
{
    // The dialog accepts only an existing file; an empty name means it was cancelled.
    const QString file =
        askOpenFileName(this, QStringLiteral("打开报表"), QStringLiteral("报表文件(*.rmp)"));
    if (!file.isEmpty())
        openPreparedFile(file);
}

} // namespace report
