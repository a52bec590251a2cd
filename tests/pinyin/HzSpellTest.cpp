// Unit HzSpell: examples, edge cases, telling rows, tables.
#include "waybill/HzSpell.h"
#include "core/Gbk.h"
#include "waybill/PinyinData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>

using namespace hzspell;

namespace {

// Converts UTF-8 to GBK bytes. A character that GBK lacks becomes '?', which the example test
// checks for.
QByteArray gbk(const char *utf8) { return core::toGbk(QString::fromUtf8(utf8)); }

// Builds raw byte strings, including values above 0x7F and lone lead bytes that a plain literal
// cannot hold cleanly.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char b : list)
        out.append(char(b));
    return out;
}

// Passes exactly one two-byte pair, so the lead and trail bytes are tested together and never
// split.
QByteArray pinyin(unsigned char b, unsigned char t)
{
    const char pair[2] = {char(b), char(t)};
    return GbkCharPinyin(pair, 2);
}

QByteArray initial(unsigned char b, unsigned char t)
{
    const char pair[2] = {char(b), char(t)};
    return GbkCharInitial(pair, 2);
}

struct Example {
    const char *text; // UTF-8, converted to GBK
    const char *initials;
};

// Each text's GBK form maps to initials. ASCII letters and digits are kept with their case,
// full-width forms fold to ASCII, and spaces and commas are dropped; for example, "王五,123" gives
// "ww123".
const Example kExamples[] = {
    {"张三", "zs"}, {"长沙", "zs"},        {"Ａ座3号", "Az3h"}, {"ABC 12", "ABC12"}, {"①号", "1h"},
    {"⑿", "1"},     {"王五,123", "ww123"}, {"β", "b"},          {"《北京》", "bj"},
};

// The example in the test log.
void PrintTo(const Example &e, std::ostream *os) { *os << e.text << " -> " << e.initials; }

class Examples : public ::testing::TestWithParam<Example> {};

} // namespace

// The byte-array, pointer-and-length and QString overloads must all give the same initials for
// each example.
TEST_P(Examples, GiveTheirInitials)
{
    const Example &e = GetParam();
    const QByteArray text = gbk(e.text);
    ASSERT_FALSE(text.contains('?')) << e.text << " is not GBK";
    EXPECT_EQ(PinyinInitials(text), QByteArray(e.initials)) << e.text;
    EXPECT_EQ(PinyinInitials(text.constData(), int(text.size())), QByteArray(e.initials)) << e.text;
    EXPECT_EQ(PinyinInitials(QString::fromUtf8(e.text)), QString::fromLatin1(e.initials)) << e.text;
}

// Named by their place and the initials they give, which are Latin.
INSTANTIATE_TEST_SUITE_P(Texts, Examples, ::testing::ValuesIn(kExamples), [](const auto &info) {
    // The index prefix keeps names unique, since "张三" and "长沙" both give "zs". The initials are
    // Latin, so the name stays within letters, digits and underscores; for example, the first
    // example is named "n0_zs".
    return "n" + std::to_string(info.index) + "_" + info.param.initials;
});

TEST(PinyinInitials, EmptyStringGivesEmpty)
{
    EXPECT_EQ(PinyinInitials(QByteArray()), QByteArray());
    EXPECT_EQ(PinyinInitials(nullptr, 0), QByteArray());
    EXPECT_EQ(PinyinInitials(QString()), QString());
}

// A lead byte with no trail after it is dropped, while everything before it still counts. A lone
// 0x81 gives nothing.
TEST(PinyinInitials, LoneLeadByteAtTheEndYieldsNothing)
{
    EXPECT_EQ(PinyinInitials(gbk("ab") + bytes({0xD5})), QByteArray("ab"));
    EXPECT_EQ(PinyinInitials(gbk("张") + bytes({0xB0})), QByteArray("z"));
    EXPECT_EQ(PinyinInitials(bytes({0x81})), QByteArray());
}

TEST(PinyinInitials, LeadByteBeforeByteBelow0x40LosesBoth)
{
    // D5 '1' 'a': the pair D5 31 yields nothing, so the digit is lost.
    EXPECT_EQ(PinyinInitials(bytes({0xD5, '1', 'a'})), QByteArray("a"));
    // B0 takes the space as its trail, so the pair gives nothing while 'x' and 'y' survive.
    EXPECT_EQ(PinyinInitials(bytes({'x', 0xB0, ' ', 'y'})), QByteArray("xy"));
    // B0 swallows '(' and yields nothing; the following pair D5 C5 then gives 'z'.
    EXPECT_EQ(PinyinInitials(bytes({0xB0, '(', 0xD5, 0xC5})), QByteArray("z"));
    // The pair's second byte is not looked at on its own.
    EXPECT_EQ(GbkCharPinyin("\xD5"
                            "1",
                            2),
              QByteArray());
}

// 0x80 is not a lead byte, so it is consumed alone and dropped. Lead bytes run from 0x81 to 0xFF.
TEST(PinyinInitials, Byte0x80IsTakenAloneAndDropped)
{
    EXPECT_EQ(PinyinInitials(bytes({0x80, 'A'})), QByteArray("A"));
    EXPECT_EQ(PinyinInitials(bytes({0x80, 0xD5, 0xC5})), QByteArray("z"));
    EXPECT_EQ(GbkCharPinyin("\x80", 1), QByteArray());
    EXPECT_FALSE(IsLeadByte(0x80));
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0xFE));
    EXPECT_TRUE(IsLeadByte(0xFF));
    EXPECT_FALSE(IsLeadByte(0x7F));
}

// Each of the five rows is checked at every trail from 0x40 to 0xFE, 191 per row, both directly
// and through PinyinInitials.
TEST(PinyinInitials, SymbolRowsYieldNothing)
{
    // Punctuation, kana, Cyrillic, pinyin letters with tone marks.
    for (unsigned char lead : {0xA1, 0xA4, 0xA5, 0xA7, 0xA8}) {
        for (int t = 0x40; t <= 0xFE; ++t) {
            EXPECT_EQ(pinyin(lead, t), QByteArray()) << std::hex << int(lead) << " " << t;
            EXPECT_EQ(PinyinInitials(bytes({lead, (unsigned char)t})), QByteArray())
                << std::hex << int(lead) << " " << t;
        }
    }
    EXPECT_EQ(PinyinInitials(gbk("、。“”…ぁア")), QByteArray());
    EXPECT_EQ(PinyinInitials(gbk("Жжāóǚ")), QByteArray());
}

TEST(PinyinInitials, GreekCapitalsAndSmallLettersAlike)
{
    // Capitals sit at trails A1 + i and small letters at C1 + i, for 24 letters. Both cases share
    // one name from GreekLatinNames, and the initial is always one character.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(pinyin(0xA6, 0xA1 + i), pinyin(0xA6, 0xC1 + i)) << i;
        EXPECT_EQ(pinyin(0xA6, 0xA1 + i), QByteArray(GreekLatinNames[i])) << i;
        EXPECT_EQ(initial(0xA6, 0xA1 + i).size(), 1) << i;
    }
    EXPECT_EQ(PinyinInitials(gbk("Θθ")), QByteArray("tt"));
    EXPECT_EQ(PinyinInitials(gbk("Φφ")), QByteArray("pp"));
    EXPECT_EQ(PinyinInitials(gbk("Χχ")), QByteArray("kk"));
    EXPECT_EQ(PinyinInitials(gbk("Ψψ")), QByteArray("pp"));
    // Whole names may have two letters, such as "th" or "kh"; the initial keeps only the first, so
    // "Θθ" gives "tt".
    EXPECT_EQ(GbkCharPinyin(gbk("Θ").constData(), 2), QByteArray("th"));
    EXPECT_EQ(GbkCharPinyin(gbk("χ").constData(), 2), QByteArray("kh"));
    EXPECT_EQ(GbkCharPinyin(gbk("Ω").constData(), 2), QByteArray("o"));
    // Row A6 outside the letters.
    EXPECT_EQ(pinyin(0xA6, 0xB9), QByteArray());
    EXPECT_EQ(pinyin(0xA6, 0xC0), QByteArray());
    EXPECT_EQ(pinyin(0xA6, 0xD9), QByteArray());
    EXPECT_EQ(pinyin(0xA6, 0x80), QByteArray());
}

TEST(PinyinInitials, PolyphonesGiveTheirOneReading)
{
    // Each character has one reading whatever its neighbours are: 行 gives h both in 银行 and in 行人.
    EXPECT_EQ(PinyinInitials(gbk("行长厦")), QByteArray("hzs"));
    EXPECT_EQ(PinyinInitials(gbk("银行")), QByteArray("yh"));
    EXPECT_EQ(PinyinInitials(gbk("行人")), QByteArray("hr"));
}

TEST(GbkCharPinyin, TellingRows)
{
    const struct {
        unsigned char b, t;
        const char *utf8;
        const char *syllable;
    } rows[] = {
        {0xB0, 0xA1, "啊", "a"},    {0xD6, 0xD0, "中", "zhong"},  {0xB9, 0xFA, "国", "guo"},
        {0xD0, 0xD0, "行", "hang"}, {0xB3, 0xA4, "长", "zhang"},  {0xD6, 0xD8, "重", "zhong"},
        {0xC0, 0xD6, "乐", "le"},   {0xCF, 0xC3, "厦", "sha"},    {0xB5, 0xA5, "单", "dan"},
        {0xD4, 0xF8, "曾", "ceng"}, {0xAD, 0x99, "瓩", "qianwa"},
    };
    // For each row, the character's GBK bytes must equal the given pair, the pair gives the full
    // syllable, and the initial is the syllable's first letter.
    for (const auto &r : rows) {
        EXPECT_EQ(gbk(r.utf8), bytes({r.b, r.t})) << r.utf8;
        EXPECT_EQ(pinyin(r.b, r.t), QByteArray(r.syllable)) << r.utf8;
        EXPECT_EQ(initial(r.b, r.t), QByteArray(r.syllable, 1)) << r.utf8;
    }
}

TEST(GbkCharPinyin, UnitCharactersHaveTheirWholeReadings)
{
    // These characters read as two syllables joined, and GbkCharPinyin returns the whole joined
    // text.
    EXPECT_EQ(GbkCharPinyin(gbk("兛").constData(), 2), QByteArray("qianke"));
    EXPECT_EQ(GbkCharPinyin(gbk("兡").constData(), 2), QByteArray("baike"));
    EXPECT_EQ(GbkCharPinyin(gbk("嗧").constData(), 2), QByteArray("jialun"));
    EXPECT_EQ(GbkCharPinyin(gbk("兣").constData(), 2), QByteArray("gongli"));
}

TEST(GbkCharPinyin, NumberForms)
{
    EXPECT_EQ(pinyin(0xA2, 0xA1), QByteArray("1"));  // small roman i
    EXPECT_EQ(pinyin(0xA2, 0xAA), QByteArray("10")); // x
    EXPECT_EQ(pinyin(0xA2, 0xB1), QByteArray("1"));  // 1.
    EXPECT_EQ(pinyin(0xA2, 0xC4), QByteArray("20")); // 20.
    EXPECT_EQ(pinyin(0xA2, 0xC5), QByteArray("1"));  // (1)
    EXPECT_EQ(pinyin(0xA2, 0xD0), QByteArray("12")); // (12)
    EXPECT_EQ(pinyin(0xA2, 0xD8), QByteArray("20")); // (20)
    EXPECT_EQ(pinyin(0xA2, 0xD9), QByteArray("1"));  // circled 1
    EXPECT_EQ(pinyin(0xA2, 0xE2), QByteArray("10")); // circled 10
    EXPECT_EQ(pinyin(0xA2, 0xE5), QByteArray("1"));  // (one)
    EXPECT_EQ(pinyin(0xA2, 0xEE), QByteArray("10")); // (ten)
    EXPECT_EQ(pinyin(0xA2, 0xF1), QByteArray("1"));  // roman I
    EXPECT_EQ(pinyin(0xA2, 0xFC), QByteArray("12")); // roman XII
    for (unsigned char t : {0xAB, 0xB0, 0xE3, 0xE4, 0xEF, 0xF0, 0xFD, 0xFE, 0xA0, 0x40, 0x80})
        EXPECT_EQ(pinyin(0xA2, t), QByteArray()) << std::hex << int(t);
    // PinyinInitials keeps only the first character of each form's text, so the five forms give
    // one digit each: 2, 1, 9, 1, 4.
    EXPECT_EQ(PinyinInitials(gbk("⒛⑽㈨Ⅻⅳ")), QByteArray("21914"));
}

TEST(GbkCharPinyin, FullWidthAsciiForms)
{
    for (int t = 0x40; t <= 0xFE; ++t) {
        // A kept trail byte t becomes the ASCII byte t - 0x80. For example, 0xC1 gives 'A', 0xB0
        // gives '0' and 0xA8 gives '('.
        const bool kept = (t >= 0xA8 && t <= 0xA9) || (t >= 0xB0 && t <= 0xB9)
                          || (t >= 0xC1 && t <= 0xDB) || t == 0xDD || (t >= 0xE1 && t <= 0xFA);
        EXPECT_EQ(pinyin(0xA3, t), kept ? QByteArray(1, char(t - 0x80)) : QByteArray())
            << std::hex << t;
    }
    // The full-width '+' and ',' are dropped here, although a single-byte '+' is kept.
    EXPECT_EQ(PinyinInitials(gbk("（Ａｚ０９）［］＋，")), QByteArray("(Az09)[]"));
}

TEST(GbkCharPinyin, KeptAndDroppedSingleBytes)
{
    const std::string kept = "!\"#$%&()*+-.0123456789:<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^"
                             "abcdefghijklmnopqrstuvwxyz";
    // Every byte value is tried alone; a byte is kept only if it is in the list above, and 0 never
    // is.
    for (int b = 0; b <= 0xFF; ++b) {
        const char c = char(b);
        const bool isKept = b != 0 && kept.find(c) != std::string::npos;
        EXPECT_EQ(GbkCharPinyin(&c, 1), isKept ? QByteArray(1, c) : QByteArray()) << b;
        EXPECT_EQ(GbkCharInitial(&c, 1), isKept ? QByteArray(1, c) : QByteArray()) << b;
        // Two bytes, but not a double-byte character: only the first counts.
        if (b < 0x81) {
            const char pair[2] = {c, 'x'};
            EXPECT_EQ(GbkCharPinyin(pair, 2), isKept ? QByteArray(1, c) : QByteArray()) << b;
        }
    }
    // Space, quote, slash, backslash and control characters are among the bytes dropped.
    EXPECT_EQ(PinyinInitials(QByteArray(" '/,;=\\_`{|}~\x7f\t\r\n")), QByteArray());
    EXPECT_EQ(GbkCharPinyin(nullptr, 0), QByteArray());
    EXPECT_EQ(GbkCharPinyin("a", 0), QByteArray());
}

TEST(GbkCharPinyin, PairsOutsideTheTablesGiveNothing)
{
    EXPECT_EQ(pinyin(0xFF, 0xA1), QByteArray());
    EXPECT_EQ(pinyin(0xB0, 0xFF), QByteArray());
    EXPECT_EQ(pinyin(0xA2, 0xFF), QByteArray());
    EXPECT_EQ(pinyin(0xA6, 0xFF), QByteArray());
    // FF takes 'a' as its trail and the pair gives nothing, so only 'b' is left.
    EXPECT_EQ(PinyinInitials(bytes({0xFF, 'a', 'b'})), QByteArray("b"));
    // Trail byte 0x7F and unassigned positions.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        EXPECT_EQ(pinyin(lead, 0x7F), QByteArray()) << lead;
    EXPECT_EQ(pinyin(0xD7, 0xFA), QByteArray()); // end of GB2312 row D7 is empty
}

TEST(PinyinTables, Layout)
{
    // There are 126 lead bytes (0x81 to 0xFE) and 191 trails (0x40 to 0xFE), so 126 × 191 = 24066
    // entries. B0 A1 lands at 47 × 191 + 97 = 9074, and FE FE at 125 × 191 + 190 = 24065.
    EXPECT_EQ(PinyinTableSize, 24066);
    EXPECT_EQ(pinyinTableIndex(0x81, 0x40), 0);
    EXPECT_EQ(pinyinTableIndex(0xFE, 0xFE), 24065);
    EXPECT_EQ(pinyinTableIndex(0xB0, 0xA1), (0xB0 - 0x81) * 191 + (0xA1 - 0x40));
    EXPECT_EQ(NumberFormTextCount, 94);
    EXPECT_EQ(GreekLatinNameCount, 24);
}

TEST(PinyinTables, SyllablesAreSortedLowerCaseAndAllUsedOrNamed)
{
    ASSERT_GT(PinyinSyllableCount, 400);
    EXPECT_STREQ(PinyinSyllables[0], "");
    std::set<int> used;
    // Each table entry is 0 or a position in PinyinSyllables, at most PinyinSyllableCount; the
    // nonzero ones are collected as used.
    for (int i = 0; i < PinyinTableSize; ++i) {
        ASSERT_LE(int(PinyinTable[i]), PinyinSyllableCount) << i;
        if (PinyinTable[i])
            used.insert(PinyinTable[i]);
    }
    const std::set<std::string> named = {"aes",    "ceok",  "myeon",  "uu",    "qianwa",
                                         "qianke", "baike", "jialun", "gongli"};
    std::set<std::string> all;
    for (int n = 1; n <= PinyinSyllableCount; ++n) {
        const std::string s = PinyinSyllables[n];
        EXPECT_GE(s.size(), 1u) << n;
        EXPECT_LE(s.size(), 6u) << n;
        for (char c : s)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << s;
        if (n > 1) {
            // strcmp must rise strictly, so the syllables are in order and none repeats.
            EXPECT_LT(std::strcmp(PinyinSyllables[n - 1], PinyinSyllables[n]), 0) << s;
        }
        // A syllable that no table entry points to must be one of the named ones.
        EXPECT_TRUE(used.count(n) || named.count(s)) << s << " is neither used nor named";
        all.insert(s);
    }
    for (const auto &s : named)
        EXPECT_TRUE(all.count(s)) << s;
    for (const char *s : {"a", "lv", "nv", "lue", "nue", "zun", "zuo"})
        EXPECT_TRUE(all.count(s)) << s;
    EXPECT_STREQ(PinyinSyllables[1], "a");
    EXPECT_STREQ(PinyinSyllables[2], "aes");
}

TEST(PinyinTables, SymbolRowsAndUnassignedPairsAreZero)
{
    // The symbol rows A1 to A9 are zero at every trail, which is why those pairs give no reading.
    for (int lead = 0xA1; lead <= 0xA9; ++lead)
        for (int t = 0x40; t <= 0xFE; ++t)
            EXPECT_EQ(PinyinTable[pinyinTableIndex(lead, t)], 0) << std::hex << lead << " " << t;
    // User-defined area AA-AF / F8-FE with trail A1-FE.
    for (int lead : {0xAA, 0xAF, 0xF8, 0xFE})
        for (int t = 0xA1; t <= 0xFE; ++t)
            EXPECT_EQ(PinyinTable[pinyinTableIndex(lead, t)], 0) << std::hex << lead << " " << t;
}

// 72 rows of 94 trails each, minus the five empty ones, leave 6763 characters, and each must have
// a nonzero entry.
TEST(PinyinTables, EveryGb2312HanziHasAReading)
{
    // Levels 1 and 2 of GB 2312: rows B0-F7, trail A1-FE (D7FA-D7FE empty).
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int t = 0xA1; t <= 0xFE; ++t) {
            if (lead == 0xD7 && t >= 0xFA)
                continue;
            EXPECT_NE(PinyinTable[pinyinTableIndex(lead, t)], 0) << std::hex << lead << " " << t;
        }
}

TEST(PinyinInitials, QStringWrapperConvertsToGbk)
{
    // The QString form converts to GBK and returns the initials as a QString. ASCII letters keep
    // their case, and the space is dropped.
    EXPECT_EQ(PinyinInitials(QStringLiteral("中华人民共和国")), QStringLiteral("zhrmghg"));
    EXPECT_EQ(PinyinInitials(QStringLiteral("Tesmark 快递")), QStringLiteral("Tesmarkkd"));
    // A character that GBK lacks becomes '?', which is a kept byte.
    EXPECT_EQ(PinyinInitials(QString::fromUtf8("a\xF0\x9F\x98\x80"
                                               "b")),
              QStringLiteral("a?b"));
}
