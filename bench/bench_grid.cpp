// The grid alone (no main window) over every waybill of a generated
// database, with the general page's columns: listing into it (statement,
// fetch, model reset) beside the bare statement on the same connection, and
// one screen painted after a jump of the scroll bar (no baseline: the time
// itself is the measure, a screen has to paint well within a frame). Then
// what a screen reader asks of it (no baseline either: an answer has to
// come within 100 ms): one cell's text and state, and the selection of
// the whole list.
#include "BenchSupport.h"

#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "entry/Waybills.h"
#include "grid/DBGridEh.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace benchsupport;

namespace {

const char *const kStatement = "select * from tb_ddb order by iid";

struct Fixture {
    QTemporaryDir tmp;
    db::Connection conn;
    db::Query q{&conn};
    db::DataSource ds{&q};
    grid::DBGridEh grid;
    std::unique_ptr<BareConnection> bare;

    explicit Fixture(int size)
    {
        const QString path = tmp.filePath(QStringLiteral("dzxcb.mdb"));
        if (!QFile::copy(generatedDatabase({size}), path))
            throw std::runtime_error("cannot copy the database");
        conn.setDatabase(path, databaseKey());
        conn.open();
        bare = std::make_unique<BareConnection>(path, connectionPragmas(conn.handle()));
        grid.setColumns(entry::waybillListColumns());
        grid.setShowSerialNo(true);
        grid.setDataSource(&ds);
        grid.resize(1200, 700);
        grid.show();
    }
    void list()
    {
        q.close();
        q.sql().clear();
        q.sql().add(QString::fromLatin1(kStatement));
        q.open();
        QCoreApplication::processEvents();
    }
};

void listProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(
        state, [&] { f.list(); }, [&] { touchWaybills(f.conn.handle()); });
    state.counters["rows"] = f.grid.displayModel()->rowCount();
}

void listBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    long rows = 0;
    timeRounds(state, [&] { rows = bareSelect(f.bare->handle(), kStatement); });
    state.counters["rows"] = double(rows);
}

void scrollAndPaint(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.list();
    QPixmap canvas(f.grid.viewport()->size());
    QScrollBar *bar = f.grid.verticalScrollBar();
    quint32 seed = 7;
    timeRounds(state, [&] {
        seed = seed * 1664525u + 1013904223u;
        bar->setValue(int((seed >> 8) % quint32(bar->maximum() + 1)));
        f.grid.viewport()->render(&canvas);
    });
}

QAccessibleTableInterface *accessibleTable(Fixture &f)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.grid);
    if (!iface || !iface->tableInterface())
        throw std::runtime_error("the grid has no accessible table");
    return iface->tableInterface();
}

void accessibleCell(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.list();
    QAccessibleTableInterface *t = accessibleTable(f);
    quint32 seed = 11;
    timeRounds(state, [&] {
        seed = seed * 1664525u + 1013904223u;
        QAccessibleInterface *cell = t->cellAt(int((seed >> 8) % quint32(t->rowCount())), 2);
        benchmark::DoNotOptimize(cell->text(QAccessible::Name));
        benchmark::DoNotOptimize(cell->state());
    });
}

void accessibleSelection(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.list();
    f.grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    f.grid.selectAll();
    QAccessibleTableInterface *t = accessibleTable(f);
    timeRounds(state, [&] {
        benchmark::DoNotOptimize(t->selectedRowCount());
        benchmark::DoNotOptimize(t->selectedCellCount());
        benchmark::DoNotOptimize(t->selectedRows());
        benchmark::DoNotOptimize(t->selectedCells());
        benchmark::DoNotOptimize(t->isRowSelected(t->rowCount() - 1));
    });
    f.grid.clearSelection();
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("GridList", "program", n, listProgram);
        add("GridList", "bare", n, listBare);
        add("GridScrollPaint", "program", n, scrollAndPaint)->Unit(benchmark::kMicrosecond);
        add("GridAccessibleCell", "program", n, accessibleCell)->Unit(benchmark::kMicrosecond);
        add("GridAccessibleSelection", "program", n, accessibleSelection);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
