// Text objects laid out in their boxes: wrapped between Chinese characters
// and at spaces, shrunk step by step before whole lines are dropped,
// aligned as set.
#include "reportmodel/TextFit.h"
#include "support/ReportUtil.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report;

namespace {

// The single-character ellipsis U+2026. A clipped one-line fit ends its last line with it, and the
// checks below look for it there.
const QString kEllipsis(QChar(0x2026));

// Removes every whitespace character. Wrapping may drop spaces and line breaks, so the lines and
// the source text can then be compared character for character.
QString withoutSpace(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// 70 characters: three lines of 30 at 8.5 pt in a box 92 mm wide.
const QString kLongAddress =
    QStringLiteral("广东省深圳市南山区科技园南区高新南七道深圳软件园二期十二栋三楼三零一室"
                   "前台代收转交某某某先生收件人电话另行通知请勿放置快递柜谢谢配合");

// One parameterised case: the text, the box it is laid out in, and what fitText must return for
// it.
struct Case {
    const char *what;
    QString text;
    ReportObject ob;
    QStringList lines; // the lines expected; empty: only the count and the rules below
    // The expected number of lines. It is checked even when lines is empty.
    int count;
    double size; // the size chosen; 0: some size below the set one
    // Whether fitText must report that the text did not wholly fit at the size it chose.
    bool clipped;
};

QVector<Case> cases()
{
    const QString company = QStringLiteral("深圳市某某某电子科技有限责任公司");
    // clang-format off
    return {
        {"empty", QString(), rt::textBox(40, 6.5, 12, false), {}, 0, 12, false},
        {"short name", QStringLiteral("张三"), rt::textBox(41.4, 6.5, 12, false),
         {QStringLiteral("张三")}, 1, 12, false},
        {"company name wraps to two lines", company, rt::textBox(40, 10, 10.5, true),
         {QStringLiteral("深圳市某某某电子科技"), QStringLiteral("有限责任公司")}, 2, 10.5, false},
        {"third address line shrinks the font", kLongAddress, rt::textBox(92, 11, 10, true),
         {kLongAddress.mid(0, 30), kLongAddress.mid(30, 30), kLongAddress.mid(60)}, 3, 8.5,
         false},
        {"address lines of the value kept",
         QStringLiteral("上海市浦东新区\n张江高科技园区碧波路690号\r\n3号楼1203室"),
         rt::textBox(92, 11, 10, true),
         {QStringLiteral("上海市浦东新区"), QStringLiteral("张江高科技园区碧波路690号"),
          QStringLiteral("3号楼1203室")},
         3, 8.5, false},
        {"Latin phrase breaks at spaces",
         QStringLiteral("Room 1203, Tower B, International Trade Center, 88 Jianguo Road"),
         rt::textBox(60, 11, 10, true), {}, 2, 10, false},
        {"Latin word longer than the line breaks at characters",
         QStringLiteral("Supercalifragilisticexpialidocious"), rt::textBox(20, 20, 10, true), {}, 3,
         10, false},
        {"mixed Chinese, Latin and digits",
         QStringLiteral("王小明 Tel 13812345678 上海市徐汇区漕溪北路88号 Suite 1203"),
         rt::textBox(60, 11, 10, true), {}, 2, 10, false},
        {"phone numbers shrink on one line", QStringLiteral("13812345678 0755-12345678"),
         rt::textBox(40, 6.5, 10.5, false), {QStringLiteral("13812345678 0755-12345678")}, 1, 0,
         false},
        {"date fits", QStringLiteral("2024-05-01"), rt::textBox(28, 6.5, 10.5, false),
         {QStringLiteral("2024-05-01")}, 1, 10.5, false},
        {"one line too long at the minimum is cut with an ellipsis",
         company + QStringLiteral("南山分公司"), rt::textBox(30, 6.5, 10, false), {}, 1, 7, true},
        {"wrapped text too long at the minimum keeps whole lines",
         kLongAddress + kLongAddress, rt::textBox(92, 11, 10, true), {}, 3, 7, true},
        {"the template's minimum size is kept", kLongAddress, rt::textBox(92, 11, 10, true, 9.5),
         {kLongAddress.mid(0, 27), kLongAddress.mid(27, 26) + kEllipsis}, 2, 9.5, true},
        {"a minimum above the set size never shrinks", company,
         rt::textBox(40, 6.5, 10.5, false, 20), {company.left(9) + kEllipsis}, 1, 10.5, true},
        {"box lower than a line shows its first line whole", QStringLiteral("张三"),
         rt::textBox(20, 2, 12, false), {QStringLiteral("张三")}, 1, 12 * 0.7, true},
    };
    // clang-format on
}

// Prints a failing case as its description in gtest output, rather than as the raw bytes of the
// struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class FitCase : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(FitCase, LaysOutWholeLines)
{
    const Case &c = GetParam();
    const TextFit fit = fitText(c.text, c.ob);
    QStringList lines;
    for (const FitLine &l : fit.lines)
        lines << l.text;
    // Exact lines are compared only when the case lists them. Otherwise the count and the general
    // checks below carry the case.
    if (!c.lines.isEmpty()) {
        EXPECT_EQ(lines, c.lines);
    }
    // On failure, the message shows the lines joined by '|', so a misplaced break is visible.
    EXPECT_EQ(lines.size(), c.count) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fit.clipped, c.clipped);
    const double set = c.ob.font.pointSize;
    // A size of 0 asks only for some shrink: below the set size but not under minPointSize.
    if (c.size > 0) {
        EXPECT_DOUBLE_EQ(fit.pointSize, c.size);
    } else {
        EXPECT_LT(fit.pointSize, set);
        EXPECT_GE(fit.pointSize, minPointSize(c.ob));
    }

    // Every line lies in the box (millimetres), one under the other.
    const QSizeF box = c.ob.rect.size();
    // Bottom of the previous line in mm; the first line compares against the box top, 0.
    double lastBottom = 0;
    for (const FitLine &l : fit.lines) {
        EXPECT_LE(l.rect.width(), box.width() + 0.001) << l.text.toStdString();
        EXPECT_GE(l.rect.left(), -0.001);
        // Clipped text may stand out of the box vertically, so the stacking and bottom checks
        // apply only to fits that are not clipped.
        if (!c.clipped) {
            EXPECT_GE(l.rect.top(), lastBottom - 0.001);
            EXPECT_LE(l.rect.bottom(), box.height() + 0.001);
        }
        // The drawing point (baseline) of each line must lie strictly inside its line's rect.
        EXPECT_GT(l.pos.y(), l.rect.top());
        EXPECT_LT(l.pos.y(), l.rect.bottom());
        lastBottom = l.rect.bottom();
    }

    // Text is lost only behind an ellipsis; what is shown comes in order.
    QString shown = withoutSpace(lines.join(QString()));
    // An ellipsis means text was dropped. With the ellipsis chopped, what is shown must be a
    // strict prefix of the source, whitespace ignored. Without an ellipsis, all of the text must
    // appear in order.
    if (!lines.isEmpty() && lines.last().endsWith(kEllipsis)) {
        EXPECT_TRUE(c.clipped);
        shown.chop(1);
        EXPECT_TRUE(withoutSpace(c.text).startsWith(shown)) << shown.toStdString();
        EXPECT_LT(shown.size(), withoutSpace(c.text).size());
    } else {
        EXPECT_EQ(shown, withoutSpace(c.text));
    }
    // Latin lines end between words unless a word is longer than a line.
    if (c.text.contains(QLatin1String("Room"))) {
        // Joining with single spaces rebuilds the text exactly only if every break fell on a space
        // and that space was removed.
        EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
    }
}

// The size chosen is the largest of the steps from the set size down that
// fits.
TEST_P(FitCase, ChoosesTheLargestStepThatFits)
{
    const Case &c = GetParam();
    const TextFit fit = fitText(c.text, c.ob);
    // Setting both the set size and the minimum to one value stops fitText from shrinking. The
    // lambda thus tells whether the text fits unclipped at exactly that size.
    const auto fitsAt = [&](double size) {
        ReportObject fixed = c.ob;
        fixed.font.pointSize = size;
        fixed.minFontSize = size;
        return !fitText(c.text, fixed).clipped;
    };
    // The chosen size must itself fit exactly when the result is unclipped.
    EXPECT_EQ(fitsAt(fit.pointSize), !fit.clipped);
    // Every step from the set size down by fitStep that is still above the chosen size must fail.
    // For a set size of 10 and a chosen 8.5, that covers each step in between.
    for (double size = c.ob.font.pointSize; size > fit.pointSize; size -= fitStep)
        EXPECT_FALSE(fitsAt(size)) << size;
    // When nothing fits, fitText has gone all the way down to the minimum.
    if (fit.clipped) {
        EXPECT_DOUBLE_EQ(fit.pointSize, minPointSize(c.ob));
    }
}

// Test names come from the descriptions, with each non-alphanumeric character turned into '_',
// since gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Values, FitCase, ::testing::ValuesIn(cases()), [](const auto &info) {
    QString name = QString::fromLatin1(info.param.what);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
});

TEST(TextFit, LinesFollowTheAlignment)
{
    // before/after: the room left before and after the text in one direction.
    const auto expectPlaced = [](Qt::Alignment a, Qt::Alignment low, Qt::Alignment high,
                                 double before, double after) {
        // The low alignment leaves no room before the text, the high one none after it. The centre
        // leaves equal room on both sides.
        if (a == low)
            EXPECT_NEAR(before, 0, 0.001);
        else if (a == high)
            EXPECT_NEAR(after, 0, 0.001);
        else
            EXPECT_NEAR(before, after, 0.001);
    };
    const QString text = QStringLiteral("深圳市某某某电子科技有限责任公司");
    const double w = 40, h = 16;
    const QSizeF box(w, h);
    const Qt::Alignment hs[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment vs[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // All nine combinations of horizontal and vertical alignment. Each must wrap the same name
    // into two lines at 10.5 pt in a 40 × 16 mm box.
    for (Qt::Alignment ha : hs) {
        for (Qt::Alignment va : vs) {
            SCOPED_TRACE(int(ha | va));
            const TextFit fit = fitText(text, rt::textBox(w, h, 10.5, true, 0, ha | va));
            ASSERT_EQ(fit.lines.size(), 2);
            for (const FitLine &l : fit.lines) {
                expectPlaced(ha, Qt::AlignLeft, Qt::AlignRight, l.rect.left(),
                             box.width() - l.rect.right());
                // A line is drawn from its rect's left edge, so horizontal alignment moves the
                // whole rect.
                EXPECT_DOUBLE_EQ(l.pos.x(), l.rect.left());
            }
            // Vertical alignment is judged on the block of lines: the room above the first line
            // against the room below the last.
            expectPlaced(va, Qt::AlignTop, Qt::AlignBottom, fit.lines.first().rect.top(),
                         box.height() - fit.lines.last().rect.bottom());
        }
    }
}

// A zero-width box yields no lines. A zero-height box yields none either and reports clipped,
// since its text is lost.
TEST(TextFit, EmptyOrFlatBoxShowsNothing)
{
    EXPECT_TRUE(fitText(QStringLiteral("张三"), rt::textBox(0, 6, 10, false)).lines.isEmpty());
    const TextFit flat = fitText(QStringLiteral("张三"), rt::textBox(30, 0, 10, true));
    EXPECT_TRUE(flat.lines.isEmpty());
    EXPECT_TRUE(flat.clipped);
}

// With no minimum set, the default is 70% of the set size (12 → 8.4). A template minimum replaces
// it but is capped at the set size, so 14 gives 12.
TEST(TextFit, DefaultMinimumIsSeventyPercent)
{
    ReportObject ob = rt::textBox(10, 10, 12, false);
    EXPECT_DOUBLE_EQ(minPointSize(ob), 12 * 0.7);
    ob.minFontSize = 9;
    EXPECT_DOUBLE_EQ(minPointSize(ob), 9);
    ob.minFontSize = 14; // never grows
    EXPECT_DOUBLE_EQ(minPointSize(ob), 12);
}
