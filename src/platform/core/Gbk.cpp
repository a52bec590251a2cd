#include "core/Gbk.h"

#include <QList>

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include <cerrno>

namespace core {

namespace {

// iconv with '?' for what the target cannot hold, so one bad character
// never loses the rest of the text.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const char *replacement,
                   int unitSize)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.reserve(in.size() * 2);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char buf[4096];
    while (srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, int(sizeof buf - dstLeft));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // Invalid or incomplete input: skip one unit and mark it.
            size_t skip = std::min<size_t>(size_t(unitSize), srcLeft);
            src += skip;
            srcLeft -= skip;
            out.append(replacement);
        }
    }
    char *dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, int(sizeof buf - dstLeft));
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toGbk(const QString &text)
{
    if (text.isEmpty())
        return QByteArray(); // memcpy may not be given an empty list's null data
    // UTF-32 input so that a skipped unit is always one whole character.
    QByteArray utf32;
    const QList<uint> ucs = text.toUcs4();
    utf32.resize(ucs.size() * 4);
    memcpy(utf32.data(), ucs.constData(), size_t(utf32.size()));
    return convert("GBK", "UTF-32LE", utf32, "?", 4);
}

QString fromGbk(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, "?", 1));
}

} // namespace core
