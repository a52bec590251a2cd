/*
 * Turns a grid's rows into export files. A Rows source, either an item model's chosen columns or a
 * query list's fields, hands each row to a callback as UTF-8 cell views that are valid only during
 * that call, and exportGrid picks a writer by format. The xls writer feeds XlsStream cell by cell,
 * spreads rows over further sheets and widens columns as texts arrive. Txt, csv and htm go through
 * writeText, where a TextLayout formats the prologue, each row and the epilogue into a buffer that
 * is flushed to a SafeFile about a megabyte at a time. Rtf reads the rows twice: once to measure
 * column widths, then to write them.
 */
#include "export/GridExport.h"

#include "core/SafeFile.h"
#include "db/Query.h"
#include "export/XlsStream.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QLocale>

#include <vector>

namespace gridexport {
namespace {

// Column widths are in characters. titleWidths starts every column at MinColumnWidth, and widen
// never takes one past MaxColumnWidth.
constexpr int MinColumnWidth = 4;
constexpr int MaxColumnWidth = 50;
// Text files go to the disk a megabyte at a time.
constexpr qsizetype WriteBytes = 1 << 20;

// A cell's shown text, plus the value itself for numeric types, so the xls writer can store a real
// number instead of text.
struct Value {
    QString text;
    bool numeric = false;
    double number = 0;
};

// A check state wins over the display value, so a check-box column yields "True" or "False"
// whatever its DisplayRole holds.
Value cellValue(const QAbstractItemModel &model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid())
        return {check.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False")};
    const QVariant value = index.data(Qt::DisplayRole);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return {value.toBool() ? QStringLiteral("True") : QStringLiteral("False")};
    case QMetaType::QDate: return {value.toDate().toString(QStringLiteral("yyyy-MM-dd"))};
    case QMetaType::QDateTime: {
        // As the program writes a date-time: no time part at midnight.
        const QDateTime at = value.toDateTime();
        // For example, 2024-03-01 00:00:00 gives "2024-03-01", while 2024-03-01 09:05:07 gives
        // "2024-03-01 9:05:07", because the hour is not padded.
        return {at.toString(at.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                     : QStringLiteral("yyyy-MM-dd H:mm:ss"))};
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    // Only these types are marked numeric. Every other type, strings of digits included, stays
    // text.
    case QMetaType::Float: return {value.toString(), true, value.toDouble()};
    default: return {value.toString()};
    }
}

class ModelRows : public Rows {
public:
    ModelRows(const QAbstractItemModel &model, const QVector<int> &columns)
        : m_model(model), m_columns(columns)
    {}
    int rowCount() const override { return m_model.rowCount(); }
    QStringList captions() const override
    {
        QStringList out;
        for (int column : m_columns)
            out << m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // texts owns each cell's UTF-8 bytes and cells holds views into them. Both vectors are reused
    // for every row, so a view is valid only until the callback returns.
    void read(const Row &row) const override
    {
        const int n = int(m_columns.size());
        std::vector<QByteArray> texts(static_cast<size_t>(n));
        std::vector<Cell> cells(static_cast<size_t>(n));
        // rowCount() is asked again on each pass, and reading stops early as soon as the callback
        // returns false.
        for (int r = 0; r < m_model.rowCount(); ++r) {
            for (int k = 0; k < n; ++k) {
                const Value v = cellValue(m_model, r, m_columns[k]);
                texts[size_t(k)] = v.text.toUtf8();
                cells[size_t(k)] = {texts[size_t(k)], v.numeric, v.number};
            }
            if (!row(cells.data()))
                return;
        }
    }

private:
    // Held by reference, so the model must outlive this object.
    const QAbstractItemModel &m_model;
    QVector<int> m_columns;
};

// These are static so that checkText can return views of them that outlive the call.
const QByteArray kTrue = QByteArrayLiteral("True");
const QByteArray kFalse = QByteArrayLiteral("False");

// A check box over a value as the list shows it: on unless empty, "0" or
// "False", as the grid reads it.
QByteArrayView checkText(QByteArrayView shown)
{
    // Exact "True", "False" and empty take a fast path without decoding. Anything else is trimmed
    // and compared, so " 0 " gives "False" and "2" gives "True".
    if (shown == kTrue)
        return kTrue;
    if (shown.isEmpty() || shown == kFalse)
        return kFalse;
    const QString s = QString::fromUtf8(shown).trimmed();
    const bool off = s.isEmpty() || s == QLatin1String("0")
                     || s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
    return off ? kFalse : kTrue;
}

class ListRows : public Rows {
public:
    ListRows(const db::Query &list, const QVector<ListColumn> &columns)
        : m_list(list), m_columns(columns)
    {}
    // A list that is not open counts as having no rows.
    int rowCount() const override { return m_list.isOpen() ? m_list.recordCount() : 0; }
    QStringList captions() const override
    {
        QStringList out;
        for (const ListColumn &c : m_columns)
            out << c.caption;
        return out;
    }
    // The fields are gathered once in column order, so texts[k] in the callback matches
    // m_columns[k]. The callback's answer is passed on to readTexts, which lets the exporter stop
    // the reading.
    void read(const Row &row) const override
    {
        std::vector<int> fields;
        for (const ListColumn &c : m_columns)
            fields.push_back(c.field);
        std::vector<Cell> cells(fields.size());
        m_list.readTexts(fields, [&](int, const QByteArrayView *texts) {
            for (size_t k = 0; k < cells.size(); ++k)
                cells[k].text = m_columns[int(k)].checkBox ? checkText(texts[k]) : texts[k];
            return row(cells.data());
        });
    }

private:
    const db::Query &m_list;
    QVector<ListColumn> m_columns;
};

// A column's width in characters of the digit "0"; a CJK character takes two
// (each half of a character beyond the 16-bit range too), as the text's
// UTF-16 characters count.
int displayWidth(QByteArrayView utf8)
{
    int width = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0xE0) {
            width += 1;
            i += c < 0x80 ? 1 : 2;
        } else if (c < 0xF0) {
            // The i + 1 < n and i + 2 < n checks keep a sequence cut off at the end of the text
            // from reading past the buffer.
            const unsigned point = (c & 0x0Fu) << 12 | (i + 1 < n ? (p[i + 1] & 0x3Fu) << 6 : 0)
                                   | (i + 2 < n ? p[i + 2] & 0x3Fu : 0);
            width += point >= 0x2E80 ? 2 : 1;
            i += 3;
        } else {
            width += 4;
            i += 4;
        }
    }
    return width;
}

// This adds one character of margin and never shrinks a width. For example, a width of 4 and the
// text "abcdefgh" give qBound(4, 9, 50) = 9. A column already at the maximum skips the scan
// altogether.
void widen(QVector<int> &widths, int k, QByteArrayView text)
{
    if (widths[k] < MaxColumnWidth)
        widths[k] = qBound(widths[k], displayWidth(text) + 1, MaxColumnWidth);
}

QVector<int> titleWidths(const QStringList &captions)
{
    QVector<int> widths(captions.size(), MinColumnWidth);
    for (int k = 0; k < captions.size(); ++k)
        widen(widths, k, captions[k].toUtf8());
    return widths;
}

// ok stays false and rowsWritten stays 0. Only the message is set.
ExportResult failure(const QString &error)
{
    ExportResult result;
    result.error = error;
    return result;
}

ExportResult tooManyColumns()
{
    // This is checked before XlsStream is constructed, so a grid with too many columns never opens
    // the target file.
    return failure(QStringLiteral("Excel表格最多只能容纳%1列").arg(xls::XlsStream::MaxColumns));
}

ExportResult finished(xls::XlsStream &book, int rows)
{
    ExportResult result;
    result.ok = book.finish(&result.error);
    // When book.finish fails, rowsWritten stays 0 and error holds the message that finish reports.
    result.rowsWritten = result.ok ? rows : 0;
    return result;
}

ExportResult exportXls(const Rows &rows, const QString &fileName)
{
    const QStringList captions = rows.captions();
    const int columns = int(captions.size());
    if (columns > xls::XlsStream::MaxColumns)
        return tooManyColumns();
    const int count = rows.rowCount();
    // The count rounds up but never drops below one sheet. For example, 0 or 65535 rows give 1
    // sheet, and 65536 rows give 2.
    const int sheets = qMax(1, (count + MaxXlsDataRows - 1) / MaxXlsDataRows);
    QStringList names;
    for (int s = 0; s < sheets; ++s)
        names << QStringLiteral("Sheet%1").arg(s + 1);
    xls::XlsStream book(fileName, names);
    // The widths fit every text: they are filled in when the rows are in.
    QVector<int> widths = titleWidths(captions);
    for (int k = 0; k < columns; ++k)
        book.setColumnWidth(k, widths[k]);
    book.setPrintGridLines(true);
    book.setFooter(QStringLiteral("&C第&P页"));
    // A full sheet goes on in the next one, again under the title row.
    const auto beginSheet = [&](int sheet) {
        // The second argument is the sheet's last row, with the title at row 0. For example, with
        // count 65536, sheet 1 gets last row qMin(1, 65535) = 1: a title and one data row.
        book.beginSheet(0, qMin(count - sheet * MaxXlsDataRows, MaxXlsDataRows));
        for (int k = 0; k < columns; ++k)
            book.setText(0, k, captions[k], xls::Style::Title);
    };
    beginSheet(0);
    int written = 0;
    rows.read([&](const Rows::Cell *cells) {
        // This stops a source that yields more rows than rowCount reported, since the sheets were
        // sized from that count.
        if (written == count)
            return false;
        if (written > 0 && written % MaxXlsDataRows == 0)
            beginSheet(written / MaxXlsDataRows);
        // Data rows start at 1, below the title. For example, written 65535 opens sheet 1 and is
        // placed at row 1 there.
        const int row = written % MaxXlsDataRows + 1;
        for (int k = 0; k < columns; ++k) {
            const Rows::Cell &cell = cells[k];
            // An empty text writes no cell and does not widen the column.
            if (cell.text.isEmpty())
                continue;
            widen(widths, k, cell.text);
            // setNumber refuses non-finite values, so NaN or infinity falls back to the shown
            // text.
            if (!cell.numeric || !book.setNumber(row, k, cell.number))
                book.setTextUtf8(row, k, cell.text, xls::Style::Text);
        }
        ++written;
        // A failed write in XlsStream stops the reading at once.
        return book.ok();
    });
    // These final widths replace the values in every sheet's column records when finish runs.
    for (int k = 0; k < columns; ++k)
        book.setColumnWidth(k, widths[k]);
    return finished(book, count);
}

// A text format: what comes before the rows, each row, what comes after.
struct TextLayout {
    QByteArray prologue;
    // Called once with title true for the captions, then once per data row. It appends to out and
    // keeps the cells' bytes only by copying them.
    std::function<void(QByteArray &out, const QByteArrayView *cells, int n, bool title)> row;
    QByteArray epilogue;
};

// SafeFile is committed only after the last write succeeds, so a failure at any step returns the
// file's error and nothing is committed.
ExportResult writeText(const Rows &rows, const QString &fileName, const TextLayout &layout)
{
    core::SafeFile file(fileName);
    if (!file.open())
        return failure(file.errorString());
    const QStringList captions = rows.captions();
    const int n = int(captions.size());
    QByteArray buffer = layout.prologue;
    // The extra quarter leaves room for the row that pushes the buffer past WriteBytes, so one
    // large row rarely forces a reallocation.
    buffer.reserve(WriteBytes + WriteBytes / 4);
    std::vector<QByteArray> titles;
    // The captions' UTF-8 is kept in titles for the title row. After that, the same cells vector
    // is refilled with each data row's views.
    std::vector<QByteArrayView> cells(static_cast<size_t>(n));
    for (const QString &caption : captions)
        titles.push_back(caption.toUtf8());
    for (int k = 0; k < n; ++k)
        cells[size_t(k)] = titles[size_t(k)];
    layout.row(buffer, cells.data(), n, true);
    int written = 0;
    bool failed = false;
    // The buffer is written whenever it reaches WriteBytes. If a write fails, reading stops and
    // the file's error is returned.
    rows.read([&](const Rows::Cell *row) {
        for (int k = 0; k < n; ++k)
            cells[size_t(k)] = row[k].text;
        layout.row(buffer, cells.data(), n, false);
        ++written;
        if (buffer.size() >= WriteBytes) {
            if (!file.write(buffer)) {
                failed = true;
                return false;
            }
            buffer.truncate(0);
        }
        return true;
    });
    if (failed)
        return failure(file.errorString());
    buffer += layout.epilogue;
    if (!file.write(buffer) || !file.commit())
        return failure(file.errorString());
    // rowsWritten counts the rows actually read, not rowCount.
    ExportResult result;
    result.ok = true;
    result.rowsWritten = written;
    return result;
}

// Written first in txt and csv files, ahead of the title row.
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A spreadsheet runs a cell that starts with = + - or @ as a formula; such a
// text, unless it is a plain number, gets a leading apostrophe and stays text.
QByteArrayView spreadsheetText(QByteArrayView cell, QByteArray &scratch)
{
    if (cell.isEmpty())
        return cell;
    const char first = cell.front();
    if (first != '=' && first != '+' && first != '-' && first != '@')
        return cell;
    bool number = false;
    const double value = QLocale::c().toDouble(QString::fromUtf8(cell), &number);
    if (number && qIsFinite(value))
        return cell;
    scratch.resize(0);
    scratch += '\'';
    scratch += cell;
    return scratch;
}

// The bytes that make a cell need care in a format, looked up by value.
struct ByteSet {
    // Flags each byte of a NUL-terminated string, so any() is one table lookup per byte of the
    // cell.
    explicit ByteSet(const char *bytes)
    {
        for (; *bytes; ++bytes)
            in[static_cast<unsigned char>(*bytes)] = true;
    }
    bool any(QByteArrayView cell) const
    {
        for (char c : cell)
            if (in[static_cast<unsigned char>(c)])
                return true;
        return false;
    }
    bool in[256] = {};
};

TextLayout txtLayout()
{
    // The lambda is mutable so scratch and flat keep their capacity across rows instead of
    // reallocating for each cell.
    return {kUtf8Bom,
            [scratch = QByteArray(), flat = QByteArray()](
                QByteArray &out, const QByteArrayView *cells, int n, bool) mutable {
                for (int k = 0; k < n; ++k) {
                    if (k)
                        out += '\t';
                    const QByteArrayView cell = spreadsheetText(cells[k], scratch);
                    // A tab or line break inside a value would shift the columns.
                    static const ByteSet breaks("\t\r\n");
                    if (!breaks.any(cell)) {
                        out += cell;
                        continue;
                    }
                    flat = cell.toByteArray();
                    // Each tab, CR or LF becomes a space. For example, "a\tb" is written as "a b",
                    // and CR LF becomes two spaces.
                    for (char &c : flat)
                        if (c == '\t' || c == '\r' || c == '\n')
                            c = ' ';
                    out += flat;
                }
                // Rows end with CR LF. Txt has no epilogue.
                out += "\r\n";
            },
            {}};
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its
// quotes doubled.
TextLayout csvLayout()
{
    return {kUtf8Bom,
            [scratch = QByteArray()](QByteArray &out, const QByteArrayView *cells, int n,
                                     bool) mutable {
                for (int k = 0; k < n; ++k) {
                    if (k)
                        out += ',';
                    const QByteArrayView cell = spreadsheetText(cells[k], scratch);
                    static const ByteSet quoted(",\"\r\n");
                    if (!quoted.any(cell)) {
                        out += cell;
                        continue;
                    }
                    out += '"';
                    // Copies up to and including each quote, then adds another. For example, a"b
                    // is written as "a""b".
                    for (QByteArrayView rest = cell; !rest.isEmpty();) {
                        const qsizetype quote = rest.indexOf('"');
                        if (quote < 0) {
                            out += rest;
                            break;
                        }
                        out += rest.first(quote + 1);
                        out += '"';
                        rest = rest.sliced(quote + 1);
                    }
                    out += '"';
                }
                out += "\r\n";
            },
            {}};
}

// As QString::toHtmlEscaped, with each line break (CR LF or LF) as <br>.
void appendHtml(QByteArray &out, QByteArrayView cell)
{
    static const ByteSet special("<>&\"\n");
    // A text without these bytes is copied as it is. A lone CR is not in the set and stays raw, as
    // in the loop below.
    if (!special.any(cell)) {
        out += cell;
        return;
    }
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\r':
            // CR LF is consumed as a pair, giving a single <br>.
            if (i + 1 < cell.size() && cell[i + 1] == '\n') {
                out += "<br>";
                ++i;
            } else {
                out += c;
            }
            break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
}

TextLayout htmLayout()
{
    return {QByteArrayLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                              "</head>\n<body>\n"
                              "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"),
            [](QByteArray &out, const QByteArrayView *cells, int n, bool title) {
                // The title row uses th cells and data rows use td. Both are escaped the same way.
                const char *open = title ? "<th>" : "<td>";
                const char *close = title ? "</th>" : "</td>";
                out += "<tr>";
                for (int k = 0; k < n; ++k) {
                    out += open;
                    appendHtml(out, cells[k]);
                    out += close;
                }
                out += "</tr>\n";
            },
            QByteArrayLiteral("</table>\n</body>\n</html>\n")};
}

// Every character beyond ASCII as \uN? (N a signed 16-bit number, "?" for
// readers without Unicode), so no reader depends on a code page.
void appendRtf(QByteArray &out, QByteArrayView utf8)
{
    const QString text = QString::fromUtf8(utf8);
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
        // other control characters (a CR of CR LF among them) are dropped
    }
}

TextLayout rtfLayout(const QVector<int> &widths)
{
    // One row definition for every row; widths in twips of a 10-point font.
    QByteArray rowDefinition = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (int width : widths) {
        // Cell edges add up from the left. For example, widths 10 and 4 give right edges 1220 and
        // 1780.
        right += width * 110 + 120;
        rowDefinition += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                         "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
                         + QByteArray::number(right);
    }
    rowDefinition += "\n\\pard\\intbl\\plain\\f0\\fs20 ";
    return {QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                              "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"),
            [rowDefinition](QByteArray &out, const QByteArrayView *cells, int n, bool title) {
                out += rowDefinition;
                for (int k = 0; k < n; ++k) {
                    if (title) {
                        out += "{\\b ";
                        appendRtf(out, cells[k]);
                        out += "}\\cell ";
                    } else {
                        appendRtf(out, cells[k]);
                        out += "\\cell ";
                    }
                }
                out += "\\row\n";
            },
            QByteArrayLiteral("\\pard\\par\n}\n")};
}

ExportResult exportRtf(const Rows &rows, const QString &fileName)
{
    // The row definition before the first row holds the widths of all.
    QVector<int> widths = titleWidths(rows.captions());
    // This first pass only measures, so it returns true to read every row. writeText then reads
    // them again to write them.
    rows.read([&](const Rows::Cell *cells) {
        for (int k = 0; k < widths.size(); ++k)
            widen(widths, k, cells[k].text);
        return true;
    });
    return writeText(rows, fileName, rtfLayout(widths));
}

} // namespace

// Both sources keep a reference to the model or list rather than a copy.
std::unique_ptr<Rows> modelRows(const QAbstractItemModel &model, const QVector<int> &columns)
{
    return std::make_unique<ModelRows>(model, columns);
}

std::unique_ptr<Rows> listRows(const db::Query &list, const QVector<ListColumn> &columns)
{
    return std::make_unique<ListRows>(list, columns);
}

QString cellText(const QAbstractItemModel &model, int row, int column)
{
    return cellValue(model, row, column).text;
}

// A Format value outside the listed enumerators reaches the final failure without opening any
// file.
ExportResult exportGrid(const Rows &rows, Format format, const QString &fileName)
{
    switch (format) {
    case Format::Xls: return exportXls(rows, fileName);
    case Format::Htm: return writeText(rows, fileName, htmLayout());
    case Format::Txt: return writeText(rows, fileName, txtLayout());
    case Format::Csv: return writeText(rows, fileName, csvLayout());
    case Format::Rtf: return exportRtf(rows, fileName);
    }
    return failure(QStringLiteral("unknown export format"));
}

ExportResult exportGrid(const QAbstractItemModel &model, const QVector<int> &columns, Format format,
                        const QString &fileName)
{
    // The temporary ModelRows lives until the export returns, which covers its use inside
    // exportGrid.
    return exportGrid(ModelRows(model, columns), format, fileName);
}

ExportResult exportExcelWorkbook(const Rows &rows, const QString &fileName)
{
    const QStringList captions = rows.captions();
    const int columns = int(captions.size());
    if (columns > xls::XlsStream::MaxColumns)
        return tooManyColumns();
    // The count is capped at one sheet, so rows beyond MaxXlsDataRows are never read.
    const int count = qMin(rows.rowCount(), MaxXlsDataRows);
    xls::XlsStream book(fileName, {QStringLiteral("Sheet1")});
    book.beginSheet(0, count);
    // Captions are written without a style argument, unlike exportXls, which gives them
    // Style::Title.
    for (int k = 0; k < columns; ++k)
        book.setText(0, k, captions[k]);
    int written = 0;
    rows.read([&](const Rows::Cell *cells) {
        if (written == count)
            return false;
        // written is incremented before use, so the first data row lands at row 1, under the
        // captions.
        ++written;
        for (int k = 0; k < columns; ++k) {
            // An empty value still gets a blank cell in the Text style, so the cell stays
            // text-formatted.
            if (cells[k].text.isEmpty())
                book.setBlank(written, k, xls::Style::Text);
            else
                book.setTextUtf8(written, k, cells[k].text, xls::Style::Text);
        }
        return book.ok();
    });
    return finished(book, count);
}

ExportResult exportExcelWorkbook(const QAbstractItemModel &model, const QVector<int> &columns,
                                 const QString &fileName)
{
    return exportExcelWorkbook(ModelRows(model, columns), fileName);
}

} // namespace gridexport
