#pragma once
// The grid exporters: the rows of an item model in the columns a grid shows,
// written as xls, htm, txt, csv or rtf, and the plain workbook of the
// "export to Excel" command. Files are written through core::SafeFile: a
// failed export is reported and leaves an existing file as it was.
#include <QString>
#include <QVector>

class QAbstractItemModel;

namespace gridexport {

enum class Format { Xls, Htm, Txt, Csv, Rtf };

// A worksheet holds the title row and this many data rows.
constexpr int MaxXlsDataRows = 65535;

struct ExportResult {
    bool ok = false;
    QString error;       // why the file could not be written
    int rowsWritten = 0; // data rows in the file, the title row not counted
    explicit operator bool() const { return ok; }
};

// A cell as the grid shows it: a check-box column gives "True" or "False", a
// date "yyyy-MM-dd", an empty value (NULL) "".
QString cellText(const QAbstractItemModel &model, int row, int column);

// columns: the model's column indexes of the grid's visible columns, in the
// order shown. Writes a title row of the columns' captions
// (headerData(Qt::DisplayRole)), then every row of the model in its order.
// An xls file is laid out as the program always showed it in Excel: a blue
// 宋体 title row, grid lines printed, the page number in the footer; the
// rows past a sheet's MaxXlsDataRows go on in further sheets, each under its
// own title row, so that no row is left out. In txt and csv a text that a
// spreadsheet would run as a formula (=, +, - or @ first, not a number)
// starts with an apostrophe.
ExportResult exportGrid(const QAbstractItemModel &model, const QVector<int> &columns, Format format,
                        const QString &fileName);

// The workbook of the "export to Excel" command: the title row, then each
// value as a text-formatted ("@") cell, so that 0012345 stays as typed; an
// empty value leaves its cell empty but text-formatted. One sheet: at most
// MaxXlsDataRows rows, the rest left out (the command asks first).
ExportResult exportExcelWorkbook(const QAbstractItemModel &model, const QVector<int> &columns,
                                 const QString &fileName);

} // namespace gridexport
