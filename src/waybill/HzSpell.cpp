#include "waybill/HzSpell.h"

#include "core/Gbk.h"
#include "waybill/PinyinData.h"

namespace hzspell {

// clang-format off
const char *const NumberFormTexts[NumberFormTextCount] = {
    // A1-AA: small roman numerals i to x
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // AB-B0: none
    "", "", "", "", "", "",
    // B1-C4: digit full stop 1. to 20.
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // C5-D8: parenthesized (1) to (20)
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // D9-E2: circled 1 to 10
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // E3-E4: none
    "", "",
    // E5-EE: parenthesized ideographs one to ten
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    // EF-F0: none
    "", "",
    // F1-FC: roman numerals I to XII
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
    // FD-FE: none
    "", "",
};
// clang-format on

const char *const GreekLatinNames[GreekLatinNameCount] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
    "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o",
};

namespace {

// The single bytes that are copied; every other one is dropped.
constexpr bool isKeptByte(unsigned char b)
{
    return (b >= 0x21 && b <= 0x26) || (b >= 0x28 && b <= 0x2B) || (b >= 0x2D && b <= 0x2E)
           || (b >= 0x30 && b <= 0x3A) || b == 0x3C || (b >= 0x3E && b <= 0x5B)
           || (b >= 0x5D && b <= 0x5E) || (b >= 0x61 && b <= 0x7A);
}

// Row 0xA3, full-width ASCII forms: the trail bytes that stand for a kept
// ASCII character (t - 0x80).
constexpr bool isKeptFullWidth(unsigned char t)
{
    return (t >= 0xA8 && t <= 0xA9) || (t >= 0xB0 && t <= 0xB9) || (t >= 0xC1 && t <= 0xDB)
           || t == 0xDD || (t >= 0xE1 && t <= 0xFA);
}

// The reading of the bytes given, as a NUL-terminated string: a table
// entry, or one byte written into buf. Never null.
const char *reading(const char *bytes, int count, char (&buf)[2])
{
    if (!bytes || count <= 0)
        return "";
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (count >= 2) {
        const auto t = static_cast<unsigned char>(bytes[1]);
        if (b >= 0x81 && t >= 0x40) {
            // A lead or trail byte 0xFF lies outside every table: nothing.
            if (b == 0xFF || t == 0xFF)
                return "";
            switch (b) {
            case 0xA2: return t >= 0xA1 ? NumberFormTexts[t - 0xA1] : "";
            case 0xA3:
                if (!isKeptFullWidth(t))
                    return "";
                buf[0] = char(t - 0x80);
                buf[1] = 0;
                return buf;
            case 0xA6:
                if (t >= 0xA1 && t <= 0xB8)
                    return GreekLatinNames[t - 0xA1];
                if (t >= 0xC1 && t <= 0xD8)
                    return GreekLatinNames[t - 0xC1];
                return "";
            default: {
                const std::uint16_t n = PinyinTable[pinyinTableIndex(b, t)];
                return n > 0 && n <= PinyinSyllableCount ? PinyinSyllables[n] : "";
            }
            }
        }
    }
    // Only the first byte counts (a lead byte is never a kept byte, so a
    // lead byte before a byte below 0x40 yields nothing, and so does 0x80).
    if (!isKeptByte(b))
        return "";
    buf[0] = char(b);
    buf[1] = 0;
    return buf;
}

} // namespace

QByteArray GbkCharPinyin(const char *bytes, int count)
{
    char buf[2];
    return QByteArray(reading(bytes, count, buf));
}

QByteArray GbkCharInitial(const char *bytes, int count)
{
    char buf[2];
    const char *r = reading(bytes, count, buf);
    return *r ? QByteArray(1, *r) : QByteArray();
}

QByteArray PinyinInitials(const char *gbk, int length)
{
    QByteArray result;
    if (!gbk || length <= 0)
        return result;
    result.reserve(length);
    char buf[2];
    int i = 0;
    while (i < length) {
        // A lead byte with a byte after it takes two bytes, else one.
        const int taken =
            (IsLeadByte(static_cast<unsigned char>(gbk[i])) && i + 1 < length) ? 2 : 1;
        // The first character of GbkCharPinyin: GbkCharInitial without the
        // temporary string.
        const char initial = *reading(gbk + i, taken, buf);
        if (initial)
            result += initial;
        i += taken;
    }
    return result;
}

QByteArray PinyinInitials(const QByteArray &gbk)
{
    return PinyinInitials(gbk.constData(), int(gbk.size()));
}

QString PinyinInitials(const QString &text)
{
    return QString::fromLatin1(PinyinInitials(core::toGbk(text)));
}

} // namespace hzspell
