/*
 * Converts values to and from text in fixed formats, whatever the locale. Dates and times go
 * through a small Scanner that skips blanks and reads bounded runs of digits, and QDate and QTime
 * then check the values. Numbers are checked character by character before strtod or toLongLong
 * reads them. The stored "yyyy-MM-dd HH:mm:ss" form has a fixed-position reader that falls back to
 * the general parser. The try functions return nullopt on bad text, and the str functions turn
 * that into core::AppError.
 */
#include "core/Convert.h"

#include "core/AppError.h"

#include <cmath>
#include <cstdlib>

namespace core {

QString dateToStr(const QDate &d)
{
    // An invalid date gives "" rather than any text from Qt.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString timeToStr(const QTime &t) { return t.toString(QStringLiteral("H:mm:ss")); }

QString dateTimeToStr(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    // Midnight counts as no time of day, so a time of exactly 0:00:00 prints as the date alone.
    if (dt.time() == QTime(0, 0))
        return dateToStr(dt.date());
    return dateToStr(dt.date()) + QLatin1Char(' ') + timeToStr(dt.time());
}

int twoDigitYear(int yy, int thisYear)
{
    // The hundred years from fifty years before this one: in 2026, 76 is
    // 1976, 99 is 1999, 24 is 2024 and 75 is 2075.
    const int first = thisYear - 50;
    // first / 100 * 100 is the century of the first year. In 2026 that is 1900, so 24 gives 1924,
    // which lies before 1976 and becomes 2024.
    const int year = first / 100 * 100 + yy;
    return year < first ? year + 100 : year;
}

namespace {

// Scanner holds a reference to the text, so the text must outlive it. A blank is any character
// whose code is at most that of the space, control characters included.
struct Scanner {
    const QString &s;
    int pos = 0;
    void blanks()
    {
        while (pos < s.size() && s.at(pos).unicode() <= ' ')
            ++pos;
    }
    bool number(int &value, int &digits)
    {
        blanks();
        int start = pos;
        qint64 v = 0;
        while (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9')) {
            v = v * 10 + (s.at(pos).unicode() - '0');
            // Runs of digits are capped at 99999, so "123456" fails instead of overflowing int.
            if (v > 99999)
                return false;
            ++pos;
        }
        // The count of digits typed, leading zeros included, is what later tells a two-digit year
        // from a full one.
        digits = pos - start;
        value = int(v);
        return digits > 0;
    }
    bool ch(QChar c)
    {
        blanks();
        if (pos < s.size() && s.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        blanks();
        return pos >= s.size();
    }
};

// Dates are stored and compared as "yyyy-MM-dd" text: a fifth digit of the
// year would sort the date among the wrong years.
constexpr int kLastYear = 9999;

// Accepts y-m-d, or m-d in the current year. In 2026, "3-5" gives 2026-03-05 and "26-3-5" gives
// 2026-03-05, while "026-3-5" gives the year 26, because it has three digits.
bool scanDate(Scanner &sc, QDate &out)
{
    int n1, n2, n3, l1, l2, l3;
    if (!sc.number(n1, l1) || !sc.ch(QLatin1Char('-')) || !sc.number(n2, l2))
        return false;
    int y, m, d;
    if (sc.ch(QLatin1Char('-'))) {
        if (!sc.number(n3, l3))
            return false;
        y = n1;
        m = n2;
        d = n3;
        if (l1 <= 2)
            y = twoDigitYear(y, QDate::currentDate().year());
    } else {
        y = QDate::currentDate().year();
        m = n1;
        d = n2;
    }
    QDate date(y, m, d);
    // QDate accepts years outside 1..9999, so the bound is checked here.
    if (!date.isValid() || y < 1 || y > kLastYear)
        return false;
    out = date;
    return true;
}

bool scanTime(Scanner &sc, QTime &out)
{
    int h, m, s = 0, l;
    if (!sc.number(h, l) || !sc.ch(QLatin1Char(':')) || !sc.number(m, l))
        return false;
    // A second colon must be followed by a number; without one the seconds are 0.
    if (sc.ch(QLatin1Char(':')) && !sc.number(s, l))
        return false;
    QTime t(h, m, s);
    if (!t.isValid())
        return false;
    out = t;
    return true;
}

} // namespace

std::optional<QDate> tryStrToDate(const QString &s)
{
    Scanner sc{s};
    QDate d;
    if (!scanDate(sc, d) || !sc.atEnd())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> tryStrToDateTime(const QString &s)
{
    Scanner sc{s};
    QDate d;
    if (!scanDate(sc, d))
        return std::nullopt;
    QTime t(0, 0);
    // After the date, anything that is not a blank must be a time, so "2026-3-5 x" fails.
    if (!sc.atEnd() && !scanTime(sc, t))
        return std::nullopt;
    if (!sc.atEnd())
        return std::nullopt;
    return QDateTime(d, t);
}

QDate strToDate(const QString &s)
{
    if (auto d = tryStrToDate(s))
        return *d;
    throw core::AppError(QStringLiteral("'%1' is not a valid date").arg(s));
}

QDateTime strToDateTime(const QString &s)
{
    if (auto d = tryStrToDateTime(s))
        return *d;
    throw core::AppError(QStringLiteral("'%1' is not a valid date and time").arg(s));
}

// Unlike QString::trimmed, this strips control characters and leaves Unicode spaces such as the
// ideographic space.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// The whole text is checked against the grammar before strtod reads it, so strtod never sees forms
// that are refused, such as nan, inf or hex. For example, ".5" passes, while "." and "1e" fail.
std::optional<double> tryStrToFloat(const QString &s)
{
    const QString t = trimBlanks(s);
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) {
        return k < n && t.at(k) >= QLatin1Char('0') && t.at(k) <= QLatin1Char('9');
    };
    if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        if (!digit(i))
            return std::nullopt;
        while (digit(i))
            ++i;
    }
    if (i != n)
        return std::nullopt;
    const QByteArray latin = t.toLatin1();
    double v = std::strtod(latin.constData(), nullptr);
    // An overflow such as "1e999" becomes infinity and is refused.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Only an optional sign followed by ASCII digits passes. toLongLong's ok flag then catches values
// beyond qint64, such as 9223372036854775808.
std::optional<qint64> tryStrToInt(const QString &s)
{
    const QString t = trimBlanks(s);
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-'))
        i = 1;
    if (i >= t.size())
        return std::nullopt;
    for (int k = i; k < t.size(); ++k)
        if (t.at(k) < QLatin1Char('0') || t.at(k) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double strToFloat(const QString &s)
{
    if (auto v = tryStrToFloat(s))
        return *v;
    throw core::AppError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

qint64 strToInt(const QString &s)
{
    if (auto v = tryStrToInt(s))
        return *v;
    throw core::AppError(QStringLiteral("'%1' is not a valid integer value").arg(s));
}

QString floatToStr(double v)
{
    // Up to 15 significant digits. Qt writes exponents as e+20 or e-05, which are rewritten below.
    QString s = QString::number(v, 'g', 15);
    qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    // 1e+20 -> 1E20, 1e-05 -> 1E-5
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    bool neg = exp.startsWith(QLatin1Char('-'));
    if (exp.startsWith(QLatin1Char('+')) || neg)
        exp.remove(0, 1);
    // Leading zeros of the exponent are dropped, but at least one digit is kept.
    while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
        exp.remove(0, 1);
    return mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
}

QString dbDateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dbDateText(const QDate &d)
{
    // Dates get a midnight time so they are stored in the same text form as date-times and compare
    // with them as text.
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

std::optional<QDateTime> parseDbDateTime(const QString &s)
{
    // The stored form "yyyy-MM-dd HH:mm:ss" read digit by digit: lists and
    // prints read it for every row.
    if (s.size() == 19 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')
        && s.at(10) == QLatin1Char(' ') && s.at(13) == QLatin1Char(':')
        && s.at(16) == QLatin1Char(':')) {
        bool digits = true;
        auto number = [&](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i) {
                const char16_t c = s.at(i).unicode();
                // A non-digit clears the flag, so the numbers it produces are thrown away.
                digits = digits && c >= u'0' && c <= u'9';
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (digits && date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    // Anything the fast path refuses is read by the general parser, so "2026-3-5" still converts.
    return tryStrToDateTime(s);
}

} // namespace core
