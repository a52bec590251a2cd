// The province -> city -> district walk of the entry page over the shipped
// region rows: a municipality is its own city, found under the province
// before its districts, as an ordinary province's cities are.
#include "support/EntryRun.h"

#include "app/DataModule.h"
#include "controls/VeltoExComboBox.h"

#include <QApplication>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct Group {
    const char *boxes[3]; // province, city, district
    const char *afterDistrict, *cityCopy;
    db::Query app::Tdbhouse::*queries[3]; // behind the three boxes
};
const Group kSender{{"combobox1", "combobox2", "combobox3"},
                    "Edit3",
                    "Edit16",
                    {&app::Tdbhouse::qdms, &app::Tdbhouse::qdmsq, &app::Tdbhouse::qdmdq}};
const Group kRecipient{{"combobox5", "combobox6", "combobox7"},
                       "Edit13",
                       "comcs",
                       {&app::Tdbhouse::qdmss, &app::Tdbhouse::qdmsqs, &app::Tdbhouse::qdmdqs}};

QStringList column(db::Query &q, const char *name)
{
    QStringList values;
    for (int i = 0; i < q.recordCount(); ++i)
        values << q.asString(i, q.fieldIndex(name));
    return values;
}

} // namespace

TEST(RegionWalk, ProvinceThenCityThenDistrict)
{
    struct Case {
        const Group &g;
        const char *provinceTyped, *province, *prefix;
        const char *cityTyped, *city;
        const char *districtTyped, *district;
    };
    const Case cases[] = {
        {kSender, "bj", "北京市", "北京", "bj", "北京市", "朝阳", "朝阳区"},
        {kRecipient, "天津", "天津市", "天津", "tjs", "天津市", "bhxq", "滨海新区"},
        {kRecipient, "上海", "上海市", "上海", "上海", "上海市", "浦东", "浦东新区"},
        {kSender, "重庆", "重庆市", "重庆", "zqs", "重庆市", "渝中", "渝中区"},
        {kSender, "湖南", "湖南省", "湖南", "zss", "长沙市", "岳麓", "岳麓区"},
    };
    EntryRun r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.province);
        const Group &g = c.g;
        r.set(g.cityCopy, QString());
        // Types into a look-up box, presses Enter and picks the one row found.
        auto pick = [&](int level, const char *typed, const char *expected, const char *next) {
            const char *box = g.boxes[level];
            r.focus(box);
            r.box(box)->setEditText(QString::fromUtf8(typed));
            QTest::keyClick(r.w(box), Qt::Key_Return);
            ASSERT_TRUE(r.box(box)->isDroppedDown()) << box << " found nothing for " << typed;
            EXPECT_EQ(column(app::dbhouse()->*g.queries[level], "tbyhm"),
                      QStringList{QString::fromUtf8(expected)})
                << box;
            QTest::keyClick(r.box(box)->grid(), Qt::Key_Return);
            EXPECT_EQ(r.text(box), QString::fromUtf8(expected));
            EXPECT_EQ(QApplication::focusWidget(), r.w(next)) << box;
        };
        pick(0, c.provinceTyped, c.province, g.boxes[1]);
        // Leaving the province narrowed the city list: its cities first.
        db::Query &cities = app::dbhouse()->*g.queries[1];
        ASSERT_GT(cities.recordCount(), 1);
        EXPECT_EQ(column(cities, "tbyhm").first(), QString::fromUtf8(c.city));
        const QStringList bz = column(cities, "bz");
        EXPECT_EQ(QSet<QString>(bz.begin(), bz.end()), QSet<QString>{QString::fromUtf8(c.prefix)});
        pick(1, c.cityTyped, c.city, g.boxes[2]);
        EXPECT_EQ(r.text(g.cityCopy), QString::fromUtf8(c.city));
        pick(2, c.districtTyped, c.district, g.afterDistrict);
    }
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}
