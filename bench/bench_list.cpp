// The general page's "刷新全部数据" over every waybill of the generated
// database, measured from the click in two parts:
// - until its first screen is painted, beside the sqlcipher tool streaming
//   the first 50 rows of the same statement in key order;
// - until every key of the list has been read (the event loop running
//   meanwhile, as the window does), beside a loop stepping the same
//   statement and keeping its keys.
// Then a click on the title "收货人地址", which sorts that list in memory,
// beside sorting the same texts by the same collation keys.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <numeric>
#include <stdexcept>

using namespace benchsupport;

namespace {

struct Fixture {
    QDate from = QDate::currentDate().addDays(-30);
    QDate to = QDate::currentDate();
    int waybills;
    BenchProgram prog;
    QPushButton *refreshAll = nullptr;

    explicit Fixture(int size) : waybills(size), prog(generatedDatabase({size}))
    {
        prog.start();
        entry::EntryPage *page = prog.entryPage();
        page->findChild<QLineEdit *>(QStringLiteral("Edit21"))->clear();
        page->findChild<QLineEdit *>(QStringLiteral("Edit22"))->setText(core::dateToStr(from));
        page->findChild<QLineEdit *>(QStringLiteral("Edit23"))->setText(core::dateToStr(to));
        refreshAll = page->findChild<QPushButton *>(QStringLiteral("spSkinButton12"));
    }

    void listAll()
    {
        refreshAll->click();
        QCoreApplication::processEvents();
        prog.checkMessages();
    }
    int listed() const { return app::dbhouse()->qalldd.recordCount(); }
    grid::DBGridEh *grid() const { return prog.entryPage()->DBGridEh1(); }

    // The from-date goes back 720 days.
    QDate lowerBound() const { return from.addDays(-720); }
};

// The reading of the list's keys has ended.
void waitForAllKeys()
{
    const db::Query &list = app::dbhouse()->qalldd;
    while (!list.isComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Each round starts on a list read whole and a table just written, so that
// the list is read afresh.
void freshList(Fixture &f)
{
    waitForAllKeys();
    touchWaybills(f.prog.connection());
}

void firstScreenProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(
        state, [&] { f.listAll(); }, [&] { freshList(f); });
    state.counters["shown"] = f.grid()->displayModel()->rowCount();
}

void firstScreenCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    const QString first50 =
        withLiterals(statements::WaybillListInKeyOrder, waybillListBinds(f.lowerBound(), f.to))
        + QStringLiteral(" limit 50");
    timeCli(state, f.prog.databasePath(), connectionPragmas(f.prog.connection()) << first50, true);
}

void allKeysProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(
        state,
        [&] {
            f.listAll();
            waitForAllKeys();
        },
        [&] { freshList(f); });
    if (f.listed() != f.waybills)
        skip(state, QStringLiteral("listed %1 of %2").arg(f.listed()).arg(f.waybills));
    state.counters["rows"] = f.listed();
}

// The same statement stepped to its end on the program's connection, its
// key column kept.
void allKeysBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    sqlite3 *db = f.prog.connection();
    const std::vector<Bind> binds = waybillListBinds(f.lowerBound(), f.to);
    size_t rows = 0;
    timeRounds(state, [&] {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, statements::WaybillListInKeyOrder, -1, &st, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const Bind &b : binds)
            sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, b.name), b.text.constData(),
                              int(b.text.size()), SQLITE_STATIC);
        std::vector<qint64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        rows = keys.size();
        benchmark::DoNotOptimize(keys.data());
    });
    state.counters["rows"] = double(rows);
}

// Each click reverses the order of the last.
void sortProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.listAll();
    waitForAllKeys();
    const int column = f.grid()->shownColumnOf(QStringLiteral("sfrdz"));
    timeRounds(state, [&] {
        f.grid()->sortByTitle(column, false);
        QCoreApplication::processEvents();
    });
    state.counters["rows"] = f.listed();
}

// The same texts, already in memory as the list holds them, ordered by the
// same collation keys.
void sortBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.listAll();
    waitForAllKeys();
    const db::Query &list = app::dbhouse()->qalldd;
    const int column = list.fieldIndex(QStringLiteral("sfrdz"));
    std::vector<QString> texts;
    texts.reserve(size_t(list.recordCount()));
    for (int r = 0; r < list.recordCount(); ++r)
        texts.push_back(list.asString(r, column));
    bool ascending = true;
    timeRounds(state, [&] {
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString &t : texts)
            keys.push_back(collator.sortKey(t));
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return ascending ? c < 0 : c > 0;
        });
        benchmark::DoNotOptimize(order.data());
        ascending = !ascending;
    });
    state.counters["rows"] = double(texts.size());
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("WholeListScreen", "program", n, firstScreenProgram);
        add("WholeListScreen", "cli", n, firstScreenCli);
        add("WholeListKeys", "program", n, allKeysProgram);
        add("WholeListKeys", "bare", n, allKeysBare);
        add("SortByAddress", "program", n, sortProgram);
        add("SortByAddress", "bare", n, sortBare);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
