// The general page's waybill list over 100,000 waybills: the list command
// into DBGridEh1 (statement, fetch, model reset) beside the same statement
// stepped bare through sqlite3 in the same run, and a title click that
// sorts the list by a text column.
#include "BenchSupport.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestApp.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "core/Convert.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

const int kWaybills = 100000;

struct Bench {
    testsupport::MsgRecorder msgs;
    testsupport::RunningProgram run;
    entry::EntryPage *page = nullptr;

    Bench()
    {
        app::TFormmain *main = run.program().mainWindow();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            qFatal("the main window did not become active");
        page = entry::EntryPage::of(*main);
        // Waybills as save-new writes them, spread over two years.
        benchsupport::fillWaybills(app::dbhouse()->adoacccon, {kWaybills, 730, 50, false});
        page->findChild<QLineEdit *>("Edit21")->clear();
        page->findChild<QLineEdit *>("Edit22")->setText(
            core::dateToStr(QDate::currentDate().addDays(-800)));
        page->findChild<QLineEdit *>("Edit23")->setText(core::dateToStr(QDate::currentDate()));
    }

    // The list's statement with the same values, every column of every
    // row read once.
    double bareSeconds()
    {
        const char *sql = "select * from tb_ddb where (sjh like :sjh or dhhm like :dhhm ) \n"
                          " and sjcjrq>= :rq0 \n and sjcjrq<= :rq1 \n order by iid ";
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(app::dbhouse()->adoacccon.handle(), sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "%", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "%", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "2023-01-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "2026-12-31 00:00:00", -1, SQLITE_STATIC);
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
            }
        }
        sqlite3_finalize(st);
        return double(t.nsecsElapsed()) * 1e-9;
    }

    grid::DBGridEh *grid() const { return page->DBGridEh1(); }
};

std::unique_ptr<Bench> g_bench;

Bench &bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

// The list command ("查询" without the clearing of the page).
void ListIntoGrid(benchmark::State &state)
{
    Bench &b = bench();
    double listing = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        b.page->BitBtn7Click();
        const double s = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(s);
        listing += s;
        bare += b.bareSeconds();
    }
    state.counters["rows"] = b.grid()->displayModel()->rowCount();
    state.counters["x_bare"] = bare > 0 ? listing / bare : 0;
}

void BareStatement(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state)
        state.SetIterationTime(b.bareSeconds());
}

// A click on the title "收货人地址": each click reverses the last.
void SortByTextColumn(benchmark::State &state)
{
    Bench &b = bench();
    b.page->BitBtn7Click();
    const int column = b.grid()->shownColumnOf("sfrdz");
    double sorting = 0, bare = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        b.grid()->sortByTitle(column, false);
        const double s = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(s);
        sorting += s;
        bare += b.bareSeconds();
    }
    state.counters["x_bare"] = bare > 0 ? sorting / bare : 0;
}

} // namespace

BENCHMARK(ListIntoGrid)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareStatement)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SortByTextColumn)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchsupport::benchMain(argc, argv, [] { g_bench.reset(); });
}
