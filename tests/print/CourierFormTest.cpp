// The 23 shipped templates against the courier table and the forms'
// layout: each is what the generator writes, names only the columns its
// courier's prints stage and every one of them the form has room for,
// keeps off the pre-printed logo and barcode, lies on the paper with no
// two fields overlapping.
#include "../../tools/gentemplates/CourierForms.h"

#include "print/CourierTable.h"
#include "print/Staging.h"
#include "report/PreparedReport.h"
#include "report/ReportRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using gentemplates::CourierForm;
using print::CourierProfile;
using print::FieldSet;
using report::ReportObject;
using report::ReportTemplate;

namespace {

QString templateDir() { return QStringLiteral(TESMARK_SOURCE_DIR "/data/report"); }

QString fileName(const CourierProfile &c) { return QFileInfo(c.templatePath()).fileName(); }

// The staged columns a courier form has boxes for. The rest are not for
// the paper: kddh is the form's own pre-printed number, kdmc, hbxh and
// sjcjrq are the program's bookkeeping, sfrxm repeats tbyhm, sfsf and sfdq
// are part of the full address, fhjbr would sit where the sender signs by
// hand, xjjs and xyjs are always empty.
const char *const kFormColumns[] = {
    "fhrxm", "fhrdw", "fhrdz", "fhrsjhm", "fhrdhhm", "fhrsq",   "fhryzbm", "tbyhm", "sfrdwmc",
    "sfrdz", "sjh",   "dhhm",  "sfsq",    "yzbm",    "fhnr",    "zsl",     "weight", "strkdfy",
    "brqm",  "ddh",   "fhrq",
};

class CourierForms : public ::testing::TestWithParam<int> {
protected:
    const CourierProfile &courier() const { return print::courierTable().at(GetParam()); }
    ReportTemplate committed() const
    {
        QFile file(templateDir() + QLatin1Char('/') + fileName(courier()));
        ReportTemplate t;
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << file.fileName().toStdString() << " is missing";
            return t;
        }
        const report::ReadResult r = report::readTemplate(file.readAll(), &t);
        EXPECT_TRUE(r.ok()) << file.fileName().toStdString() << ": " << r.error.toStdString();
        return t;
    }
};

} // namespace

TEST(CourierForms, OneTemplateAndOneFormForEachCourier)
{
    QStringList files;
    for (const CourierProfile &c : print::courierTable()) {
        EXPECT_TRUE(c.templatePath().startsWith(QStringLiteral("report/")));
        files << fileName(c);
        EXPECT_TRUE(gentemplates::formOf(c)) << c.templateFile;
    }
    EXPECT_EQ(std::size(gentemplates::kForms), size_t(print::CourierCount));
    files.sort();
    EXPECT_EQ(QDir(templateDir()).entryList({QStringLiteral("*.rmf")}, QDir::Files, QDir::Name),
              files);
}

TEST_P(CourierForms, CommittedFileIsWhatTheGeneratorWrites)
{
    const CourierForm *form = gentemplates::formOf(courier());
    ASSERT_TRUE(form);
    // Run tools/gentemplates data/report after changing the layout.
    EXPECT_TRUE(committed() == gentemplates::buildTemplate(*form, courier().singleSet));
}

TEST_P(CourierForms, ShowsWhatTheCourierStagesOnThePaperOffTheLogo)
{
    const CourierForm *form = gentemplates::formOf(courier());
    ASSERT_TRUE(form);
    const ReportTemplate t = committed();
    ASSERT_FALSE(t.objects.isEmpty());

    // The form's own size, lying in the printer the long way.
    EXPECT_EQ(t.page.orientation, QPageLayout::Landscape);
    EXPECT_EQ(t.page.pageSize(), QSizeF(form->width, form->height));
    EXPECT_TRUE(t.page.marginsFit());

    // The single print stages the courier's set, the batch print every
    // column: one file serves both with the single print's columns. Every
    // form column of the set is shown, and none the set leaves NULL.
    const QStringList single = print::fieldSetColumns(courier().singleSet);
    const QStringList batch = print::fieldSetColumns(FieldSet::PostcodeFieldSet);
    QStringList used;
    for (const ReportObject &ob : t.objects) {
        for (const QString &name : report::fieldNames(ob.text)) {
            EXPECT_TRUE(single.contains(name)) << ob.name.toStdString() << ": " << name.toStdString();
            EXPECT_TRUE(batch.contains(name)) << name.toStdString();
            used << name;
        }
    }
    for (const char *column : kFormColumns) {
        const QString c = QLatin1String(column);
        EXPECT_EQ(used.contains(c), single.contains(c)) << column;
    }
    EXPECT_EQ(used.size(), QSet<QString>(used.begin(), used.end()).size()) << "a column twice";

    // On the paper, off the pre-printed logo and barcode, apart.
    const QRectF paper(QPointF(0, 0), t.page.pageSize());
    for (int i = 0; i < t.objects.size(); ++i) {
        const ReportObject &ob = t.objects.at(i);
        const QRectF r = report::objectRectMm(t.page, ob);
        EXPECT_EQ(ob.kind, ReportObject::Text);
        EXPECT_TRUE(paper.contains(r)) << ob.name.toStdString();
        EXPECT_FALSE(r.intersects(form->logo)) << ob.name.toStdString();
        for (int k = i + 1; k < t.objects.size(); ++k) {
            EXPECT_FALSE(r.intersects(report::objectRectMm(t.page, t.objects.at(k))))
                << ob.name.toStdString() << " and " << t.objects.at(k).name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Couriers, CourierForms, ::testing::Range(0, print::CourierCount),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(QFileInfo(print::courierTable()
                                                              .at(info.param)
                                                              .templatePath())
                                                    .baseName()
                                                    .toLatin1()
                                                    .constData());
                         });
