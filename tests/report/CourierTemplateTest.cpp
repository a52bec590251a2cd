// The 23 shipped courier templates as the report engine sees them: each
// loads without a message, lies on its paper, names only staging columns,
// and prints a filled staging row to PDF with every value where it
// belongs. (The print tests check them against the courier table.)
#include "ReportTestUtil.h"
#include "report/Report.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Every template of the folder (the courier table's files are checked
// against it in the print tests).
std::vector<std::string> templateFiles()
{
    std::vector<std::string> files;
    for (const QString &f :
         QDir(rt::templateDir()).entryList({QStringLiteral("*.rmf")}, QDir::Files, QDir::Name))
        files.push_back(QFileInfo(f).completeBaseName().toStdString());
    return files;
}

class CourierTemplate : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST(CourierTemplates, FolderHoldsTheTwentyThree) { EXPECT_EQ(templateFiles().size(), 23u); }

TEST_P(CourierTemplate, LoadsFitsAndPrintsASample)
{
    const std::string file = GetParam();
    rt::MessageLog log;
    Report report;
    ASSERT_TRUE(
        report.LoadReportFile(rt::templateDir() + QLatin1Char('/') + QString::fromStdString(file)));
    ASSERT_TRUE(log.calls.isEmpty()) << log.calls.value(0).text.toStdString();
    const ReportTemplate &t = report.reportTemplate();

    // A landscape form of a courier's usual size.
    const QSizeF page = t.page.pageSize();
    EXPECT_EQ(t.page.orientation, QPageLayout::Landscape);
    EXPECT_GE(page.width(), 220);
    EXPECT_LE(page.width(), 250);
    EXPECT_GE(page.height(), 120);
    EXPECT_LE(page.height(), 145);

    const QStringList staged = rt::stagingColumns();
    QStringList used;
    for (const ReportObject &ob : t.objects) {
        const QRectF r = objectRectMm(t.page, ob);
        EXPECT_TRUE(QRectF(QPointF(0, 0), page).contains(r)) << ob.name.toStdString();
        for (const QString &name : fieldNames(ob.text)) {
            EXPECT_TRUE(staged.contains(name)) << file << ": " << name.toStdString();
            used << name;
        }
    }
    // The blocks every form carries.
    for (const char *col : {"tbyhm", "sfrdz", "sjh", "fhrxm", "fhrdz", "fhrsjhm", "fhnr", "fhrq"})
        EXPECT_TRUE(used.contains(QLatin1String(col))) << file << " lacks " << col;

    // A filled staging row printed to PDF: one page holding its values.
    MemoryDataSet data;
    rt::fillSampleRows(data, 1);
    report.setDataSet(&data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    QString error;
    ASSERT_TRUE(printSheets(report.prepare(), {0}, {QString(), pdf}, &error))
        << error.toStdString();
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].size.width(), page.width() * rt::ptPerMm, 0.5);
    EXPECT_NEAR(pages[0].size.height(), page.height() * rt::ptPerMm, 0.5);
    // Every column the template names prints its value.
    const QString text = rt::pdfText(pdf, 1);
    for (const QString &name : used) {
        QString value = QStringLiteral("%1v1").arg(name);
        if (name == QLatin1String("tbyhm"))
            value = QStringLiteral("收件人1");
        else if (name == QLatin1String("fhrxm"))
            value = QStringLiteral("发件人1");
        else if (name == QLatin1String("fhrq"))
            value = QStringLiteral("2024-05-02");
        EXPECT_TRUE(text.contains(value)) << file << " lacks " << value.toStdString();
    }
    // The recipient's name sits where its object is.
    for (const ReportObject &ob : t.objects) {
        if (ob.text != QLatin1String("[tbyhm]"))
            continue;
        const rt::PdfWord *w = pages[0].find(QStringLiteral("收件人1"));
        ASSERT_TRUE(w);
        const QRectF box = objectRectMm(t.page, ob);
        EXPECT_NEAR(w->box.left() / rt::ptPerMm, box.left(), 1.0);
        EXPECT_NEAR(w->box.center().y() / rt::ptPerMm, box.center().y(), box.height() / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CourierTemplate, ::testing::ValuesIn(templateFiles()),
                         [](const auto &info) { return info.param; });
