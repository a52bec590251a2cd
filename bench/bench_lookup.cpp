// "zs" and Enter in the sender name box against a generated sender book of
// 20,000 and 200,000 names (pinyin initials by HzSpell): the key handler
// through the look-up statement to the drop-down grid shown and painted,
// beside the same statement and pattern bare on the program's connection,
// bare on a copy of the file that certainly has an index on the initials,
// and run by the sqlcipher tool. The size in the names is the book's.
//
// "FirstDropDown": the sender box dropped down (F4) for the first time after
// the look-up data were loaded, which reads the whole book, beside the same
// statement bare.
#include "BenchSupport.h"

#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace benchsupport;

namespace {

const char *const kLookup = "select * from tb_fhrxxb where tbyhmpy like :pat or tbyhm  like :pat";
const QString kTyped = QStringLiteral("zs");
// What the look-up binds for the typed text.
Bind pattern() { return Bind::str(":pat", kTyped + QLatin1Char('%')); }

struct Fixture {
    BenchProgram prog;
    TVeltoExComboBox *box = nullptr;
    QString indexedCopy;
    std::unique_ptr<BareConnection> indexed;

    explicit Fixture(int books) : prog(generatedDatabase({10000, books}))
    {
        prog.start();
        app::TFormmain *main = prog.mainWindow();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            throw std::runtime_error("the main window did not become active");
        box = prog.entryPage()->findChild<TVeltoExComboBox *>(QStringLiteral("comjjr"));
    }
    ~Fixture()
    {
        indexed.reset();
        if (!indexedCopy.isEmpty())
            QFile::remove(indexedCopy);
    }

    void type()
    {
        box->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        box->setEditText(kTyped);
    }
    void enter()
    {
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        prog.checkMessages();
    }
    void closeDropDown()
    {
        if (box->isDroppedDown())
            QTest::keyClick(box->grid(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }

    // A copy of the program's file with an index on the initials of both
    // books (made once; the program's own file is left as it is).
    sqlite3 *indexedConnection()
    {
        if (indexed)
            return indexed->handle();
        indexedCopy = QDir(prog.folder()).filePath(QStringLiteral("indexed.mdb"));
        QFile::remove(indexedCopy);
        if (!QFile::copy(prog.databasePath(), indexedCopy))
            throw std::runtime_error("cannot copy the database");
        indexed =
            std::make_unique<BareConnection>(indexedCopy, connectionPragmas(prog.connection()));
        bareExec(indexed->handle(),
                 "CREATE INDEX IF NOT EXISTS bench_fhrxxb_py ON tb_fhrxxb(tbyhmpy);"
                 "CREATE INDEX IF NOT EXISTS bench_fhrxxb_name ON tb_fhrxxb(tbyhm);");
        return indexed->handle();
    }
};

void lookUpProgram(benchmark::State &state, int books)
{
    Fixture &f = fixtureFor<Fixture>(books);
    int rows = 0;
    timeRounds(
        state,
        [&] {
            f.enter();
            rows = f.box->grid()->model()->rowCount();
        },
        [&] {
            f.closeDropDown();
            f.type();
            touchWaybills(f.prog.connection());
        });
    f.closeDropDown();
    if (rows == 0)
        skip(state, QStringLiteral("the look-up found nothing"));
    state.counters["rows"] = rows;
}

void lookUpOn(benchmark::State &state, sqlite3 *db)
{
    long rows = 0;
    timeRounds(state, [&] { rows = bareSelect(db, kLookup, {pattern()}); });
    state.counters["rows"] = double(rows);
}

void lookUpBare(benchmark::State &state, int books)
{
    lookUpOn(state, fixtureFor<Fixture>(books).prog.bare());
}

void lookUpBareIndexed(benchmark::State &state, int books)
{
    lookUpOn(state, fixtureFor<Fixture>(books).indexedConnection());
}

void lookUpCli(benchmark::State &state, int books)
{
    Fixture &f = fixtureFor<Fixture>(books);
    timeCli(state, f.prog.databasePath(),
            connectionPragmas(f.prog.connection()) << withLiterals(kLookup, {pattern()}), true);
}

void firstDropDownProgram(benchmark::State &state, int books)
{
    Fixture &f = fixtureFor<Fixture>(books);
    int rows = 0;
    timeRounds(
        state,
        [&] {
            QTest::keyClick(f.box, Qt::Key_F4);
            QCoreApplication::processEvents();
            f.prog.checkMessages();
            rows = f.box->grid()->model()->rowCount();
        },
        [&] {
            f.closeDropDown();
            // As a page change leaves it, the book written since.
            bareExec(f.prog.connection(), "update tb_fhrxxb set tbyhm=tbyhm where iid=1");
            app::TFormmain::loadLookupData();
            f.box->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
        });
    f.closeDropDown();
    if (rows != books)
        skip(state, QStringLiteral("dropped down %1 names").arg(rows));
    state.counters["rows"] = rows;
}

void firstDropDownBare(benchmark::State &state, int books)
{
    sqlite3 *db = fixtureFor<Fixture>(books).prog.bare();
    long rows = 0;
    timeRounds(state, [&] { rows = bareSelect(db, statements::SenderBook); });
    state.counters["rows"] = double(rows);
}

void registerAll()
{
    for (int books : {20000, 200000}) {
        add("FirstDropDown", "program", books, firstDropDownProgram);
        add("FirstDropDown", "bare", books, firstDropDownBare);
        add("LookUpZs", "program", books, lookUpProgram);
        add("LookUpZs", "bare", books, lookUpBare);
        add("LookUpZs", "bare_indexed", books, lookUpBareIndexed);
        add("LookUpZs", "cli", books, lookUpCli);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
