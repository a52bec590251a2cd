// The 23 shipped templates against the courier table and the forms'
// layout: each is what the generator writes, names only the columns its
// courier's prints stage and every one of them the form has room for,
// keeps off the pre-printed logo and barcode, lies on the paper with no
// two fields overlapping, and holds realistic values: typical ones at the
// set size, long ones whole, shrunk at most to the minimum size.
#include "../../tools/gentemplates/CourierForms.h"

#include "print/CourierTable.h"
#include "print/Staging.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportRender.h"
#include "reportmodel/TextFit.h"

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
    "fhrxm", "fhrdw",   "fhrdz",  "fhrsjhm", "fhrdhhm", "fhrsq", "fhryzbm",
    "tbyhm", "sfrdwmc", "sfrdz",  "sjh",     "dhhm",    "sfsq",  "yzbm",
    "fhnr",  "zsl",     "weight", "strkdfy", "brqm",    "ddh",   "fhrq",
};

// Typical and long realistic values of the columns a template shows.
struct Values {
    const char *column, *typical, *longest;
};
const Values kValues[] = {
    {"fhrxm", "张伟", "欧阳晓明（公司前台代收）"},
    {"tbyhm", "李娜", "Catherine Zhang（仓库收）"},
    {"fhrsq", "深圳", "克孜勒苏柯尔克孜自治州"},
    {"sfsq", "乌鲁木齐市", "博尔塔拉蒙古自治州"},
    {"fhrdw", "深圳市腾飞电子科技有限公司",
     "中国石油天然气股份有限公司新疆油田分公司采油二厂物资供应站"},
    {"sfrdwmc", "杭州青禾文化传媒有限公司",
     "Shanghai Pudong Development International Trading Co., Ltd. 上海分公司"},
    {"fhrdz", "广东省深圳市南山区科技园南区高新南七道数字技术园B1栋3楼301室",
     "新疆维吾尔自治区伊犁哈萨克自治州伊宁市经济合作区天山北路888号阳光花园小区12号楼3单元501室"
     "（请放门卫室，电话联系）"},
    {"sfrdz", "浙江省杭州市西湖区文三路478号华星时代广场A座1205室",
     "内蒙古自治区呼伦贝尔市鄂温克族自治旗巴彦托海镇团结路民族商业街东侧第三排17号铺面"
     "（Room 17, 3rd Row）"},
    {"fhrsjhm", "13812345678", "+86 13812345678"},
    {"fhrdhhm", "0755-86012345", "0755-86012345-8001"},
    {"sjh", "15967123456", "+86 15967123456"},
    {"dhhm", "0571-88123456", "0991-8123456-80012"},
    {"fhryzbm", "518057", "518057"},
    {"yzbm", "310012", "835000"},
    {"fhnr", "服装 2件", "电子元器件样品（电阻、电容、集成电路芯片）及技术资料一份，易碎请轻放"},
    {"zsl", "1", "120"},
    {"weight", "1.5", "12.35kg"},
    {"strkdfy", "12", "128.50元"},
    {"brqm", "工作日送货", "请于工作日9:00-18:00送达，送货前电话联系；节假日不收件，谢谢！"},
    {"ddh", "", "E20240502123456789012"},
    {"fhrq", "2024-05-02", "2024-05-02"},
};

QString fill(const QString &text, bool longest)
{
    QString out = text;
    for (const Values &v : kValues) {
        out.replace(QLatin1Char('[') + QLatin1String(v.column) + QLatin1Char(']'),
                    QString::fromUtf8(longest ? v.longest : v.typical));
    }
    return out;
}

QString withoutSpaces(QString s) { return s.remove(QLatin1Char(' ')); }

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
        const report::LoadResult r = report::readTemplate(file.readAll(), &t);
        EXPECT_TRUE(r.ok()) << file.fileName().toStdString() << ": " << r.reason().toStdString();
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
            EXPECT_TRUE(single.contains(name))
                << ob.name.toStdString() << ": " << name.toStdString();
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

TEST_P(CourierForms, TypicalValuesAtTheSetSizeLongOnesWholeShrunk)
{
    const ReportTemplate t = committed();
    report::initFonts();
    for (const ReportObject &ob : t.objects) {
        ASSERT_TRUE(report::fieldNames(fill(ob.text, true)).isEmpty())
            << ob.text.toStdString() << " has no sample value";
        const QString typical = fill(ob.text, false);
        const report::TextFit a = report::fitText(typical, ob);
        EXPECT_FALSE(a.clipped) << ob.name.toStdString();
        EXPECT_EQ(a.pointSize, ob.font.pointSize)
            << ob.name.toStdString() << " shrinks " << typical.toStdString();

        const QString longest = fill(ob.text, true);
        const report::TextFit b = report::fitText(longest, ob);
        EXPECT_FALSE(b.clipped) << ob.name.toStdString() << " cuts " << longest.toStdString();
        EXPECT_GE(b.pointSize, report::minPointSize(ob));
        QString shown;
        for (const report::FitLine &line : b.lines)
            shown += line.text;
        EXPECT_EQ(withoutSpaces(shown), withoutSpaces(longest)) << ob.name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Couriers, CourierForms, ::testing::Range(0, print::CourierCount),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(
                                 QFileInfo(print::courierTable().at(info.param).templatePath())
                                     .baseName()
                                     .toLatin1()
                                     .constData());
                         });
