/*
 * Builds a demo database file: an external mkdb makes the empty schema with its region rows, then
 * a seeded generator draws sender and recipient books from those regions and writes waybills
 * spread over a span of days ending today. generate() drives it: readRegions feeds PeopleMaker,
 * whose books feed writeSenders, writeRecipients and writeWaybills, all inside one transaction.
 * Every value comes from one Rng drawn in a fixed order, so the same options and seed give the
 * same rows. The work happens in a .part file that replaces the output only once it is complete.
 */
#include "GenDb.h"

#include "core/AppConfig.h"
#include "core/AppError.h"
#include "db/Connection.h"
#include "print/CourierTable.h"
#include "waybill/HzSpell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace gendb {

namespace {

// Every failure below leaves as a thrown core::AppError; generate() removes its part file on any
// exception and rethrows.
[[noreturn]] void fail(const QString &what) { throw core::AppError(what); }

// splitmix64: the same numbers on every platform and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_s(seed) {}
    std::uint64_t next()
    {
        // Each call advances the state by a fixed step and mixes it, so the output depends only on
        // the seed and how many calls came before.
        std::uint64_t z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // below(n) is next() modulo n, so n must be positive; range(lo, hi) includes both ends, e.g.
    // range(20, 40) has 21 possible values.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // The shift keeps the top 53 bits and the factor scales them into [0, 1), never reaching 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    template <typename T>
    const T &pick(const std::vector<T> &v)
    {
        // An empty vector would mean a modulo by zero, so every table and book passed in must hold
        // at least one entry.
        return v[size_t(below(int(v.size())))];
    }
    std::string digits(int n)
    {
        // Each of the n digits is drawn separately, so leading zeros occur.
        std::string s(size_t(n), '0');
        for (char &c : s)
            c = char('0' + below(10));
        return s;
    }

private:
    std::uint64_t m_s;
};

// The characters of a UTF-8 text, one string each.
std::vector<std::string> chars(const char *utf8)
{
    std::vector<std::string> out;
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four; a CJK character takes three bytes, so each table yields one string
    // per character.
    for (const char *p = utf8; *p;) {
        const auto b = static_cast<unsigned char>(*p);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.emplace_back(p, size_t(n));
        p += n;
    }
    return out;
}

std::vector<std::string> words(std::initializer_list<const char *> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

int charCount(const std::string &s)
{
    // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a three-byte character
    // counts once.
    return int(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- Tables -----------------------------------------------------------------

// The common surnames, most frequent first.
// clang-format off
const char *const kSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁"
    "任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴"
    "莫孔向汤";
const char *const kGivenChars =
    "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂华建国文玉兰红梅琳晨辉鹏斌宇浩凯健俊帆帅旭宁龙林欣婷"
    "雪慧颖倩琦晶妍茜秋珊莉萍燕玲丹蕾薇菲露瑶怡婧嘉佳思雨诗梦馨悦欢心子涵轩睿博泽瑞昊天宏志家昌成兴良海"
    "山仁波贵福生飞鑫锋彬振峰春云亮坤鸿维新松晓远淑美爱琴素凤洁立永庆德和荣安东方正光祥胜金少毅诚信";
const char *const kBrandChars = "华美鑫达创通信恒盛源泰宏博新联金佳天海瑞丰裕祥和兴隆昌永诚益康";
const char *const kRoadChars = "人民解放建设中山和平胜利新华朝阳东风长江黄河光明文化花园青年工业科技湖滨江金沙红旗振兴幸福"
                               "团结友谊繁荣迎宾滨海龙华南北东西";
// clang-format on

const std::vector<std::string> &industries()
{
    static const auto v =
        words({"贸易", "科技", "电子", "服饰", "实业", "网络科技", "文化传媒", "餐饮管理", "物流",
               "建材", "化妆品", "食品", "家居", "母婴用品", "电器", "汽车配件"});
    return v;
}
const std::vector<std::string> &companyForms()
{
    static const auto v =
        words({"有限公司", "有限公司", "有限责任公司", "股份有限公司", "商行", "经营部", "工作室"});
    return v;
}
const std::vector<std::string> &roadKinds()
{
    static const auto v = words({"路", "路", "街", "大道", "巷", "东路", "西路", "南路", "北路"});
    return v;
}
const std::vector<std::string> &estateKinds()
{
    static const auto v = words({"小区", "花园", "大厦", "公寓", "新村", "广场", "家园", "苑"});
    return v;
}
const std::vector<std::string> &contents()
{
    static const auto v =
        words({"衣服",     "服装", "鞋子", "文件", "食品",   "化妆品",  "电子产品",
               "书籍",     "配件", "茶叶", "玩具", "日用品", "样品",    "手机壳",
               "床上用品", "箱包", "饰品", "药品", "五金",   "数码配件"});
    return v;
}
const std::vector<std::string> &remarks()
{
    static const auto v = words({"放门口，谢谢", "工作日送货", "送货前请电话联系", "周末不在家",
                                 "放快递柜", "请轻放", "易碎品", "代收货款", "放门卫室"});
    return v;
}
const std::vector<std::string> &weights()
{
    static const auto v = words({"0.5", "1", "1", "1.5", "2", "2.5", "3", "3.2", "5", "0.8"});
    return v;
}
const std::vector<std::string> &fees()
{
    static const auto v = words({"8", "10", "10", "12", "12", "15", "18", "20", "23", "30"});
    return v;
}

// ---- Regions ----------------------------------------------------------------

struct Province {
    std::string name;
    std::vector<std::string> cities;    // prefecture level; the province itself for a municipality
    std::vector<std::string> districts; // county level
};

struct Place {
    int province;
    int city;
};

bool countyLevel(const std::string &name)
{
    return endsWith(name, "区") || endsWith(name, "县") || endsWith(name, "旗");
}

// The region rows as mkdb loaded them: a province row's bz is its six-digit
// code; the rows of a province follow with bz its two-character prefix,
// first the prefecture level, then the county level.
std::vector<Province> readRegions(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select tbyhm, bz from tb_csmcb order by iid", -1, &st, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("reading the regions: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    std::vector<Province> provinces;
    std::vector<QString> prefixes;
    int current = -1;
    bool inCounties = false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        const QString bz =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        // A row whose bz starts with a digit opens a province; its name's first two characters are
        // the prefix that later rows carry in bz.
        if (!bz.isEmpty() && bz.at(0).isDigit()) {
            provinces.push_back({name, {}, {}});
            prefixes.push_back(QString::fromStdString(name).left(2));
            continue;
        }
        // Rows whose bz matches no province prefix are skipped; if two provinces shared a prefix,
        // the first would get the rows.
        const auto it = std::find(prefixes.begin(), prefixes.end(), bz);
        if (it == prefixes.end())
            continue;
        const int p = int(it - prefixes.begin());
        // Moving to another province starts again in the prefecture part.
        if (p != current) {
            current = p;
            inCounties = false;
        }
        // The switch is one-way within a province: after the first county-level name, every later
        // row of that province goes to districts, even without such a suffix.
        inCounties = inCounties || countyLevel(name);
        (inCounties ? provinces[size_t(p)].districts : provinces[size_t(p)].cities).push_back(name);
    }
    sqlite3_finalize(st);
    // A step error or a table without any province row stops the run.
    if (rc != SQLITE_DONE || provinces.empty())
        fail(QStringLiteral("the database holds no region rows"));
    // A province with no prefecture rows becomes its own single city, so cities is never empty and
    // pick can draw from it.
    for (Province &p : provinces)
        if (p.cities.empty())
            p.cities.push_back(p.name);
    return provinces;
}

// Every prefecture once; a municipality as often as a big province's city.
std::vector<Place> placesOf(const std::vector<Province> &provinces)
{
    std::vector<Place> places;
    for (int p = 0; p < int(provinces.size()); ++p) {
        const Province &pr = provinces[size_t(p)];
        // Example: a province with 12 prefectures adds 12 places, while one whose only city is its
        // own name adds it 6 times, so a person lands there as often as in six prefectures
        // together.
        const int copies = pr.cities.size() == 1 && pr.cities[0] == pr.name ? 6 : 1;
        for (int c = 0; c < int(pr.cities.size()); ++c)
            for (int k = 0; k < copies; ++k)
                places.push_back({p, c});
    }
    return places;
}

// ---- People -----------------------------------------------------------------

struct Person {
    std::string name, initials, company;
    std::string province, city, district, street, address, destination;
    std::string mobile, phone, postcode;
};

class PeopleMaker {
public:
    PeopleMaker(Rng &rng, const std::vector<Province> &provinces)
        : m_rng(rng), m_provinces(provinces), m_places(placesOf(provinces)),
          m_surnames(chars(kSurnames)), m_given(chars(kGivenChars)), m_brand(chars(kBrandChars)),
          m_road(chars(kRoadChars))
    {
        // Surnames by a falling frequency.
        double total = 0;
        // The i-th surname weighs 1/(i+4): the first 1/4, the second 1/5, so the first is drawn
        // 1.25 times as often and the tail flattens out.
        for (size_t i = 0; i < m_surnames.size(); ++i)
            m_cumulative.push_back(total += 1.0 / double(i + 4));
    }

    // count people with names unique within the book.
    std::vector<Person> book(int count, int companyPercent)
    {
        std::vector<Person> out;
        out.reserve(size_t(count));
        std::unordered_set<std::string> seen;
        seen.reserve(size_t(count) * 2);
        // Duplicate names are dropped and drawn again, each costing draws; uniqueness holds within
        // one call only, so a sender and a recipient may share a name.
        while (int(out.size()) < count) {
            std::string name = personName();
            if (!seen.insert(name).second)
                continue;
            out.push_back(person(std::move(name), companyPercent));
        }
        return out;
    }

private:
    std::string surname()
    {
        // u is uniform over the total weight and lower_bound finds the first surname whose running
        // total reaches it; the min keeps a u at the very top inside the table.
        const double u = m_rng.unit() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u);
        return m_surnames[size_t(std::min<std::ptrdiff_t>(it - m_cumulative.begin(),
                                                          std::ptrdiff_t(m_surnames.size()) - 1))];
    }

    std::string personName()
    {
        std::string n = surname() + m_rng.pick(m_given);
        // Three quarters of names get a second given character.
        if (m_rng.chance(75))
            n += m_rng.pick(m_given);
        return n;
    }

    std::string company(const std::string &city)
    {
        // substr counts bytes; six bytes hold two three-byte characters.
        std::string c = city.substr(0, std::min<size_t>(city.size(), 6)); // two characters
        c += m_rng.pick(m_brand) + m_rng.pick(m_brand);
        c += m_rng.pick(industries());
        c += m_rng.pick(companyForms());
        return c;
    }

    Person person(std::string name, int companyPercent)
    {
        Person p;
        p.name = std::move(name);
        p.initials = hzspell::PinyinInitials(QString::fromStdString(p.name)).toStdString();
        const Place &pl = m_rng.pick(m_places);
        const Province &pr = m_provinces[size_t(pl.province)];
        p.province = pr.name;
        p.city = pr.cities[size_t(pl.city)];
        p.district = pr.districts.empty() ? std::string() : m_rng.pick(pr.districts);
        p.destination = p.city;
        // Resizing by 3 bytes drops the trailing three-byte suffix; two-character names keep it,
        // so a city is never cut to one character.
        if (endsWith(p.destination, "市") && charCount(p.destination) > 2)
            p.destination.resize(p.destination.size() - 3);
        if (m_rng.chance(companyPercent))
            p.company = company(p.city);
        // When the city repeats the province name it is left out of the head so it is not written
        // twice; district may be empty.
        const std::string head =
            p.province + (p.city == p.province ? std::string() : p.city) + p.district;
        // The street grows part by part towards 20 to 40 characters in all.
        const int target = m_rng.range(20, 40);
        p.street = m_rng.pick(m_road) + m_rng.pick(m_road) + m_rng.pick(roadKinds())
                   + std::to_string(m_rng.range(1, 999)) + "号";
        const std::string parts[] = {
            m_rng.pick(m_brand) + m_rng.pick(m_road) + m_rng.pick(estateKinds()),
            std::to_string(m_rng.range(1, 30)) + "栋" + std::to_string(m_rng.range(1, 6)) + "单元"
                + std::to_string(m_rng.range(1, 32)) + "0" + std::to_string(m_rng.range(1, 8))
                + "室",
            "（" + m_rng.pick(remarks()) + "）",
        };
        // Parts are tried in order; one is appended only if the whole stays within 40 characters,
        // and the loop stops once the target is reached. Example: head 9 and base street 7 give 16
        // against a target of 25; an estate part of 4 makes 20, a room part of 10 makes 30, and
        // the remark is never tried.
        for (const std::string &part : parts) {
            if (charCount(head + p.street) >= target)
                break;
            if (charCount(head + p.street) + charCount(part) <= 40)
                p.street += part;
        }
        p.address = head + p.street;
        static const char *const mobilePrefix[] = {"3", "5", "7", "8", "9"};
        // Eleven digits: 1, one of five second digits, then nine random ones.
        p.mobile = "1" + std::string(mobilePrefix[m_rng.below(5)]) + m_rng.digits(9);
        // 35% get a landline: 0, an area part (10–29 in 30% of cases, else 310–999), a dash, then
        // eight digits of which the first is 2–8.
        if (m_rng.chance(35))
            p.phone =
                "0" + std::to_string(m_rng.chance(30) ? m_rng.range(10, 29) : m_rng.range(310, 999))
                + "-" + std::to_string(m_rng.range(2, 8)) + m_rng.digits(7);
        // % binds before +: province 3 gives 10 + 6 = 16, province 45 gives 10 + (90 % 80) = 20;
        // the prefix stays within 10–88, so with four digits the postcode always has six.
        p.postcode = std::to_string(10 + pl.province * 2 % 80) + m_rng.digits(4);
        return p;
    }

    Rng &m_rng;
    const std::vector<Province> &m_provinces;
    std::vector<Place> m_places;
    std::vector<std::string> m_surnames, m_given, m_brand, m_road;
    std::vector<double> m_cumulative;
};

// ---- Writing ----------------------------------------------------------------

class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The values are bound in the order of the statement's columns; texts
    // must live until run().
    Statement &text(const std::string &s)
    {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, which is why the bound
        // strings must outlive run().
        sqlite3_bind_text(m_st, ++m_i, s.data(), int(s.size()), SQLITE_STATIC);
        return *this;
    }
    Statement &integer(qint64 v)
    {
        sqlite3_bind_int64(m_st, ++m_i, v);
        return *this;
    }
    Statement &real(double v)
    {
        sqlite3_bind_double(m_st, ++m_i, v);
        return *this;
    }
    Statement &null()
    {
        sqlite3_bind_null(m_st, ++m_i);
        return *this;
    }
    void run()
    {
        // sqlite3_reset keeps earlier bindings, so a value missed in a chain would silently repeat
        // the previous row's; checking the count before the step catches that as well as an extra
        // value.
        if (m_i != sqlite3_bind_parameter_count(m_st))
            fail(QStringLiteral("%1 values bound for %2 columns")
                     .arg(m_i)
                     .arg(sqlite3_bind_parameter_count(m_st)));
        if (sqlite3_step(m_st) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // The reset lets the prepared statement take the next row, and m_i back at zero makes the
        // next bind go to parameter 1.
        sqlite3_reset(m_st);
        m_i = 0;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    int m_i = 0;
};

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    // sqlite3_exec may allocate a message that must be released with sqlite3_free; without one,
    // the connection's own message is used.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        fail(QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), why));
    }
}

// Namespace-level constants live for the whole run, as SQLITE_STATIC binding requires of every
// bound text.
const std::string kEmpty;
const std::string kNo = "否";

// As the sender look-up and save-new leave them (jbr is the clerk field,
// which the look-up fills with the sender's name).
void writeSenders(sqlite3 *db, const std::vector<Person> &book)
{
    // Seventeen placeholders, filled in column order by the chain below; the name fills three of
    // them, and jjrdz gets the street, not the full address.
    Statement ins(db, "insert into tb_fhrxxb(tbyhm,tbyhmpy,jjr,jjrdz,dh,sjhm,jbr,yzbm,dwmc,csmc,"
                      "strwz,bzsm,brqm,fhrsq,sf,sq,dq) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // clang-format off
    for (const Person &p : book)
        ins.text(p.name).text(p.initials).text(p.name).text(p.street).text(p.phone).text(p.mobile)
            .text(p.name).text(p.postcode).text(p.company).text(p.destination).text(kEmpty)
            .text(kEmpty).text(kEmpty).text(kEmpty).text(p.province).text(p.city).text(p.district)
            .run();
    // clang-format on
}

void writeRecipients(sqlite3 *db, const std::vector<Person> &book)
{
    // Fourteen placeholders, filled in column order from the same Person fields as the sender
    // book.
    Statement ins(db, "insert into tb_shrxxb(tbyhm,tbyhmpy,shr,shrdz,dh,sjhm,yzbm,dwmc,csmc,bzsm,"
                      "brqm,sf,sq,dq) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // clang-format off
    for (const Person &p : book)
        ins.text(p.name).text(p.initials).text(p.name).text(p.street).text(p.phone).text(p.mobile)
            .text(p.postcode).text(p.company).text(p.destination).text(kEmpty).text(kEmpty)
            .text(p.province).text(p.city).text(p.district).run();
    // clang-format on
}

// Regular customers: a share of the picks goes to the first few rows.
int skewedPick(Rng &rng, int size, int regularPercent, int regulars)
{
    // Example: with regularPercent 80 and regulars 50, eight picks in ten fall on the first 50
    // rows; the min keeps a shorter book in range and the max keeps below() from getting zero.
    if (rng.chance(regularPercent))
        return rng.below(std::max(1, std::min(size, regulars)));
    return rng.below(size);
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The waybills in the order of entry: serials and entry dates rise with
// the key, as the program writes them.
int writeWaybills(sqlite3 *db, Rng &rng, const Options &opt, const QDate &today,
                  const std::vector<Person> &senders, const std::vector<Person> &recipients)
{
    Statement ins(
        db,
        "insert into tb_ddb(ddh,sfxz,qzbz,tbyhm,dysj,kdmc,sfrdz,sfsf,sfrxm,bz,mfbz,ys,cm,cpmc,"
        "cpxhgg,sfth,tcmc,sjh,dhhm,xsdj,ddzt,gmsl,hjje,cjrq,kdps,kdfy,zzk,kddh,sjcjrq,sfdy,mcdp,"
        "sffk,sffh,sfthth,sfhf,ssfl,sfck,cppy,sfsq,sfdq,kdcbfy,ywy,mjfkfs,cpcbj,yzbm,qtsm,dcjrq,"
        "mjxz,hh,zrealje,sfgb,strkdfy,fhnr,weight,xjjs,xyjs,hbxh,sfrdwmc,csmc,ddysj) values("
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    std::vector<std::string> days;
    // Dates from days-1 days ago up to today, oldest first, so the index rises with time.
    for (int d = opt.days - 1; d >= 0; --d)
        days.push_back(dateText(today.addDays(-d)).toStdString());
    std::vector<std::string> couriers;
    for (const print::CourierProfile &c : print::courierTable())
        couriers.emplace_back(c.singleName);
    const int senderRegulars = 50;
    // With 2000 recipients the first 100 take 30% of the picks; senders concentrate on their first
    // 50 rows.
    const int recipientRegulars = std::max(1, int(recipients.size()) / 20);
    int printed = 0;
    for (int i = 0; i < opt.waybills; ++i) {
        // Waybills spread evenly over the days: with 1000 waybills over 30 days, waybill 500 falls
        // on day 15; qint64 keeps i * days from overflowing int, and day stays below days because
        // i < waybills.
        const int day = int(qint64(i) * opt.days / std::max(1, opt.waybills));
        const std::string entered = days[size_t(day)] + " 00:00:00";
        const Person &r =
            recipients[size_t(skewedPick(rng, int(recipients.size()), 30, recipientRegulars))];
        const Person &s = senders[size_t(skewedPick(rng, int(senders.size()), 80, senderRegulars))];
        // Older waybills are mostly printed.
        const bool isPrinted = rng.chance(opt.days - day > 3 ? 92 : 40);
        printed += isPrinted;
        std::string kddh, kdmc, dysj, ddysj;
        // Every printed waybill gets a twelve-digit number; 70% of the unprinted ones get one too.
        if (isPrinted || rng.chance(70))
            kddh = std::to_string(rng.range(1, 9)) + rng.digits(11);
        if (isPrinted) {
            kdmc = rng.pick(couriers);
            // The print time as the program writes it: "yyyy-MM-dd H:mm:ss".
            dysj = days[size_t(day)] + " " + std::to_string(rng.range(8, 21)) + ":"
                   + twoDigits(rng.range(0, 59)) + ":" + twoDigits(rng.range(0, 59));
            ddysj = entered;
        }
        const std::string ddh =
            rng.chance(40) ? std::to_string(rng.range(1, 9)) + rng.digits(17) : std::string();
        const std::string qtsm = rng.chance(15) ? rng.pick(remarks()) : std::string();
        // From here the draws happen in a fixed order, the quantity and then those inside the bind
        // chain, which C++17 evaluates call by call left to right, so a seed gives the same rows;
        // integer(i + 1) in the chain makes serials rise with the key.
        const double quantity = rng.chance(70) ? 1.0 : double(rng.range(2, 5));
        // clang-format off
        ins.text(ddh).integer(rng.chance(3) ? 1 : 0).text(kEmpty).text(r.name).text(dysj)
            .text(kdmc).text(r.address).text(r.province).text(r.name).text(kEmpty).text(kEmpty)
            .text(kEmpty).text(kEmpty).text(kEmpty).text(kEmpty).integer(0).text(kEmpty)
            .text(r.mobile).text(r.phone).real(0).text(kEmpty).real(quantity).real(0)
            .text(entered).text(kEmpty).real(0).real(0).text(kddh).text(entered)
            .integer(isPrinted ? 1 : 0).text(s.name).text(kNo).text(kNo).text(kNo).text(kNo)
            .text(kEmpty).text(kNo).text(kEmpty).text(r.city).text(r.district).real(0)
            .text(kEmpty).text(kEmpty).real(0).text(r.postcode).text(qtsm).text(entered)
            .text(kEmpty).text(kEmpty).real(0).text(kNo).text(rng.pick(fees()))
            .text(rng.pick(contents())).text(rng.pick(weights())).text(kEmpty).text(kEmpty)
            .integer(i + 1).text(r.company).text(r.destination);
        // clang-format on
        if (isPrinted)
            ins.text(ddysj);
        else
            ins.null();
        // The last placeholder, ddysj, is bound after the chain: the entry time for a printed
        // waybill, NULL otherwise, and run() verifies the total count.
        ins.run();
    }
    return printed;
}

void makeEmptyDatabase(const Options &opt, const QString &path)
{
    QProcess mkdb;
    mkdb.setProcessChannelMode(QProcess::MergedChannels);
    // mkdb writes the schema and region rows into the part file; merged channels put its output
    // into the error text.
    mkdb.start(opt.mkdb, {QStringLiteral("--schema"), opt.schema, QStringLiteral("--regions"),
                          opt.regions, QStringLiteral("--out"), path});
    // waitForFinished(-1) waits without a time limit; a start failure, a crash or a nonzero exit
    // code all stop the run.
    if (!mkdb.waitForFinished(-1) || mkdb.exitStatus() != QProcess::NormalExit
        || mkdb.exitCode() != 0)
        fail(QStringLiteral("%1 failed: %2 %3")
                 .arg(opt.mkdb, mkdb.errorString(), QString::fromLocal8Bit(mkdb.readAll())));
}

} // namespace

Summary generate(const Options &opt)
{
    QElapsedTimer clock;
    clock.start();
    if (opt.out.isEmpty())
        fail(QStringLiteral("no output file"));
    // Zero waybills is allowed and gives books only; fewer than one day would leave no date for
    // waybills.
    if (opt.waybills < 0 || opt.days < 1)
        fail(QStringLiteral("bad sizes"));
    const QDate today = opt.today.isValid() ? opt.today : QDate::currentDate();
    Summary sum;
    sum.waybills = opt.waybills;
    // A negative count asks for defaultBookRows of the waybill count.
    sum.senders = opt.senders >= 0 ? opt.senders : defaultBookRows(opt.waybills);
    sum.recipients = opt.recipients >= 0 ? opt.recipients : defaultBookRows(opt.waybills);
    // pick and skewedPick take a value modulo the book size, so waybills need both books
    // non-empty.
    if (opt.waybills > 0 && (sum.senders < 1 || sum.recipients < 1))
        fail(QStringLiteral("waybills need a sender and a recipient book"));

    // Made beside the target; the target is replaced only by a complete file.
    const QString part = opt.out + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(opt.out).absolutePath());
    // Leftovers of an earlier failed run are cleared so mkdb starts from nothing.
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    makeEmptyDatabase(opt, part);
    try {
        db::Connection conn;
        conn.setDatabase(part, core::defaultDatabaseKey());
        conn.open();
        sqlite3 *db = conn.handle();
        // Room for the books' name index while it fills in random order.
        exec(db, "PRAGMA cache_size = -131072");
        // One Rng serves all, drawn in this order: senders, recipients, then waybills; changing
        // the sender count therefore changes the recipients and waybills too.
        Rng rng(opt.seed);
        const std::vector<Province> provinces = readRegions(db);
        PeopleMaker people(rng, provinces);
        // Sender rows get a company 70% of the time, recipient rows 45%.
        const std::vector<Person> senders = people.book(sum.senders, 70);
        const std::vector<Person> recipients = people.book(sum.recipients, 45);
        // All rows go in one transaction, committed only after the last waybill.
        exec(db, "BEGIN");
        writeSenders(db, senders);
        writeRecipients(db, recipients);
        sum.printed = writeWaybills(db, rng, opt, today, senders, recipients);
        exec(db, "COMMIT");
        conn.close();
    } catch (...) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        throw;
    }
    // The output is touched only here, by renaming the finished part file over it; if that fails,
    // the part file is removed.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(opt.out).constData())
        != 0) {
        QFile::remove(part);
        fail(QStringLiteral("cannot rename %1 to %2").arg(part, opt.out));
    }
    sum.fileBytes = QFileInfo(opt.out).size();
    // The time covers the whole run, mkdb included.
    sum.seconds = double(clock.nsecsElapsed()) * 1e-9;
    return sum;
}

} // namespace gendb
