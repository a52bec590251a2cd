/*
 * Holds an ini file as a list of raw GBK lines, each with its own line end, so lines left alone
 * are written back byte for byte. load splits the file into lines. findSection, sectionEnd and
 * findKey find lines by case-insensitive name after decoding the GBK bytes. readString decodes a
 * value, and writeString edits, replaces or appends lines in memory only. save joins the lines and
 * hands them to writeFileSafely, so nothing reaches the disk before save is called.
 */
#include "core/ProfileFile.h"

#include "core/AppError.h"
#include "core/Gbk.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>

namespace core {

namespace {

const int kMaxValue = 2047;

QByteArray trimmed(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    // A trailing '\r' is dropped as well, because load leaves one on a last line that has no '\n'
    // after it.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.mid(b, e - b);
}

// The name of a "[name]" line, or null when the line is none.
QByteArray sectionName(const QByteArray &line)
{
    const QByteArray t = trimmed(line);
    if (!t.startsWith('['))
        return QByteArray();
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return QByteArray();
    QByteArray name = trimmed(t.mid(1, close - 1));
    // "[]" gives an empty but non-null name, so it still counts as a header and ends the section
    // before it.
    return name.isNull() ? QByteArray("") : name;
}

bool sameName(const QByteArray &a, const QString &b)
{
    return fromGbk(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) { load(); }

void ProfileFile::load()
{
    m_lines.clear();
    m_eol = "\n";
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray all = f.readAll();
    bool eolSeen = false;
    qsizetype from = 0;
    while (from < all.size()) {
        const qsizetype nl = all.indexOf('\n', from);
        // The last piece has no '\n', so it keeps an empty line end and save writes it without
        // one; a file ending in '\n' adds no empty last line.
        if (nl < 0) {
            m_lines.append({all.mid(from), QByteArray()});
            break;
        }
        Line line{all.mid(from, nl - from), QByteArrayLiteral("\n")};
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.eol = QByteArrayLiteral("\r\n");
        }
        // The first line end seen, for example "\r\n" in a CRLF file, becomes the one given to
        // lines the program adds.
        if (!eolSeen) {
            m_eol = line.eol;
            eolSeen = true;
        }
        m_lines.append(line);
        from = nl + 1;
    }
}

int ProfileFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QByteArray n = sectionName(m_lines.at(i).text);
        if (!n.isNull() && sameName(n, section))
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && sectionName(m_lines.at(i).text).isNull())
        ++i;
    return i;
}

int ProfileFile::findKey(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QByteArray &l = m_lines.at(i).text;
        const qsizetype eq = l.indexOf('=');
        if (eq < 0)
            continue;
        if (sameName(trimmed(l.left(eq)), key))
            return i;
    }
    return -1;
}

QString ProfileFile::valueOf(const QByteArray &l)
{
    QByteArray v = trimmed(l.mid(l.indexOf('=') + 1));
    // Quotes are removed only when the same quote opens and closes the value: 'a' gives a, while
    // "a' stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    if (v.size() > kMaxValue) {
        v.truncate(kMaxValue);
        // Never end inside a double-byte character.
        int lead = 0;
        for (int i = 0; i < v.size(); ++i) {
            // A byte of 0x81 or more is taken as a GBK lead byte and carries the next byte with
            // it. A lead byte left last means the cut split a character, so it is dropped.
            // Example: if byte 2046 is a lead byte whose partner was cut off, 2046 bytes remain.
            if (uchar(v[i]) >= 0x81 && i + 1 < v.size())
                ++i;
            else if (uchar(v[i]) >= 0x81)
                lead = 1;
        }
        if (lead)
            v.chop(1);
    }
    return fromGbk(v);
}

QString ProfileFile::readString(const QString &section, const QString &key,
                                const QString &def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int k = findKey(h, key);
    if (k < 0)
        return def;
    return valueOf(m_lines.at(k).text);
}

void ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray line = toGbk(key) + '=' + toGbk(value);
    int h = findSection(section);
    if (h < 0) {
        // Before a new section, a last line without a line end gets one, and a blank line
        // separates it from non-blank text.
        if (!m_lines.isEmpty() && m_lines.last().eol.isEmpty())
            m_lines.last().eol = m_eol;
        if (!m_lines.isEmpty() && !trimmed(m_lines.last().text).isEmpty())
            m_lines.append({QByteArray(), m_eol});
        m_lines.append({'[' + toGbk(section) + ']', m_eol});
        m_lines.append({line, m_eol});
        return;
    }
    const int k = findKey(h, key);
    if (k >= 0) {
        // A value that reads the same keeps its bytes, also those that are
        // not GBK and would not survive the way through text.
        if (valueOf(m_lines.at(k).text) != value)
            m_lines[k].text = line;
        return;
    }
    // After the last non-blank line of the section, with its line end.
    int at = sectionEnd(h);
    // Blank lines at the section's end are stepped over, so the new key goes before them and
    // copies the line end of the line it follows.
    while (at > h + 1 && trimmed(m_lines.at(at - 1).text).isEmpty())
        --at;
    if (m_lines[at - 1].eol.isEmpty())
        m_lines[at - 1].eol = m_eol;
    const QByteArray eol = m_lines.at(at - 1).eol;
    m_lines.insert(at, {line, eol});
}

void ProfileFile::save()
{
    const auto failure = [this] {
        return core::AppError(QStringLiteral("Unable to write to %1").arg(m_path));
    };
    const QFileInfo info(m_path);
    // A read-only file stays as it is, even for a user who could replace it.
    // access() lets root write anything, so the mark is the mode's write bits.
    const auto writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists()
        && (!info.isFile() || !info.isWritable() || !(info.permissions() & writeBits)))
        throw failure();
    QByteArray bytes;
    for (const Line &l : m_lines)
        bytes += l.text + l.eol;
    // It may hold the database key: a new file is the owner's alone.
    if (!writeFileSafely(m_path, bytes, nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failure();
}

} // namespace core
