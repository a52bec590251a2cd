/*
 * Reads exported files back with code independent of the exporters. Xls sheets go through
 * libfreexl, loaded at run time. CSV goes through a small quote-aware parser, HTML tables through
 * QTextDocument, and flat ODS files into cell texts with their resolved styles. It also runs a
 * headless soffice to convert files and finds out once per run whether LibreOffice can convert
 * spreadsheets or text documents. Each reader reports failure in an error field or as an empty
 * table, so callers check that before comparing cells.
 */
#include "export/Readers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>

#if __has_include(<freexl.h>)
#include <freexl.h>
#define EXPORTTEST_HAVE_FREEXL 1
#endif

namespace exporttest {

Sheet readXls(const QString &fileName, int sheetIndex)
{
    Sheet sheet;
#ifndef EXPORTTEST_HAVE_FREEXL
    // Without the header the reader returns only this error and no cells, so every xls check fails
    // with this message.
    sheet.error = QStringLiteral("freexl.h not found: install libfreexl-dev");
#else
    // Loaded here rather than linked, so the test program needs no link line.
    static QLibrary library(QStringLiteral("freexl"), 1);
    if (!library.isLoaded() && !library.load()) {
        sheet.error = QStringLiteral("libfreexl: ") + library.errorString();
        return sheet;
    }
    // decltype of each freexl function gives its pointer the exact signature, so the calls below
    // are typed as the header declares them.
    const auto open = reinterpret_cast<decltype(&freexl_open)>(library.resolve("freexl_open"));
    const auto close = reinterpret_cast<decltype(&freexl_close)>(library.resolve("freexl_close"));
    const auto select = reinterpret_cast<decltype(&freexl_select_active_worksheet)>(
        library.resolve("freexl_select_active_worksheet"));
    const auto dimensions = reinterpret_cast<decltype(&freexl_worksheet_dimensions)>(
        library.resolve("freexl_worksheet_dimensions"));
    const auto value = reinterpret_cast<decltype(&freexl_get_cell_value)>(
        library.resolve("freexl_get_cell_value"));
    const auto info =
        reinterpret_cast<decltype(&freexl_get_info)>(library.resolve("freexl_get_info"));
    const auto sheetName = reinterpret_cast<decltype(&freexl_get_worksheet_name)>(
        library.resolve("freexl_get_worksheet_name"));

    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    unsigned int rows = 0;
    unsigned short columns = 0;
    unsigned int sheets = 0;
    const char *name = nullptr;
    // Each later step runs only while rc is FREEXL_OK, so the first failure skips the rest and its
    // code ends up in the error.
    int rc = open(path.constData(), &handle);
    if (rc == FREEXL_OK)
        rc = info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    // Set even after a failure, in which case sheets stays 0.
    sheet.sheetCount = int(sheets);
    if (rc == FREEXL_OK)
        rc = sheetName(handle, quint16(sheetIndex), &name);
    if (rc == FREEXL_OK) {
        sheet.name = QString::fromUtf8(name);
        rc = select(handle, quint16(sheetIndex));
    }
    if (rc == FREEXL_OK)
        rc = dimensions(handle, &rows, &columns);
    for (unsigned int r = 0; rc == FREEXL_OK && r < rows; ++r) {
        // A row starts as columns invalid QVariants, so NULL cells stay invalid.
        QVector<QVariant> line(columns);
        for (unsigned short c = 0; rc == FREEXL_OK && c < columns; ++c) {
            FreeXL_CellValue cell;
            rc = value(handle, r, c, &cell);
            if (rc != FREEXL_OK)
                break;
            switch (cell.type) {
            case FREEXL_CELL_NULL: break;
            // Integers are stored as double, the same kind as real numbers, so 12 and 12.0 read
            // back alike.
            case FREEXL_CELL_INT: line[c] = double(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: line[c] = cell.value.double_value; break;
            // All remaining cell types are read from text_value as UTF-8.
            default: line[c] = QString::fromUtf8(cell.value.text_value);
            }
        }
        // A row cut short by an error is still appended, with its later cells invalid.
        sheet.cells.append(line);
    }
    if (rc != FREEXL_OK)
        sheet.error = QStringLiteral("libfreexl error %1").arg(rc);
    // handle stays null when open failed, so close runs only on an opened file.
    if (handle)
        close(handle);
#endif
    return sheet;
}

// Splits CSV text into rows. Quotes group text that may hold commas and line breaks, and CR, LF or
// CRLF outside quotes ends a row.
Table parseCsv(const QByteArray &utf8)
{
    QString text = QString::fromUtf8(utf8);
    // A byte order mark already decoded to U+FEFF is dropped, so the first field does not start
    // with it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Table table;
    QStringList line;
    QString field;
    bool quoted = false, fieldStarted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote: "a""b" gives a"b.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote opens quoting wherever it appears in a field. It also marks the field as
            // started, so an empty quoted last field still makes a row.
            quoted = fieldStarted = true;
        } else if (c == u',') {
            line << field;
            field.clear();
            // After a comma a further field exists even if it is empty, so a line a, ends with two
            // fields.
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            line << field;
            table << line;
            line.clear();
            field.clear();
            // Every line break outside quotes ends a row, so an empty line becomes a row with one
            // empty field.
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Text after the last line break forms a final row, and a file ending in a line break adds
    // none. For example, "a,b\r\n" gives only the row {a, b}.
    if (fieldStarted || !field.isEmpty()) {
        line << field;
        table << line;
    }
    return table;
}

// Reads the first table among the document's top-level frames as rows of cell texts. An unreadable
// file, or one with no such table, gives an empty table.
Table readHtmlTable(const QString &fileName)
{
    QFile file(fileName);
    Table table;
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    // Only direct children of the root frame are searched, so a table nested inside another frame
    // is not found.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *grid = qobject_cast<QTextTable *>(frame);
        if (!grid)
            continue;
        for (int r = 0; r < grid->rows(); ++r) {
            QStringList line;
            for (int c = 0; c < grid->columns(); ++c) {
                const QTextTableCell cell = grid->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // QTextDocument keeps <br> as U+2028; whitespace at the edges
                // of a cell is the HTML's layout, not text.
                line << cursor.selectedText().replace(QChar(0x2028), u'\n').trimmed();
            }
            table << line;
        }
        // Stops after the first table found.
        break;
    }
    return table;
}

namespace {

int repeats(const QXmlStreamReader &xml, const QString &attribute)
{
    // Filler repeats run to the end of the sheet; a few copies are enough.
    const int n = xml.attributes().value(attribute).toInt();
    // toInt gives 0 for a missing attribute, which qBound raises to 1. For example, 1024 repeated
    // columns become 300.
    return qBound(1, n, 300);
}

// The text of a table cell: its paragraphs, with LibreOffice's space, tab and
// line-break elements spelled out.
QString cellText(QXmlStreamReader &xml)
{
    // Reads from just after the cell's start element up to its end element and stops there, so the
    // caller's loop goes on with the next cell.
    QString text;
    int paragraphs = 0;
    bool inParagraph = false; // the layout whitespace between elements is no text
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.qualifiedName();
        if (xml.isEndElement()) {
            if (name == u"table:table-cell" || name == u"table:covered-table-cell")
                break;
            if (name == u"text:p")
                inParagraph = false;
        } else if (xml.isCharacters() && inParagraph) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            // paragraphs++ is 0 for the first paragraph, so a newline goes between paragraphs but
            // never before the first.
            if (name == u"text:p" && paragraphs++)
                text += u'\n';
            // text:s stands for text:c spaces, and for one space when that attribute is missing or
            // 0.
            if (name == u"text:p")
                inParagraph = true;
            else if (name == u"text:s")
                text +=
                    QString(qMax(1, xml.attributes().value(QLatin1String("text:c")).toInt()), u' ');
            else if (name == u"text:tab")
                text += u'\t';
            else if (name == u"text:line-break")
                text += u'\n';
        }
    }
    return text;
}

double inches(QStringView length)
{
    // The unit is taken from the last two characters, and anything but cm counts as inches:
    // "2.54cm" gives 1.0 and "1.5in" gives 1.5.
    if (length.endsWith(u"cm"))
        return length.chopped(2).toDouble() / 2.54;
    return length.chopped(2).toDouble();
}

} // namespace

// Parses a flat ODS file in one pass. Styles met before the tables are gathered into maps, and the
// rows of the asked sheet are kept with their raw style names. After the pass, each cell's own
// style, or its column's default, is resolved to a text-format flag, a colour and a font.
OdsSheet readFods(const QString &fileName, int sheetIndex)
{
    OdsSheet sheet;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        sheet.error = file.errorString();
        return sheet;
    }
    struct CellStyle {
        QString dataStyle, colour, font;
    };
    struct RawCell {
        QString text, style;
    };
    QHash<QString, CellStyle> cellStyles;
    QHash<QString, double> columnStyleWidths;
    QSet<QString> textDataStyles;
    QStringList columnStyles, columnDefaults;
    QVector<QVector<RawCell>> rows;
    // The name and family of the style:style last opened. The property elements inside it are
    // credited to that style.
    QString style, family;
    // Only the first footer is read. Once it has ended, later footers are ignored.
    bool inFooter = false, footerDone = false;
    int table = -1; // the table read now; the one asked for is sheetIndex

    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.qualifiedName();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.isEndElement()) {
            if (name == u"style:footer" && inFooter)
                inFooter = false, footerDone = true;
            continue;
        }
        // Footer text pieces are trimmed and joined, so 第, the page number and 页 give 第#页.
        if (inFooter && xml.isCharacters())
            sheet.footer += xml.text().trimmed();
        if (!xml.isStartElement())
            continue;
        if (name == u"number:text-style") {
            textDataStyles.insert(attributes.value(QLatin1String("style:name")).toString());
        } else if (name == u"style:style") {
            style = attributes.value(QLatin1String("style:name")).toString();
            family = attributes.value(QLatin1String("style:family")).toString();
            // Only cell styles record a data style, which later decides whether a cell is
            // text-formatted.
            if (family == u"table-cell")
                cellStyles[style].dataStyle =
                    attributes.value(QLatin1String("style:data-style-name")).toString();
        } else if (name == u"style:text-properties" && family == u"table-cell") {
            cellStyles[style].colour = attributes.value(QLatin1String("fo:color")).toString();
            cellStyles[style].font = attributes.value(QLatin1String("style:font-name")).toString();
        } else if (name == u"style:table-column-properties") {
            columnStyleWidths[style] =
                inches(attributes.value(QLatin1String("style:column-width")));
        } else if (name == u"style:page-layout-properties") {
            // The attribute lists what gets printed, and grid among the listed items means grid
            // lines are printed.
            sheet.printsGrid = attributes.value(QLatin1String("style:print")).contains(u"grid");
        } else if (name == u"style:footer" && !footerDone) {
            inFooter = true;
        } else if (name == u"text:page-number" && inFooter) {
            sheet.footer += u'#';
            // The page number's placeholder text is skipped, so only # stands for it.
            xml.skipCurrentElement();
        } else if (name == u"table:table") {
            // Tables are counted in document order, and only the one at sheetIndex gets its name
            // and rows read.
            if (++table == sheetIndex)
                sheet.name = attributes.value(QLatin1String("table:name")).toString();
        } else if (table != sheetIndex) {
            // Every element of the other tables is skipped.
            continue;
        } else if (name == u"table:table-column") {
            // Each repeated column adds its style and default cell style once, so index c of these
            // lists matches cell c of a row.
            for (int n = repeats(xml, QStringLiteral("table:number-columns-repeated")); n > 0;
                 --n) {
                columnStyles << attributes.value(QLatin1String("table:style-name")).toString();
                columnDefaults
                    << attributes.value(QLatin1String("table:default-cell-style-name")).toString();
            }
        } else if (name == u"table:table-row") {
            const int n = repeats(xml, QStringLiteral("table:number-rows-repeated"));
            QVector<RawCell> row;
            // readNextStartElement walks the row's cells, and cellText leaves the reader at each
            // cell's end. The row's end element stops the loop.
            while (xml.readNextStartElement()) {
                const int cells = repeats(xml, QStringLiteral("table:number-columns-repeated"));
                const QString cellStyle =
                    xml.attributes().value(QLatin1String("table:style-name")).toString();
                const QString text = cellText(xml);
                for (int k = 0; k < cells; ++k)
                    row.append({text, cellStyle});
            }
            // A repeated row is copied n times, with n capped as for columns.
            for (int k = 0; k < n; ++k)
                rows.append(row);
        }
    }
    if (xml.hasError()) {
        sheet.error = xml.errorString();
        return sheet;
    }
    // table is the index of the last table seen, so a file with fewer than sheetIndex + 1 tables
    // is an error.
    if (table < sheetIndex) {
        sheet.error = QStringLiteral("no sheet %1").arg(sheetIndex);
        return sheet;
    }

    // Cells with neither text nor a style of their own are filler.
    const auto filler = [](const RawCell &cell) {
        return cell.text.isEmpty() && cell.style.isEmpty();
    };
    // Filler cells at each row's end and empty rows at the sheet's end are trimmed, so sizes match
    // the real data.
    for (auto &row : rows)
        while (!row.isEmpty() && filler(row.last()))
            row.removeLast();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    int columns = 0;
    for (const auto &row : rows) {
        columns = qMax(columns, int(row.size()));
        QVector<OdsCell> out;
        for (int c = 0; c < row.size(); ++c) {
            // A cell without a style of its own takes its column's default cell style.
            const QString name = row[c].style.isEmpty() ? columnDefaults.value(c) : row[c].style;
            const CellStyle cs = cellStyles.value(name);
            // textFormat is true when the resolved style's data style is a number:text-style.
            out.append({row[c].text, textDataStyles.contains(cs.dataStyle), cs.colour, cs.font});
        }
        sheet.rows.append(out);
    }
    for (int c = 0; c < columns; ++c)
        sheet.columnWidths.append(columnStyleWidths.value(columnStyles.value(c)));
    return sheet;
}

bool libreOfficeAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// Returns an empty string when LibreOffice converts the part's sample file, and the reason
// otherwise. Each part's answer is worked out once per run and then reused.
QString libreOfficeLacks(OfficePart part)
{
    struct Probe {
        const char *file;
        QByteArray content;
        const char *filter;
        const char *lack;
    };
    static const Probe probes[] = {
        {"probe.csv", "a,b\r\n1,2\r\n", "fods", "no spreadsheet (libreoffice-calc)"},
        {"probe.rtf", "{\\rtf1\\ansi probe\\par}", "html:HTML (StarWriter)",
         "no text document (libreoffice-writer)"},
    };
    // Found once a run, with a sample that no exporter wrote.
    static QHash<OfficePart, QString> known;
    const auto found = known.constFind(part);
    if (found != known.cend())
        return *found;
    // The part's integer value indexes probes: 0 is the spreadsheet sample and 1 the text one.
    const Probe &probe = probes[int(part)];
    QTemporaryDir dir;
    const QString sample = dir.filePath(QLatin1String(probe.file));
    QFile file(sample);
    QString error;
    // The sample must be fully written and flushed before soffice reads it.
    if (file.open(QIODevice::WriteOnly) && file.write(probe.content) == probe.content.size()
        && file.flush()) {
        file.close();
        if (convertWithLibreOffice({sample}, QLatin1String(probe.filter), dir.path(), &error))
            return known[part] = QString();
    } else {
        error = file.errorString();
    }
    // A failure is cached too, so later calls return it without converting again.
    return known[part] = QStringLiteral("LibreOffice converts ") + QLatin1String(probe.lack)
                         + QStringLiteral(": ") + error;
}

bool convertWithLibreOffice(const QStringList &files, const QString &filter, const QString &outDir,
                            QString *error)
{
    if (!libreOfficeAvailable()) {
        *error = QStringLiteral("soffice not found: LibreOffice is not installed");
        return false;
    }
    // Each conversion uses its own temporary user profile, passed as a file URL, which is removed
    // when the function returns.
    QTemporaryDir profile;
    QProcess office;
    // Output and error streams are merged so a failure message shows both.
    office.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"),
                          QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"),
                          filter,
                          QStringLiteral("--outdir"),
                          outDir};
    office.start(QStringLiteral("soffice"), arguments + files);
    // Waits up to three minutes. A timeout and a nonzero exit code both count as failure.
    if (!office.waitForFinished(180000) || office.exitCode() != 0) {
        *error = QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(office.readAll());
        office.kill();
        return false;
    }
    // soffice ends with 0 also when it could not load or convert a file.
    const QString extension = filter.section(u':', 0, 0);
    for (const QString &file : files) {
        // The expected output is the input's complete base name plus that extension in outDir:
        // grid.rtf must yield grid.html.
        if (!QFileInfo::exists(QDir(outDir).filePath(QFileInfo(file).completeBaseName()
                                                     + QLatin1Char('.') + extension))) {
            *error = QStringLiteral("soffice converted nothing: ")
                     + QString::fromLocal8Bit(office.readAll());
            return false;
        }
    }
    return true;
}

} // namespace exporttest
