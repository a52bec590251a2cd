// data/regions.tsv, the region rows of tb_csmcb: the bz
// conventions and the pinyin initials of every name.
#include "core/Gbk.h"
#include "waybill/HzSpell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Region {
    int iid; // 1-based: the autonumber in load order
    QString name;
    QString initials;
    QString bz;
};

// Exactly 34 two-character prefixes. The tests use them three ways: as the only allowed bz of a
// city or district row, as the set that the first two characters of the province names must equal,
// and as text that a province row's bz must not contain.
const QStringList kPrefixes = {
    QStringLiteral("北京"), QStringLiteral("天津"), QStringLiteral("河北"), QStringLiteral("山西"),
    QStringLiteral("内蒙"), QStringLiteral("辽宁"), QStringLiteral("吉林"), QStringLiteral("黑龙"),
    QStringLiteral("上海"), QStringLiteral("江苏"), QStringLiteral("浙江"), QStringLiteral("安徽"),
    QStringLiteral("福建"), QStringLiteral("江西"), QStringLiteral("山东"), QStringLiteral("河南"),
    QStringLiteral("湖北"), QStringLiteral("湖南"), QStringLiteral("广东"), QStringLiteral("广西"),
    QStringLiteral("海南"), QStringLiteral("重庆"), QStringLiteral("四川"), QStringLiteral("贵州"),
    QStringLiteral("云南"), QStringLiteral("西藏"), QStringLiteral("陕西"), QStringLiteral("甘肃"),
    QStringLiteral("青海"), QStringLiteral("宁夏"), QStringLiteral("新疆"), QStringLiteral("香港"),
    QStringLiteral("澳门"), QStringLiteral("台湾"),
};

// Resolves the data file from the compile-time path of this source, not from the working
// directory, so the test finds the file however it is started. The two cdUp calls go from
// tests/pinyin to the root of the tree.
QString regionsPath()
{
    // tests/pinyin/<this file> -> the source tree.
    QDir dir = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
    dir.cdUp();
    dir.cdUp();
    return dir.filePath(QStringLiteral("data/regions.tsv"));
}

class RegionRows : public ::testing::Test {
protected:
    // Runs once before the suite's tests and fills the static header and rows that every test
    // reads. The tests only read them.
    static void SetUpTestSuite()
    {
        QFile f(regionsPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << regionsPath().toStdString();
        const QByteArray all = f.readAll();
        // The file must be UTF-8 with no mark, LF line ends only, and a closing newline; the split
        // below relies on all three.
        ASSERT_FALSE(all.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
        ASSERT_TRUE(all.endsWith('\n'));
        ASSERT_FALSE(all.contains('\r'));
        const QStringList lines = QString::fromUtf8(all).split(QLatin1Char('\n'));
        header = lines.value(0);
        // Starts from empty so that a repeated run of the suite does not append the rows twice.
        rows.clear();
        for (int i = 1; i < lines.size(); ++i) {
            // Only the empty piece left by the closing newline is skipped. An empty line anywhere
            // else has one field and fails the three-field check.
            if (i == lines.size() - 1 && lines[i].isEmpty())
                break;
            const QStringList f = lines[i].split(QLatin1Char('\t'));
            // i + 1 is the 1-based line of the file: lines[1] is the second line, the one after
            // the header.
            ASSERT_EQ(f.size(), 3) << "line " << i + 1;
            // iid is i, so the first data row gets 1 and the numbering follows file order.
            rows.push_back({i, f[0], f[1], f[2]});
        }
    }
    // Province rows carry a bz that ends in '0'. City and district rows carry a bare two-character
    // prefix, which never ends in '0' since the prefixes are all Han characters.
    static bool isProvince(const Region &r) { return r.bz.endsWith(QLatin1Char('0')); }

    static inline QString header;
    static inline std::vector<Region> rows;
};

} // namespace

TEST_F(RegionRows, HeaderAndFields)
{
    EXPECT_EQ(header, QStringLiteral("tbyhm\ttbyhmpy\tbz"));
    // A floor on the count, so that a truncated or half-written file fails here before the finer
    // checks.
    ASSERT_GT(rows.size(), 3000u);
    for (const Region &r : rows) {
        EXPECT_FALSE(r.name.isEmpty()) << r.iid;
        EXPECT_EQ(r.name, r.name.trimmed()) << r.iid;
        EXPECT_FALSE(r.bz.isEmpty()) << r.iid;
    }
}

TEST_F(RegionRows, ThirtyFourProvinceRowsOnePerPrefix)
{
    QStringList seen;
    for (const Region &r : rows) {
        if (!isProvince(r))
            continue;
        // The prefix is the first two characters of the name, for example the first two of 黑龙江省
        // and of 内蒙古自治区, which is why the list holds 黑龙 and 内蒙.
        const QString prefix = r.name.left(2);
        EXPECT_TRUE(kPrefixes.contains(prefix)) << r.name.toStdString();
        seen << prefix;
        // No prefix may appear in a province bz, so a province row can never be taken for a city
        // or district row keyed by that prefix.
        for (const QString &p : kPrefixes)
            EXPECT_FALSE(r.bz.contains(p)) << r.bz.toStdString();
        // The province look-ups take rows whose bz contains 0.
        EXPECT_TRUE(r.bz.contains(QLatin1Char('0')));
    }
    EXPECT_EQ(seen.size(), 34);
    // Together with the count of 34 and the set equality below, each prefix has exactly one
    // province row.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 34);
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()),
              QSet<QString>(kPrefixes.begin(), kPrefixes.end()));
    // The province lists are ordered by iid: all province rows come first.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(isProvince(rows[i]), i < 34) << rows[i].name.toStdString();
}

TEST_F(RegionRows, CityAndDistrictRowsCarryTheirProvincePrefix)
{
    QHash<QString, int> perProvince;
    for (const Region &r : rows) {
        if (isProvince(r))
            continue;
        EXPECT_TRUE(kPrefixes.contains(r.bz)) << r.name.toStdString() << " " << r.bz.toStdString();
        EXPECT_FALSE(r.bz.contains(QLatin1Char('0'))) << r.bz.toStdString();
        // bz is the province name's first four bytes in GBK.
        EXPECT_EQ(core::toGbk(r.bz).size(), 4) << r.bz.toStdString();
        ++perProvince[r.bz];
    }
    for (const QString &p : kPrefixes)
        EXPECT_GT(perProvince.value(p), 0) << p.toStdString() << " has no cities or districts";
    // The two special regions have minimum child counts, besides the one-or-more rule that holds
    // for every prefix.
    EXPECT_GE(perProvince.value(QStringLiteral("香港")), 18);
    EXPECT_GE(perProvince.value(QStringLiteral("澳门")), 7);
}

TEST_F(RegionRows, EachProvinceListsItsCitiesBeforeItsDistricts)
{
    // Returns the iid of the first row with this name under this bz, or -1. A district name that
    // recurs within a province resolves to its first occurrence.
    auto iidOf = [](const QString &name, const QString &bz) {
        for (const Region &r : rows)
            if (r.name == name && r.bz == bz)
                return r.iid;
        return -1;
    };
    const struct {
        const char *bz, *city, *district;
        // clang-format off
    } samples[] = {
        {"河北", "石家庄市", "长安区"},  {"河北", "衡水市", "长安区"},   {"广东", "潮州市", "越秀区"},
        {"新疆", "阿勒泰地区", "天山区"}, {"湖北", "恩施土家族苗族自治州", "江岸区"},
        {"四川", "凉山彝族自治州", "锦江区"}, {"台湾", "澎湖县", "大安区"}, {"香港", "新界", "中西区"},
        {"北京", "北京市", "东城区"},    {"天津", "天津市", "和平区"},   {"上海", "上海市", "黄浦区"},
        {"重庆", "重庆市", "万州区"},
    };
    // clang-format on
    for (const auto &s : samples) {
        const int city = iidOf(QString::fromUtf8(s.city), QString::fromUtf8(s.bz));
        const int district = iidOf(QString::fromUtf8(s.district), QString::fromUtf8(s.bz));
        ASSERT_GT(city, 0) << s.city;
        ASSERT_GT(district, 0) << s.district;
        // The samples pair a city with a district of the same province that need not lie in that
        // city, so the check is that every city row of a province precedes its districts,
        // including the last city and the first district.
        EXPECT_LT(city, district) << s.city << " " << s.district;
    }
    // The rows of one province stand together.
    QStringList order;
    // Counts runs of equal bz over the non-province rows. For 34 prefixes, 34 runs means no
    // province's rows are split; a bz sequence A,A,B,A would give three runs for two provinces.
    for (const Region &r : rows)
        if (!isProvince(r) && (order.isEmpty() || order.last() != r.bz))
            order << r.bz;
    EXPECT_EQ(order.size(), 34);
}

// A municipality has no prefecture level: it is its own city, the first
// row under its prefix, so that the city box finds it after the province.
TEST_F(RegionRows, EachMunicipalityIsItsOwnFirstCity)
{
    for (const char *name : {"北京市", "天津市", "上海市", "重庆市"}) {
        const QString city = QString::fromUtf8(name), prefix = city.left(2);
        QStringList under;
        for (const Region &r : rows)
            if (r.bz == prefix)
                under << r.name;
        // The municipality must have more rows under its prefix than itself: its districts.
        ASSERT_GT(under.size(), 1) << name;
        EXPECT_EQ(under.first().toStdString(), name);
        EXPECT_EQ(under.count(city), 1) << name;
    }
}

TEST_F(RegionRows, InitialsArePinyinInitialsOfTheName)
{
    QStringList shortOnes;
    for (const Region &r : rows) {
        const QByteArray gbk = core::toGbk(r.name);
        // A '?' in the encoded bytes is taken as a character GBK could not encode.
        EXPECT_FALSE(gbk.contains('?')) << r.name.toStdString() << " is not GBK";
        EXPECT_EQ(r.initials, QString::fromLatin1(hzspell::PinyinInitials(gbk)))
            << r.name.toStdString();
        int han = 0, letters = 0;
        // Counts UTF-16 units from U+3400 to U+9FFF as Han characters and lowercase a to z as
        // initials. Each such character must give exactly one letter, otherwise the name is
        // reported.
        for (QChar c : r.name)
            han += (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF);
        for (QChar c : r.initials)
            letters += (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (letters != han)
            shortOnes << r.name;
    }
    EXPECT_TRUE(shortOnes.isEmpty()) << "names with characters lacking a reading: "
                                     << shortOnes.join(QLatin1Char(' ')).toStdString();
}

// Pins the stored letters for two characters that have more than one reading, 长 and 厦, as well as
// one plain name, so that a change in PinyinInitials shows up here.
TEST_F(RegionRows, KnownRows)
{
    auto find = [](const char *name) -> const Region * {
        for (const Region &r : rows)
            if (r.name == QString::fromUtf8(name))
                return &r;
        return nullptr;
    };
    const Region *bj = find("北京市");
    ASSERT_TRUE(bj);
    EXPECT_EQ(bj->initials, QStringLiteral("bjs"));
    const Region *cs = find("长沙市");
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->initials, QStringLiteral("zss"));
    EXPECT_EQ(cs->bz, QStringLiteral("湖南"));
    const Region *xm = find("厦门市");
    ASSERT_TRUE(xm);
    EXPECT_EQ(xm->initials, QStringLiteral("sms"));
    EXPECT_EQ(xm->bz, QStringLiteral("福建"));
}
