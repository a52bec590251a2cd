#include "entry/ExportCommands.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "controls/FormWait.h"
#include "entry/EntryPage.h"
#include "entry/QueryPage.h"
#include "export/DesktopApp.h"
#include "export/GridExport.h"
#include "grid/DBGridEh.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace entry {

namespace {

struct FileType {
    const char *description; // as the dialog lists it
    const char *pattern;
    const char *extension;
    gridexport::Format format;
};

// In the order of the save dialog's filter.
const FileType kFileTypes[] = {
    {"EXCEL电子表格", "*.XLS", "xls", gridexport::Format::Xls},
    {"HTML网页", "*.HTM", "htm", gridexport::Format::Htm},
    {"文本文件", "*.TXT", "txt", gridexport::Format::Txt},
    {"CSV", "*.CSV", "csv", gridexport::Format::Csv},
    {"RTF富文本", "*.RTF", "rtf", gridexport::Format::Rtf},
};

QString filterEntry(const FileType &t)
{
    return QString::fromUtf8(t.description) + QStringLiteral(" (") + QLatin1String(t.pattern)
           + QLatin1Char(')');
}

// The model columns the grid shows, in the order shown.
QVector<int> shownColumns(const QTableView &grid)
{
    const QHeaderView *header = grid.horizontalHeader();
    QVector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

// What an export of the grid writes: a grid of the program's lists reads
// its list in one pass, the columns as the grid shows them; another grid
// its model.
std::unique_ptr<gridexport::Rows> rowsOf(const QTableView &grid)
{
    const QVector<int> shown = shownColumns(grid);
    if (const auto *g = qobject_cast<const grid::DBGridEh *>(&grid)) {
        const db::Query *q = g->query();
        const auto *model = qobject_cast<const grid::ColumnMapModel *>(g->displayModel());
        if (q && q->isOpen() && model && grid.model() == model) {
            QVector<gridexport::ListColumn> columns;
            for (int k : shown)
                columns.append({model->sourceColumn(k), model->isCheckBox(k),
                                model->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString()});
            return gridexport::listRows(*q, columns);
        }
    }
    return gridexport::modelRows(*grid.model(), shown);
}

bool hasRows(const QTableView *grid)
{
    return grid && grid->model() && grid->model()->rowCount() > 0;
}

// An export writes every row of the list: the rest of a list still being
// read is read first.
void readWholeList(QTableView *grid)
{
    if (auto *g = qobject_cast<grid::DBGridEh *>(grid))
        if (const db::Query *q = g->query(); q && q->isOpen())
            q->readAll();
}

void reportWriteFailure(const QString &fileName, const QString &error)
{
    ui::showErrorBox(QStringLiteral("文件无法写入：") + QDir::toNativeSeparators(fileName)
                     + QLatin1Char('\n') + error);
}

// Opens a written workbook when the desktop has an application for it.
bool openWorkbook(const QString &fileName, bool canOpen)
{
    return canOpen && ui::openWithShell(fileName);
}

bool desktopOpensXls() { return gridexport::desktopHasApplicationFor(gridexport::XlsMimeType); }

// The workbook was written but nothing opened it: that is no failure, the
// operator only needs to know where it is.
void tellWhereSaved(const QString &fileName, QWidget *parent)
{
    ui::showMessage(QStringLiteral("文件已保存到：") + QDir::toNativeSeparators(fileName)
                        + QStringLiteral("\n本机没有可以打开Excel文件的程序。"),
                    parent);
}

// The wait note shown from construction to destruction, also when an
// error ends the command.
struct WaitNote {
    WaitNote() { ShowWait(QStringLiteral("请稍候")); }
    ~WaitNote() { ShowWait(QString()); }
    WaitNote(const WaitNote &) = delete;
    WaitNote &operator=(const WaitNote &) = delete;
};

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The query page's "导出EXCEL".
void spSkinButton21Click(QueryPage &page)
{
    const db::Query &list = app::dbhouse()->qalldd;
    if (!list.isOpen() || list.isEmpty())
        return;
    ExportGridToExcel(page.DBGridEh3());
}

} // namespace

QString appendExportExtension(const QString &fileName, const QString &extension)
{
    if (fileName.right(3).toUpper() != extension.toUpper())
        return fileName + QLatin1Char('.') + extension;
    return fileName;
}

void ExportGridToFile(QTableView *grid, bool openFlag)
{
    if (!hasRows(grid))
        return;
    QStringList entries;
    for (const FileType &t : kFileTypes)
        entries << filterEntry(t);
    QString chosen = entries.first();
    QString fileName =
        ui::getSaveFileName(grid->window(), QString(), QString(), QStringLiteral("文件1"),
                            entries.join(QLatin1String(";;")), &chosen);
    if (fileName.isEmpty())
        return;
    const int index = int(entries.indexOf(chosen));
    if (index < 0)
        return;
    const FileType &type = kFileTypes[index];
    fileName = appendExportExtension(fileName, QLatin1String(type.extension));
    gridexport::ExportResult written;
    bool opened = true;
    {
        WaitNote wait;
        readWholeList(grid);
        written = gridexport::exportGrid(*rowsOf(*grid), type.format, fileName);
        // The title row's font and colour, the printed grid lines and the
        // page-number footer are in the workbook itself.
        if (written && type.format == gridexport::Format::Xls && openFlag)
            opened = openWorkbook(fileName, desktopOpensXls());
    }
    if (!written)
        reportWriteFailure(fileName, written.error);
    else if (!opened)
        tellWhereSaved(fileName, grid->window());
}

bool ExportGridToExcel(QTableView *grid)
{
    if (!grid || !grid->model())
        return false;
    readWholeList(grid);
    const QAbstractItemModel &model = *grid->model();
    // Past the title row a sheet has room for MaxXlsDataRows rows.
    if (model.rowCount() > gridexport::MaxXlsDataRows
        && !ui::askYesNo(
            QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"),
            grid->window()))
        return false;
    // Asked before the file dialog; with no application the workbook is
    // still written, and the operator told where.
    const bool canOpen = desktopOpensXls();
    QString fileName = ui::getSaveFileName(grid->window(), QString(), QString(), QString(),
                                           QStringLiteral("Excel文件(*.xls)"));
    if (fileName.isEmpty())
        return true;
    // The question is about the file that will be written.
    if (!fileName.endsWith(QLatin1String(".xls")))
        fileName += QLatin1String(".xls");
    if (QFileInfo::exists(fileName)
        && !ui::askYesNo(QStringLiteral("该文件已经存在，要覆盖吗？"), grid->window()))
        return false;
    gridexport::ExportResult written;
    {
        WaitCursor cursor;
        written = gridexport::exportExcelWorkbook(*rowsOf(*grid), fileName);
    }
    if (!written) {
        reportWriteFailure(fileName, written.error);
        return false;
    }
    if (!openWorkbook(fileName, canOpen))
        tellWhereSaved(fileName, grid->window());
    return true;
}

void exportShownGrid(app::TFormmain &main)
{
    QWidget *page = main.PageControl1()->currentWidget();
    if (page == main.Tabst() && main.entryPage())
        ExportGridToFile(main.entryPage()->DBGridEh1(), true);
    else if (page == main.Tabcx() && main.queryPage())
        ExportGridToFile(main.queryPage()->DBGridEh3(), true);
}

void attachQueryPageExport(QueryPage &page)
{
    static const char *const attached = "exportExcelAttached";
    QAbstractButton *button = page.spSkinButton21();
    if (button->property(attached).toBool())
        return;
    button->setProperty(attached, true);
    ui::connectGuarded(button, &QAbstractButton::clicked, &page,
                       [&page] { spSkinButton21Click(page); });
}

} // namespace entry
