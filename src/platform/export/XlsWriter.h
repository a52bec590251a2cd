#pragma once
// An Excel 97 workbook (BIFF8 in an OLE2 compound file) of one or more
// worksheets, built in memory and written by XlsStream. Cells may be set in
// any order; a cell set twice keeps its last value.
#include "export/XlsStream.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace xls {

class XlsWriter {
public:
    static constexpr int MaxRows = XlsStream::MaxRows;
    static constexpr int MaxColumns = XlsStream::MaxColumns;
    static constexpr int MaxTextLength = XlsStream::MaxTextLength; // longer texts are cut

    explicit XlsWriter(const QString &sheetName = QStringLiteral("Sheet1"));

    // Starts another worksheet, named "Sheet<n>" for its place n counted
    // from 1; the cells set from now on go to it.
    void addSheet();
    int sheetCount() const { return int(sheetNames_.size()); }

    // Cells of the sheet added last; rows and columns count from 0. False
    // (and nothing set) outside the sheet, or for a number that is not
    // finite. An empty text makes a blank cell.
    bool setText(int row, int column, const QString &text, Style style = Style::General);
    bool setNumber(int row, int column, double value, Style style = Style::General);
    bool setBoolean(int row, int column, bool value, Style style = Style::General);
    bool setBlank(int row, int column, Style style); // empty, but formatted

    // The layout, the same on every sheet. Width in characters of the digit
    // "0" of the default font.
    void setColumnWidth(int column, int characters);
    void setPrintGridLines(bool on);
    // Excel's footer codes apply: "&P" is the page number, "&C" centres.
    void setFooter(const QString &footer);

    // Room for this many cells, so that a large sheet fills without regrowing.
    void reserve(int cells);

    // Writes the compound file through core::SafeFile: an existing file is
    // replaced only when the whole new file is on the disk.
    bool save(const QString &fileName, QString *error = nullptr) const;

private:
    enum class Kind : quint8 { Blank, Text, Number, Boolean };
    struct Cell {
        quint16 row;
        quint8 column;
        Kind kind;
        Style style;
        quint16 sheet;
        union {
            quint32 sst;
            double number;
            bool boolean;
        };
        quint64 key() const { return quint64(sheet) << 24 | quint32(row) << 8 | column; }
    };

    static bool inSheet(int row, int column);
    bool place(int row, int column, Cell cell);
    std::vector<Cell> orderedCells() const;

    QStringList sheetNames_;
    std::vector<Cell> cells_;
    bool inOrder_ = true;
    // The shared string table: each distinct text once, found again through
    // an open-addressing index (a million cells make this the hot path).
    struct Slot {
        quint32 hash;   // the low bits of the text's hash
        quint32 string; // index in strings_ plus 1; 0 for an empty slot
    };
    quint32 intern(const QString &text);
    QVector<QString> strings_;
    std::vector<Slot> slots_;
    QMap<int, int> columnWidths_;
    bool printGridLines_ = false;
    QString footer_;
};

} // namespace xls
