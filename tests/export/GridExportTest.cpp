// The grid exporters, each file read back by a reader that shares no code
// with them and compared with the grid cell by cell.
#include "export/GridExport.h"
#include "export/GeneratedModel.h"
#include "export/Readers.h"
#include "platform/SmallDisk.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <tuple>

using exporttest::Table;
using gridexport::Format;

namespace {

// A waybill grid: a hidden key column, a check-box column, Chinese text, a
// waybill number with leading zeros, empty cells, a number and a date.
struct WaybillGrid {
    // Three data rows and eight model columns. Column 0 holds the keys 1, 2 and 3 and is left out
    // of columns, so no exporter should write it.
    QStandardItemModel model{3, 8};
    // The visible columns in the order the grid shows them.
    const QVector<int> columns{1, 2, 3, 6, 7, 5, 4};
    // Row 0 is the title row, in the order of columns, and rows 1 to 3 are the data as text. The
    // constructor takes the check states and the text of columns 2, 3, 6 and 7 from here. The
    // dates and weights are set separately and must be kept in step by hand.
    const Table expected{
        {"选中", "收件人姓名", "快递单号", "订单号", "收件人备注", "填单日期", "重量"},
        {"True", "张三", "0012345", "DD001", "放门口，谢谢", "2024-03-31", "1.5"},
        {"False", "李四 <公司>", "0000001", "", "a,b \"q\" & {\\} 😀\n第二行", "2024-04-01", "0.25"},
        {"True", "Wang & Sons", "", "", "", "2024-04-02", "12"},
    };

    WaybillGrid()
    {
        model.setHorizontalHeaderLabels(
            {"iid", "选中", "收件人姓名", "快递单号", "重量", "填单日期", "订单号", "收件人备注"});
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), r + 1);
            // The check column holds no display value, only a check state, so the exporters must
            // turn that state into True or False.
            auto *tick = new QStandardItem;
            tick->setCheckable(true);
            tick->setCheckState(expected[r + 1][0] == "True" ? Qt::Checked : Qt::Unchecked);
            model.setItem(r, 1, tick);
            // Real QDate values, 2024-03-31 plus the row, matching the 填单日期 column of expected.
            model.setData(model.index(r, 5), QDate(2024, 3, 31).addDays(r));
            for (int column : {2, 3, 6, 7}) {
                // indexOf maps a model column to its place in expected: model column 6 is at index
                // 3, where the title row has 订单号.
                const QString text = expected[r + 1][columns.indexOf(column)];
                if (!text.isEmpty()) // an empty value stays NULL
                    model.setData(model.index(r, column), text);
            }
        }
        // The weights are numbers, not text: the doubles 1.5 and 0.25 and the int 12 must still
        // come out as 1.5, 0.25 and 12.
        model.setData(model.index(0, 4), 1.5);
        model.setData(model.index(1, 4), 0.25);
        model.setData(model.index(2, 4), 12);
    }
};

QString text(const QVariant &value)
{
    // Doubles go through QString::number, so a stored 12.0 reads as 12 and 0.25 as 0.25. Every
    // other kind uses toString.
    return value.typeId() == QMetaType::Double ? QString::number(value.toDouble())
                                               : value.toString();
}

Table xlsTable(const QString &path)
{
    // Reads the first sheet. A reader error fails the test, but whatever rows were read are still
    // returned and compared.
    const exporttest::Sheet sheet = exporttest::readXls(path);
    EXPECT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    Table table;
    for (const auto &row : sheet.cells) {
        QStringList line;
        for (const QVariant &cell : row)
            line << text(cell);
        table << line;
    }
    return table;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which the callers' checks then report as a
    // mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Table txtTable(const QString &path)
{
    const QByteArray bytes = contents(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 byte order mark";
    Table table;
    // After the three-byte mark, rows end in CRLF and fields split on tabs. SkipEmptyParts drops
    // the empty piece after the final CRLF, and any blank line with it.
    for (const QString &line :
         QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        table << line.split(u'\t');
    return table;
}

Table csvTable(const QString &path)
{
    const QByteArray bytes = contents(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 byte order mark";
    // parseCsv also drops a leading U+FEFF and handles quoted fields holding commas, quotes and
    // line breaks.
    return exporttest::parseCsv(bytes);
}

// What a format can hold of the grid: a text file has no line breaks in a
// cell.
Table flattened(Table table)
{
    // Each LF becomes one space, so the remark 第二行 follows after a single space in the expected
    // txt text.
    for (QStringList &row : table)
        for (QString &cell : row)
            cell.replace(u'\n', u' ');
    return table;
}

} // namespace

TEST(GridExport, CellTextFollowsTheValueKind)
{
    // Each case becomes one column of a one-row model, pairing the value with the text cellText
    // must give. A date-time at midnight prints as a date only. Otherwise the hour has no leading
    // zero, as in 8:05:09.
    const QVector<QPair<QVariant, QString>> cases{
        {QStringLiteral("0012345"), "0012345"},
        {QVariant(), ""},
        {QString(), ""},
        {true, "True"},
        {false, "False"},
        {42, "42"},
        {1.5, "1.5"},
        {QDate(2024, 3, 31), "2024-03-31"},
        {QDateTime(QDate(2024, 3, 31), QTime(0, 0)), "2024-03-31"},
        {QDateTime(QDate(2024, 3, 31), QTime(8, 5, 9)), "2024-03-31 8:05:09"},
    };
    // Every caption is "c": the captions only fix the column count at cases.size().
    exporttest::GeneratedModel model(1, QStringList(cases.size(), "c"),
                                     [&](int, int column) { return cases[column].first; });
    for (int k = 0; k < cases.size(); ++k)
        EXPECT_EQ(gridexport::cellText(model, 0, k), cases[k].second) << k;
}

TEST(GridExport, EveryFileFormatHoldsTheGrid)
{
    const WaybillGrid grid;
    QTemporaryDir dir;
    struct Case {
        Format format;
        const char *name;
        std::function<Table(const QString &)> read;
        Table expected;
    };
    // Txt expects the flattened grid, because a line break inside a cell would end its row. The
    // other three formats keep the break.
    const QVector<Case> cases{
        {Format::Xls, "a.xls", xlsTable, grid.expected},
        {Format::Htm, "a.htm", exporttest::readHtmlTable, grid.expected},
        {Format::Txt, "a.txt", txtTable, flattened(grid.expected)},
        {Format::Csv, "a.csv", csvTable, grid.expected},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const gridexport::ExportResult result =
            gridexport::exportGrid(grid.model, grid.columns, c.format, path);
        // ASSERT ends the test on a failed export, so no read-back runs on a file that was not
        // written.
        ASSERT_TRUE(result.ok) << c.name << ": " << result.error.toStdString();
        // Three data rows; the title row is not counted.
        EXPECT_EQ(result.rowsWritten, 3);
        const Table table = c.read(path);
        // Sizes are checked first so that the row loop can index expected with r.
        ASSERT_EQ(table.size(), c.expected.size()) << c.name;
        for (int r = 0; r < table.size(); ++r) {
            // xls leaves the empty cells at the end of a row out.
            QStringList row = table[r];
            while (c.format == Format::Xls && row.size() < c.expected[r].size())
                row << QString();
            EXPECT_EQ(row, c.expected[r]) << c.name << " row " << r;
        }
    }
    // The html export must declare UTF-8 so its Chinese text reads back correctly.
    EXPECT_TRUE(contents(dir.filePath("a.htm")).contains("<meta charset=\"utf-8\">"));
}

TEST(GridExport, TxtKeepsItsColumnsWhenAValueHoldsATabOrLineBreak)
{
    exporttest::GeneratedModel model(1, {"a", "b", "c"}, [](int, int column) {
        // The first cell holds a tab and the second a CRLF, each of which would split a txt row or
        // field.
        return QStringList{"x\ty", "第一行\r\n第二行", "z"}[column];
    });
    QTemporaryDir dir;
    ASSERT_TRUE(gridexport::exportGrid(model, {0, 1, 2}, Format::Txt, dir.filePath("t.txt")));
    const Table table = txtTable(dir.filePath("t.txt"));
    ASSERT_EQ(table.size(), 2);
    // The tab becomes one space, and CR and LF each become a space, so the CRLF turns into two
    // spaces. Each row still has three fields.
    EXPECT_EQ(table[1], QStringList({"x y", "第一行  第二行", "z"}));
}

TEST(GridExport, PlainWorkbookHoldsEveryValueAsText)
{
    const WaybillGrid grid;
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.xls");
    const gridexport::ExportResult result =
        gridexport::exportExcelWorkbook(grid.model, grid.columns, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.rowsWritten, 3);

    const exporttest::Sheet sheet = exporttest::readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.cells.size(), grid.expected.size());
    for (int r = 0; r < sheet.cells.size(); ++r) {
        for (int k = 0; k < grid.columns.size(); ++k) {
            // value(k) gives an invalid QVariant past the row's end, so a trailing empty cell left
            // out by the file still counts as empty.
            const QVariant cell = sheet.cells[r].value(k);
            const QString expected = grid.expected[r][k];
            if (expected.isEmpty()) {
                // An empty expected text stands for a cell the grid never set. readXls leaves a
                // cell invalid when the file has a NULL there.
                EXPECT_FALSE(cell.isValid()) << r << "," << k << ": NULL stays empty";
            } else {
                // Numbers too are text: the weight reads back as "1.5", not 1.5.
                EXPECT_EQ(cell.typeId(), QMetaType::QString) << r << "," << k;
                EXPECT_EQ(cell.toString(), expected) << r << "," << k;
            }
        }
    }
}

// The plain workbook has one sheet: its command asks before it leaves rows out.
TEST(GridExport, PlainWorkbookStopsAtTheSheetsLastRow)
{
    // MaxXlsDataRows + 2 single-column rows, each holding its own row number as text.
    exporttest::GeneratedModel model(gridexport::MaxXlsDataRows + 2, {"快递单号"},
                                     [](int row, int) { return QString::number(row); });
    QTemporaryDir dir;
    const QString path = dir.filePath("full.xls");
    const gridexport::ExportResult result = gridexport::exportExcelWorkbook(model, {0}, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Two rows are dropped and the result still reports ok. rowsWritten is what tells the caller
    // how many went in.
    EXPECT_EQ(result.rowsWritten, gridexport::MaxXlsDataRows);
    const exporttest::Sheet sheet = exporttest::readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    EXPECT_EQ(sheet.sheetCount, 1);
    // 65536 rows are the title row plus MaxXlsDataRows data rows, so this check holds only when
    // MaxXlsDataRows is 65535.
    ASSERT_EQ(sheet.cells.size(), 65536);
    // The last data row holds model row MaxXlsDataRows - 1, the last that fits.
    EXPECT_EQ(text(sheet.cells.last().value(0)), QString::number(gridexport::MaxXlsDataRows - 1));
}

// The xls file leaves no row out: a full sheet goes on in the next, each
// sheet under the title row, the rows in the grid's order.
TEST(GridExport, XlsFileGoesOnInFurtherSheets)
{
    // Each sheet holds 65535 data rows. So 65536 rows leave one row for a second sheet, and 70000
    // = 65535 + 4465.
    const struct {
        int rows;
        QVector<int> sheetRows; // data rows of each sheet
    } cases[] = {
        {65535, {65535}},
        {65536, {65535, 1}},
        {70000, {65535, 4465}},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        exporttest::GeneratedModel model(c.rows, {"快递单号", "收件人"}, [](int row, int column) {
            // The second column repeats every 977 rows, and the first holds the row number, so a
            // row placed on the wrong sheet or out of order shows as a mismatch.
            return column == 0 ? QVariant(QString::number(row))
                               : QVariant(QStringLiteral("收件人%1").arg(row % 977));
        });
        const QString path = dir.filePath(QStringLiteral("rows%1.xls").arg(c.rows));
        const gridexport::ExportResult result =
            gridexport::exportGrid(model, {1, 0}, Format::Xls, path);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.rowsWritten, c.rows);
        int next = 0; // the model row the next sheet row should hold
        for (int s = 0; s < c.sheetRows.size(); ++s) {
            // Each sheet is read by its index. Every read also reports the file's total sheet
            // count.
            const exporttest::Sheet sheet = exporttest::readXls(path, s);
            ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
            EXPECT_EQ(sheet.sheetCount, c.sheetRows.size());
            EXPECT_EQ(sheet.name, QStringLiteral("Sheet%1").arg(s + 1));
            // One title row on every sheet, plus that sheet's data rows.
            ASSERT_EQ(sheet.cells.size(), c.sheetRows[s] + 1) << "sheet " << s;
            EXPECT_EQ(sheet.cells[0], (QVector<QVariant>{"收件人", "快递单号"})) << "sheet " << s;
            // next carries over from sheet to sheet, so the second sheet must start with model row
            // 65535.
            for (int r = 1; r < sheet.cells.size(); ++r, ++next) {
                const QVector<QVariant> row{QStringLiteral("收件人%1").arg(next % 977),
                                            QString::number(next)};
                ASSERT_EQ(sheet.cells[r], row) << "sheet " << s << " row " << r;
            }
        }
        // All model rows were found, none skipped or repeated.
        EXPECT_EQ(next, c.rows);
    }
}

TEST(GridExport, AFileThatCannotBeWrittenIsReported)
{
    const WaybillGrid grid;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Two unwritable targets: a file inside a folder that does not exist, and a path that is an
    // existing folder.
    const QStringList targets{dir.filePath("missing/a.out"), dir.filePath("folder")};
    // Every export path, including Rtf and the plain workbook, which are not read back anywhere
    // else in this test.
    const QVector<std::function<gridexport::ExportResult(const QString &)>> exports{
        [&](const QString &p) {
            return gridexport::exportGrid(grid.model, grid.columns, Format::Xls, p);
        },
        [&](const QString &p) {
            return gridexport::exportGrid(grid.model, grid.columns, Format::Htm, p);
        },
        [&](const QString &p) {
            return gridexport::exportGrid(grid.model, grid.columns, Format::Txt, p);
        },
        [&](const QString &p) {
            return gridexport::exportGrid(grid.model, grid.columns, Format::Csv, p);
        },
        [&](const QString &p) {
            return gridexport::exportGrid(grid.model, grid.columns, Format::Rtf, p);
        },
        [&](const QString &p) {
            return gridexport::exportExcelWorkbook(grid.model, grid.columns, p);
        },
    };
    for (int k = 0; k < exports.size(); ++k) {
        for (const QString &target : targets) {
            const gridexport::ExportResult result = exports[k](target);
            EXPECT_FALSE(result.ok) << "exporter " << k << " to " << target.toStdString();
            EXPECT_FALSE(result.error.isEmpty()) << "exporter " << k;
            // A failed export reports no rows written.
            EXPECT_EQ(result.rowsWritten, 0);
        }
    }
    // The export must not remove or replace the folder that stands in its way.
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

TEST(GridExport, LibreOfficeOpensTheWorkbooks)
{
    LIBREOFFICE_OR_SKIP(Calc);
    const WaybillGrid grid;
    QTemporaryDir dir;
    ASSERT_TRUE(
        gridexport::exportGrid(grid.model, grid.columns, Format::Xls, dir.filePath("grid.xls")));
    ASSERT_TRUE(
        gridexport::exportExcelWorkbook(grid.model, grid.columns, dir.filePath("plain.xls")));
    QString error;
    // Both workbooks are converted in one soffice run to flat ODS, which readFods parses together
    // with its styles.
    ASSERT_TRUE(exporttest::convertWithLibreOffice(
        {dir.filePath("grid.xls"), dir.filePath("plain.xls")}, "fods", dir.path(), &error))
        << error.toStdString();

    // The file export: the grid's cells, a blue 宋体 title row, grid lines and
    // page numbers printed.
    const exporttest::OdsSheet sheet = exporttest::readFods(dir.filePath("grid.fods"));
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), grid.expected.size());
    for (int r = 0; r < sheet.rows.size(); ++r)
        for (int k = 0; k < grid.columns.size(); ++k)
            EXPECT_EQ(sheet.rows[r].value(k).text, grid.expected[r][k]) << r << "," << k;
    // Only the title row is checked for colour and font.
    for (const exporttest::OdsCell &title : sheet.rows[0]) {
        EXPECT_EQ(title.colour, "#0000ff");
        EXPECT_EQ(title.font, "宋体");
    }
    EXPECT_TRUE(sheet.printsGrid);
    // readFods writes the page-number field as #, so this reads as 第, the page number, then 页.
    EXPECT_EQ(sheet.footer, "第#页");
    // Column 4, 收件人备注, holds the longest texts, so it must come out wider than column 0, 选中.
    EXPECT_GT(sheet.columnWidths.value(4), sheet.columnWidths.value(0))
        << "widths follow the texts";

    // The plain workbook: every data cell text-formatted, empty ones included.
    const exporttest::OdsSheet plain = exporttest::readFods(dir.filePath("plain.fods"));
    ASSERT_TRUE(plain.error.isEmpty()) << plain.error.toStdString();
    ASSERT_EQ(plain.rows.size(), grid.expected.size());
    // Starts from row 1: only the data cells must be text-formatted, not the title row.
    for (int r = 1; r < plain.rows.size(); ++r) {
        for (int k = 0; k < grid.columns.size(); ++k) {
            EXPECT_EQ(plain.rows[r].value(k).text, grid.expected[r][k]) << r << "," << k;
            // An empty cell passes only if it has a style of its own, or a column default, that
            // resolves to a text data style.
            EXPECT_TRUE(plain.rows[r].value(k).textFormat) << r << "," << k;
        }
    }
}

TEST(GridExport, LibreOfficeOpensTheRtfTable)
{
    LIBREOFFICE_OR_SKIP(Writer);
    const WaybillGrid grid;
    QTemporaryDir dir;
    ASSERT_TRUE(
        gridexport::exportGrid(grid.model, grid.columns, Format::Rtf, dir.filePath("grid.rtf")));
    QString error;
    // Writer's HTML filter turns the rtf table into an html table that readHtmlTable can read
    // back.
    ASSERT_TRUE(exporttest::convertWithLibreOffice({dir.filePath("grid.rtf")},
                                                   "html:HTML (StarWriter)", dir.path(), &error))
        << error.toStdString();
    const Table rtf = exporttest::readHtmlTable(dir.filePath("grid.html"));
    ASSERT_EQ(rtf.size(), grid.expected.size());
    for (int r = 0; r < rtf.size(); ++r)
        EXPECT_EQ(rtf[r], grid.expected[r]) << "rtf row " << r;
}

// A text a spreadsheet would run as a formula stays text behind an apostrophe;
// a number keeps its sign.
TEST(GridExport, CsvAndTxtKeepFormulaTextAsText)
{
    // =, + and @ at the start always get an apostrophe. A leading - gets one only when no number
    // follows, so -12.5 is written as it is and -abc as '-abc.
    const QStringList cells{"=1+1", "+86 138", "-12.5", "-abc", "@SUM(A1)", "普通"};
    const QStringList written{"'=1+1", "'+86 138", "-12.5", "'-abc", "'@SUM(A1)", "普通"};
    exporttest::GeneratedModel model(1, QStringList(cells.size(), "c"),
                                     [&](int, int column) { return cells[column]; });
    QVector<int> columns;
    for (int k = 0; k < cells.size(); ++k)
        columns << k;
    QTemporaryDir dir;
    const QVector<std::tuple<Format, const char *, std::function<Table(const QString &)>>> cases{
        {Format::Csv, "f.csv", csvTable},
        {Format::Txt, "f.txt", txtTable},
    };
    // Only csv and txt are checked here, each read back by its own reader.
    for (const auto &[format, name, read] : cases) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(gridexport::exportGrid(model, columns, format, path)) << name;
        const Table table = read(path);
        ASSERT_EQ(table.size(), 2) << name;
        EXPECT_EQ(table[1], written) << name;
    }
}

// Each format to a nearly full disk: the export fails with the system's
// reason, the older file of that name stays, nothing half written is left.
// The rows make more than a run of the xls file's string table, which goes
// to the disk while the rows are still read.
TEST(GridExport, FullDiskKeepsTheOlderFile)
{
    // 40000 rows with distinct long addresses make each export far larger than what fits once the
    // disk is filled.
    exporttest::GeneratedModel model(40000, {"快递单号", "收件人地址"}, [](int row, int column) {
        return column == 0 ? QVariant(QString::number(1000000 + row))
                           : QVariant(QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(row));
    });
    using Export = std::function<gridexport::ExportResult(const QString &)>;
    const auto asGrid = [&model](Format format) -> Export {
        return [&model, format](const QString &p) {
            return gridexport::exportGrid(model, {0, 1}, format, p);
        };
    };
    const QVector<std::pair<const char *, Export>> exports{
        {"a.xls", asGrid(Format::Xls)},
        {"a.htm", asGrid(Format::Htm)},
        {"a.txt", asGrid(Format::Txt)},
        {"a.csv", asGrid(Format::Csv)},
        {"a.rtf", asGrid(Format::Rtf)},
        {"plain.xls",
         [&model](const QString &p) {
             return gridexport::exportExcelWorkbook(model, {0, 1}, p);
         }},
    };
    for (const auto &[name, exportTo] : exports) {
        SCOPED_TRACE(name);
        // A fresh disk for each export, so no case sees another case's files.
        testdisk::SmallDisk disk(512);
        SMALL_DISK_OR_SKIP(disk);
        const QString path = disk.filePath(QString::fromLatin1(name));
        const QByteArray old = "an older export 旧的导出\r\n";
        // The older file is written before the disk is filled, so it fits.
        ASSERT_TRUE(testdisk::writeFile(path, old));
        ASSERT_TRUE(disk.fill(64 << 10));
        const gridexport::ExportResult result = exportTo(path);
        EXPECT_FALSE(result.ok);
        // The error must be the system's text for ENOSPC, as qt_error_string gives it.
        EXPECT_EQ(result.error, qt_error_string(ENOSPC));
        EXPECT_EQ(result.rowsWritten, 0);
        // The older file must still be intact, byte for byte.
        EXPECT_EQ(contents(path), old);
        // Only the exported name remains in the disk's entries, so the failed export left no other
        // file behind.
        EXPECT_EQ(disk.entries(), QStringList({QString::fromLatin1(name)}));
    }
}
