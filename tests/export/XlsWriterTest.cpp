// The workbook writer, read back by libfreexl and LibreOffice.
#include "export/XlsWriter.h"
#include "export/Readers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using exporttest::readXls;
using exporttest::Sheet;
using xls::Style;
using xls::XlsWriter;

namespace {

// Looks up a cell without going out of range. A row past the last one read, or a column past a
// row's stored cells, comes back as an invalid QVariant, the same value an empty cell has. Tests
// can therefore ask about trailing blanks safely.
QVariant cellAt(const Sheet &sheet, int row, int column)
{
    if (row >= sheet.cells.size() || column >= sheet.cells[row].size())
        return {};
    return sheet.cells[row][column];
}

// Distinct strings of many lengths, narrow and wide, so that the string table
// crosses record boundaries at every kind of place.
QString distinctString(int i)
{
    static const QString wide = QStringLiteral("北京市朝阳区建国路申通快递收件人");
    // The prefix carries i, Latin when i % 3 is nonzero and Chinese otherwise. For example, i = 4
    // gives "waybill-4-" and i = 3 gives "收件人3".
    QString s = i % 3 ? QStringLiteral("waybill-%1-").arg(i) : QStringLiteral("收件人%1").arg(i);
    // Appends i % 37 characters: wide ones from the sample, wrapping past its end, for odd i, and
    // 'a', 'b', ... for even i. So i = 4 ends as "waybill-4-abcd" and i = 3 as "收件人3北京市".
    for (int k = 0; k < i % 37; ++k)
        s += i % 2 ? wide.at(k % wide.size()) : QChar(u'a' + k % 26);
    return s;
}

} // namespace

TEST(XlsWriter, SmallWorkbookKeepsEveryKindOfCell)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    XlsWriter book;
    book.setText(0, 0, QStringLiteral("收件人"), Style::Title);
    book.setText(0, 1, QStringLiteral("快递单号"), Style::Title);
    book.setText(1, 0, QStringLiteral("张三 北京市朝阳区"));
    book.setText(1, 1, QStringLiteral("0012345"), Style::Text);
    book.setNumber(1, 2, 3.25);
    book.setNumber(1, 3, -42);
    // A blank written with a style holds no value, so libfreexl reports it as an invalid QVariant,
    // as checked below.
    book.setBlank(1, 4, Style::Text);
    // Covers a character outside the Basic Multilingual Plane, quotes, a comma and a line break in
    // one string.
    book.setText(1, 5, QStringLiteral("表情😀 \"引号\", 换\n行"));
    book.setBoolean(1, 6, true);
    book.setBoolean(1, 7, false);
    book.setText(3, 0, QStringLiteral("café")); // row 2 left out: empty
    ASSERT_TRUE(book.save(path));
    ASSERT_LT(QFileInfo(path).size(), 8192) << "a small file goes through the mini stream";

    const Sheet sheet = readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    // Rows 0, 1 and 3 were written, so the highest row index, 3, makes four rows, with row 2
    // empty.
    ASSERT_EQ(sheet.cells.size(), 4);
    EXPECT_EQ(cellAt(sheet, 0, 0), QStringLiteral("收件人"));
    EXPECT_EQ(cellAt(sheet, 0, 1), QStringLiteral("快递单号"));
    EXPECT_EQ(cellAt(sheet, 1, 0), QStringLiteral("张三 北京市朝阳区"));
    EXPECT_EQ(cellAt(sheet, 1, 1), QStringLiteral("0012345"));
    EXPECT_EQ(cellAt(sheet, 1, 2), 3.25);
    // Numbers read back as doubles, so the int -42 is compared as -42.0.
    EXPECT_EQ(cellAt(sheet, 1, 3), -42.0);
    EXPECT_FALSE(cellAt(sheet, 1, 4).isValid());
    EXPECT_EQ(cellAt(sheet, 1, 5), QStringLiteral("表情😀 \"引号\", 换\n行"));
    EXPECT_EQ(cellAt(sheet, 1, 6), 1.0) << "libfreexl reads a Boolean as a number";
    EXPECT_EQ(cellAt(sheet, 1, 7), 0.0);
    EXPECT_FALSE(cellAt(sheet, 2, 0).isValid());
    EXPECT_EQ(cellAt(sheet, 3, 0), QStringLiteral("café"));
}

TEST(XlsWriter, LargeStringTableSurvivesContinueRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sst.xls"));
    XlsWriter book;
    QStringList expected;
    for (int i = 0; i < 6000; ++i)
        expected << distinctString(i);
    for (int i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(book.setText(i / 4, i % 4, expected[i]));
    ASSERT_TRUE(book.save(path));

    const Sheet sheet = readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    for (int i = 0; i < expected.size(); ++i)
        ASSERT_EQ(cellAt(sheet, i / 4, i % 4).toString(), expected[i]) << "string " << i;
}

TEST(XlsWriter, FullSheetNeedsExtraFatSectorsAndEndsAtRow65536)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xls"));
    XlsWriter book;
    const int columns = 8;
    // Odd columns get the number r * 10 + c and even columns text. Because of r % 5000 the text
    // repeats, so there are at most 5000 distinct strings however many rows are filled.
    for (int r = 0; r < XlsWriter::MaxRows; ++r)
        for (int c = 0; c < columns; ++c)
            if (c % 2)
                ASSERT_TRUE(book.setNumber(r, c, r * 10 + c));
            else
                ASSERT_TRUE(book.setText(r, c, QStringLiteral("%1号").arg(r % 5000)));
    // MaxRows and MaxColumns are one past the last valid index, and a NaN is not a storable
    // number. Each of these is refused with false.
    EXPECT_FALSE(book.setText(XlsWriter::MaxRows, 0, QStringLiteral("x")));
    EXPECT_FALSE(book.setNumber(0, XlsWriter::MaxColumns, 1));
    EXPECT_FALSE(book.setNumber(0, 0, qQNaN()));
    // Each 512-byte FAT sector maps 128 sectors, so a file over 109 * 128 * 512 = 7,143,424 bytes
    // needs more FAT sectors than the header's slots hold.
    ASSERT_TRUE(book.save(path));
    // More than 109 FAT sectors: the header alone cannot list them all.
    ASSERT_GT(QFileInfo(path).size(), 109 * 128 * 512);

    const Sheet sheet = readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.cells.size(), XlsWriter::MaxRows);
    // Samples every 997th row. For example, r = 997, c = 1 expects 9971.0, and r = 997, c = 0
    // expects "997号".
    for (int r = 0; r < XlsWriter::MaxRows; r += 997)
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(cellAt(sheet, r, c), c % 2 ? QVariant(double(r * 10 + c))
                                                 : QVariant(QStringLiteral("%1号").arg(r % 5000)))
                << r << "," << c;
    EXPECT_EQ(cellAt(sheet, XlsWriter::MaxRows - 1, 7), double((XlsWriter::MaxRows - 1) * 10 + 7));
}

TEST(XlsWriter, CellsSetOutOfOrderKeepTheLastValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xls"));
    XlsWriter book;
    // Rows are set from 99 down to 0, one cell each, in column r % 3.
    for (int r = 99; r >= 0; --r)
        book.setNumber(r, r % 3, r);
    // Overwrites row 50, column 2 with text: a later call replaces both the value and its kind.
    book.setText(50, 50 % 3, QStringLiteral("改过"));
    book.setNumber(7, 7 % 3, 700);
    ASSERT_TRUE(book.save(path));

    const Sheet sheet = readXls(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    for (int r = 0; r < 100; ++r) {
        const QVariant expected =
            r == 50 ? QVariant(QStringLiteral("改过")) : QVariant(double(r == 7 ? 700 : r));
        EXPECT_EQ(cellAt(sheet, r, r % 3), expected) << r;
    }
}

// Each sheet holds the cells set after it was added, in any order; the
// strings are shared by all of them.
TEST(XlsWriter, AddedSheetsHoldTheirOwnCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheets.xls"));
    // The constructor's argument names the first sheet. The sheets added later get "Sheet2" and
    // "Sheet3", after their position.
    XlsWriter book(QStringLiteral("运单"));
    book.setText(1, 0, QStringLiteral("张三"));
    book.setText(0, 0, QStringLiteral("收件人"), Style::Title);
    // Cells set after addSheet go to the new sheet. This one gets none, so it reads back with no
    // rows.
    book.addSheet(); // left empty
    book.addSheet();
    // A cell in the last row makes libfreexl report MaxRows rows for this sheet, which is why it
    // is sampled below rather than compared whole.
    book.setNumber(XlsWriter::MaxRows - 1, 2, 7);
    // The same text as the first sheet's title is set again before the second call to the same
    // cell replaces it. That call's value is the one that must survive.
    book.setText(0, 0, QStringLiteral("收件人"), Style::Title);
    book.setText(0, 0, QStringLiteral("收件人2"), Style::Title);
    EXPECT_EQ(book.sheetCount(), 3);
    ASSERT_TRUE(book.save(path));

    const QVector<QPair<QString, QVector<QVector<QVariant>>>> expected{
        {QStringLiteral("运单"), {{QStringLiteral("收件人")}, {QStringLiteral("张三")}}},
        {QStringLiteral("Sheet2"), {}},
        {QStringLiteral("Sheet3"), {}},
    };
    for (int s = 0; s < expected.size(); ++s) {
        const Sheet sheet = readXls(path, s);
        ASSERT_TRUE(sheet.error.isEmpty()) << s << ": " << sheet.error.toStdString();
        EXPECT_EQ(sheet.sheetCount, 3);
        EXPECT_EQ(sheet.name, expected[s].first);
        if (s < 2) {
            EXPECT_EQ(sheet.cells, expected[s].second) << s;
            continue;
        }
        ASSERT_EQ(sheet.cells.size(), XlsWriter::MaxRows);
        EXPECT_EQ(cellAt(sheet, 0, 0), QStringLiteral("收件人2"));
        EXPECT_EQ(cellAt(sheet, XlsWriter::MaxRows - 1, 2), 7.0);
        EXPECT_FALSE(cellAt(sheet, 1, 0).isValid());
    }
}

// A save fails in two ways here, and each must return false and fill the error.
TEST(XlsWriter, UnwritablePathIsReported)
{
    QTemporaryDir dir;
    XlsWriter book;
    book.setText(0, 0, QStringLiteral("x"));
    QString error;
    // A folder that does not exist; a folder where the file should be.
    EXPECT_FALSE(book.save(dir.filePath(QStringLiteral("missing/a.xls")), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xls")));
    error.clear();
    EXPECT_FALSE(book.save(dir.filePath(QStringLiteral("taken.xls")), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save leaves the folder in the file's place as it was.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.xls"))).isDir());
}

TEST(XlsWriter, LibreOfficeReadsLongStringsAndTheLayout)
{
    // Without a LibreOffice that converts spreadsheets the test is skipped rather than failed.
    LIBREOFFICE_OR_SKIP(Calc);
    QTemporaryDir dir;
    XlsWriter book;
    const QStringList titles{QStringLiteral("快递单号"), QStringLiteral("收件人"),
                             QStringLiteral("重量")};
    for (int k = 0; k < titles.size(); ++k)
        book.setText(0, k, titles[k], Style::Title);
    book.setText(1, 0, QStringLiteral("0012345"), Style::Text);
    book.setText(1, 1, QStringLiteral("张三 北京市朝阳区"));
    book.setNumber(1, 2, 2.5);
    book.setBlank(2, 0, Style::Text);
    // Longer than a record: split over CONTINUE records, narrow and wide.
    const QString narrow(9000, u'x'), wide(20000, u'长'), tooLong(40000, u'截');
    book.setText(3, 0, narrow);
    book.setText(3, 1, wide);
    // 40000 characters exceed MaxTextLength, so LibreOffice is expected to show only the first
    // MaxTextLength of them.
    book.setText(3, 2, tooLong);
    book.setColumnWidth(0, 20);
    // Widths 20 and 6: the ratio 3.33 is what lets the check below ask for more than three times.
    book.setColumnWidth(1, 6);
    book.setPrintGridLines(true);
    // In the footer codes, &C places the text in the centre section and &P is the page number.
    // readFods writes the page number as "#", so "第#页" comes back.
    book.setFooter(QStringLiteral("&C第&P页"));
    // The widths, grid and footer set above are also expected on this second sheet.
    book.addSheet();
    book.setText(0, 0, titles[0], Style::Title);
    book.setText(1, 0, QStringLiteral("0012346"), Style::Text);
    ASSERT_TRUE(book.save(dir.filePath(QStringLiteral("layout.xls"))));

    QString error;
    // Converting to fods writes layout.fods next to the source, named after it.
    ASSERT_TRUE(exporttest::convertWithLibreOffice({dir.filePath(QStringLiteral("layout.xls"))},
                                                   QStringLiteral("fods"), dir.path(), &error))
        << error.toStdString();
    const exporttest::OdsSheet sheet =
        exporttest::readFods(dir.filePath(QStringLiteral("layout.fods")));
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), 4);
    for (int k = 0; k < titles.size(); ++k) {
        EXPECT_EQ(sheet.rows[0].value(k).text, titles[k]);
        EXPECT_EQ(sheet.rows[0].value(k).colour, QStringLiteral("#0000ff"));
        // Title cells carry a blue font colour and the 宋体 font in LibreOffice's reading.
        EXPECT_EQ(sheet.rows[0].value(k).font, QStringLiteral("宋体"));
    }
    EXPECT_EQ(sheet.rows[1].value(0).text, QStringLiteral("0012345"));
    EXPECT_TRUE(sheet.rows[1].value(0).textFormat);
    EXPECT_EQ(sheet.rows[1].value(1).text, QStringLiteral("张三 北京市朝阳区"));
    EXPECT_FALSE(sheet.rows[1].value(1).textFormat);
    EXPECT_EQ(sheet.rows[1].value(2).text, QStringLiteral("2.5"));
    EXPECT_EQ(sheet.rows[2].value(0).text, QString());
    // Row 2 holds only a blank, but its Text style still shows as a text number format.
    EXPECT_TRUE(sheet.rows[2].value(0).textFormat) << "an empty cell keeps its text format";
    EXPECT_EQ(sheet.rows[3].value(0).text, narrow);
    EXPECT_EQ(sheet.rows[3].value(1).text, wide);
    EXPECT_EQ(sheet.rows[3].value(2).text, tooLong.left(XlsWriter::MaxTextLength));
    ASSERT_GE(sheet.columnWidths.size(), 2);
    EXPECT_GT(sheet.columnWidths[0], 3 * sheet.columnWidths[1]);
    EXPECT_TRUE(sheet.printsGrid);
    EXPECT_EQ(sheet.footer, QStringLiteral("第#页"));

    const exporttest::OdsSheet second =
        exporttest::readFods(dir.filePath(QStringLiteral("layout.fods")), 1);
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    EXPECT_EQ(second.name, QStringLiteral("Sheet2"));
    ASSERT_EQ(second.rows.size(), 2);
    EXPECT_EQ(second.rows[0].value(0).text, titles[0]);
    EXPECT_EQ(second.rows[0].value(0).colour, QStringLiteral("#0000ff"));
    EXPECT_EQ(second.rows[1].value(0).text, QStringLiteral("0012346"));
    EXPECT_TRUE(second.rows[1].value(0).textFormat);
    // The second sheet's first column is compared with the first sheet's narrow column, so widths
    // set before addSheet carry over to sheets added later.
    EXPECT_GT(second.columnWidths.value(0), 3 * sheet.columnWidths.value(1))
        << "every sheet has the widths";
}

// A workbook too big to be held: its string table and its sheets go to the
// disk in runs as they fill, one between the other, and LibreOffice and
// libfreexl read every cell of both sheets back.
TEST(XlsStream, WorkbookWrittenAsItComesReadsBackWhole)
{
    LIBREOFFICE_OR_SKIP(Calc);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.xls"));
    const int rows = 12000;
    // Cells are computed from (sheet, row, column), so both writing and checking can rebuild them
    // without holding 96000 strings. i = sheet * 100000 + row keeps the two sheets apart; for
    // example, sheet 1, row 5 gives "KD0000100005" in column 0.
    const auto cell = [](int sheet, int row, int column) -> QString {
        const int i = sheet * 100000 + row;
        switch (column) {
        case 0: return QStringLiteral("KD%1").arg(i, 10, 10, QLatin1Char('0'));
        case 1: return QStringLiteral("北京市朝阳区建国路%1号院收件人").arg(i);
        // Column 2 is blank when i % 7 is 0. Sheet 0, row 7 (i = 7) is blank, while sheet 1, row 7
        // (i = 100007, remainder 5) holds "快递".
        case 2: return i % 7 ? QStringLiteral("快递") : QString(); // repeats and blanks
        // The note repeats 1 + i % 5 times. For example, i = 3 gives four copies, varying string
        // lengths.
        default: return QStringLiteral("备注 %1 ").arg(i).repeated(1 + i % 5);
        }
    };
    // All sheet names are given up front. Each beginSheet call below then starts the next one in
    // that order.
    xls::XlsStream book(path, {QStringLiteral("运单"), QStringLiteral("Sheet2")});
    book.setColumnWidth(0, 5);
    book.setColumnWidth(1, 6);
    for (int sheet = 0; sheet < 2; ++sheet) {
        ASSERT_TRUE(book.beginSheet(0, rows));
        for (int c = 0; c < 4; ++c)
            ASSERT_TRUE(book.setText(0, c, QStringLiteral("列%1").arg(c), Style::Title));
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE(book.setTextUtf8(r, c, cell(sheet, r, c).toUtf8(), Style::Text));
    }
    // The last cell written was (12000, 3). (12000, 0) comes before it in row order, so it is
    // refused.
    EXPECT_FALSE(book.setText(rows, 0, QStringLiteral("x"))) << "cells come in order";
    // Column 0 was set to 5 earlier. The check at the end expects it to be more than three times
    // column 1's 6, so the width given last before finish is the one written.
    book.setColumnWidth(0, 20); // known at the end, as the widest text is
    QString error;
    ASSERT_TRUE(book.finish(&error)) << error.toStdString();
    // 3 << 20 is 3,145,728 bytes.
    ASSERT_GT(QFileInfo(path).size(), 3 << 20);

    QString why;
    ASSERT_TRUE(
        exporttest::convertWithLibreOffice({path}, QStringLiteral("fods"), dir.path(), &why))
        << why.toStdString();
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        const Sheet freexl = readXls(path, sheet);
        ASSERT_TRUE(freexl.error.isEmpty()) << freexl.error.toStdString();
        const exporttest::OdsSheet office =
            exporttest::readFods(dir.filePath(QStringLiteral("stream.fods")), sheet);
        ASSERT_TRUE(office.error.isEmpty()) << office.error.toStdString();
        // Row 0 holds the four titles, and rows 1 to 12000 hold the data.
        ASSERT_EQ(office.rows.size(), rows + 1);
        ASSERT_EQ(freexl.cells.size(), rows + 1);
        EXPECT_EQ(office.rows[0].value(3).text, QStringLiteral("列3"));
        EXPECT_EQ(office.rows[0].value(0).colour, QStringLiteral("#0000ff"));
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(office.rows[r].value(c).text, cell(sheet, r, c)) << r << "," << c;
                // libfreexl reads an empty cell as an invalid QVariant, whose toString() is empty,
                // matching the blank cells of column 2.
                ASSERT_EQ(cellAt(freexl, r, c).toString(), cell(sheet, r, c)) << r << "," << c;
            }
        // On sheet 0 this cell is a blank. On sheet 1 it holds "快递", and both were written in Text
        // style.
        EXPECT_TRUE(office.rows[7].value(2).textFormat) << "a blank keeps its format";
        EXPECT_GT(office.columnWidths.value(0), 3 * office.columnWidths.value(1));
    }
}
