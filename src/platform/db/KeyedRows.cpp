/*
 * Reads rows of one table by their integer key for a result whose row order is kept as positions
 * into keys. read() fetches given keys in batches through one prepared IN statement. rowsAt()
 * caches whole blocks of positions, replacing the least recently used once kBlocksKept are held,
 * and forgetFrom() and setCell() keep that cache in step with changes. scan() walks many rows in
 * key order, choosing per span between a range read and keyed look-ups.
 */
#include "db/KeyedRows.h"

#include "db/RowWriter.h"
#include "db/Statement.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>

namespace db {

namespace {
constexpr size_t kBlocksKept = 32;
// A scan takes the keys in spans of this many; a span whose keys are at
// least a quarter of the keys between its ends reads that part of the
// table through, another looks its keys up.
constexpr size_t kScanSpan = 65536;
} // namespace

KeyedRows::KeyedRows(sqlite3 *db, QString table, const std::vector<FieldInfo> &fields,
                     int keyColumn)
    : m_db(db), m_table(std::move(table)), m_fields(fields), m_keyColumn(keyColumn)
{}

KeyedRows::~KeyedRows() = default;

ResultSet KeyedRows::read(const std::vector<qint64> &wanted, const std::vector<int> &columns)
{
    // The key first, then the columns asked for.
    QStringList select{RowWriter::quoted(m_fields[size_t(m_keyColumn)].origin)};
    std::vector<FieldInfo> fields{m_fields[size_t(m_keyColumn)]};
    for (int c : columns) {
        select << RowWriter::quoted(m_fields[size_t(c)].origin);
        fields.push_back(m_fields[size_t(c)]);
    }
    // The IN list always has kBlockRows parameters, so one prepared statement serves every batch;
    // unused ones are bound to null, which matches no key.
    Statement st(m_db, QStringLiteral("select %1 from %2 where %3 in (%4)")
                           .arg(select.join(QLatin1Char(',')), RowWriter::quoted(m_table),
                                select.first(), RowWriter::numberedParameters(1, kBlockRows))
                           .toUtf8());
    ResultSet found;
    found.setFields(fields);
    ResultSet out;
    std::vector<FieldInfo> outFields(fields.begin() + 1, fields.end());
    out.setFields(outFields);
    // The engine returns rows in its own order, so each key is mapped to its row in found.
    QHash<qint64, int> rowOfKey;
    for (size_t from = 0; from < wanted.size(); from += kBlockRows) {
        const size_t n = std::min<size_t>(kBlockRows, wanted.size() - from);
        st.reset();
        for (size_t i = 0; i < size_t(kBlockRows); ++i) {
            if (i < n)
                st.bindInt64(int(i) + 1, wanted[from + i]);
            else
                st.bindNull(int(i) + 1);
        }
        found.clear();
        rowOfKey.clear();
        while (st.step()) {
            rowOfKey.insert(sqlite3_column_int64(st.handle(), 0), found.rowCount());
            found.appendRow(st);
        }
        // Drop the key column while putting the rows in the keys' order.
        for (size_t i = 0; i < n; ++i) {
            const auto it = rowOfKey.constFind(wanted[from + i]);
            // A key with no table row still takes a place, as a row of nulls, so out has one row
            // per wanted key in wanted's order; a key wanted twice gets the same row twice.
            if (it == rowOfKey.constEnd())
                out.appendNullRow();
            else
                out.appendRowOf(found, *it, 1);
        }
    }
    return out;
}

const ResultSet &KeyedRows::rowsAt(int pos, const std::vector<int> &order, int *row)
{
    // The block's rows are the positions from index*kBlockRows on, mapped through order to keys.
    const int index = pos / kBlockRows;
    *row = pos % kBlockRows;
    for (Block &b : m_blocks) {
        if (b.index == index) {
            b.used = ++m_clock;
            return b.rows;
        }
    }
    std::vector<qint64> wanted;
    const int first = index * kBlockRows;
    const int last = std::min<int>(int(order.size()), first + kBlockRows);
    wanted.reserve(size_t(last - first));
    for (int p = first; p < last; ++p)
        wanted.push_back(keys[size_t(order[size_t(p)])]);
    std::vector<int> all(m_fields.size());
    for (size_t c = 0; c < all.size(); ++c)
        all[c] = int(c);
    Block b{index, ++m_clock, read(wanted, all)};
    // With the cache full, the block with the oldest use stamp is overwritten in place.
    if (m_blocks.size() >= kBlocksKept) {
        auto oldest =
            std::min_element(m_blocks.begin(), m_blocks.end(),
                             [](const Block &x, const Block &y) { return x.used < y.used; });
        *oldest = std::move(b);
        return oldest->rows;
    }
    m_blocks.push_back(std::move(b));
    return m_blocks.back().rows;
}

void KeyedRows::forgetFrom(int pos)
{
    // Every block from the one holding pos onward is dropped, including that block's rows before
    // pos, so they are read again when next needed.
    m_blocks.erase(std::remove_if(m_blocks.begin(), m_blocks.end(),
                                  [&](const Block &b) { return b.index >= pos / kBlockRows; }),
                   m_blocks.end());
}

void KeyedRows::setCell(int pos, int column, const QVariant &value)
{
    // Only a cached copy changes; an uncached block is read fresh later.
    for (Block &b : m_blocks)
        if (b.index == pos / kBlockRows)
            b.rows.setCell(pos % kBlockRows, column, value);
}

void KeyedRows::scan(const std::vector<int> &rows, const std::vector<int> &columns,
                     const ScanRow &each)
{
    const QString key = RowWriter::quoted(m_fields[size_t(m_keyColumn)].origin);
    QStringList select{key};
    for (int c : columns)
        select << RowWriter::quoted(m_fields[size_t(c)].origin);
    const QString from = QStringLiteral("select %1 from %2 where %3 ")
                             .arg(select.join(QLatin1Char(',')), RowWriter::quoted(m_table), key);
    const QString order = QStringLiteral(" order by ") + key;
    Statement span(m_db, (from + QStringLiteral("between ?1 and ?2") + order).toUtf8());
    std::unique_ptr<Statement> lookUp;
    // rows are positions into keys and must be in ascending key order, since merge advances
    // through them and the statement's rows together.
    const auto keyAt = [&](size_t i) { return keys[size_t(rows[i])]; };
    // The rows [i, end) from a statement giving table rows in key order.
    size_t i = 0;
    const auto merge = [&](Statement &st, size_t end) {
        // Each table row first settles the wanted keys below it as missing (null handle), then
        // hands its handle to every wanted key equal to it; table rows nobody wants are stepped
        // over. each returning false ends the whole scan.
        while (i < end && st.step()) {
            const qint64 k = sqlite3_column_int64(st.handle(), 0);
            for (; i < end && keyAt(i) < k; ++i)
                if (!each(i, nullptr))
                    return false;
            for (; i < end && keyAt(i) == k; ++i)
                if (!each(i, st.handle()))
                    return false;
        }
        for (; i < end; ++i)
            if (!each(i, nullptr))
                return false;
        return true;
    };
    while (i < rows.size()) {
        // A key of zero or less gets a null handle with no read.
        if (keyAt(i) <= 0) {
            if (!each(i, nullptr))
                return;
            ++i;
            continue;
        }
        const size_t end = std::min(rows.size(), i + kScanSpan);
        const qint64 low = keyAt(i), high = keyAt(end - 1);
        // Dense spans read the range: 1000 keys between 1 and 3000 give 4000 ≥ 3000, so the table
        // is read through; 1000 keys over 1 to 10000 give 4000 < 10000, so they are looked up.
        if (quint64(end - i) * 4 >= quint64(high - low) + 1) {
            span.reset();
            span.bindInt64(1, low);
            span.bindInt64(2, high);
            if (!merge(span, end))
                return;
            continue;
        }
        if (!lookUp)
            lookUp = std::make_unique<Statement>(
                m_db,
                (from + QStringLiteral("in (%1)").arg(RowWriter::numberedParameters(1, kBlockRows))
                 + order)
                    .toUtf8());
        while (i < end) {
            // A sparse span goes in parts of kBlockRows keys, padding the IN list with nulls as
            // read() does.
            const size_t part = std::min(end, i + size_t(kBlockRows));
            lookUp->reset();
            for (size_t k = 0; k < size_t(kBlockRows); ++k) {
                if (i + k < part)
                    lookUp->bindInt64(int(k) + 1, keyAt(i + k));
                else
                    lookUp->bindNull(int(k) + 1);
            }
            if (!merge(*lookUp, part))
                return;
        }
    }
}

} // namespace db
