#include "print/PrintCommands.h"

#include "print/PrintPart.h"
#include "print/Staging.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/TFormmain.h"
#include "controls/FormWait.h"
#include "core/AppConfig.h"
#include "report/Report.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "waybill/Marking.h"

#include <QAction>
#include <QFileInfo>

namespace print {

namespace {

// Runs body, then closing however body ends; an error of body is passed
// on after the closing step.
template <typename Body, typename Closing>
void withClosingStep(Body body, Closing closing)
{
    try {
        body();
    } catch (...) {
        closing();
        throw;
    }
    closing();
}

// Loops over more rows than this show their count in the wait window.
constexpr int ProgressFrom = 2000;

bool listHasRows()
{
    const db::Query &list = app::dbhouse()->qalldd;
    return list.isOpen() && !list.isEmpty();
}

// The print hook belongs to the print commands' previews only: a preview
// opened from the designer must not stamp waybills.
class MarkingWhilePreviewed {
public:
    MarkingWhilePreviewed(report::Report *r, const QString &courierName) : m_report(r)
    {
        m_report->setPrintHook([courierName] { MarkWaybillsPrinted(courierName); });
    }
    ~MarkingWhilePreviewed() { m_report->setPrintHook(nullptr); }

private:
    report::Report *m_report;
};

// Why the engine did not take a template file, as the user reads it.
QString templateLoadMessage(const report::LoadResult &load)
{
    const QString name = QFileInfo(load.file).fileName();
    switch (load.status) {
    case report::LoadResult::Unreadable:
        return QStringLiteral("无法打开文件“%1”：%2").arg(load.file, load.what);
    case report::LoadResult::NewerVersion:
        return QStringLiteral("“%1”是更新版本的报表模板，本程序不能读取。").arg(name);
    default: return QStringLiteral("“%1”不是有效的报表模板文件（%2）。").arg(name, load.reason());
    }
}

// The report component of the main window's print part.
report::Report *printReport() { return app::Formmain()->printPart()->rmkdst; }

// Shows the courier's template in the preview; printing from it marks
// the staged waybills with the courier name.
void previewTemplate(const CourierProfile &courier, const QString &courierName)
{
    report::Report *r = printReport();
    // A missing file loads nothing: the preview shows the report held. A
    // file the engine refuses stops the print before any preview, so that
    // nothing can be printed or marked on a blank form.
    const report::LoadResult load = r->LoadReportFile(core::programDir() + courier.templatePath());
    if (load.refused())
        throw core::AppError(QStringLiteral("报表模板无法载入：") + templateLoadMessage(load));
    MarkingWhilePreviewed marking(r, courierName);
    r->ShowReportPreview();
}

} // namespace

void printWaybill(const CourierProfile &courier, qint64 waybill)
{
    app::Tdbhouse *d = app::dbhouse();
    {
        // The previous job's row stays unless this one is staged.
        db::Connection::Transaction t(d->adoacccon);
        emptyStaging();
        Stager stager(courier.singleSet, PrintJob::Single);
        stager.stage(waybill);
        stager.finish();
        t.commit();
    }
    d->qcx.close();
    d->qkdst.close(); // the report opens it afresh on the row just staged
    previewTemplate(courier, courier.singleCourierName());
}

void stageTickedWaybills(const db::Query &waybills)
{
    app::Tdbhouse *d = app::dbhouse();
    const int rows = waybills.recordCount();
    {
        WaitProgress wait(QStringLiteral("请稍候"), rows, ProgressFrom);
        // The job is staged whole or not at all: a failure leaves the
        // previous job's rows.
        db::Connection::Transaction t(d->adoacccon);
        emptyStaging();
        Stager stager(FieldSet::PostcodeFieldSet, PrintJob::Batch);
        const int tick = columnOf(waybills, "sfxz");
        const int key = columnOf(waybills, "iid");
        // Positions run in the order the list shows, a grid's sort
        // included, so the staged keys follow it.
        for (int pos = 0; pos < rows; ++pos) {
            if (waybills.value(pos, tick).toBool())
                stager.stage(waybills.value(pos, key).toLongLong());
            wait.step(pos + 1);
        }
        stager.finish();
        t.commit();
    }
    d->qcx.close();
    db::Query &staged = d->qkdst;
    staged.close();
    staged.sql().clear();
    staged.sql().add(QLatin1String(StagedRowsInOrderSql));
    staged.open();
}

namespace {

// The single print of one waybill after the operator's Yes; the list is
// reopened afterwards and put on the row last clicked, however it ends. A
// waybill of the list needs a row there to print.
void printOneAsked(const CourierProfile &courier, const std::function<qint64()> &waybill,
                   const std::function<QString()> &recipient, bool ofTheList)
{
    db::Query &list = app::dbhouse()->qalldd;
    withClosingStep(
        [&] {
            if (ofTheList && !listHasRows())
                return;
            const QString question = QStringLiteral("您确定要打印收货人为：") + recipient()
                                     + QStringLiteral("快递单吗？");
            if (!ui::askYesNo(question, app::Formmain()))
                return;
            app::state().PrintCourierName = courier.singleCourierName();
            printWaybill(courier, waybill());
        },
        [&] {
            app::reopenWaybillList();
            // Back on the row last clicked, else the first row.
            if (list.isOpen() && !list.isEmpty())
                list.locate(QStringLiteral("iid"), app::state().LastClickedWaybillId);
        });
}

qint64 currentWaybill(const db::Query &list)
{
    return list.value(list.currentRow(), columnOf(list, "iid")).toLongLong();
}

} // namespace

void PrintSingleWaybill(const CourierProfile &courier)
{
    const db::Query &list = app::dbhouse()->qalldd;
    printOneAsked(
        courier, [&] { return currentWaybill(list); },
        [&] { return list.fieldByName(QStringLiteral("tbyhm")).asString(); }, true);
}

bool stageSelectedWaybills(const CourierProfile &courier)
{
    db::Query &list = app::dbhouse()->qalldd;
    if (!listHasRows())
        return false;
    app::state().PrintCourierName = courier.batchCourierName();
    stageTickedWaybills(list);
    list.last(); // where the walk leaves the list
    return true;
}

void PrintSelectedWaybills(const CourierProfile &courier)
{
    db::Query &list = app::dbhouse()->qalldd;
    withClosingStep(
        [&] {
            if (stageSelectedWaybills(courier))
                previewTemplate(courier, courier.batchCourierName());
        },
        [&] {
            app::reopenWaybillList();
            if (list.isOpen())
                list.first();
        });
}

void EditPrintTemplate(const CourierProfile &courier)
{
    const QString path = core::programDir() + courier.templatePath();
    if (!QFileInfo(path).isFile()) {
        ui::showMessage(QStringLiteral("报表模板没有找到！"), app::Formmain());
        return;
    }
    report::Report *r = printReport();
    const report::LoadResult load = r->LoadReportFile(path);
    // A file that cannot be opened stops here; one the engine does not
    // take opens the designer on an empty template bound to it, after a
    // warning, so that saving there replaces it.
    if (load.status == report::LoadResult::Unreadable)
        throw core::AppError(templateLoadMessage(load));
    if (load.refused()) {
        r->startNewReport(load.file);
        ui::messageBox(templateLoadMessage(load), QString::fromLatin1(ui::appTitle()),
                       QMessageBox::Warning, QMessageBox::Ok, r->ownerWidget());
    }
    // The engine knows no waybills: the captions of the staged columns and
    // rows to preview before anything is staged come from here.
    r->OpenReportDesigner({stagedColumnCaptions(), sampleStagedRows(courier.singleSet)});
}

void MarkWaybillsPrinted(const QString &courierName)
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &staged = d->qkdst;
    {
        WaitProgress wait(QStringLiteral("请稍候"), staged.recordCount(), ProgressFrom);
        // Every staged waybill is marked, or none: a failure of the whole
        // (the commit, a transaction the database gave up) marks nothing,
        // and its error stops the print.
        db::Connection::Transaction t(d->adoacccon);
        if (!staged.isEmpty()) {
            try {
                waybill::markStagedRows(d->adoacccon, d->qupdy, courierName,
                                        [&wait](int marked) { wait.step(marked); });
            } catch (const std::exception &) {
                // A waybill that refuses its mark undoes only the statement
                // it was in: the rows are then marked one at a time.
                if (!d->adoacccon.transactionAlive())
                    throw;
                waybill::markStagedRowsOneByOne(d->adoacccon, d->qupdy, staged, courierName);
            }
        }
        t.commit();
    }
    // Both grids show the purple rows while the preview is still open.
    app::reopenWaybillList();
    staged.first();
}

void AutoPrintDefaultCourier(PrintPart *part, qint64 waybill, const QString &recipient)
{
    if (!part || !app::global())
        return;
    const CourierProfile *courier = courierByCaption(app::global()->str_zdkd);
    if (!courier)
        return;
    if (listHasRows() && currentWaybill(app::dbhouse()->qalldd) == waybill) {
        // As if the operator had chosen the item: its handler runs guarded.
        part->singleItem(int(courier - courierTable().data()))->trigger();
        return;
    }
    // The list's row is another waybill (the list leaves the new one out,
    // or a sort put another last): the same print, of the new one.
    ui::runGuarded([&] {
        printOneAsked(
            *courier, [&] { return waybill; }, [&] { return recipient; }, false);
    });
}

} // namespace print
