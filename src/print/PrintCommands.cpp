#include "print/PrintCommands.h"

#include "print/PrintPart.h"
#include "print/Staging.h"

#include "app/Global.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "core/AppConfig.h"
#include "report/Report.h"
#include "ui/MsgBox.h"

#include <QAction>
#include <QDate>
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

void previewTemplate(const CourierProfile &courier)
{
    report::Report *r = printPart()->rmkdst;
    // A missing file loads nothing: the preview shows the report held.
    r->LoadReportFile(core::programDir() + courier.templatePath());
    MarkingWhilePreviewed marking(r);
    r->ShowReportPreview();
}

void markWaybill(qint64 hbxh)
{
    db::Query &q = app::dbhouse()->qupdy;
    app::setSql(q,
                {QStringLiteral("update tb_ddb set kdmc= :kdmc,sfdy= :sfdy where hbxh= :hbxh ")});
    q.paramByName(QStringLiteral("kdmc")).setAsString(app::state().PrintCourierName);
    q.paramByName(QStringLiteral("sfdy")).setAsInteger(1);
    q.paramByName(QStringLiteral("hbxh")).setAsInteger(hbxh);
    q.execSQL();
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
            emptyStaging();
            stageWaybill(list, list.currentRow(), courier.singleSet, QDate::currentDate(),
                         QString());
            d->qcx.close();
            d->qkdst.close(); // the report opens it afresh on the row just staged
            previewTemplate(courier);
        },
        [&] {
            app::ReopenWaybillList();
            // Back on the row last clicked, else the first row.
            if (list.isOpen() && !list.isEmpty())
                list.locate(QStringLiteral("iid"), app::state().LastClickedWaybillId);
        });
}

void PrintSelectedWaybills(const CourierProfile &courier)
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &list = d->qalldd;
    withClosingStep(
        [&] {
            if (!listHasRows())
                return;
            app::state().PrintCourierName = courier.batchCourierName();
            emptyStaging();
            const int tick = columnOf(list, "sfxz");
            const int entered = columnOf(list, "sjcjrq");
            const int order = columnOf(list, "ddh");
            // Positions run in the order the list shows, a grid's sort
            // included, so the staged keys follow it.
            for (int pos = 0; pos < list.recordCount(); ++pos) {
                if (!list.value(pos, tick).toBool())
                    continue;
                stageWaybill(list, pos, FieldSet::PostcodeFieldSet, list.value(pos, entered),
                             list.asString(pos, order));
            }
            list.last(); // where the walk leaves the list
            d->qcx.close();
            db::Query &staged = d->qkdst;
            staged.close();
            staged.sql().clear();
            staged.sql().add(QLatin1String(StagedRowsInOrderSql));
            staged.open();
            previewTemplate(courier);
        },
        [&] {
            app::ReopenWaybillList();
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
    report::Report *r = printPart()->rmkdst;
    r->LoadReportFile(path);
    r->OpenReportDesigner();
}

void MarkWaybillsPrinted()
{
    app::Tdbhouse *d = app::dbhouse();
    db::Query &staged = d->qkdst;
    // A row that fails stays unmarked; the others are still stamped.
    try {
        if (!staged.isEmpty()) {
            staged.first();
            while (!staged.eof()) {
                try {
                    markWaybill(staged.fieldByName(QStringLiteral("hbxh")).asInteger());
                } catch (...) {
                }
                staged.next();
            }
        }
    } catch (...) {
    }
    // Both grids show the purple rows while the preview is still open.
    app::ReopenWaybillList();
    staged.first();
}

void AutoPrintDefaultCourier()
{
    PrintPart *part = printPart();
    if (!part || !app::global())
        return;
    const CourierProfile *courier = courierByCaption(app::global()->str_zdkd);
    if (!courier)
        return;
    // As if the operator had chosen the item: its handler runs guarded.
    part->singleItem(int(courier - courierTable().data()))->trigger();
}

} // namespace print
