// The query page on a generated database, with 40 % of its waybills in the
// list (the general page's date range chosen for it: 400,000 of a million):
// - entering the page by its tab (the page change: look-up data reloaded,
//   the province and city choices, every listed waybill ticked), beside the
//   same statements bare with the ticks written by one set statement over
//   the list's conditions in one transaction;
// - its "查询" over the same dates (statement, ticks, reopening), beside the
//   same select, one UPDATE of the same rows in one transaction and the
//   select again, bare and through the sqlcipher tool;
// - the select-all box over that list, beside the same writes by one set
//   statement in one transaction;
// - the grid's find (Ctrl+F) of a text that no cell holds, over every
//   column of the query grid, beside the tool scanning the same rows for
//   it in the same columns.
// Every round that ticks starts from unticked rows.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "entry/QueryPage.h"
#include "grid/DBGridEh.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <stdexcept>

using namespace benchsupport;

namespace {

constexpr double kListedShare = 0.4;

const char *const kProvinceChoices = "select distinct sfsf from tb_ddb ";
const char *const kCityChoices = "select distinct sfsq from tb_ddb  ";
const char *const kQuery = "select * from tb_ddb where sfrxm like :sfrxm \n"
                           " and sjcjrq>= :rq0 \n"
                           " and sjcjrq<= :rq1 \n"
                           " order by iid ";

struct Fixture {
    BenchProgram prog;
    QDate from, to = QDate::currentDate();
    app::TFormmain *main = nullptr;
    entry::QueryPage *query = nullptr;
    std::vector<qint64> listedKeys; // the general page's list

    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        // Entry dates are spread evenly over 730 days.
        const int days = std::clamp(int(std::lround(kListedShare * 730)), 1, 730);
        from = to.addDays(-(days - 1));
        prog.start();
        main = prog.mainWindow();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            throw std::runtime_error("the main window did not become active");
        query = main->queryPage();
        entry::EntryPage *general = prog.entryPage();
        general->findChild<QLineEdit *>(QStringLiteral("Edit21"))->clear();
        general->findChild<QLineEdit *>(QStringLiteral("Edit22"))->setText(core::dateToStr(from));
        general->findChild<QLineEdit *>(QStringLiteral("Edit23"))->setText(core::dateToStr(to));
        general->findChild<QPushButton *>(QStringLiteral("BitBtn7"))->click();
        const db::Query &list = app::dbhouse()->qalldd;
        const int key = list.fieldIndex(QStringLiteral("iid"));
        for (int r = 0; r < list.recordCount(); ++r)
            listedKeys.push_back(list.value(r, key).toLongLong());
        prog.checkMessages();
    }

    // A click on a page's tab, as the operator changes pages.
    void clickTab(QWidget *page)
    {
        QTabBar *tabs = main->PageControl1()->tabBar();
        const QRect r = tabs->tabRect(main->PageControl1()->indexOf(page));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
        prog.checkMessages();
    }
    void toGeneralPage()
    {
        if (main->PageControl1()->currentWidget() != main->Tabst())
            clickTab(main->Tabst());
    }
    void toQueryPage()
    {
        if (main->PageControl1()->currentWidget() != main->Tabcx())
            clickTab(main->Tabcx());
    }
    template <typename T = QWidget>
    T *onQueryPage(const char *name) const
    {
        return query->findChild<T *>(QLatin1String(name));
    }
    int listed() const { return app::dbhouse()->qalldd.recordCount(); }

    // The general page's list conditions with the dates written in.
    QByteArray listConditions() const
    {
        return "(sjh like '%' or dhhm like '%' ) and sjcjrq>= '" + core::dbDateText(from).toUtf8()
               + "' and sjcjrq<= '" + core::dbDateText(to).toUtf8() + "'";
    }
    // Ticks the listed waybills as a best-form loop would: one set
    // statement over the list's conditions, in one transaction.
    void tickBySet(sqlite3 *db, bool on) const
    {
        const QByteArray sql =
            "update tb_ddb set sfxz=" + QByteArray(on ? "1" : "0") + " where " + listConditions();
        bareExec(db, "BEGIN");
        try {
            bareExec(db, sql.constData());
        } catch (...) {
            bareExec(db, "ROLLBACK");
            throw;
        }
        bareExec(db, "COMMIT");
    }
    // The program's list read whole: until then its connection holds the
    // file for reading and another connection cannot write.
    void waitForList() const
    {
        while (!app::dbhouse()->qalldd.isComplete())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void untickRange(sqlite3 *db) const
    {
        waitForList();
        const QByteArray sql =
            "update tb_ddb set sfxz=0 where sjcjrq>= '" + core::dbDateText(from).toUtf8() + "'";
        bareExec(db, sql.constData());
    }
};

void entryProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(
        state, [&] { f.clickTab(f.main->Tabcx()); },
        [&] {
            f.toGeneralPage();
            f.untickRange(f.prog.bare());
            touchWaybills(f.prog.connection());
        });
    if (f.listed() != int(f.listedKeys.size()))
        skip(state, QStringLiteral("listed %1, not %2").arg(f.listed()).arg(f.listedKeys.size()));
    state.counters["rows"] = f.listed();
}

void entryBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    sqlite3 *db = f.prog.bare();
    timeRounds(
        state,
        [&] {
            bareLookupData(db);
            bareSelect(db, kProvinceChoices);
            bareSelect(db, kCityChoices);
            f.tickBySet(db, true);
        },
        [&] { f.untickRange(db); });
    state.counters["rows"] = double(f.listedKeys.size());
}

void queryProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.toQueryPage();
    for (const char *name : {"edit61", "edit62", "edit63", "edit64", "edit65"})
        f.onQueryPage<QLineEdit>(name)->clear();
    f.onQueryPage<QLineEdit>("edit66")->setText(core::dateToStr(f.from));
    f.onQueryPage<QLineEdit>("edit67")->setText(core::dateToStr(f.to));
    auto *button = f.onQueryPage<QPushButton>("spSkinButton14");
    timeRounds(
        state,
        [&] {
            button->click();
            QCoreApplication::processEvents();
            f.prog.checkMessages();
        },
        [&] { f.untickRange(f.prog.bare()); });
    state.counters["rows"] = f.listed();
}

void queryBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    sqlite3 *db = f.prog.bare();
    const std::vector<Bind> binds = {Bind::str(":sfrxm", QStringLiteral("%")),
                                     Bind::date(":rq0", f.from), Bind::date(":rq1", f.to)};
    const QByteArray tick = "update tb_ddb set sfxz=1 where sfrxm like '%' and sjcjrq>= '"
                            + core::dbDateText(f.from).toUtf8() + "' and sjcjrq<= '"
                            + core::dbDateText(f.to).toUtf8() + "'";
    long rows = 0;
    timeRounds(
        state,
        [&] {
            bareSelect(db, kQuery, binds);
            bareExec(db, "BEGIN");
            bareExec(db, tick.constData());
            bareExec(db, "COMMIT");
            rows = bareSelect(db, kQuery, binds);
        },
        [&] { f.untickRange(db); });
    state.counters["rows"] = double(rows);
}

void queryCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    const QString select =
        withLiterals(kQuery, {Bind::str(":sfrxm", QStringLiteral("%")), Bind::date(":rq0", f.from),
                              Bind::date(":rq1", f.to)});
    const QString tick = QStringLiteral("update tb_ddb set sfxz=1 where sfrxm like '%' and "
                                        "sjcjrq>= '%1' and sjcjrq<= '%2'")
                             .arg(core::dbDateText(f.from), core::dbDateText(f.to));
    timeCli(state, f.prog.databasePath(),
            connectionPragmas(f.prog.connection())
                << select << QStringLiteral("BEGIN") << tick << QStringLiteral("COMMIT") << select,
            true, [&] { f.untickRange(f.prog.bare()); });
}

void selectAllProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.toGeneralPage();
    f.toQueryPage();
    auto *box = f.onQueryPage<QCheckBox>("cbb1");
    timeRounds(state, [&] {
        box->click(); // unticks and ticks in turn
        QCoreApplication::processEvents();
        f.prog.checkMessages();
    });
    state.counters["rows"] = f.listed();
}

void selectAllBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    bool on = false;
    timeRounds(state, [&] {
        f.tickBySet(f.prog.bare(), on);
        on = !on;
    });
    state.counters["rows"] = double(f.listedKeys.size());
}

const QString kMissing = QStringLiteral("不在这里");

// The query grid's find over every column, from the first row down to the
// last, for a text that no cell holds.
void findProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.toGeneralPage();
    f.toQueryPage();
    f.waitForList();
    grid::DBGridEh *grid = f.query->DBGridEh3();
    grid::FindOptions o;
    o.text = kMissing;
    bool found = true;
    timeRounds(state, [&] {
        app::dbhouse()->qalldd.first();
        found = grid->findNext(o);
    });
    if (found)
        skip(state, QStringLiteral("found what no cell holds"));
    state.counters["rows"] = f.listed();
}

// The same rows read through the list's conditions, each tested for the
// text in the grid's columns that show text.
void findCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    QStringList tests;
    for (const grid::Column &c : entry::queryGridColumns())
        if (c.visible && c.fieldName != QLatin1String("sfxz")
            && c.fieldName != QLatin1String("sfdy"))
            tests << c.fieldName + QStringLiteral(" like '%") + kMissing + QStringLiteral("%'");
    const QString scan = QStringLiteral("select iid from tb_ddb where ")
                         + QString::fromUtf8(f.listConditions()) + QStringLiteral(" and (")
                         + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    timeCli(state, f.prog.databasePath(), connectionPragmas(f.prog.connection()) << scan, true);
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("QueryPageEntry", "program", n, entryProgram);
        add("QueryPageEntry", "bare", n, entryBare);
        add("QueryTickFound", "program", n, queryProgram);
        add("QueryTickFound", "bare", n, queryBare);
        add("QueryTickFound", "cli", n, queryCli);
        add("SelectAllBox", "program", n, selectAllProgram);
        add("SelectAllBox", "bare", n, selectAllBare);
        add("FindMissing", "program", n, findProgram);
        add("FindMissing", "cli", n, findCli);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
