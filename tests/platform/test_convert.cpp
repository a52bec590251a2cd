// Conversions between values and text as the program's forms use them.
#include "core/Convert.h"
#include "ui/Errors.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

TEST(Convert, Dates)
{
    // The current year fills in the century of a two-digit year and the year of a month-day entry.
    const int year = QDate::currentDate().year();
    struct Case {
        const char *text;
        QDate expected; // invalid: refused
    };
    // Worked example: in 2026, "26-03-05" gives 2026 / 100 * 100 + 26 = 2026. "3-5" takes the
    // current year. Slashes, trailing text, an empty string and 30 February are refused.
    const Case cases[] = {
        {"2026-03-05", QDate(2026, 3, 5)},
        {" 2026-3-5 ", QDate(2026, 3, 5)},
        {"26-03-05", QDate(year / 100 * 100 + 26, 3, 5)},
        {"3-5", QDate(year, 3, 5)},
        {"2026-02-30", QDate()},
        {"2026/03/05", QDate()},
        {"", QDate()},
        {"abc", QDate()},
        {"2026-03-05x", QDate()},
    };
    for (const Case &c : cases) {
        auto d = core::tryStrToDate(c.text);
        // A refused text must give no value; an accepted one must equal the expected date.
        EXPECT_EQ(d.has_value(), c.expected.isValid()) << c.text;
        if (d)
            EXPECT_EQ(*d, c.expected) << c.text;
    }
    // strToDate throws where tryStrToDate gives no value.
    EXPECT_THROW(core::strToDate("x"), ui::AppError);
    // A time of midnight is left out; any other time follows, with the hour not padded to two
    // digits.
    EXPECT_EQ(core::dateTimeToStr(QDateTime(QDate(2026, 3, 5), QTime(0, 0))), "2026-03-05");
    EXPECT_EQ(core::dateTimeToStr(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7))),
              "2026-03-05 9:05:07");
    EXPECT_EQ(*core::tryStrToDateTime("2026-03-05 9:05"), QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
}

TEST(Convert, NumbersAndTrim)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Only a plain decimal with an optional exponent is accepted: a comma decimal, nan, inf, hex
    // and a second point are refused.
    const Case cases[] = {{"1.5", true, 1.5}, {" -2 ", true, -2}, {".5", true, 0.5},
                          {"1e3", true, 1000}, {"1,5", false, 0}, {"nan", false, 0},
                          {"inf", false, 0}, {"0x10", false, 0}, {"", false, 0},
                          {"1.5.2", false, 0}};
    for (const Case &c : cases) {
        auto v = core::tryStrToFloat(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v)
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    // Whole numbers lose their fraction, and large values use a capital E without padding.
    EXPECT_EQ(core::floatToStr(1), "1");
    EXPECT_EQ(core::floatToStr(1.5), "1.5");
    EXPECT_EQ(core::floatToStr(1e20), "1E20");
    // Only characters up to the blank are trimmed; the ideographic space is text.
    EXPECT_EQ(core::trimBlanks(QString::fromUtf8("\t a\u3000 \n")), QString::fromUtf8("a\u3000"));
    // A full stop is added after a full-width exclamation mark, but not after an ASCII "!" or ".".
    EXPECT_EQ(ui::withFullStop("密码不对！"), "密码不对！.");
    EXPECT_EQ(ui::withFullStop("done."), "done.");
    EXPECT_EQ(ui::withFullStop("wow!"), "wow!");
}
