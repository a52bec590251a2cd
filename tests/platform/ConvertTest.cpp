// Conversions between values and text as the program's forms use them.
#include "core/Convert.h"
#include "ui/Errors.h"

#include "support/TestApp.h"

#include <gtest/gtest.h>

TEST(Convert, Dates)
{
    // The two-digit and yearless cases are built from today's year, so they hold in whatever year
    // the test runs.
    const int year = QDate::currentDate().year();
    struct Case {
        const char *text;
        QDate expected; // invalid: refused
    };
    // Rules shown by the cases: blanks around the text are dropped, and month and day may take one
    // digit. Two digits are resolved by twoDigitYear, and month-day alone takes this year. Year 0,
    // a year past 9999, an impossible day, a slash separator and trailing text are all refused.
    const Case cases[] = {
        {"2026-03-05", QDate(2026, 3, 5)},
        {" 2026-3-5 ", QDate(2026, 3, 5)},
        {"99-12-31", QDate(core::twoDigitYear(99, year), 12, 31)},
        {"24-02-29", QDate(core::twoDigitYear(24, year), 2, 29)},
        {"3-5", QDate(year, 3, 5)},
        // Three or four digits are the year as written.
        {"024-3-5", QDate(24, 3, 5)},
        {"0001-01-01", QDate(1, 1, 1)},
        {"0000-01-01", QDate()},
        // Stored dates sort as text: no year past 9999.
        {"9999-12-31", QDate(9999, 12, 31)},
        {"10000-01-01", QDate()},
        {"99999-12-31", QDate()},
        {"2026-02-30", QDate()},
        {"2026/03/05", QDate()},
        {"", QDate()},
        {"abc", QDate()},
        {"2026-03-05x", QDate()},
    };
    for (const Case &c : cases) {
        auto d = core::tryStrToDate(c.text);
        // An invalid expected date stands for a refusal, so has_value must match isValid before
        // the value itself is compared.
        EXPECT_EQ(d.has_value(), c.expected.isValid()) << c.text;
        if (d) {
            EXPECT_EQ(*d, c.expected) << c.text;
        }
    }
    EXPECT_THROW(core::strToDate("x"), core::AppError);
    EXPECT_FALSE(core::tryStrToDateTime("10000-01-01 0:00:00"));
    EXPECT_EQ(*core::tryStrToDateTime("9999-12-31 23:59:59"),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    // Returns the AppError's message, or an empty string when nothing was thrown, so a conversion
    // that fails to throw makes the comparison fail.
    auto message = [](auto convert) {
        try {
            convert();
        } catch (const core::AppError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { core::strToDate("10000-01-01"); }), "'10000-01-01' is not a valid date");
    EXPECT_EQ(message([] { core::strToDateTime("12026-3-5 9:00"); }),
              "'12026-3-5 9:00' is not a valid date and time");
    // A time of midnight is written as the date alone. Any other time follows after a space, with
    // the hour unpadded and minutes and seconds padded to two digits.
    EXPECT_EQ(core::dateTimeToStr(QDateTime(QDate(2026, 3, 5), QTime(0, 0))), "2026-03-05");
    EXPECT_EQ(core::dateTimeToStr(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7))),
              "2026-03-05 9:05:07");
    // Seconds may be left out when text is read.
    EXPECT_EQ(*core::tryStrToDateTime("2026-03-05 9:05"),
              QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
}

TEST(Convert, TwoDigitYearsFallWithinFiftyYearsOfThisYear)
{
    struct Case {
        int yy, thisYear, expected;
    };
    // The year is chosen from the hundred years [thisYear-50, thisYear+49]. In 2026 that is 1976
    // to 2075, so 75 gives 2075 and 76 gives 1976. In 2051 it is 2001 to 2100, so 0 gives 2100.
    const Case cases[] = {
        {99, 2026, 1999}, {24, 2026, 2024}, {0, 2026, 2000},  {75, 2026, 2075}, {76, 2026, 1976},
        {49, 2000, 2049}, {50, 2000, 1950}, {99, 2051, 2099}, {0, 2051, 2100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::twoDigitYear(c.yy, c.thisYear), c.expected) << c.yy << " in " << c.thisYear;
    // Typed text takes the window of today's year, not its century.
    const int year = QDate::currentDate().year();
    for (const char *text : {"00-1-1", "49-1-1", "50-1-1", "99-1-1"}) {
        const QDate d = *core::tryStrToDate(text);
        EXPECT_GE(d.year(), year - 50) << text;
        EXPECT_LE(d.year(), year + 49) << text;
    }
}

// What the database holds reads back as written, whatever the rules for
// typed dates: four-digit years, date alone or date and time.
TEST(Convert, StoredDateTimesReadBack)
{
    // Years below 1000 show that the stored form pads the year to four digits, which keeps every
    // value 19 characters long, YYYY-MM-DD HH:MM:SS, even at midnight.
    const QDateTime values[] = {
        QDateTime(QDate(1, 1, 1), QTime(0, 0)),
        QDateTime(QDate(24, 2, 29), QTime(0, 0)),
        QDateTime(QDate(999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(1999, 12, 31), QTime(0, 0)),
        QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7)),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
    };
    for (const QDateTime &dt : values) {
        const QString stored = core::dbDateTimeText(dt);
        EXPECT_EQ(stored.size(), 19) << stored.toStdString();
        EXPECT_EQ(core::parseDbDateTime(stored), dt) << stored.toStdString();
        // A stored date alone reads back as the start of that day.
        EXPECT_EQ(core::parseDbDateTime(core::dbDateText(dt.date())), dt.date().startOfDay())
            << stored.toStdString();
    }
    // The reader also takes a date with no time, and an hour written with one digit.
    EXPECT_EQ(core::parseDbDateTime("2026-03-05"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(core::parseDbDateTime("2026-03-05 9:05:07"),
              QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7)));
}

TEST(Convert, NumbersAndTrim)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Only a period is a decimal separator, and an exponent is taken. Hex, nan and inf are
    // refused, as are a comma and a second period. Blanks around the number are allowed.
    const Case cases[] = {{"1.5", true, 1.5},  {" -2 ", true, -2}, {".5", true, 0.5},
                          {"1e3", true, 1000}, {"1,5", false, 0},  {"nan", false, 0},
                          {"inf", false, 0},   {"0x10", false, 0}, {"", false, 0},
                          {"1.5.2", false, 0}};
    for (const Case &c : cases) {
        auto v = core::tryStrToFloat(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
    EXPECT_EQ(core::floatToStr(1), "1");
    EXPECT_EQ(core::floatToStr(1.5), "1.5");
    // Large values are written with an uppercase E exponent.
    EXPECT_EQ(core::floatToStr(1e20), "1E20");
    // Only characters up to the blank are trimmed; the ideographic space is text.
    EXPECT_EQ(core::trimBlanks(QString::fromUtf8("\t a\u3000 \n")), QString::fromUtf8("a\u3000"));
    // A full stop is added unless the text ends in an ASCII '.' or '!'. The full-width '！' is not
    // one of them, so it gets a '.'.
    EXPECT_EQ(ui::withFullStop("密码不对！"), "密码不对！.");
    EXPECT_EQ(ui::withFullStop("done."), "done.");
    EXPECT_EQ(ui::withFullStop("wow!"), "wow!");
}
