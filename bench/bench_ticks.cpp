// The query page on a generated database, with about 4,000 waybills in the
// list (the general page's date range chosen for it):
// - entering the page by its tab (the page change: look-up data reloaded,
//   the province and city choices, every listed waybill ticked), beside the
//   same statements bare with the ticks written in one transaction;
// - its "查询" over the same dates (statement, ticks, reopening), beside the
//   same select, one UPDATE of the same rows in one transaction and the
//   select again;
// - the select-all box over that list, beside the same writes by key in one
//   transaction.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "entry/QueryPage.h"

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

constexpr int kListed = 4000;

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
        const int days = std::clamp(int(std::lround(double(kListed) * 730 / size)), 1, 730);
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

    // Ticks by key, all in one transaction, as a best-form loop would.
    void tickByKey(sqlite3 *db, bool on) const
    {
        bareExec(db, "BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "update tb_ddb set sfxz= :on where iid= :iid", -1, &st, nullptr);
        for (qint64 key : listedKeys) {
            sqlite3_bind_int(st, 1, on ? 1 : 0);
            sqlite3_bind_int64(st, 2, key);
            if (sqlite3_step(st) != SQLITE_DONE) {
                sqlite3_finalize(st);
                bareExec(db, "ROLLBACK");
                throw std::runtime_error(sqlite3_errmsg(db));
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        bareExec(db, "COMMIT");
    }
    void untickRange(sqlite3 *db) const
    {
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
    timeRounds(state, [&] {
        bareLookupData(db);
        bareSelect(db, kProvinceChoices);
        bareSelect(db, kCityChoices);
        f.tickByKey(db, true);
    });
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
        f.tickByKey(f.prog.bare(), on);
        on = !on;
    });
    state.counters["rows"] = double(f.listedKeys.size());
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("QueryPageEntry", "program", n, entryProgram);
        add("QueryPageEntry", "bare", n, entryBare);
        add("QueryTickFound", "program", n, queryProgram);
        add("QueryTickFound", "bare", n, queryBare);
        add("SelectAllBox", "program", n, selectAllProgram);
        add("SelectAllBox", "bare", n, selectAllBare);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
