// Exporting the general page's grid after "刷新全部数据" on a generated
// database, through the menu item "快递单导出到Excel" (the save dialog and the
// desktop's opening of the file answered through their hooks), every row,
// from the click until the file has replaced its name:
// - csv, beside the sqlcipher tool writing the grid's 16 columns of the
//   same rows with ".mode csv" (one pass of the table, written as it goes;
//   its own texts: 0/1 for 打印否, dates with their time);
// - xls (rows past a sheet's 65,535 on further sheets), beside LibreOffice
//   converting that csv to an Excel 97 file (soffice --headless
//   --convert-to xls). LibreOffice reads every row of the csv but keeps
//   only the first 65,536 rows in the xls: past 65,536 rows it writes less
//   than the program does.
#include "BenchSupport.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "core/Convert.h"
#include "entry/EntryPage.h"
#include "export/DesktopApp.h"
#include "grid/DBGridEh.h"
#include "ui/Dialogs.h"
#include "ui/Shell.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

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

struct Fixture {
    BenchProgram prog;
    QString target;
    const Format *format = &kXls;
    QDate from = QDate::currentDate().addDays(-30);
    QDate to = QDate::currentDate();
    QString csvForOffice; // the program's csv of the list, made once

    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        prog.start();
        entry::EntryPage *page = prog.entryPage();
        page->findChild<QLineEdit *>(QStringLiteral("Edit21"))->clear();
        page->findChild<QLineEdit *>(QStringLiteral("Edit22"))->setText(core::dateToStr(from));
        page->findChild<QLineEdit *>(QStringLiteral("Edit23"))->setText(core::dateToStr(to));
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

    // The fields of the grid's shown columns, in the order shown.
    QStringList shownFields() const
    {
        QStringList fields;
        for (const grid::Column &c : grid()->columns())
            if (c.visible)
                fields << c.fieldName;
        return fields;
    }

    // The list's statement for the tool: the shown columns of the same
    // rows, read in key order as the program's list reads them.
    QString csvStatement() const
    {
        QString select = withLiterals(statements::WaybillListInKeyOrder,
                                      waybillListBinds(from.addDays(-720), to));
        return select.replace(QStringLiteral("select *"),
                              QStringLiteral("select ") + shownFields().join(QStringLiteral(", ")));
    }

    const QString &officeInput()
    {
        if (csvForOffice.isEmpty()) {
            const Format *was = format;
            format = &kCsv;
            QFile::remove(file());
            exportByMenu();
            csvForOffice = prog.folder() + QStringLiteral("list.csv");
            QFile::remove(csvForOffice);
            if (!QFile::rename(file(), csvForOffice))
                throw std::runtime_error("cannot keep the csv");
            format = was;
        }
        return csvForOffice;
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

void csvCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    const QString out = f.prog.folder() + QStringLiteral("cli.csv");
    timeCli(state, f.prog.databasePath(),
            {QStringLiteral(".headers on"), QStringLiteral(".mode csv"),
             QStringLiteral(".output ") + out, f.csvStatement()},
            true, [&] { QFile::remove(out); });
    state.counters["file_MB"] = double(QFile(out).size()) / 1e6;
}

// soffice converting the program's csv of the list (UTF-8, commas, quotes,
// a title row) with a profile of its own, made in an untimed first run.
void xlsOffice(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        skip(state, QStringLiteral("no soffice (apt-get install libreoffice-calc-nogui)"));
        return;
    }
    const QString input = f.officeInput();
    const QString outDir = f.prog.folder() + QStringLiteral("office");
    const QString output = outDir + QStringLiteral("/list.xls");
    const QString profile = f.prog.folder() + QStringLiteral("office-profile");
    QDir().mkpath(outDir);
    const QStringList args{QStringLiteral("-env:UserInstallation=")
                               + QUrl::fromLocalFile(profile).toString(),
                           QStringLiteral("--headless"),
                           QStringLiteral("--norestore"),
                           QStringLiteral("--infilter=CSV:44,34,76,1"),
                           QStringLiteral("--convert-to"),
                           QStringLiteral("xls"),
                           QStringLiteral("--outdir"),
                           outDir,
                           input};
    const auto convert = [&] {
        QFile::remove(output);
        const ChildRun run = runChild(QStringLiteral("soffice"), args);
        if (!run.ok || !QFile::exists(output))
            throw std::runtime_error(("soffice converted nothing: " + run.error).toStdString());
        return run;
    };
    convert();
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = convert();
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.maxResidentMB);
    }
    state.counters["peak_MB"] = peak;
    state.counters["grow_MB"] = peak;
    state.counters["file_MB"] = double(QFile(output).size()) / 1e6;
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add(kCsv.name, "program", n,
            [](benchmark::State &s, int size) { exportProgram(s, size, kCsv); });
        add(kCsv.name, "cli", n, csvCli);
        add(kXls.name, "program", n,
            [](benchmark::State &s, int size) { exportProgram(s, size, kXls); });
        add(kXls.name, "libreoffice", n, xlsOffice);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
