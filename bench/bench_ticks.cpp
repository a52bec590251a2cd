// Ticking every waybill a query finds among 100,000 (the query page's
// "查询": statement, ticks, reopen), the select-all box over the same list,
// and beside them one bare UPDATE of the same rows through sqlite3, in the
// same run. The program runs with the query page shown, its grid attached.
#include "BenchSupport.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestApp.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "core/Convert.h"
#include "entry/QueryPage.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kWaybills = 100000;
constexpr int kDays = 730;

struct Setup {
    testsupport::MsgRecorder msgs;
    testsupport::RunningProgram run;
    entry::QueryPage *page = nullptr;
    QString dbPath;

    Setup()
    {
        app::TFormmain *main = run.program().mainWindow();
        if (!entry::QueryPage::of(*main))
            entry::installQueryPage(*main);
        page = entry::QueryPage::of(*main);
        dbPath = run.folder().databasePath();
        app::Tdbhouse *d = app::dbhouse();
        benchsupport::fillWaybills(d->adoacccon, {kWaybills, kDays, 50, false});
        main->PageControl1()->setCurrentWidget(main->Tabcx());
        // Criteria that find every waybill.
        field("edit66")->setText(core::dateToStr(QDate::currentDate().addDays(-kDays)));
        field("edit67")->setText(core::dateToStr(QDate::currentDate()));
    }

    QLineEdit *field(const char *name) const
    {
        return page->findChild<QLineEdit *>(QLatin1String(name));
    }

    void untickAll() { app::dbhouse()->adoacccon.execScript("update tb_ddb set sfxz=0"); }
};

Setup &setup()
{
    // Left to the end of the process: it outlives the application object.
    static Setup *s = new Setup;
    return *s;
}

void check(benchmark::State &state, bool ok, const char *what)
{
    if (!ok)
        state.SkipWithError(what);
}

void QueryTicksAllFound(benchmark::State &state)
{
    Setup &s = setup();
    auto *button = s.page->findChild<QPushButton *>(QStringLiteral("spSkinButton14"));
    for (auto _ : state) {
        state.PauseTiming();
        s.untickAll();
        state.ResumeTiming();
        button->click();
    }
    check(state, app::dbhouse()->qalldd.recordCount() == kWaybills, "not all found");
    state.counters["rows"] = app::dbhouse()->qalldd.recordCount();
}

void SelectAllBox(benchmark::State &state)
{
    Setup &s = setup();
    auto *box = s.page->findChild<QCheckBox *>(QStringLiteral("cbb1"));
    if (app::dbhouse()->qalldd.recordCount() != kWaybills)
        s.page->findChild<QPushButton *>(QStringLiteral("spSkinButton14"))->click();
    for (auto _ : state)
        box->click(); // unticks and ticks in turn
    state.counters["rows"] = app::dbhouse()->qalldd.recordCount();
}

// The same rows ticked by one statement, no list kept.
void BareUpdate(benchmark::State &state)
{
    Setup &s = setup();
    sqlite3 *db = app::dbhouse()->adoacccon.handle();
    const QByteArray from = core::dbDateText(QDate::currentDate().addDays(-kDays)).toUtf8();
    const QByteArray to = core::dbDateText(QDate::currentDate()).toUtf8();
    int changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.untickAll();
        state.ResumeTiming();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "update tb_ddb set sfxz=1 where sfrxm like '%' and sjcjrq>= ?1 "
                           "and sjcjrq<= ?2",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, from.constData(), from.size(), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, to.constData(), to.size(), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
        changed = sqlite3_changes(db);
    }
    check(state, changed == kWaybills, "not all updated");
    state.counters["rows"] = changed;
}

BENCHMARK(QueryTicksAllFound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SelectAllBox)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BareUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) { return benchsupport::benchMain(argc, argv); }
