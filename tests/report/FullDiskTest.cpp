// The report engine's files on a full disk: a PDF, a template and a prepared
// report are reported as not written, the older file of that name stays byte
// for byte, and nothing half written is left beside it.
#include "platform/SmallDisk.h"
#include "report/Report.h"
#include "report/ReportPrint.h"
#include "report/ReportTestUtil.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportTemplate.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace report;

namespace {

using testdisk::readFile;
using testdisk::writeFile;

PreparedReport sampleReport(int rows)
{
    MemoryDataSet data;
    rt::fillSampleRows(data, rows);
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 15),
                 rt::textObject(QStringLiteral("[fhrxm]"), 20, 60)};
    Report report;
    report.setReportTemplate(t);
    report.setDataSet(&data);
    return report.prepare();
}

} // namespace

// A one-page PDF fails only at its end; a long one fails on a new page, with
// nothing left or with a little left so that it is cut part way.
TEST(FullDisk, PdfIsReportedAndTheOlderPdfStays)
{
    const PreparedReport prepared = sampleReport(40);
    struct Case {
        int pages;
        qint64 leave;
    };
    for (const Case c : {Case{1, 0}, Case{1, 4 << 10}, Case{40, 0}, Case{40, 8 << 10}}) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.leave << " bytes left");
        QVector<int> sheets;
        for (int p = 0; p < c.pages; ++p)
            sheets << p;
        testdisk::SmallDisk disk(256);
        SMALL_DISK_OR_SKIP(disk);
        const QString pdf = disk.filePath(QStringLiteral("快递单.pdf"));
        const QByteArray old = "%PDF-1.4 an older print " + QByteArray(3000, '.');
        ASSERT_TRUE(writeFile(pdf, old));
        ASSERT_TRUE(disk.fill(c.leave));
        QString error;
        EXPECT_FALSE(printSheets(prepared, sheets, {QString(), pdf}, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入文件“%1”。").arg(pdf)))
            << error.toStdString();
        EXPECT_EQ(readFile(pdf), old);
        EXPECT_EQ(disk.entries(), QStringList({QStringLiteral("快递单.pdf")}));
    }
}

// A small file fails only at its final flush, a large one part way.
TEST(FullDisk, TemplateAndPreparedReportKeepTheOlderFile)
{
    ReportTemplate small;
    small.objects << rt::textObject(QStringLiteral("[tbyhm]"), 10, 10);
    ReportTemplate large;
    for (int i = 0; i < 200; ++i)
        large.objects << rt::textObject(QStringLiteral("收件人地址[tbyhm]%1").arg(i), i % 100, 10);
    const PreparedReport one = sampleReport(1);
    const PreparedReport many = sampleReport(1000);
    struct Case {
        const char *file;
        qint64 leave;
        std::function<bool(const QString &, QString *)> save;
    };
    const Case cases[] = {
        {"st.rmf", 0, [&](const QString &p, QString *e) { return saveTemplateFile(small, p, e); }},
        {"st.rmf", 16 << 10,
         [&](const QString &p, QString *e) { return saveTemplateFile(large, p, e); }},
        {"st.rmp", 0,
         [&](const QString &p, QString *e) {
             return writeFileAtomically(p, writePreparedReport(one), e);
         }},
        {"st.rmp", 16 << 10,
         [&](const QString &p, QString *e) {
             return writeFileAtomically(p, writePreparedReport(many), e);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << ", " << c.leave << " bytes left");
        testdisk::SmallDisk disk(256);
        SMALL_DISK_OR_SKIP(disk);
        const QString path = disk.filePath(QString::fromLatin1(c.file));
        const QByteArray old = writeTemplate(ReportTemplate());
        ASSERT_TRUE(writeFile(path, old));
        ASSERT_TRUE(disk.fill(c.leave));
        QString error;
        EXPECT_FALSE(c.save(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(disk.entries(), QStringList({QString::fromLatin1(c.file)}));
    }
}
