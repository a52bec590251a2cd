// A batch print as the operator gives it, on a generated database with every
// waybill listed and ticked and none printed yet: from the command (the
// courier's batch-print item) to the PDF closed. That is the staging of the
// ticked waybills, the template loaded, the preview's pages, the print
// dialog answered with a PDF file, the marking of the staged waybills, the
// list read again and every page drawn into the file. Beside it the floor:
// QPainter drawing the same texts into the same boxes with the same fonts
// on a QPdfWriter, the texts made before its clock starts.
//
// Names follow bench/run: "batchprint/program/N" and "batchprint/qpainter/N"
// for the sizes up to 100,000 (a million pages is left out). The program's
// time to the preview shown and from the print button to the PDF closed are
// counters (preview_ms, print_ms).
#include "BenchSupport.h"

#include "support/Hooks.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "db/Query.h"
#include "print/CourierTable.h"
#include "print/PrintCommands.h"
#include "print/PrintPart.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "report/ReportPrint.h"
#include "reportmodel/ReportRender.h"

#include <QAction>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace benchsupport;

namespace {

// 中通快递: a template with the usual fields of a form.
const print::CourierProfile &courier() { return print::courierTable()[13]; }

// Every waybill listed, as the query page lists them.
const char *const kList = "select * from tb_ddb where sjcjrq>= :rq0 ";
const char *const kListOrder = " order by iid ";

qint64 countOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

struct Fixture {
    BenchProgram prog;
    QString pdf;
    int size;

    explicit Fixture(int n) : prog(generatedDatabase({n})), size(n)
    {
        prog.start();
        prog.checkMessages();
        pdf = prog.folder() + QStringLiteral("/tmp-batch.pdf");
        bareExec(prog.connection(), "update tb_ddb set sfxz=1");
        unprint();
        if (app::dbhouse()->qalldd.recordCount() != n)
            throw std::runtime_error("not every waybill is listed");
    }

    // Every waybill unprinted again, listed anew, and no PDF: each round
    // does the whole work.
    void unprint()
    {
        bareExec(prog.connection(), "update tb_ddb set kdmc='', sfdy=0");
        db::Query &list = app::dbhouse()->qalldd;
        app::setSql(list, {QLatin1String(kList), QLatin1String(kListOrder)});
        list.paramByName(QStringLiteral("rq0")) = QDate(2000, 1, 1);
        list.close();
        list.open();
        // Listed whole, as it is by the time the operator has ticked it.
        list.readAll();
        QFile::remove(pdf);
    }

    // The whole work checked: the file written, every waybill staged and
    // marked, no message shown.
    void check()
    {
        prog.checkMessages();
        sqlite3 *db = prog.connection();
        if (QFileInfo(pdf).size() < size * 100)
            throw std::runtime_error("no PDF of every page");
        if (countOf(db, "select count(*) from tb_fhzb") != size)
            throw std::runtime_error("not every waybill staged");
        if (countOf(db, "select count(*) from tb_ddb where sfdy=1") != size)
            throw std::runtime_error("not every waybill marked");
    }
};

// Times op, which returns its own seconds, in one untimed round and then
// the benchmark's rounds; before() runs untimed ahead of each.
void timeOwnRounds(benchmark::State &state, const std::function<double()> &op,
                   const std::function<void()> &before)
{
    MemoryProbe probe;
    before();
    probe.start();
    op();
    probe.stop();
    for (auto _ : state) {
        before();
        probe.start();
        state.SetIterationTime(op());
        probe.stop();
    }
    reportMemory(state, probe);
}

std::map<int, std::map<std::string, double>> &fastest()
{
    static std::map<int, std::map<std::string, double>> r;
    return r;
}

void noteFastest(int size, const char *variant, double seconds)
{
    double &best = fastest()[size][variant];
    best = best > 0 ? std::min(best, seconds) : seconds;
}

void ProgramBatchPrint(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    QAction *item =
        f.prog.mainWindow()->findChild<QAction *>(QLatin1String(courier().batchItem.name));
    if (!item)
        throw std::runtime_error("no batch-print item");
    double previewSum = 0, printSum = 0;
    int rounds = 0;
    timeOwnRounds(
        state,
        [&] {
            QElapsedTimer clock;
            qint64 shown = -1, closed = -1;
            testsupport::DialogAnswers answers;
            answers.handlers[QStringLiteral("ReportPreview")] = [&](QDialog *d) {
                shown = clock.nsecsElapsed();
                report::setPrintDialogHook([&](report::PrintChoice &c) {
                    c.target = {QString(), f.pdf};
                    return true;
                });
                d->findChild<QToolButton *>(QStringLiteral("btnPrint"))->click();
                closed = clock.nsecsElapsed();
                report::setPrintDialogHook(nullptr);
                return int(QDialog::Rejected);
            };
            clock.start();
            item->trigger();
            if (closed < 0)
                throw std::runtime_error("no preview");
            f.check();
            previewSum += double(shown) * 1e-6;
            printSum += double(closed - shown) * 1e-6;
            ++rounds;
            const double seconds = double(closed) * 1e-9;
            noteFastest(size, "program", seconds);
            return seconds;
        },
        [&] { f.unprint(); });
    state.counters["preview_ms"] = previewSum / rounds;
    state.counters["print_ms"] = printSum / rounds;
}

// ---- the floor ---------------------------------------------------------------

// The texts of the pages the program prints: the waybills staged as the
// command stages them, the template's fields filled in, every page held.
report::PreparedReport stagedPages(Fixture &f)
{
    if (!print::stageSelectedWaybills(courier()))
        throw std::runtime_error("nothing staged");
    report::Report r;
    const QString tmpl = core::programDir() + courier().templatePath();
    if (!r.LoadReportFile(tmpl).ok())
        throw std::runtime_error("no template");
    r.setDataSet(f.prog.mainWindow()->printPart()->rmkdst->dataSet());
    report::PreparedReport pages = r.prepare();
    if (pages.pageCount() != f.size)
        throw std::runtime_error("not a page per waybill");
    return pages;
}

// Every page into a new PDF file through QPdfWriter: the texts with
// drawText in their objects' rectangles with the template's alignment and
// wrap flags (QPainter clips what does not fit), lines and boxes alike,
// the fonts made once.
double drawFloor(const report::PreparedReport &prepared, const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(report::printerPageLayout(prepared.layout.page));
    QPainter p(&writer);
    drawPagesPlainly(prepared, writer, p, writer.resolution() / 25.4);
    if (!p.end())
        throw std::runtime_error("the PDF could not be written");
    return double(clock.nsecsElapsed()) * 1e-9;
}

void QPainterFloor(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    const report::PreparedReport pages = stagedPages(f);
    timeOwnRounds(
        state,
        [&] {
            const double seconds = drawFloor(pages, f.pdf);
            if (QFileInfo(f.pdf).size() < size * 100)
                throw std::runtime_error("no PDF of every page");
            noteFastest(size, "qpainter", seconds);
            return seconds;
        },
        [&] { QFile::remove(f.pdf); });
}

void summary()
{
    for (const auto &[size, r] : fastest()) {
        const auto p = r.find("program"), q = r.find("qpainter");
        if (p == r.end() || q == r.end())
            continue;
        std::printf("batch print of %d waybills, command to PDF closed: program %.2f s, "
                    "QPainter floor %.2f s, ratio %.2f (fastest rounds)\n",
                    size, p->second, q->second, p->second / q->second);
    }
}

const bool registered = [] {
    for (int size : waybillSizes()) {
        if (size > 100000)
            continue;
        add("batchprint", "program", size, ProgramBatchPrint);
        add("batchprint", "qpainter", size, QPainterFloor);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv) { return benchMain(argc, argv, summary); }
