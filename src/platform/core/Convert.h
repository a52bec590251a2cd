#pragma once
// The program's own conversions between values and text. Dates read and
// write as "yyyy-MM-dd", times as "H:mm:ss", whatever the desktop uses.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace core {

QString dateToStr(const QDate &d); // "2026-03-05"
QString timeToStr(const QTime &t); // "9:05:07"
// The date alone when there is no time of day, else date, blank, time.
QString dateTimeToStr(const QDateTime &dt);

// Accepts "yyyy-M-d" with blanks around the parts, years 1 to 9999; two
// parts are month and day of this year; a year of one or two digits is
// read by twoDigitYear.
std::optional<QDate> tryStrToDate(const QString &s);
// The year ending in yy (0-99) within the hundred years that start fifty
// years before thisYear.
int twoDigitYear(int yy, int thisYear);
// A date, optionally followed by "H:mm" or "H:mm:ss".
std::optional<QDateTime> tryStrToDateTime(const QString &s);
// Throw core::AppError with the conversion's message when the text is no date.
QDate strToDate(const QString &s);
QDateTime strToDateTime(const QString &s);

// Strips characters up to and including the blank at both ends (not the
// ideographic space, which is text).
QString trimBlanks(const QString &s);

// Decimal numbers with optional sign, fraction and exponent, blanks
// around; no "nan", "inf" or hex.
std::optional<double> tryStrToFloat(const QString &s);
std::optional<qint64> tryStrToInt(const QString &s);
double strToFloat(const QString &s);
qint64 strToInt(const QString &s);
// Shortest text of a number: 1 -> "1", 1.5 -> "1.5", 1e20 -> "1E20".
QString floatToStr(double v);

// The canonical text of a date-time as the database stores it.
QString dbDateTimeText(const QDateTime &dt);
QString dbDateText(const QDate &d); // midnight of that day
std::optional<QDateTime> parseDbDateTime(const QString &s);

} // namespace core
