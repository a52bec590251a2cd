// The general page's "刷新全部数据" over every waybill of the generated
// database: the button's handler (statement, whole fetch, the grid's model
// reset, the next paint) beside the same statement stepped bare through
// sqlite3 on the program's own connection, and run by the sqlcipher tool.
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

void wholeListProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(
        state, [&] { f.listAll(); }, [&] { touchWaybills(f.prog.connection()); });
    if (f.listed() != f.waybills)
        skip(state, QStringLiteral("listed %1 of %2").arg(f.listed()).arg(f.waybills));
    state.counters["rows"] = f.listed();
}

void wholeListBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    long rows = 0;
    timeRounds(state, [&] {
        rows = bareSelect(f.prog.bare(), statements::WaybillList,
                          waybillListBinds(f.lowerBound(), f.to));
    });
    state.counters["rows"] = double(rows);
}

void wholeListCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeCli(state, f.prog.databasePath(),
            connectionPragmas(f.prog.connection())
                << withLiterals(statements::WaybillList, waybillListBinds(f.lowerBound(), f.to)),
            true);
}

// Each click reverses the order of the last.
void sortProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.listAll();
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
        add("WholeList", "program", n, wholeListProgram);
        add("WholeList", "bare", n, wholeListBare);
        add("WholeList", "cli", n, wholeListCli);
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
