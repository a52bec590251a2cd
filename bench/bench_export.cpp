// Exporting the general page's grid after "刷新全部数据" on a generated
// database, through the menu item "快递单导出到Excel" (the save dialog and the
// desktop's opening of the file answered through their hooks): the grid's
// own model over the data source over qalldd, written as xls (rows past a
// sheet's 65,535 on further sheets) and as csv, every row. Beside it, the same cell texts
// of the same rows, held in one block of memory, written as plain UTF-8
// lines through the same kind of safe file.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "entry/EntryPage.h"
#include "export/DesktopApp.h"
#include "export/GridExport.h"
#include "grid/DBGridEh.h"
#include "ui/Dialogs.h"
#include "ui/Shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>

#include <stdexcept>

using namespace benchsupport;

namespace {

struct Format {
    const char *name;   // of the benchmark
    const char *filter; // the save dialog's entry, by its beginning
    const char *extension;
};
const Format kXls = {"ExportXls", "EXCEL", "xls"};
const Format kCsv = {"ExportCsv", "CSV", "csv"};

// The texts of the grid's shown cells, row by row, in one block.
struct CellTexts {
    QByteArray text;
    std::vector<qsizetype> ends; // end of each cell in text
    int columns = 0;
};

struct Fixture {
    BenchProgram prog;
    QString target;
    const Format *format = &kXls;
    std::unique_ptr<CellTexts> cells;

    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        prog.start();
        entry::EntryPage *page = prog.entryPage();
        page->findChild<QLineEdit *>(QStringLiteral("Edit21"))->clear();
        page->findChild<QLineEdit *>(QStringLiteral("Edit22"))
            ->setText(core::dateToStr(QDate::currentDate().addDays(-30)));
        page->findChild<QLineEdit *>(QStringLiteral("Edit23"))
            ->setText(core::dateToStr(QDate::currentDate()));
        page->findChild<QPushButton *>(QStringLiteral("spSkinButton12"))->click();
        prog.checkMessages();
        if (app::dbhouse()->qalldd.recordCount() != size)
            throw std::runtime_error("the whole list is not listed");
        target = prog.folder() + QStringLiteral("export");
        ui::setSaveFileHook([this](const ui::SaveFileCall &call) {
            for (const QString &entry : call.filter.split(QStringLiteral(";;")))
                if (entry.startsWith(QLatin1String(format->filter)) && call.selectedFilter)
                    *call.selectedFilter = entry;
            return target;
        });
        ui::setShellHook([](const QString &) { return true; });
        gridexport::setDesktopAppHook([](const QString &) { return true; });
    }
    ~Fixture()
    {
        ui::setSaveFileHook(nullptr);
        ui::setShellHook(nullptr);
        gridexport::setDesktopAppHook(nullptr);
    }

    grid::DBGridEh *grid() const { return prog.entryPage()->DBGridEh1(); }
    QString file() const { return target + QLatin1Char('.') + QLatin1String(format->extension); }
    int rows() const { return grid()->model()->rowCount(); }

    void exportByMenu()
    {
        prog.mainWindow()->findChild<QAction *>(QStringLiteral("Excel1"))->trigger();
        QCoreApplication::processEvents();
        prog.checkMessages();
        if (!QFile::exists(file()))
            throw std::runtime_error("no file written");
    }

    // Made once, from the grid's own model: the same texts the export writes.
    const CellTexts &cellTexts()
    {
        if (cells)
            return *cells;
        cells = std::make_unique<CellTexts>();
        const QAbstractItemModel &model = *grid()->model();
        QVector<int> shown;
        const QHeaderView *header = grid()->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual)
            if (!grid()->isColumnHidden(header->logicalIndex(visual)))
                shown << header->logicalIndex(visual);
        cells->columns = int(shown.size());
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c : shown) {
                cells->text += gridexport::cellText(model, r, c).toUtf8();
                cells->ends.push_back(cells->text.size());
            }
        return *cells;
    }
};

void exportProgram(benchmark::State &state, int size, const Format &format)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.format = &format;
    timeRounds(
        state, [&] { f.exportByMenu(); }, [&] { QFile::remove(f.file()); });
    state.counters["rows"] = f.rows();
    state.counters["file_MB"] = double(QFile(f.file()).size()) / 1e6;
}

void exportBare(benchmark::State &state, int size, const Format &format)
{
    Fixture &f = fixtureFor<Fixture>(size);
    f.format = &format;
    const CellTexts &cells = f.cellTexts();
    const int rows = f.rows();
    const QString file = f.prog.folder() + QStringLiteral("plain.txt");
    timeRounds(state, [&] {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write");
        QByteArray buffer;
        buffer.reserve(1 << 20);
        size_t cell = 0;
        qsizetype from = 0;
        bool ok = true;
        for (int r = 0; r < rows && ok; ++r) {
            for (int c = 0; c < cells.columns; ++c, ++cell) {
                buffer.append(cells.text.constData() + from, cells.ends[cell] - from);
                buffer.append(c + 1 < cells.columns ? '\t' : '\n');
                from = cells.ends[cell];
            }
            if (buffer.size() >= (1 << 20)) {
                ok = out.write(buffer) == buffer.size();
                buffer.resize(0);
            }
        }
        ok = ok && out.write(buffer) == buffer.size() && out.flush();
        if (!ok) {
            out.cancelWriting();
            throw std::runtime_error("cannot write");
        }
        if (!out.commit())
            throw std::runtime_error("cannot commit");
    });
    state.counters["rows"] = rows;
    state.counters["file_MB"] = double(QFile(file).size()) / 1e6;
}

void registerAll()
{
    for (int n : waybillSizes())
        for (const Format *format : {&kXls, &kCsv}) {
            add(format->name, "program", n,
                [format](benchmark::State &s, int size) { exportProgram(s, size, *format); });
            add(format->name, "bare", n,
                [format](benchmark::State &s, int size) { exportBare(s, size, *format); });
        }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
