// The grid export commands: the file types of the save dialog, the
// extension rules, the text workbook with its row limit and overwrite
// question, failed writes, a desktop without a spreadsheet application, and
// the menu item and button that run them.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/FormWait.h"
#include "entry/EntryPage.h"
#include "entry/ExportCommands.h"
#include "entry/QueryPage.h"
#include "export/DesktopApp.h"
#include "grid/DBGridEh.h"
#include "ui/Dialogs.h"
#include "ui/Shell.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLibrary>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <freexl.h>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The exact filter string the save dialog must be offered. Its entries, by index: 0 xls, 1 htm, 2
// txt, 3 csv, 4 rtf, the indexes that SaveAnswer selects.
const QString kFilter = "EXCEL电子表格 (*.XLS);;HTML网页 (*.HTM);;文本文件 (*.TXT);;CSV (*.CSV);;"
                        "RTF富文本 (*.RTF)";
const QStringList kEntries = kFilter.split(";;");

// An unreadable or missing file gives an empty array, which never equals any expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A worksheet as libfreexl reads it, loaded at run time: text cells as
// "t:<text>", numbers as "n:<value>", empty cells as "".
struct Sheet {
    bool ok = false;
    QVector<QStringList> rows;
};

// The library is loaded through QLibrary with major version 1, and its functions are resolved once
// per process. If any function is missing, the sheet comes back with ok false and no rows.
Sheet readXls(const QString &path)
{
    static QLibrary lib("freexl", 1);
    static auto open = reinterpret_cast<decltype(&freexl_open)>(lib.resolve("freexl_open"));
    static auto close = reinterpret_cast<decltype(&freexl_close)>(lib.resolve("freexl_close"));
    static auto select = reinterpret_cast<decltype(&freexl_select_active_worksheet)>(
        lib.resolve("freexl_select_active_worksheet"));
    static auto dims = reinterpret_cast<decltype(&freexl_worksheet_dimensions)>(
        lib.resolve("freexl_worksheet_dimensions"));
    static auto cell =
        reinterpret_cast<decltype(&freexl_get_cell_value)>(lib.resolve("freexl_get_cell_value"));
    Sheet sheet;
    if (!open || !close || !select || !dims || !cell)
        return sheet;
    const void *handle = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The rows are read only if the file opens, sheet 0 can be selected and its size is known;
    // otherwise ok stays false.
    if (open(QFile::encodeName(path).constData(), &handle) == FREEXL_OK
        && select(handle, 0) == FREEXL_OK && dims(handle, &rows, &columns) == FREEXL_OK) {
        sheet.ok = true;
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                // A cell that cannot be read clears ok and adds nothing, so that row comes out one
                // entry short.
                if (cell(handle, r, c, &v) != FREEXL_OK)
                    sheet.ok = false;
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    row << "t:" + QString::fromUtf8(v.value.text_value);
                else if (v.type == FREEXL_CELL_INT)
                    row << "n:" + QString::number(v.value.int_value);
                else if (v.type == FREEXL_CELL_DOUBLE)
                    row << "n:" + QString::number(v.value.double_value);
                else
                    row << "";
            }
            sheet.rows << row;
        }
    }
    // Closed whenever open gave a handle, even when a later step failed.
    if (handle)
        close(handle);
    return sheet;
}

// A grid of two waybills: a hidden column, a moved column, a check-box
// column, a date, an empty cell, leading zeros and a comma.
struct Grid {
    Grid()
    {
        model.setHorizontalHeaderLabels({"单号", "选中", "内部", "日期", "备注"});
        addRow("0012345", true, QDate(2024, 1, 2), "甲,乙");
        addRow("7", false, QDate(2024, 12, 31), QString());
        view.setModel(&model);
        // The hidden column holds the word "hidden", which the HTML and RTF checks look for to
        // prove that hidden columns are left out.
        view.setColumnHidden(2, true);
        // Logical column 3, the date, is shown first. The visual order becomes date, number, tick,
        // (hidden), remark, which is the column order every expected file uses.
        view.horizontalHeader()->moveSection(3, 0);
    }
    void addRow(const QString &number, bool ticked, const QDate &date, const QString &remark)
    {
        auto *tick = new QStandardItem;
        tick->setCheckable(true);
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        auto *day = new QStandardItem;
        day->setData(date, Qt::DisplayRole);
        QList<QStandardItem *> row{new QStandardItem(number), tick, new QStandardItem("hidden"),
                                   day};
        // With no remark, the second row has only four items, so its last cell has no item at all:
        // the empty-cell case.
        if (!remark.isEmpty())
            row << new QStandardItem(remark);
        model.appendRow(row);
    }
    QStandardItemModel model;
    QTableView view;
};

// Rows of one column holding their numbers, made on demand.
class CountingModel : public QAbstractTableModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // The row index as text, so the last of 65535 rows reads "65534".
        return role == Qt::DisplayRole ? QVariant(QString::number(i.row())) : QVariant();
    }
    QVariant headerData(int, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? QVariant("序号") : QVariant();
    }

private:
    int m_rows;
};

// Answers the save dialog with a name and a filter entry, recording the call.
struct SaveAnswer {
    // entry -1 leaves the dialog's selected filter as the command set it; any other value picks
    // that entry of the offered filter list.
    SaveAnswer(QString name, int entry = 0) : name(std::move(name)), entry(entry)
    {
        ui::setSaveFileHook([this](const ui::SaveFileCall &c) {
            calls << c;
            // Only a call that passes a selected filter gets one chosen. The command's own initial
            // choice is recorded before it is replaced.
            if (c.selectedFilter) {
                initialFilter = *c.selectedFilter;
                if (this->entry >= 0)
                    *c.selectedFilter = c.filter.split(";;").value(this->entry);
            }
            // An empty name answers the dialog as a cancel.
            return this->name;
        });
    }
    ~SaveAnswer() { ui::setSaveFileHook(nullptr); }
    QString name;
    int entry;
    QList<ui::SaveFileCall> calls;
    QString initialFilter;
};

// The desktop: whether it has an application for workbooks, and what it was
// asked to open (with whether the wait note was up at that moment).
struct Shell {
    // canOpen is the answer to every open request; hasApplication is the answer to whether any
    // application handles a given MIME type.
    explicit Shell(bool canOpen = true, bool hasApplication = true)
    {
        ui::setShellHook([this, canOpen](const QString &target) {
            opened << target;
            // Records whether the wait note was up, with its waiting text, at the moment of
            // opening.
            waitShown = FrmWait() && FrmWait()->isVisible() && FrmWait()->text() == "请稍候";
            return canOpen;
        });
        gridexport::setDesktopAppHook([this, hasApplication](const QString &mimeType) {
            asked << mimeType;
            // Lets a test note the moment the desktop is asked, e.g. how many save dialogs came
            // before it.
            if (askedHook)
                askedHook();
            return hasApplication;
        });
    }
    ~Shell()
    {
        ui::setShellHook(nullptr);
        gridexport::setDesktopAppHook(nullptr);
    }
    QStringList opened;
    bool waitShown = false;
    QStringList asked; // MIME types
    std::function<void()> askedHook;
};

// The exact notice expected when no application can open the workbook: where the file was saved,
// with native separators.
QString savedAt(const QString &file)
{
    return "文件已保存到：" + QDir::toNativeSeparators(file)
           + "\n本机没有可以打开Excel文件的程序。";
}

// True when there is no wait note or it is hidden.
bool waitHidden() { return !FrmWait() || !FrmWait()->isVisible(); }

// Each test gets its own temporary folder, message recorder and two-row grid.
class Export : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir dir;
    MsgRecorder msgs;
    Grid grid;
};

TEST_F(Export, EachFileTypeWritesTheShownColumnsAndAllRows)
{
    // The UTF-8 byte order mark expected at the start of the text and CSV files.
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        int entry;
        const char *file;
        std::function<void(const QString &)> check;
    } cases[] = {
        {0, "out.xls",
         [](const QString &f) {
             const Sheet s = readXls(f);
             ASSERT_TRUE(s.ok);
             EXPECT_EQ(s.rows,
                       (QVector<QStringList>{{"t:日期", "t:单号", "t:选中", "t:备注"},
                                             {"t:2024-01-02", "t:0012345", "t:True", "t:甲,乙"},
                                             {"t:2024-12-31", "t:7", "t:False", ""}}));
         }},
        {1, "out.htm",
         [](const QString &f) {
             const QString html = QString::fromUtf8(readAll(f));
             for (const char *part : {"<th>日期</th><th>单号</th><th>选中</th><th>备注</th>",
                                      "<td>2024-01-02</td><td>0012345</td><td>True</td>",
                                      "<td>2024-12-31</td><td>7</td><td>False</td><td></td>"})
                 EXPECT_TRUE(html.contains(part)) << part;
             EXPECT_FALSE(html.contains("hidden"));
         }},
        {2, "out.txt",
         [&](const QString &f) {
             // Tab-separated with CR LF line ends. The missing remark leaves nothing after the
             // last tab, and the comma needs no quotes here.
             EXPECT_EQ(readAll(f), bom
                                       + "日期\t单号\t选中\t备注\r\n"
                                         "2024-01-02\t0012345\tTrue\t甲,乙\r\n"
                                         "2024-12-31\t7\tFalse\t\r\n");
         }},
        {3, "out.csv",
         [&](const QString &f) {
             // In CSV, the remark holding a comma is quoted; the empty remark is just nothing
             // after the last comma.
             EXPECT_EQ(readAll(f), bom
                                       + "日期,单号,选中,备注\r\n"
                                         "2024-01-02,0012345,True,\"甲,乙\"\r\n"
                                         "2024-12-31,7,False,\r\n");
         }},
        {4, "out.rtf",
         [](const QString &f) {
             const QByteArray rtf = readAll(f);
             EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
             EXPECT_TRUE(rtf.contains("2024-12-31\\cell 7\\cell False\\cell"));
             EXPECT_FALSE(rtf.contains("hidden"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Shell shell;
        SaveAnswer save(path("out"), c.entry);
        entry::ExportGridToFile(&grid.view, true);
        ASSERT_EQ(save.calls.size(), 1);
        // Whatever filter is picked, the dialog opens with the name "文件1" and the workbook entry
        // selected first.
        EXPECT_EQ(save.calls[0].defaultName, "文件1");
        EXPECT_EQ(save.calls[0].filter, kFilter);
        EXPECT_EQ(save.initialFilter, kEntries[0]);
        ASSERT_TRUE(QFile::exists(path(c.file)));
        c.check(path(c.file));
        // Only a workbook is opened, under its final name, while the wait
        // note is up; the note is gone afterwards.
        EXPECT_EQ(shell.opened, c.entry == 0 ? QStringList{path(c.file)} : QStringList{});
        // The wait note counts as seen only if the desktop was asked to open something, which
        // happens for the workbook only.
        EXPECT_EQ(shell.waitShown, c.entry == 0);
        EXPECT_TRUE(waitHidden());
        EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
    }
    // The open flag off: the workbook is written, nothing is opened.
    Shell shell;
    SaveAnswer save(path("closed"), 0);
    // The second argument false writes the workbook but does not open it.
    entry::ExportGridToFile(&grid.view, false);
    EXPECT_TRUE(QFile::exists(path("closed.xls")));
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Export, FileExtensionIsAppendedUnlessTheNameEndsInIt)
{
    const struct {
        const char *typed, *extension, *result;
    } cases[] = {
        {"a", "xls", "a.xls"},         {"a.XLS", "xls", "a.XLS"},   {"a.xlsx", "xls", "a.xlsx.xls"},
        {"axls", "xls", "axls"},       {"list", "csv", "list.csv"}, {"list.CSV", "csv", "list.CSV"},
        {"a.txt", "htm", "a.txt.htm"},
    };
    // An extension is appended unless the name already ends in those letters, case ignored:
    // "a.XLS" and "axls" stay as they are, while "a.xlsx" becomes "a.xlsx.xls".
    for (const auto &c : cases)
        EXPECT_EQ(entry::appendExportExtension(c.typed, c.extension), c.result) << c.typed;

    // The command writes under the final name.
    for (const char *typed : {"list", "list.CSV"}) {
        // "list" is written as list.csv while "list.CSV" keeps its name, so two files are left
        // whose names differ only in case.
        SaveAnswer save(path(typed), 3);
        entry::ExportGridToFile(&grid.view, true);
    }
    EXPECT_EQ(files(), (QStringList{"list.CSV", "list.csv"}));
}

TEST_F(Export, CancelOrAnEmptyGridWritesNothing)
{
    Shell shell;
    {
        // An empty name is a cancel: nothing is written and no message is shown.
        SaveAnswer save{QString()};
        entry::ExportGridToFile(&grid.view, true);
        EXPECT_EQ(save.calls.size(), 1);
        // The button command reports a cancel as success, not failure.
        EXPECT_TRUE(entry::ExportGridToExcel(&grid.view)); // a cancel is no failure
        EXPECT_EQ(save.calls.size(), 2);
    }
    {
        // A model with columns but no rows, and then no view at all: neither reaches the save
        // dialog.
        QStandardItemModel empty(0, 3);
        QTableView view;
        view.setModel(&empty);
        SaveAnswer save(path("x"));
        entry::ExportGridToFile(&view, true);
        entry::ExportGridToFile(nullptr, true);
        EXPECT_TRUE(save.calls.isEmpty());
    }
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(msgs.calls.isEmpty());
}

TEST_F(Export, FailedWriteIsReported)
{
    Shell shell;
    // The folder "missing" is never created, so every write into it fails.
    const QString target = path("missing/out");
    for (int command = 0; command < 2; ++command) {
        msgs.clear();
        // Entry 2, the text file, for the menu command; the button command has its own single
        // filter.
        SaveAnswer save(target, 2);
        if (command == 0)
            entry::ExportGridToFile(&grid.view, true);
        else
            EXPECT_FALSE(entry::ExportGridToExcel(&grid.view));
        ASSERT_EQ(msgs.calls.size(), 1) << command;
        // One critical message, starting with the fixed prefix and naming the typed path with
        // native separators. The wait note must be gone by then.
        EXPECT_TRUE(msgs.lastText().startsWith("文件无法写入：")) << msgs.lastText().toStdString();
        EXPECT_TRUE(msgs.lastText().contains(QDir::toNativeSeparators(target)));
        EXPECT_EQ(msgs.calls[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(waitHidden());
    }
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(Export, ExcelWorkbookHoldsTextCellsAndOpens)
{
    Shell shell;
    // -1 keeps the filter the button offers, since it has only one.
    SaveAnswer save(path("book"), -1);
    EXPECT_TRUE(entry::ExportGridToExcel(&grid.view));
    ASSERT_EQ(save.calls.size(), 1);
    EXPECT_EQ(save.calls[0].filter, "Excel文件(*.xls)");
    EXPECT_EQ(shell.opened, QStringList{path("book.xls")});
    const Sheet s = readXls(path("book.xls"));
    ASSERT_TRUE(s.ok);
    // Every value as text, numbers included; NULL left empty.
    EXPECT_EQ(s.rows, (QVector<QStringList>{{"t:日期", "t:单号", "t:选中", "t:备注"},
                                            {"t:2024-01-02", "t:0012345", "t:True", "t:甲,乙"},
                                            {"t:2024-12-31", "t:7", "t:False", ""}}));
    EXPECT_TRUE(msgs.calls.isEmpty());
}

// With no application for workbooks, or one that does not start, both
// commands write the workbook, succeed and say where it is; no failure is
// shown after a write that succeeded. The button asks before its file dialog.
TEST_F(Export, WorkbookNobodyCanOpenIsWrittenAndItsPlaceTold)
{
    const struct {
        bool hasApplication, opens;
        bool tried; // the desktop was asked to open it
    } desktops[] = {{false, true, false}, {true, false, true}};
    for (const auto &d : desktops) {
        for (const bool button : {true, false}) {
            SCOPED_TRACE(testing::Message() << d.hasApplication << (button ? " button" : " menu"));
            msgs.clear();
            Shell shell(d.opens, d.hasApplication);
            const QString file = path(QString("nobody%1%2.xls").arg(d.hasApplication).arg(button));
            // The menu command picks entry 0, the workbook; the button keeps its own filter.
            SaveAnswer save(file, button ? -1 : 0);
            int dialogsBeforeAsking = -1;
            // Records how many save dialogs had been shown when the desktop was asked about
            // workbooks.
            shell.askedHook = [&] { dialogsBeforeAsking = int(save.calls.size()); };
            if (button)
                EXPECT_TRUE(entry::ExportGridToExcel(&grid.view));
            else
                entry::ExportGridToFile(&grid.view, true);
            EXPECT_EQ(shell.asked, QStringList{"application/vnd.ms-excel"});
            if (button) {
                EXPECT_EQ(dialogsBeforeAsking, 0) << "asked before the file dialog";
            }
            EXPECT_TRUE(readXls(file).ok);
            EXPECT_EQ(shell.opened, d.tried ? QStringList{file} : QStringList{});
            // Exactly one message, the saved-at notice, and it is not shown as critical.
            EXPECT_EQ(msgs.texts(), QStringList{savedAt(file)});
            ASSERT_EQ(msgs.calls.size(), 1);
            EXPECT_NE(msgs.calls[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(waitHidden());
        }
    }
}

// Cases: "a" with a.xls present asks, and No keeps the old file while Yes writes it. "b.xls" with
// nothing present writes without asking. "c.XLS" has the final name "c.XLS.xls": that file does
// not exist, so there is no question and the old c.XLS is left as it was.
TEST_F(Export, ExcelOverwriteQuestionIsAboutTheFinalName)
{
    const struct {
        const char *typed, *existing, *final;
        bool asked;
        QMessageBox::StandardButton answer;
        bool written;
    } cases[] = {
        {"a", "a.xls", "a.xls", true, QMessageBox::No, false},
        {"a", "a.xls", "a.xls", true, QMessageBox::Yes, true},
        {"b.xls", nullptr, "b.xls", false, QMessageBox::Yes, true},
        {"c.XLS", "c.XLS", "c.XLS.xls", false, QMessageBox::Yes, true},
    };
    Shell shell;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.existing) {
            QFile f(path(c.existing));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("old");
        }
        msgs.clear();
        msgs.answers = {c.answer};
        SaveAnswer save(path(c.typed), -1);
        EXPECT_EQ(entry::ExportGridToExcel(&grid.view), c.written);
        EXPECT_EQ(msgs.texts().contains("该文件已经存在，要覆盖吗？"), c.asked);
        EXPECT_EQ(readXls(path(c.final)).ok, c.written);
        if (c.existing && QString(c.existing) != c.final) {
            // A file under a different name than the final one must keep its old contents.
            EXPECT_EQ(readAll(path(c.existing)), "old");
        }
    }
}

// 65535 rows plus the title make 65536 sheet rows, written without a question. With 65536 rows the
// command asks first: Yes writes 65535 rows, the last being "65534", and No writes nothing.
TEST_F(Export, ExcelTakesAtMost65535RowsAndAsksBeyond)
{
    const struct {
        int rows;
        bool asked;
        QMessageBox::StandardButton answer;
        int sheetRows; // title row included; 0: no file
    } cases[] = {
        {65535, false, QMessageBox::Yes, 65536},
        {65536, true, QMessageBox::Yes, 65536},
        {65536, true, QMessageBox::No, 0},
    };
    Shell shell;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " " << c.answer);
        CountingModel model(c.rows);
        QTableView view;
        view.setModel(&model);
        msgs.clear();
        msgs.answers = {c.answer};
        const QString file = path(QString("rows%1-%2.xls").arg(c.rows).arg(int(c.answer)));
        SaveAnswer save(file, -1);
        EXPECT_EQ(entry::ExportGridToExcel(&view), c.sheetRows > 0);
        EXPECT_EQ(
            msgs.texts().contains("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"),
            c.asked);
        if (!c.sheetRows) {
            EXPECT_FALSE(QFile::exists(file));
            // The question comes before the save dialog, so a No never shows the dialog.
            EXPECT_TRUE(save.calls.isEmpty());
            continue;
        }
        const Sheet s = readXls(file);
        ASSERT_TRUE(s.ok);
        ASSERT_EQ(s.rows.size(), c.sheetRows);
        // In both written cases the last data row is the 65535th, numbered 65534, so the extra row
        // is the one dropped.
        EXPECT_EQ(s.rows.last(), QStringList{"t:65534"});
    }
}

// The menu item exports the grid of the page in front; the query page's
// button exports its grid once the list holds rows.
TEST(ExportWiring, MenuItemAndButtonExportTheirPagesGrid)
{
    MsgRecorder msgs;
    RunningProgram run;
    QTemporaryDir dir;
    app::TFormmain *main = run.program().mainWindow();
    db::Query ins(&app::dbhouse()->adoacccon);
    // One waybill, with recipient, express number "0099" and sender, the only row the exports
    // below hold.
    ins.sql().add("insert into tb_ddb(tbyhm,kddh,mcdp) values('收','0099','寄')");
    ins.execSQL();
    db::Query &list = app::dbhouse()->qalldd;
    app::setSql(list, {"select * from tb_ddb order by iid "});
    list.open();

    // The pages' own grids over the list, each showing other columns.
    grid::DBGridEh *general = main->entryPage()->DBGridEh1();
    // The express number column set with false is left out of the general page's export. That page
    // writes only recipient and sender.
    general->setColumns({{"tbyhm", "收件人"}, {"kddh", "快递单号", 80, false}, {"mcdp", "寄件人"}});
    main->queryPage()->DBGridEh3()->setColumns({{"kddh", "快递单号"}});
    entry::attachQueryPageExport(*main->queryPage()); // attached at start-up: not again

    Shell shell;
    int n = 0;
    // Entry 2 makes the menu export write text files. exportFrom gives each export a new numbered
    // name.
    SaveAnswer save(QString(), 2);
    auto exportFrom = [&](QWidget *page) {
        save.name = dir.filePath(QString::number(++n));
        main->PageControl1()->setCurrentWidget(page);
        main->findChild<QAction *>("Excel1")->trigger();
        return readAll(save.name + ".txt");
    };
    // The tabsz page has no grid to export, so there is no dialog and no file.
    EXPECT_TRUE(exportFrom(main->tabsz()).isEmpty());
    EXPECT_TRUE(save.calls.isEmpty());
    EXPECT_EQ(exportFrom(main->Tabst()), "\xEF\xBB\xBF收件人\t寄件人\r\n收\t寄\r\n");
    EXPECT_EQ(exportFrom(main->Tabcx()), "\xEF\xBB\xBF快递单号\r\n0099\r\n");

    QAbstractButton *button = main->queryPage()->spSkinButton21();
    // With the list closed the button does nothing; after it is reopened, one click writes the
    // workbook.
    list.close();
    save.calls.clear();
    button->click(); // no list: nothing
    EXPECT_TRUE(save.calls.isEmpty());
    list.open();
    save.name = dir.filePath("query");
    button->click();
    EXPECT_EQ(save.calls.size(), 1);
    const Sheet s = readXls(dir.filePath("query.xls"));
    ASSERT_TRUE(s.ok);
    // The sheet's second row holds the number as text, so its leading zeros are kept.
    EXPECT_EQ(s.rows.value(1), QStringList{"t:0099"});
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

} // namespace
