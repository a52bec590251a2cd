// The general page's "刷新全部数据" over every waybill of the generated
// database, measured from the click in two parts:
// - until its first screen is painted, beside the sqlcipher tool streaming
//   the first 50 rows of the same statement in key order;
// - until every key of the list has been read (the event loop running
//   meanwhile, as the window does), beside a loop stepping the same
//   statement and keeping its keys.
// Then a click on the title "收货人地址", which sorts that list in memory
// (until the grid has painted the sorted list), beside a loop doing the
// same work from the database: one sequential read of the column, the
// texts read inside the timing, a collation key of each by ICU (the
// Chinese collation, case-blind), and a stable sort of the rows by them
// ("scan_icu_sort").
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "core/Convert.h"
#include "db/Query.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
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

// The same work as a plain loop: the column read in one pass of the table,
// each text's ICU sort key (the collation QCollator sets up for zh_CN
// without regard to case) written into one block, the rows stably sorted
// by their keys, looked at first through their leading eight bytes.
void sortScanIcu(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.listAll();
    waitForAllKeys();
    sqlite3 *db = f.prog.connection();
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open("zh_CN", &status);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        throw std::runtime_error("no ICU collator");
    bool ascending = true;
    size_t rows = 0;
    timeRounds(state, [&] {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "select sfrdz from tb_ddb", -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        std::vector<uint8_t> keys;
        std::vector<uint32_t> starts;
        std::vector<char16_t> utf16;
        QStringDecoder decode(QStringDecoder::Utf8);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *text = static_cast<const char *>(sqlite3_column_blob(st, 0));
            const int bytes = sqlite3_column_bytes(st, 0);
            utf16.resize(size_t(bytes) + 1);
            const QChar *end = decode.appendToBuffer(reinterpret_cast<QChar *>(utf16.data()),
                                                     QByteArrayView(text, bytes));
            const int length = int(end - reinterpret_cast<const QChar *>(utf16.data()));
            starts.push_back(uint32_t(keys.size()));
            const size_t at = keys.size();
            keys.resize(at + size_t(length) * 4 + 16);
            int n = ucol_getSortKey(collator, reinterpret_cast<const UChar *>(utf16.data()), length,
                                    keys.data() + at, int(keys.size() - at));
            if (size_t(n) > keys.size() - at) {
                keys.resize(at + size_t(n));
                n = ucol_getSortKey(collator, reinterpret_cast<const UChar *>(utf16.data()), length,
                                    keys.data() + at, n);
            }
            keys.resize(at + size_t(n));
        }
        sqlite3_finalize(st);
        starts.push_back(uint32_t(keys.size()));
        struct Entry {
            uint64_t head;
            uint32_t row;
        };
        std::vector<Entry> order(starts.size() - 1);
        for (uint32_t r = 0; r < order.size(); ++r) {
            uint64_t head = 0;
            for (uint32_t i = starts[r]; i < starts[r] + 8; ++i)
                head = head << 8 | (i < starts[r + 1] ? keys[i] : 0);
            order[r] = {head, r};
        }
        const auto less = [&](const Entry &a, const Entry &b) {
            if (a.head != b.head)
                return a.head < b.head;
            return std::strcmp(reinterpret_cast<const char *>(keys.data() + starts[a.row]),
                               reinterpret_cast<const char *>(keys.data() + starts[b.row]))
                   < 0;
        };
        if (ascending)
            std::stable_sort(order.begin(), order.end(), less);
        else
            std::stable_sort(order.begin(), order.end(),
                             [&](const Entry &a, const Entry &b) { return less(b, a); });
        benchmark::DoNotOptimize(order.data());
        rows = order.size();
        ascending = !ascending;
    });
    ucol_close(collator);
    state.counters["rows"] = double(rows);
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("WholeListScreen", "program", n, firstScreenProgram);
        add("WholeListScreen", "cli", n, firstScreenCli);
        add("WholeListKeys", "program", n, allKeysProgram);
        add("WholeListKeys", "bare", n, allKeysBare);
        add("SortByAddress", "program", n, sortProgram);
        add("SortByAddress", "scan_icu_sort", n, sortScanIcu);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
