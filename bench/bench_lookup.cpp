// The look-up on Enter in the sender name box against a book of 20,000
// rows, from the key to the drop-down's grid filled, beside the same
// statement run bare through sqlite3 on the same connection.
#include "BenchSupport.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestApp.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "app/dbware.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "entry/Lookups.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

const int kBookRows = 20000;

// What is typed: the whole book, about 1/26 of it, about 1/676 of it.
const char *const kTyped[] = {"", "z", "zs"};

struct Bench {
    testsupport::MsgRecorder msgs;
    testsupport::RunningProgram run;
    TVeltoExComboBox *box = nullptr;

    Bench()
    {
        app::TFormmain *main = run.program().mainWindow();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            qFatal("the main window did not become active");
        box = entry::EntryPage::of(*main)->findChild<TVeltoExComboBox *>("comjjr");
        // Initials of two letters and a number, names "寄件人<n>".
        db::Query &q = app::dbhouse()->qins;
        app::setSql(q, {"insert into tb_fhrxxb(tbyhm,tbyhmpy,jjr,dwmc,jjrdz,dh,sjhm,csmc)"
                        " with recursive n(i) as (select 1 union all select i+1 from n where i < :rows)"
                        " select '寄件人'||i, char(97+i%26)||char(97+(i/26)%26)||i, '寄件人'||i,"
                        " '某某公司'||(i%97), '深南大道'||i||'号', '0755-'||i, '138'||i, '深圳' from n"});
        q.paramByName("rows") = kBookRows;
        q.execSQL();
        app::TFormmain::LoadLookupData();
    }

    // The same statement and pattern as the look-up, stepped through every
    // column of every row.
    double bareSeconds(const QString &typed)
    {
        const QByteArray sql =
            "select * from tb_fhrxxb where tbyhmpy like :pat or tbyhm  like :pat";
        const QByteArray pat = entry::typedPattern(typed).toUtf8();
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(app::dbhouse()->adoacccon.handle(), sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, pat.constData(), int(pat.size()), SQLITE_STATIC);
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        sqlite3_finalize(st);
        return double(t.nsecsElapsed()) * 1e-9;
    }
};

// Made on first use, taken apart before the application object.
std::unique_ptr<Bench> g_bench;

Bench &bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void LookUpOnEnter(benchmark::State &state)
{
    Bench &b = bench();
    const QString typed = QString::fromLatin1(kTyped[state.range(0)]);
    double lookup = 0, bare = 0;
    int rows = 0;
    for (auto _ : state) {
        b.box->setFocus(Qt::OtherFocusReason);
        b.box->setEditText(typed);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(b.box, Qt::Key_Return);
        const double s = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(s);
        lookup += s;
        rows = b.box->grid()->model()->rowCount();
        QTest::keyClick(b.box->grid(), Qt::Key_Escape);
        bare += b.bareSeconds(typed);
    }
    state.counters["rows"] = rows;
    state.counters["x_bare"] = bare > 0 ? lookup / bare : 0;
}

void BareStatement(benchmark::State &state)
{
    Bench &b = bench();
    const QString typed = QString::fromLatin1(kTyped[state.range(0)]);
    for (auto _ : state)
        state.SetIterationTime(b.bareSeconds(typed));
}

} // namespace

BENCHMARK(LookUpOnEnter)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BareStatement)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchsupport::benchMain(argc, argv, [] { g_bench.reset(); });
}
