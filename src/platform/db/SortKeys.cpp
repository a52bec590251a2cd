#include "db/SortKeys.h"

#include "db/DbError.h"

#include <QStringDecoder>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace db {

namespace {

// The collator of QCollator(QLocale(Chinese, China)) without regard to
// case: the same locale and attributes, so that the keys order texts as
// its compare() does.
UCollator *chineseCollator()
{
    struct Close {
        void operator()(UCollator *c) const { ucol_close(c); }
    };
    static const std::unique_ptr<UCollator, Close> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, Close> c(ucol_open("zh_CN", &status));
        ucol_setAttribute(c.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(c.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(c.get(), UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(c.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        if (U_FAILURE(status))
            c.reset();
        return c;
    }();
    if (!collator)
        throw DbError(QStringLiteral("No collation for Chinese text"));
    return collator.get();
}

// Appends the collation key of a text (NUL-ended) to bytes.
void appendKey(std::vector<std::uint8_t> &bytes, const char16_t *text, int length)
{
    UCollator *collator = chineseCollator();
    const size_t at = bytes.size();
    bytes.resize(at + size_t(length) * 3 + 16);
    int n = ucol_getSortKey(collator, reinterpret_cast<const UChar *>(text), length,
                            bytes.data() + at, int(bytes.size() - at));
    if (size_t(n) > bytes.size() - at) {
        bytes.resize(at + size_t(n));
        n = ucol_getSortKey(collator, reinterpret_cast<const UChar *>(text), length,
                            bytes.data() + at, n);
    }
    bytes.resize(at + size_t(n));
}

std::uint64_t headOf(const std::uint8_t *key)
{
    // The key ends in its only zero byte: what follows it reads as zeros.
    std::uint64_t head = 0;
    bool ended = false;
    for (int i = 0; i < 8; ++i) {
        ended = ended || key[i] == 0;
        head = head << 8 | (ended ? 0 : key[i]);
    }
    return head;
}

} // namespace

SortKeys::SortKeys(const QList<SortKey> &keys, const std::vector<FieldType> &types, size_t rows)
    : m_decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
{
    appendKey(m_emptyKey, u"", 0);
    for (int k = 0; k < keys.size(); ++k) {
        Column c;
        c.ascending = keys[k].ascending;
        c.text = types.at(size_t(k)) == FieldType::String;
        c.null.assign(rows, 1);
        if (c.text) {
            c.head.assign(rows, 0);
            c.start.assign(rows, 0);
            // Every key starts where a zero byte stands until it is set.
            c.keyBytes.reserve(rows * 32 + 8);
            c.keyBytes.assign(8, 0);
        } else {
            c.kinds.assign(rows, CellKind::Null);
            c.numbers.assign(rows, 0);
        }
        m_columns.push_back(std::move(c));
    }
}

SortKeys::~SortKeys() = default;

quint32 SortKeys::startOf(const Column &c)
{
    if (c.keyBytes.size() > 0xFFFF0000u)
        throw DbError(QStringLiteral("Too many rows to sort"));
    return quint32(c.keyBytes.size());
}

void SortKeys::setText(Column &c, size_t row, const char *utf8, int size)
{
    m_utf16.resize(size_t(size) + 1);
    QChar *begin = reinterpret_cast<QChar *>(m_utf16.data());
    const QChar *end = m_decode.appendToBuffer(begin, QByteArrayView(utf8, size));
    c.start[row] = startOf(c);
    appendKey(c.keyBytes, m_utf16.data(), int(end - begin));
}

void SortKeys::set(size_t k, size_t row, const CellRef &cell)
{
    Column &c = m_columns[k];
    c.null[row] = cell.kind == CellKind::Null;
    if (!c.text) {
        c.kinds[row] = cell.kind;
        if (cell.kind == CellKind::Text) {
            if (c.raw.empty())
                c.raw.resize(c.kinds.size());
            c.raw[row] = QByteArray(cell.text, cell.size);
        } else {
            c.numbers[row] = cell.number;
        }
        return;
    }
    if (cell.kind == CellKind::Null) {
        c.start[row] = 0;
    } else if (cell.kind == CellKind::Text) {
        setText(c, row, cell.text, cell.size);
    } else {
        // A number in a text column sorts as an empty text.
        c.start[row] = startOf(c);
        c.keyBytes.insert(c.keyBytes.end(), m_emptyKey.begin(), m_emptyKey.end());
    }
    // Eight readable bytes from every start: the block ends in zeros.
    if (c.keyBytes.size() < c.start[row] + 8)
        c.keyBytes.resize(c.start[row] + 8, 0);
    c.head[row] = headOf(c.keyBytes.data() + c.start[row]);
}

int SortKeys::compare(const Column &c, int a, int b) const
{
    const bool na = c.null[size_t(a)], nb = c.null[size_t(b)];
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (c.text) {
        const std::uint64_t ha = c.head[size_t(a)], hb = c.head[size_t(b)];
        if (ha != hb)
            return ha < hb ? -1 : 1;
        const int r = std::strcmp(reinterpret_cast<const char *>(&c.keyBytes[c.start[size_t(a)]]),
                                  reinterpret_cast<const char *>(&c.keyBytes[c.start[size_t(b)]]));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const CellKind ka = c.kinds[size_t(a)], kb = c.kinds[size_t(b)];
    if (ka == CellKind::Text || kb == CellKind::Text) {
        // A text in a number column compares by its bytes (a number by none).
        const QByteArray none;
        const QByteArray &x = ka == CellKind::Text ? c.raw[size_t(a)] : none;
        const QByteArray &y = kb == CellKind::Text ? c.raw[size_t(b)] : none;
        const int r = x.compare(y);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const double x = c.numbers[size_t(a)], y = c.numbers[size_t(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
}

void SortKeys::sort(std::vector<int> &order) const
{
    if (order.size() < 2 || m_columns.empty())
        return;
    // One text key, the title click: the rows are sorted as pairs of the
    // key's head and the row, so that most comparisons stay in the pairs.
    if (m_columns.size() == 1 && m_columns[0].text) {
        const Column &c = m_columns[0];
        struct Entry {
            std::uint64_t head;
            int row;
        };
        std::vector<Entry> entries(order.size());
        for (size_t p = 0; p < order.size(); ++p)
            entries[p] = {c.head[size_t(order[p])], order[p]};
        // A NULL's key is empty, before every text's (which starts with a
        // byte above zero): heads and keys alone give the order.
        const auto *bytes = reinterpret_cast<const char *>(c.keyBytes.data());
        const auto less = [&](const Entry &a, const Entry &b) {
            if (a.head != b.head)
                return c.ascending ? a.head < b.head : a.head > b.head;
            const int r =
                std::strcmp(bytes + c.start[size_t(a.row)], bytes + c.start[size_t(b.row)]);
            return c.ascending ? r < 0 : r > 0;
        };
        std::stable_sort(entries.begin(), entries.end(), less);
        for (size_t p = 0; p < order.size(); ++p)
            order[p] = entries[p].row;
        return;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const Column &c : m_columns) {
            const int r = compare(c, a, b);
            if (r != 0)
                return c.ascending ? r < 0 : r > 0;
        }
        return false;
    });
}

} // namespace db
