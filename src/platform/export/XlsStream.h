#pragma once
// An Excel 97 workbook (BIFF8 in an OLE2 compound file) written as its
// cells come, sheet after sheet and row after row, straight into the file:
// whatever its size, it holds a block of 32 rows, a few strings and a
// megabyte or two of the file in memory.
//
// The strings of the cells go into the workbook's shared string table as
// they come, a text met a moment ago taken again from a small cache: the
// table may hold a text more than once, which Excel and LibreOffice read
// alike. The file is written through core::SafeFile: it replaces an
// existing one only when it is whole.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace xls {

enum class Style : quint8 {
    General, // Excel's default cell
    Text,    // number format "@": what is typed stays text, leading zeros included
    Title,   // blue 宋体, for a title row
};

class XlsStream {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767; // longer texts are cut, as Excel would

    // The part of a text a cell keeps: MaxTextLength characters, never half
    // of a surrogate pair.
    static QStringView cellText(QStringView text);

    // Opens the file; sheetNames (at least one) name the sheets to come.
    XlsStream(const QString &fileName, const QStringList &sheetNames);
    ~XlsStream(); // a workbook not finished is given up
    XlsStream(const XlsStream &) = delete;
    XlsStream &operator=(const XlsStream &) = delete;

    // The layout, the same on every sheet, set before the first sheet; a
    // column's width (in characters of the digit "0") may still change
    // until finish().
    void setColumnWidth(int column, int characters);
    void setPrintGridLines(bool on);
    // Excel's footer codes apply: "&P" is the page number, "&C" centres.
    void setFooter(const QString &footer);

    // The next sheet, whose cells lie in the rows firstRow..lastRow (none
    // when lastRow < firstRow).
    bool beginSheet(int firstRow, int lastRow);

    // Cells of the sheet begun last, in rising order of row and, within a
    // row, of column. False (and nothing set) for a cell out of order or
    // out of the sheet's rows, or for a number that is not finite. An
    // empty text makes a blank cell.
    bool setText(int row, int column, QStringView text, Style style = Style::General);
    bool setTextUtf8(int row, int column, QByteArrayView text, Style style = Style::General);
    bool setNumber(int row, int column, double value, Style style = Style::General);
    bool setBoolean(int row, int column, bool value, Style style = Style::General);
    bool setBlank(int row, int column, Style style); // empty, but formatted

    // Every write so far has been done (a failure ends the workbook).
    bool ok() const;

    // Ends the last sheet (and any not begun, left empty), completes the
    // file and puts it in place. False, with the reason, when any write
    // failed; an existing file is then left as it was.
    bool finish(QString *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace xls
