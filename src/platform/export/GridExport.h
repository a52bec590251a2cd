#pragma once
// The grid exporters: the rows of a grid in the columns it shows, written as
// xls, htm, txt, csv or rtf, and the plain workbook of the "export to Excel"
// command. The rows are read once, in order, and written as they come; files
// are written through core::SafeFile: a failed export is reported and leaves
// an existing file as it was.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QAbstractItemModel;

namespace db {
class Query;
}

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

// What an export writes: the captions of the grid's shown columns, then
// every row in the order shown, each cell as the grid shows it.
class Rows {
public:
    struct Cell {
        QByteArrayView text;  // UTF-8; valid during the call
        bool numeric = false; // a number value (an xls file keeps it a number)
        double number = 0;
    };
    // cells: one per column; false stops the reading.
    using Row = std::function<bool(const Cell *cells)>;

    virtual ~Rows() = default;
    virtual int rowCount() const = 0;
    virtual QStringList captions() const = 0;
    // Calls row for each row in order, until it returns false.
    virtual void read(const Row &row) const = 0;
};

// The rows of an item model in its columns given (header captions).
std::unique_ptr<Rows> modelRows(const QAbstractItemModel &model, const QVector<int> &columns);

// A shown column of a list.
struct ListColumn {
    int field = -1;        // of the query; -1 shows nothing
    bool checkBox = false; // shows "True" or "False", as a grid's check box reads the value
    QString caption;
};
// The rows of an open list in its current order, read in one pass (of the
// table, for a big list in key order). The list must outlive the rows.
std::unique_ptr<Rows> listRows(const db::Query &list, const QVector<ListColumn> &columns);

// A cell as the grid shows it: a check-box column gives "True" or "False", a
// date "yyyy-MM-dd", an empty value (NULL) "".
QString cellText(const QAbstractItemModel &model, int row, int column);

// Writes a title row of the columns' captions, then every row. An xls file
// is laid out as the program always showed it in Excel: a blue 宋体 title
// row, grid lines printed, the page number in the footer; the rows past a
// sheet's MaxXlsDataRows go on in further sheets, each under its own title
// row, so that no row is left out. In txt and csv a text that a spreadsheet
// would run as a formula (=, +, - or @ first, not a number) starts with an
// apostrophe. An rtf table needs the widest text of each column before its
// first row: its rows are read twice.
ExportResult exportGrid(const Rows &rows, Format format, const QString &fileName);
// The same for a model's columns (the model's indexes of the grid's
// visible columns, in the order shown).
ExportResult exportGrid(const QAbstractItemModel &model, const QVector<int> &columns, Format format,
                        const QString &fileName);

// The workbook of the "export to Excel" command: the title row, then each
// value as a text-formatted ("@") cell, so that 0012345 stays as typed; an
// empty value leaves its cell empty but text-formatted. One sheet: at most
// MaxXlsDataRows rows, the rest left out (the command asks first).
ExportResult exportExcelWorkbook(const Rows &rows, const QString &fileName);
ExportResult exportExcelWorkbook(const QAbstractItemModel &model, const QVector<int> &columns,
                                 const QString &fileName);

} // namespace gridexport
