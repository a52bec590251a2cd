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

#include <QAction>
#include <QFileInfo>

#include <algorithm>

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
    explicit MarkingWhilePreviewed(report::Report *r) : m_report(r)
    {
        m_report->setPrintHook(&MarkWaybillsPrinted);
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

void previewTemplate(const CourierProfile &courier)
{
    report::Report *r = printReport();
    // A missing file loads nothing: the preview shows the report held. A
    // file the engine refuses stops the print before any preview, so that
    // nothing can be printed or marked on a blank form.
    const report::LoadResult load = r->LoadReportFile(core::programDir() + courier.templatePath());
    if (load.refused())
        throw ui::AppError(QStringLiteral("报表模板无法载入：") + templateLoadMessage(load));
    MarkingWhilePreviewed marking(r);
    r->ShowReportPreview();
}

} // namespace

void PrintSingleWaybill(const CourierProfile &courier)
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &list = d->qalldd;
    withClosingStep(
        [&] {
            if (!listHasRows())
                return;
            const QString question = QStringLiteral("您确定要打印收货人为：")
                                     + list.fieldByName(QStringLiteral("tbyhm")).asString()
                                     + QStringLiteral("快递单吗？");
            if (!ui::askYesNo(question, app::Formmain()))
                return;
            app::state().PrintCourierName = courier.singleCourierName();
            {
                // The previous job's row stays unless this one is staged.
                db::Connection::Transaction t(d->adoacccon);
                emptyStaging();
                Stager stager(courier.singleSet, PrintJob::Single);
                stager.stage(list.value(list.currentRow(), columnOf(list, "iid")).toLongLong());
                stager.finish();
                t.commit();
            }
            d->qcx.close();
            d->qkdst.close(); // the report opens it afresh on the row just staged
            previewTemplate(courier);
        },
        [&] {
            app::reopenWaybillList();
            // Back on the row last clicked, else the first row.
            if (list.isOpen() && !list.isEmpty())
                list.locate(QStringLiteral("iid"), app::state().LastClickedWaybillId);
        });
}

bool stageSelectedWaybills(const CourierProfile &courier)
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &list = d->qalldd;
    if (!listHasRows())
        return false;
    app::state().PrintCourierName = courier.batchCourierName();
    {
        const int rows = list.recordCount();
        WaitProgress wait(QStringLiteral("请稍候"), rows, ProgressFrom);
        // The job is staged whole or not at all: a failure leaves the
        // previous job's rows.
        db::Connection::Transaction t(d->adoacccon);
        emptyStaging();
        Stager stager(FieldSet::PostcodeFieldSet, PrintJob::Batch);
        const int tick = columnOf(list, "sfxz");
        const int key = columnOf(list, "iid");
        // Positions run in the order the list shows, a grid's sort
        // included, so the staged keys follow it.
        for (int pos = 0; pos < rows; ++pos) {
            if (list.value(pos, tick).toBool())
                stager.stage(list.value(pos, key).toLongLong());
            wait.step(pos + 1);
        }
        stager.finish();
        t.commit();
    }
    list.last(); // where the walk leaves the list
    d->qcx.close();
    db::Query &staged = d->qkdst;
    staged.close();
    staged.sql().clear();
    staged.sql().add(QLatin1String(StagedRowsInOrderSql));
    staged.open();
    return true;
}

void PrintSelectedWaybills(const CourierProfile &courier)
{
    db::Query &list = app::dbhouse()->qalldd;
    withClosingStep(
        [&] {
            if (stageSelectedWaybills(courier))
                previewTemplate(courier);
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
        throw ui::AppError(templateLoadMessage(load));
    if (load.refused()) {
        r->startNewReport(load.file);
        ui::messageBox(templateLoadMessage(load), QString::fromLatin1(ui::appTitle()),
                       QMessageBox::Warning, QMessageBox::Ok, r->ownerWidget());
    }
    // The engine knows no waybills: the captions of the staged columns and
    // rows to preview before anything is staged come from here.
    r->OpenReportDesigner({stagedColumnCaptions(), sampleStagedRows(courier.singleSet)});
}

namespace {

const char *const kMarkOne = "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh= :hbxh ";
const char *const kMarkStaged = "update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh in "
                                "(select hbxh from tb_fhzb where iid between :first and :last) ";

// qupdy given a marking statement and the job's courier name and mark.
void prepareMarking(const char *sql)
{
    db::Query &q = app::dbhouse()->qupdy;
    app::setSql(q, {QLatin1String(sql)});
    q.paramByName(QStringLiteral("kdmc")).setAsString(app::state().PrintCourierName);
    q.paramByName(QStringLiteral("sfdy")).setAsInteger(1);
}

// Waybills marked by one statement: the wait window counts them.
constexpr qint64 MarkedPerStatement = 10000;

// Marks the waybills of every staged row, a set statement per range of
// staged keys (about MarkedPerStatement rows each).
void markStagedRows(WaitProgress &wait)
{
    qint64 first = 0, last = -1, rows = 0;
    {
        db::Query range(&app::dbhouse()->adoacccon);
        range.sql().add(QStringLiteral("select min(iid), max(iid), count(*) from tb_fhzb"));
        range.open();
        first = range.field(0).asInteger();
        last = range.field(1).asInteger();
        rows = range.field(2).asInteger();
    }
    if (rows == 0)
        return;
    const qint64 blocks = (rows + MarkedPerStatement - 1) / MarkedPerStatement;
    const qint64 width = (last - first) / blocks + 1;
    prepareMarking(kMarkStaged);
    db::Query &q = app::dbhouse()->qupdy;
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 from = first + b * width;
        q.paramByName(QStringLiteral("first")).setAsInteger(from);
        q.paramByName(QStringLiteral("last")).setAsInteger(std::min(last, from + width - 1));
        q.execSQL();
        wait.step(int(std::min(rows, (b + 1) * MarkedPerStatement)));
    }
}

// Marks the waybill of each staged row by itself: a row that fails stays
// unmarked and the others are marked.
void markStagedRowsOneByOne()
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &staged = d->qkdst;
    prepareMarking(kMarkOne);
    db::Query &q = d->qupdy;
    db::Param serial = q.paramByName(QStringLiteral("hbxh"));
    const db::Field stagedSerial = staged.fieldByName(QStringLiteral("hbxh"));
    staged.first();
    while (!staged.eof()) {
        try {
            serial.setAsInteger(stagedSerial.asInteger());
            q.execSQL();
        } catch (const std::exception &) {
            if (!d->adoacccon.transactionAlive())
                throw;
        }
        staged.next();
    }
}

} // namespace

void MarkWaybillsPrinted()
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
                markStagedRows(wait);
            } catch (const std::exception &) {
                // A waybill that refuses its mark undoes only the statement
                // it was in: the rows are then marked one at a time.
                if (!d->adoacccon.transactionAlive())
                    throw;
                markStagedRowsOneByOne();
            }
        }
        t.commit();
    }
    // Both grids show the purple rows while the preview is still open.
    app::reopenWaybillList();
    staged.first();
}

void AutoPrintDefaultCourier(PrintPart *part)
{
    if (!part || !app::global())
        return;
    const CourierProfile *courier = courierByCaption(app::global()->str_zdkd);
    if (!courier)
        return;
    // As if the operator had chosen the item: its handler runs guarded.
    part->singleItem(int(courier - courierTable().data()))->trigger();
}

} // namespace print
