#pragma once
// The export of the waybill grids: to a file of one of five types (the menu
// item "快递单导出到Excel") and to a text-formatted Excel workbook (the query
// page's "导出EXCEL").
#include <QString>

class QTableView;

namespace app {
class TFormmain;
}

namespace entry {

class QueryPage;

// Appends "." and the extension unless the name's last three characters
// already are the extension, compared without case: a -> a.xls, a.XLS and
// axls stay, a.xlsx -> a.xlsx.xls.
QString appendExportExtension(const QString &fileName, const QString &extension);

// Asks for a file and a type and writes the grid's shown columns and all
// its rows; an xls file is then opened with the desktop's application when
// openFlag is set, or, when the desktop has none, the operator is told
// where it was saved. A grid without rows ends silently.
void ExportGridToFile(QTableView *grid, bool openFlag);

// Writes the grid's shown columns and rows (at most 65535, asked first when
// there are more) into an Excel 97 workbook of text cells and opens it with
// the desktop's application, asked for before the file dialog; with none,
// the workbook is written all the same and the operator told where. False
// when the export was given up (declined question, declined overwrite,
// failed write); true when it ran to its end or the file dialog was
// cancelled.
bool ExportGridToExcel(QTableView *grid);

// The menu item "快递单导出到Excel": exports the grid of the page in front.
void exportShownGrid(app::TFormmain &main);

// Attaches the query page's "导出EXCEL" (spSkinButton21) to the export of
// its grid, once however often it is called.
void attachQueryPageExport(QueryPage &page);

} // namespace entry
