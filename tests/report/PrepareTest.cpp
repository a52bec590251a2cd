// Preparing pages: field references, value formats, one page per row.
#include "ReportTestUtil.h"
#include "report/PreparedReport.h"
#include "report/ReportPrint.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <stdexcept>
#include <thread>

using namespace report;

namespace {
// Builds a one-row data set with the columns tbyhm and zsl, where zsl is always 3, prepares a
// template holding only the given text, and returns the first object's text on the first page. The
// chained value() calls return an empty string when no page was made, so such a case fails its
// comparison instead of crashing.
QString expand(const QString &text, const QVariant &value)
{
    MemoryDataSet data({QStringLiteral("tbyhm"), QStringLiteral("zsl")});
    data.addRow({value, 3});
    ReportTemplate t;
    t.objects = {rt::textObject(text, 0, 0)};
    const PreparedReport r = prepareReport(t, &data);
    return r.pages.value(0).value(0);
}
} // namespace

TEST(FieldText, ExpandsReferencesAsPlainValues)
{
    // Each case pairs a template text and the value of tbyhm with the expected text. For example,
    // "收件人：[tbyhm]，[zsl]件" with 李四 expands to "收件人：李四，3件" because zsl is fixed at 3. A doubled
    // "[[" is expected to come out as one literal bracket, and names that are unknown, non-ASCII,
    // spaced or unclosed are expected to stay as written.
    struct Case {
        const char *text;
        QVariant value;
        const char *expected;
    } cases[] = {
        {"[tbyhm]", QStringLiteral("张三"), "张三"},
        {"收件人：[tbyhm]，[zsl]件", QStringLiteral("李四"), "收件人：李四，3件"},
        {"[TbYhM]", QStringLiteral("x"), "x"}, // case-blind
        {"[tbyhm]", QVariant(), ""},           // NULL
        {"[tbyhm]", QDate(2024, 2, 9), "2024-02-09"},
        {"[tbyhm]", QDateTime(QDate(2024, 2, 9), QTime(13, 5)), "2024-02-09"},
        {"[tbyhm]", 12.5, "12.5"},
        {"[tbyhm]", 1234567.0, "1234567"},
        {"[tbyhm]", 42, "42"},
        {"[tbyhm]", QStringLiteral("<b>[zsl]</b>&"), "<b>[zsl]</b>&"}, // values are not read again
        {"[[tbyhm]", QStringLiteral("x"), "[tbyhm]"},
        {"[nosuch] [ tbyhm] [tbyhm", QStringLiteral("x"), "[nosuch] [ tbyhm] [tbyhm"},
        {"[备注]", QStringLiteral("x"), "[备注]"},
    };
    // The raw text is streamed on failure so the failing case can be told apart from the others.
    for (const Case &c : cases)
        EXPECT_EQ(expand(QString::fromUtf8(c.text), c.value), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(FieldText, NamesTheFieldsOfAText)
{
    // Only a and c_1 count as names: "[[b]" is the escaped form, [备注] is not taken as a name, and
    // "[d" has no closing bracket.
    EXPECT_EQ(fieldNames(QStringLiteral("[a] [[b] [c_1]x[备注][d")),
              (QStringList{QStringLiteral("a"), QStringLiteral("c_1")}));
}

TEST(Prepare, OnePagePerRowInOrderFromAnOpenedDataSet)
{
    MemoryDataSet data;
    rt::fillSampleRows(data, 3);
    // The data set is closed first so the test can see prepareReport open it exactly once and
    // leave it open afterwards.
    data.close();
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 10, 10),
                 rt::textObject(QStringLiteral("[fhrxm] [fhrq]"), 10, 30)};
    // A line object carries no text, so its slot on each page, index 2, is expected to be empty.
    ReportObject line;
    line.kind = ReportObject::Line;
    t.objects.append(line);

    const PreparedReport r = prepareReport(t, &data);
    EXPECT_TRUE(data.isOpen());
    EXPECT_EQ(data.openCount(), 1);
    ASSERT_EQ(r.pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.pages[i][0], QStringLiteral("收件人%1").arg(i + 1));
        // Sample row i is expected to give sender 发件人(i+1) and a date two days on, zero-padded.
        // Row 0, for example, gives "发件人1 2024-05-02".
        EXPECT_EQ(
            r.pages[i][1],
            QStringLiteral("发件人%1 2024-05-%2").arg(i + 1).arg(i + 2, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(r.pages[i][2].isEmpty());
        EXPECT_TRUE(r.pageText(i).contains(QStringLiteral("收件人%1").arg(i + 1)));
    }

    // An open data set is read as it is.
    prepareReport(t, &data);
    EXPECT_EQ(data.openCount(), 1);
}

TEST(Prepare, NoRowsOrNoDataSetGiveNoPage)
{
    MemoryDataSet empty(rt::stagingColumns());
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 0, 0)};
    // An empty data set and a null data set are both expected to give zero pages, not one blank
    // page.
    EXPECT_EQ(prepareReport(t, &empty).pageCount(), 0);
    EXPECT_EQ(prepareReport(t, nullptr).pageCount(), 0);
}

TEST(Prepare, FindGoesForwardAndWrapsRound)
{
    MemoryDataSet data;
    rt::fillSampleRows(data, 5);
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm] [kddh]"), 0, 0)};
    const PreparedReport r = prepareReport(t, &data);
    // The recipients are 收件人1 to 收件人5 on pages 0 to 4. A search for 收件人2 starting at page 3 runs
    // past the end and wraps round to find it on page 1.
    EXPECT_EQ(r.findText(QStringLiteral("收件人4"), 0), 3);
    EXPECT_EQ(r.findText(QStringLiteral("收件人2"), 3), 1);
    EXPECT_EQ(r.findText(QStringLiteral("KDDHV5"), 0), 4); // case-blind
    EXPECT_EQ(r.findText(QStringLiteral("没有"), 0), -1);
}

TEST(PreparedFile, RoundTripAndRefusal)
{
    MemoryDataSet data;
    rt::fillSampleRows(data, 2);
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 1, 2)};
    const PreparedReport r = prepareReport(t, &data);
    PreparedReport back;
    // The prepared file is expected to keep both the layout and every page's texts through a write
    // and a read.
    ASSERT_TRUE(readPreparedReport(writePreparedReport(r), &back).ok());
    EXPECT_EQ(back.layout, r.layout);
    EXPECT_EQ(back.pages, r.pages);

    // A template is not a prepared report, and pages must match the layout.
    EXPECT_EQ(readPreparedReport(writeTemplate(t), &back).status, LoadResult::NotOurFormat);
    QByteArray bad = writePreparedReport(r);
    // This puts a second text on the first page while the layout has one object, so the page no
    // longer matches the layout.
    bad.replace("[\"收件人1\"]", "[\"收件人1\",\"extra\"]");
    EXPECT_EQ(readPreparedReport(bad, &back).status, LoadResult::Invalid);
}

namespace {

// Rows that count how often they are read, and fail from a given row on.
class CountingRows : public MemoryDataSet {
public:
    using MemoryDataSet::MemoryDataSet;
    // Every read is counted, a read from any thread other than the one that built the object is
    // flagged, and rows from failFrom on throw.
    QVariant valueAt(int row, int column) const override
    {
        reads.fetch_add(1);
        if (std::this_thread::get_id() != owner)
            readElsewhere = true;
        if (row >= failFrom)
            throw std::runtime_error("row cannot be read");
        return MemoryDataSet::valueAt(row, column);
    }
    // These fields are mutable atomics because valueAt is const and may run on a second thread
    // while the test reads or resets them.
    mutable std::atomic<int> reads{0};
    mutable std::atomic<bool> readElsewhere{false};
    const std::thread::id owner = std::this_thread::get_id();
    // With INT_MAX no row fails until a test lowers this value.
    int failFrom = INT_MAX;
};

// The template holds three field references in two objects, so each row costs three reads when its
// page is made.
ReportTemplate twoFieldTemplate()
{
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 15),
                 rt::textObject(QStringLiteral("[fhrxm] [fhrq]"), 20, 60)};
    return t;
}

} // namespace

TEST(Prepare, StreamedPagesAreThePagesHeldReadWhenAsked)
{
    CountingRows data;
    rt::fillSampleRows(data, 700);
    const ReportTemplate t = twoFieldTemplate();
    const PreparedReport held = prepareReport(t, &data);
    // The reads counter is reset so that only reads made by streamReport and its page() calls are
    // counted.
    data.reads = 0;
    const PreparedReport streamed = streamReport(t, &data);
    EXPECT_EQ(data.reads, 0); // nothing read before a page is asked for
    ASSERT_EQ(streamed.pageCount(), 700);
    // The streamed report keeps no pages list but still knows the page count, 700.
    EXPECT_TRUE(streamed.pages.isEmpty());
    // In order, backwards across a few hundred pages, and jumping about.
    for (int p : {0, 1, 255, 256, 699, 698, 300, 3, 511, 512, 0})
        EXPECT_EQ(streamed.page(p), held.pages[p]) << p;
    // A few hundred pages are held at a time: a page among them reads
    // nothing, another reads the few hundred around it.
    data.reads = 0;
    // Page 0 was the last page asked for, and 255 shares its held block, so this read is expected
    // to cost nothing.
    streamed.page(255);
    EXPECT_EQ(data.reads, 0);
    streamed.page(300);
    // Page 300 falls in the next block of 256 rows. That block is read whole: 256 rows times the
    // template's 3 fields gives 768 reads.
    EXPECT_EQ(data.reads, 256 * 3);
    // Page 700 is one past the last page, so an empty page is expected.
    EXPECT_TRUE(streamed.page(700).isEmpty());
    // Searching a streamed report is expected to reach pages outside the block that is held.
    // 收件人650 is row 649.
    EXPECT_EQ(streamed.findText(QStringLiteral("收件人650"), 0), 649);
    EXPECT_EQ(streamed.pageText(41), held.pageText(41));
}

TEST(Prepare, PagesReadOnAnotherThreadPrintAsTheHeldOnesOrStopWithTheError)
{
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    CountingRows data;
    rt::fillSampleRows(data, 400);
    const ReportTemplate t = twoFieldTemplate();
    // All pages; every page twice (copies not collated); a range.
    QVector<int> pages;
    for (int p = 0; p < 400; ++p)
        pages << p;
    const QVector<QVector<int>> runs = {pages, printSequence(pages, 2, false, false),
                                        pages.mid(100, 300)};
    for (const QVector<int> &sheets : runs) {
        SCOPED_TRACE(sheets.size());
        QString error;
        ASSERT_TRUE(printSheets(prepareReport(t, &data), sheets, {QString(), held}, &error))
            << error.toStdString();
        data.readElsewhere = false;
        // The flag is cleared so it reflects only the streamed print, not the held one or an
        // earlier run.
        ASSERT_TRUE(printSheets(streamReport(t, &data), sheets, {QString(), streamed}, &error))
            << error.toStdString();
        EXPECT_TRUE(data.readElsewhere) << "the pages were made while others were drawn";
        ASSERT_EQ(rt::pdfPageCount(streamed), sheets.size());
        // The test compares the first, second and last printed sheets. With repeated copies these
        // still line up sheet by sheet with the held print.
        for (int page : {1, 2, int(sheets.size())})
            EXPECT_EQ(rt::pdfText(streamed, page), rt::pdfText(held, page)) << page;
    }
    // A row that cannot be read stops the print with its error; the file
    // printed before stays as it was.
    const QByteArray before = [&] {
        QFile f(streamed);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Rows from 350 on now throw. The exception is expected to leave printSheets rather than be
    // turned into the error string.
    data.failFrom = 350;
    QString error;
    EXPECT_THROW(printSheets(streamReport(t, &data), pages, {QString(), streamed}, &error),
                 std::runtime_error);
    QFile f(streamed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Only held.pdf and streamed.pdf are expected in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary left";
}
