#pragma once
// Unit HzSpell: the pinyin initials of a text in code page 936
// (GBK). The routines work on bytes: a byte of 0x81 or above with a byte
// after it starts a double-byte character, whatever that byte is. The
// initials are stored data (the tbyhmpy columns): what a name yields here
// is what the operator types to find it again.
#include <QByteArray>
#include <QString>

namespace hzspell {

// True for a byte of 0x81 or above.
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81; }

// The reading of one character given as one or two bytes (count 1 or 2;
// 0 or a null pointer gives ""): a pinyin syllable, a kept ASCII character,
// a number text, a Latin name of a Greek letter, or "".
QByteArray GbkCharPinyin(const char *bytes, int count);

// The first character of GbkCharPinyin, or "" when that is empty.
QByteArray GbkCharInitial(const char *bytes, int count);

// The initials of a GBK string: one character at most per character of
// the input, no separator (the stored tbyhmpy value).
QByteArray PinyinInitials(const char *gbk, int length);
QByteArray PinyinInitials(const QByteArray &gbk);

// Convenience: converts the text to GBK (characters GBK lacks become '?')
// and gives its initials back as a QString.
QString PinyinInitials(const QString &text);

// A string literal is neither GBK nor a QString for sure: say which.
QByteArray PinyinInitials(const char *) = delete;

} // namespace hzspell
