// The 23 shipped courier templates: each loads, fits its paper, names
// only the staging columns its courier's print fills, and prints a filled
// sample to PDF.
#include "ReportTestUtil.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "report/ReportRender.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace report;

namespace {

enum Set { Basic, SenderCity, Postcode };

struct Form {
    const char *file;
    Set set;
};

// The courier table's template files and the column set of each single print.
const Form kForms[] = {
    {"st", Basic},          {"sf", SenderCity},   {"ytkd", SenderCity}, {"ttkd", SenderCity},
    {"yzbgkd", Postcode},   {"ydkd", Postcode},   {"ups", Postcode},    {"sttbb", Postcode},
    {"htkd09", Postcode},   {"ytkd1003", Postcode}, {"sfds", Postcode}, {"ydkd10", Postcode},
    {"yt10", Postcode},     {"zt09", Postcode},   {"zjs10", Postcode},  {"zjsds10", Postcode},
    {"tt10", Postcode},     {"ems", Postcode},    {"cces", Postcode},   {"qf", Postcode},
    {"lb", Postcode},       {"ys", Postcode},     {"wl", Postcode},
};

QStringList columnsOf(Set set)
{
    QStringList cols = QString::fromLatin1(
                           "tbyhm,sjcjrq,kddh,kdmc,sfrdz,sfsf,sfsq,sfdq,sfrxm,sjh,dhhm,hbxh,fhrxm,"
                           "fhrdz,fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,"
                           "sfrdwmc,weight")
                           .split(QLatin1Char(','));
    if (set != Basic)
        cols << QStringLiteral("fhrsq") << QStringLiteral("brqm");
    if (set == Postcode)
        cols << QStringLiteral("yzbm") << QStringLiteral("fhryzbm");
    return cols;
}

class CourierTemplate : public ::testing::TestWithParam<Form> {};

} // namespace

TEST(CourierTemplates, FolderHoldsExactlyTheTwentyThree)
{
    QStringList expected;
    for (const Form &f : kForms)
        expected << QLatin1String(f.file) + QStringLiteral(".rmf");
    expected.sort();
    EXPECT_EQ(QDir(rt::templateDir()).entryList({QStringLiteral("*.rmf")}, QDir::Files, QDir::Name),
              expected);
}

TEST_P(CourierTemplate, LoadsFitsAndPrintsASample)
{
    const Form form = GetParam();
    rt::MessageLog log;
    Report report;
    ASSERT_TRUE(
        report.LoadReportFile(rt::templateDir() + QLatin1Char('/') + QLatin1String(form.file)));
    ASSERT_TRUE(log.calls.isEmpty()) << log.calls.value(0).text.toStdString();
    const ReportTemplate &t = report.reportTemplate();

    // A landscape form of a courier's usual size.
    const QSizeF page = t.page.pageSize();
    EXPECT_EQ(t.page.orientation, QPageLayout::Landscape);
    EXPECT_GE(page.width(), 220);
    EXPECT_LE(page.width(), 250);
    EXPECT_GE(page.height(), 120);
    EXPECT_LE(page.height(), 145);

    const QStringList allowed = columnsOf(form.set);
    QStringList used;
    for (const ReportObject &ob : t.objects) {
        const QRectF r = objectRectMm(t.page, ob);
        EXPECT_TRUE(QRectF(QPointF(0, 0), page).contains(r)) << ob.name.toStdString();
        for (const QString &name : fieldNames(ob.text)) {
            EXPECT_TRUE(allowed.contains(name)) << form.file << ": " << name.toStdString();
            used << name;
        }
    }
    // The blocks every form carries.
    for (const char *col : {"tbyhm", "sfrdz", "sjh", "fhrxm", "fhrdz", "fhrsjhm", "fhnr", "fhrq"})
        EXPECT_TRUE(used.contains(QLatin1String(col))) << form.file << " lacks " << col;
    if (form.set == Postcode)
        EXPECT_TRUE(used.contains(QStringLiteral("yzbm")));

    // A filled staging row printed to PDF: one page holding its values.
    MemoryDataSet data;
    rt::fillSampleRows(data, 1);
    report.setDataSet(&data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sample.pdf"));
    QString error;
    ASSERT_TRUE(printSheets(report.PrepareReport(), {0}, {QString(), pdf}, &error))
        << error.toStdString();
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].size.width(), page.width() * rt::ptPerMm, 0.5);
    EXPECT_NEAR(pages[0].size.height(), page.height() * rt::ptPerMm, 0.5);
    const QString text = rt::pdfText(pdf, 1);
    for (const char *value : {"收件人1", "发件人1", "sjhv1", "fhrdzv1", "2024-05-02"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << form.file << " lacks " << value;
    if (form.set == Postcode)
        EXPECT_TRUE(text.contains(QStringLiteral("yzbmv1")));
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

INSTANTIATE_TEST_SUITE_P(Forms, CourierTemplate, ::testing::ValuesIn(kForms),
                         [](const auto &info) { return std::string(info.param.file); });
