// Prepared pages printed: pages read on another thread while others are
// drawn print as the held ones.
#include "ReportTestUtil.h"
#include "report/ReportPrint.h"
#include "reportmodel/PreparedReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace report;

TEST(Prepare, PagesReadOnAnotherThreadPrintAsTheHeldOnesOrStopWithTheError)
{
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("held.pdf"));
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    rt::CountingRows data;
    rt::fillSampleRows(data, 400);
    const ReportTemplate t = rt::twoFieldTemplate();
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
        ASSERT_TRUE(printSheets(streamReport(t, &data), sheets, {QString(), streamed}, &error))
            << error.toStdString();
        EXPECT_TRUE(data.readElsewhere) << "the pages were made while others were drawn";
        ASSERT_EQ(rt::pdfPageCount(streamed), sheets.size());
        for (int page : {1, 2, int(sheets.size())})
            EXPECT_EQ(rt::pdfText(streamed, page), rt::pdfText(held, page)) << page;
    }
    // A row that cannot be read stops the print with its error; the file
    // printed before stays as it was.
    const QByteArray before = [&] {
        QFile f(streamed);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    data.failFrom = 350;
    QString error;
    EXPECT_THROW(printSheets(streamReport(t, &data), pages, {QString(), streamed}, &error),
                 std::runtime_error);
    QFile f(streamed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary left";
}
