#include "export/GridExport.h"

#include "core/SafeFile.h"
#include "export/XlsWriter.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QLocale>

#include <functional>

namespace gridexport {
namespace {

constexpr int MinColumnWidth = 4;
constexpr int MaxColumnWidth = 50;

struct Value {
    QString text;
    bool numeric = false;
    double number = 0;
};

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
    case QMetaType::Float: return {value.toString(), true, value.toDouble()};
    default: return {value.toString()};
    }
}

QString caption(const QAbstractItemModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Column widths in characters of the digit "0"; a CJK character takes two.
void widen(QVector<int> &widths, int k, const QString &text)
{
    int width = 0;
    for (QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    widths[k] = qBound(widths[k], width + 1, MaxColumnWidth);
}

QVector<int> titleWidths(const QAbstractItemModel &model, const QVector<int> &columns)
{
    QVector<int> widths(columns.size(), MinColumnWidth);
    for (int k = 0; k < columns.size(); ++k)
        widen(widths, k, caption(model, columns[k]));
    return widths;
}

ExportResult failure(const QString &error)
{
    ExportResult result;
    result.error = error;
    return result;
}

ExportResult tooManyColumns()
{
    return failure(QStringLiteral("Excel表格最多只能容纳%1列").arg(xls::XlsWriter::MaxColumns));
}

ExportResult saveBook(const xls::XlsWriter &book, const QString &fileName, int rows)
{
    ExportResult result;
    result.ok = book.save(fileName, &result.error);
    result.rowsWritten = result.ok ? rows : 0;
    return result;
}

ExportResult exportXls(const QAbstractItemModel &model, const QVector<int> &columns,
                       const QString &fileName)
{
    if (columns.size() > xls::XlsWriter::MaxColumns)
        return tooManyColumns();
    xls::XlsWriter book;
    const int rows = model.rowCount();
    const int sheets = qMax(1, (rows + MaxXlsDataRows - 1) / MaxXlsDataRows);
    book.reserve((rows + sheets) * int(columns.size()));
    QVector<int> widths = titleWidths(model, columns);
    // A full sheet goes on in the next one, again under the title row.
    for (int sheet = 0; sheet < sheets; ++sheet) {
        if (sheet > 0)
            book.addSheet();
        for (int k = 0; k < columns.size(); ++k)
            book.setText(0, k, caption(model, columns[k]), xls::Style::Title);
        const int first = sheet * MaxXlsDataRows;
        const int end = qMin(rows, first + MaxXlsDataRows);
        for (int r = first; r < end; ++r) {
            for (int k = 0; k < columns.size(); ++k) {
                const Value value = cellValue(model, r, columns[k]);
                if (value.text.isEmpty())
                    continue;
                widen(widths, k, value.text);
                const int row = r - first + 1;
                if (!value.numeric || !book.setNumber(row, k, value.number))
                    book.setText(row, k, value.text, xls::Style::Text);
            }
        }
    }
    for (int k = 0; k < columns.size(); ++k)
        book.setColumnWidth(k, widths[k]);
    book.setPrintGridLines(true);
    book.setFooter(QStringLiteral("&C第&P页"));
    return saveBook(book, fileName, rows);
}

// A text format: what comes before the rows, each row, what comes after.
struct TextLayout {
    QByteArray prologue;
    std::function<void(QByteArray &out, const QStringList &cells, bool title)> row;
    QByteArray epilogue;
};

ExportResult writeText(const QAbstractItemModel &model, const QVector<int> &columns,
                       const QString &fileName, const TextLayout &layout)
{
    core::SafeFile file(fileName);
    if (!file.open())
        return failure(file.errorString());
    QByteArray buffer = layout.prologue;
    QStringList cells;
    for (int column : columns)
        cells << caption(model, column);
    layout.row(buffer, cells, true);
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        cells.clear();
        for (int column : columns)
            cells << cellValue(model, r, column).text;
        layout.row(buffer, cells, false);
        if (buffer.size() > (1 << 20)) {
            if (!file.write(buffer))
                return failure(file.errorString());
            buffer.truncate(0);
        }
    }
    buffer += layout.epilogue;
    if (!file.write(buffer) || !file.commit())
        return failure(file.errorString());
    ExportResult result;
    result.ok = true;
    result.rowsWritten = rows;
    return result;
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// A spreadsheet runs a cell that starts with = + - or @ as a formula; such a
// text, unless it is a plain number, gets a leading apostrophe and stays text.
QString asSpreadsheetText(const QString &cell)
{
    if (cell.isEmpty() || !QStringView(u"=+-@").contains(cell.front()))
        return cell;
    bool number = false;
    const double value = QLocale::c().toDouble(cell, &number);
    return number && qIsFinite(value) ? cell : QLatin1Char('\'') + cell;
}

TextLayout txtLayout()
{
    return {Utf8Bom,
            [](QByteArray &out, const QStringList &cells, bool) {
                for (int k = 0; k < cells.size(); ++k) {
                    if (k)
                        out += '\t';
                    QString cell = asSpreadsheetText(cells[k]);
                    // A tab or line break inside a value would shift the columns.
                    for (QChar &c : cell)
                        if (c == u'\t' || c == u'\r' || c == u'\n')
                            c = u' ';
                    out += cell.toUtf8();
                }
                out += "\r\n";
            },
            {}};
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its
// quotes doubled.
TextLayout csvLayout()
{
    return {Utf8Bom,
            [](QByteArray &out, const QStringList &cells, bool) {
                for (int k = 0; k < cells.size(); ++k) {
                    if (k)
                        out += ',';
                    QByteArray cell = asSpreadsheetText(cells[k]).toUtf8();
                    if (cell.contains(',') || cell.contains('"') || cell.contains('\r')
                        || cell.contains('\n'))
                        cell = '"' + cell.replace("\"", "\"\"") + '"';
                    out += cell;
                }
                out += "\r\n";
            },
            {}};
}

TextLayout htmLayout()
{
    return {QByteArrayLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                              "</head>\n<body>\n"
                              "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"),
            [](QByteArray &out, const QStringList &cells, bool title) {
                const QByteArray open = title ? "<th>" : "<td>";
                const QByteArray close = title ? "</th>" : "</td>";
                out += "<tr>";
                for (const QString &cell : cells) {
                    QString text = cell.toHtmlEscaped();
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    text.replace(u'\n', QStringLiteral("<br>"));
                    out += open + text.toUtf8() + close;
                }
                out += "</tr>\n";
            },
            QByteArrayLiteral("</table>\n</body>\n</html>\n")};
}

// Every character beyond ASCII as \uN? (N a signed 16-bit number, "?" for
// readers without Unicode), so no reader depends on a code page.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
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
    return out;
}

TextLayout rtfLayout(const QVector<int> &widths)
{
    // One row definition for every row; widths in twips of a 10-point font.
    QByteArray rowDefinition = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (int width : widths) {
        right += width * 110 + 120;
        rowDefinition += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                         "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
                         + QByteArray::number(right);
    }
    rowDefinition += "\n\\pard\\intbl\\plain\\f0\\fs20 ";
    return {QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                              "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"),
            [rowDefinition](QByteArray &out, const QStringList &cells, bool title) {
                out += rowDefinition;
                for (const QString &cell : cells) {
                    if (title)
                        out += "{\\b " + rtfText(cell) + "}\\cell ";
                    else
                        out += rtfText(cell) + "\\cell ";
                }
                out += "\\row\n";
            },
            QByteArrayLiteral("\\pard\\par\n}\n")};
}

} // namespace

QString cellText(const QAbstractItemModel &model, int row, int column)
{
    return cellValue(model, row, column).text;
}

ExportResult exportGrid(const QAbstractItemModel &model, const QVector<int> &columns, Format format,
                        const QString &fileName)
{
    switch (format) {
    case Format::Xls: return exportXls(model, columns, fileName);
    case Format::Htm: return writeText(model, columns, fileName, htmLayout());
    case Format::Txt: return writeText(model, columns, fileName, txtLayout());
    case Format::Csv: return writeText(model, columns, fileName, csvLayout());
    case Format::Rtf: {
        QVector<int> widths = titleWidths(model, columns);
        for (int r = 0; r < model.rowCount(); ++r)
            for (int k = 0; k < columns.size(); ++k)
                widen(widths, k, cellText(model, r, columns[k]));
        return writeText(model, columns, fileName, rtfLayout(widths));
    }
    }
    return failure(QStringLiteral("unknown export format"));
}

ExportResult exportExcelWorkbook(const QAbstractItemModel &model, const QVector<int> &columns,
                                 const QString &fileName)
{
    if (columns.size() > xls::XlsWriter::MaxColumns)
        return tooManyColumns();
    xls::XlsWriter book;
    const int rows = qMin(model.rowCount(), MaxXlsDataRows);
    book.reserve((rows + 1) * int(columns.size()));
    for (int k = 0; k < columns.size(); ++k)
        book.setText(0, k, caption(model, columns[k]));
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns.size(); ++k) {
            const QString text = cellText(model, r, columns[k]);
            if (text.isEmpty())
                book.setBlank(r + 1, k, xls::Style::Text);
            else
                book.setText(r + 1, k, text, xls::Style::Text);
        }
    }
    return saveBook(book, fileName, rows);
}

} // namespace gridexport
