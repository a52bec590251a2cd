/*
 * Stores query rows as packed byte runs and reads them back as typed values. appendRow,
 * appendNullRow and appendRowOf encode each cell into m_scratch with the put helpers, and
 * commitRow copies that run into the current arena block and records its start in m_rows. Readers
 * reach a cell by calling skipCell from the row start, so column c costs c skips, and then decode
 * it by its tag. value, displayText and displayUtf8 shape the result by the column's FieldType,
 * which comes from fieldsOf or guessUndeclaredTypes. Row pointers and CellRef text into the arena
 * stay valid until clear frees the blocks.
 */
#include "db/ResultSet.h"

#include "core/Convert.h"
#include "db/SortKeys.h"
#include "db/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace db {

namespace {

// A cell starts with a tag: its kind in the low two bits; in the upper six
// a small integer or text length (0..62), or 63 when a varint follows.
constexpr unsigned kSmall = 63;
// Arena blocks are 1 MiB; a row longer than that gets a block of exactly its own size in
// commitRow.
constexpr size_t kBlockSize = 1 << 20;

// Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300 is
// written as 0xAC 0x02.
void putVarint(std::vector<std::uint8_t> &out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

// Reads what putVarint wrote, stopping at the first byte below 0x80, and advances p past it so
// callers continue right after the number.
std::uint64_t getVarint(const std::uint8_t *&p)
{
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = *p++;
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// A NULL is the single tag byte 0, so a row of NULLs is just columnCount() zero bytes, which
// appendNullRow relies on.
void putNull(std::vector<std::uint8_t> &out) { out.push_back(0); }

// Values 0..62 fit in the tag: 5 becomes the one byte 0x15. Anything else takes tag 0xFD and a
// zigzag varint, which maps -1 to 1 and 1 to 2 so small negatives stay short; 63 becomes 0xFD
// 0x7E.
void putInt(std::vector<std::uint8_t> &out, qint64 v)
{
    if (v >= 0 && v < qint64(kSmall)) {
        out.push_back(std::uint8_t(1 | (v << 2)));
        return;
    }
    out.push_back(std::uint8_t(1 | (kSmall << 2)));
    putVarint(out, (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); // zigzag
}

// Tag 2, then the double's eight bytes in host order and unaligned; readers copy them out with
// memcpy rather than casting.
void putFloat(std::vector<std::uint8_t> &out, double v)
{
    out.push_back(2);
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

// Lengths up to 62 sit in the tag ("abc" is 0x0F then its three bytes); longer text gets tag 0xFF
// and a varint length. No terminator is stored.
void putText(std::vector<std::uint8_t> &out, const char *t, size_t len)
{
    if (len < kSmall) {
        out.push_back(std::uint8_t(3 | (len << 2)));
    } else {
        out.push_back(std::uint8_t(3 | (kSmall << 2)));
        putVarint(out, len);
    }
    out.insert(out.end(), reinterpret_cast<const std::uint8_t *>(t),
               reinterpret_cast<const std::uint8_t *>(t) + len);
}

// Returns where the next cell starts, reading only the tag and any varint; every positional lookup
// in the set is built on repeated calls to it.
const std::uint8_t *skipCell(const std::uint8_t *p)
{
    const unsigned tag = *p++;
    const unsigned small = tag >> 2;
    switch (tag & 3) {
    case 0: return p;
    case 1:
        if (small == kSmall)
            getVarint(p);
        return p;
    case 2: return p + 8;
    default: {
        const size_t len = small == kSmall ? size_t(getVarint(p)) : small;
        return p + len;
    }
    }
}

// The cell at p, and where the next one starts.
const std::uint8_t *readCell(const std::uint8_t *p, CellRef &out)
{
    const unsigned tag = *p++;
    const unsigned small = tag >> 2;
    // Reset first so the members a kind does not set read as zero or null.
    out = CellRef();
    switch (tag & 3) {
    case 0: return p;
    case 1: {
        qint64 v = qint64(small);
        if (small == kSmall) {
            const std::uint64_t z = getVarint(p);
            // Undoes putInt's zigzag: z of 1 gives -1, z of 2 gives 1.
            v = qint64(z >> 1) ^ -qint64(z & 1);
        }
        out.kind = CellKind::Int;
        out.integer = v;
        out.number = double(v);
        return p;
    }
    case 2:
        out.kind = CellKind::Float;
        std::memcpy(&out.number, p, 8);
        return p + 8;
    default: {
        const size_t len = small == kSmall ? size_t(getVarint(p)) : small;
        out.kind = CellKind::Text;
        // Points into the row bytes, not NUL-terminated; size bounds the text.
        out.text = reinterpret_cast<const char *>(p);
        out.size = int(len);
        return p + len;
    }
    }
}

// Copies one cell's bytes as they are.
void copyCell(std::vector<std::uint8_t> &out, const std::uint8_t *p)
{
    // The tag and payload up to skipCell's end are copied unchanged, so the cell needs no decoding
    // or re-encoding.
    out.insert(out.end(), p, skipCell(p));
}

// Matches upper-cased prefixes: "integer" gives Integer, "TIMESTAMP" DateTime, "VARCHAR(20)"
// String. A null declaration, as for an expression column, gives String with known false so
// guessUndeclaredTypes can refine it; an unrecognised declaration is String but counts as known.
FieldType typeFromDecl(const char *decl, bool *known)
{
    *known = decl != nullptr;
    if (!decl)
        return FieldType::String;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.startsWith("DATE") || d.startsWith("TIME"))
        return FieldType::DateTime;
    if (d.startsWith("BOOL") || d.startsWith("YESNO") || d.startsWith("BIT"))
        return FieldType::Boolean;
    if (d.startsWith("INT") || d.startsWith("LONG") || d.startsWith("COUNTER")
        || d.startsWith("SMALLINT") || d.startsWith("BIGINT"))
        return FieldType::Integer;
    if (d.startsWith("DOUBLE") || d.startsWith("REAL") || d.startsWith("FLOAT")
        || d.startsWith("NUMERIC") || d.startsWith("DECIMAL") || d.startsWith("CURRENCY"))
        return FieldType::Float;
    return FieldType::String;
}

// "2026-03-05 00:00:00" shows as "2026-03-05".
QString dateDisplay(const QByteArray &stored)
{
    // Exactly 19 bytes ending in a zero time are cut to their date; other text is parsed as a
    // database date and reformatted, or shown as stored when it does not parse.
    if (stored.size() == 19 && stored.endsWith(" 00:00:00"))
        return QString::fromLatin1(stored.left(10));
    if (auto dt = core::parseDbDateTime(QString::fromUtf8(stored)))
        return core::dateTimeToStr(*dt);
    return QString::fromUtf8(stored);
}

// Long-lived arrays that displayUtf8 returns views of for Boolean columns, so those answers need
// no scratch.
const QByteArray kTrue = QByteArrayLiteral("True");
const QByteArray kFalse = QByteArrayLiteral("False");

// Digits of a whole number, as QString::number writes them.
QByteArrayView integerText(qint64 v, QByteArray &scratch)
{
    // The view points into scratch, so it is valid only until scratch is next changed.
    scratch.setNum(v);
    return scratch;
}

} // namespace

// Reads a column of the statement's current row without copying; text pointers follow sqlite's
// rules and last until the statement steps, resets or is finalised. Any storage class other than
// NULL, integer and float, blobs included, is read as text, and the text is fetched before its
// byte count, the order sqlite documents.
CellRef cellOf(sqlite3_stmt *st, int column)
{
    CellRef c;
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: break;
    case SQLITE_INTEGER:
        c.kind = CellKind::Int;
        c.integer = sqlite3_column_int64(st, column);
        c.number = double(c.integer);
        break;
    case SQLITE_FLOAT:
        c.kind = CellKind::Float;
        c.number = sqlite3_column_double(st, column);
        break;
    default:
        c.kind = CellKind::Text;
        c.text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        c.size = sqlite3_column_bytes(st, column);
        break;
    }
    return c;
}

// Origin and table stay empty where sqlite reports no source column, and the declared type goes
// through typeFromDecl.
std::vector<FieldInfo> ResultSet::fieldsOf(const Statement &st)
{
    std::vector<FieldInfo> fields;
    const int n = st.columnCount();
    fields.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st.handle(), c));
        if (const char *origin = sqlite3_column_origin_name(st.handle(), c))
            f.origin = QString::fromUtf8(origin);
        if (const char *table = sqlite3_column_table_name(st.handle(), c))
            f.table = QString::fromUtf8(table);
        f.type = typeFromDecl(sqlite3_column_decltype(st.handle(), c), &f.typeKnown);
        fields.push_back(std::move(f));
    }
    return fields;
}

void ResultSet::setFields(std::vector<FieldInfo> fields)
{
    // Old rows are dropped before the fields change, since rows are decoded by column count and
    // would no longer match.
    clear();
    m_fields = std::move(fields);
}

// Linear and case-insensitive; with duplicate names the first one wins.
int ResultSet::fieldIndex(const QString &name) const
{
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_fields[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// Only fields with typeKnown false change: the first non-NULL cell down the column decides (Int to
// Integer, Float to Float, Text to String). A column that is all NULL keeps its type, and
// typeKnown stays false.
void ResultSet::guessUndeclaredTypes()
{
    for (int c = 0; c < columnCount(); ++c) {
        FieldInfo &f = m_fields[size_t(c)];
        if (f.typeKnown)
            continue;
        for (int r = 0; r < rowCount(); ++r) {
            const CellKind k = kind(r, c);
            if (k == CellKind::Null)
                continue;
            f.type = k == CellKind::Int     ? FieldType::Integer
                     : k == CellKind::Float ? FieldType::Float
                                            : FieldType::String;
            break;
        }
    }
}

// If the run does not fit, a new block of max(1 MiB, n) bytes starts and the old block's free tail
// is abandoned; a 10-byte row with 4 bytes free opens a new block. m_bytes counts whole blocks,
// not bytes used.
void ResultSet::commitRow(const std::vector<std::uint8_t> &bytes)
{
    const size_t n = bytes.size();
    if (n > m_blockFree) {
        const size_t size = std::max(kBlockSize, n);
        m_blocks.emplace_back(new std::uint8_t[size]);
        m_blockPos = m_blocks.back().get();
        m_blockFree = size;
        m_bytes += size;
    }
    std::memcpy(m_blockPos, bytes.data(), n);
    m_rows.push_back(m_blockPos);
    m_blockPos += n;
    m_blockFree -= n;
}

void ResultSet::appendRow(const Statement &st)
{
    sqlite3_stmt *s = st.handle();
    // m_scratch is reused across rows, so appending allocates only when a row is longer than any
    // before it.
    m_scratch.clear();
    const int n = columnCount();
    for (int c = 0; c < n; ++c) {
        // Cells are encoded by sqlite's storage class, not by the declared FieldType; conversion
        // to the field's type happens on read, in value.
        switch (sqlite3_column_type(s, c)) {
        case SQLITE_NULL: putNull(m_scratch); break;
        case SQLITE_INTEGER: putInt(m_scratch, sqlite3_column_int64(s, c)); break;
        case SQLITE_FLOAT: putFloat(m_scratch, sqlite3_column_double(s, c)); break;
        default: {
            const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            putText(m_scratch, t, size_t(sqlite3_column_bytes(s, c)));
            break;
        }
        }
    }
    commitRow(m_scratch);
}

void ResultSet::appendNullRow()
{
    m_scratch.assign(size_t(columnCount()), 0);
    commitRow(m_scratch);
}

void ResultSet::appendRowOf(const ResultSet &other, int row, int fromColumn)
{
    m_scratch.clear();
    // at() throws for a bad row. The source row must hold at least fromColumn + columnCount()
    // cells: fromColumn 2 with a three-column target skips two cells and copies source cells 2, 3
    // and 4 as raw bytes.
    const std::uint8_t *p = other.m_rows.at(size_t(row));
    for (int c = 0; c < fromColumn; ++c)
        p = skipCell(p);
    for (int c = 0; c < columnCount(); ++c) {
        const std::uint8_t *next = skipCell(p);
        m_scratch.insert(m_scratch.end(), p, next);
        p = next;
    }
    commitRow(m_scratch);
}

void ResultSet::removeLastRow()
{
    // Only the row pointer goes; its bytes stay in the arena and in bytesUsed until clear.
    if (!m_rows.empty())
        m_rows.pop_back();
}

void ResultSet::clear()
{
    // shrink_to_fit also releases the pointer array, so bytesUsed returns to 0; any CellRef or
    // text pointer taken from these rows dangles after this.
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blockFree = 0;
    m_blockPos = nullptr;
    m_bytes = 0;
}

// Whole arena blocks plus the capacity of the row pointer array; m_scratch and the fields are not
// counted.
size_t ResultSet::bytesUsed() const { return m_bytes + m_rows.capacity() * sizeof(void *); }

const std::uint8_t *ResultSet::cell(int row, int column) const
{
    // Every reader built on cell gets this bounds check and throws DbError instead of reading past
    // the rows.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        throw DbError(QStringLiteral("Row or column out of range"));
    const std::uint8_t *p = m_rows[size_t(row)];
    for (int c = 0; c < column; ++c)
        p = skipCell(p);
    return p;
}

// The tag's low two bits are the CellKind values in order: 0 Null, 1 Int, 2 Float, 3 Text.
CellKind ResultSet::kind(int row, int column) const { return CellKind(*cell(row, column) & 3); }

qint64 ResultSet::integer(int row, int column) const
{
    const std::uint8_t *p = cell(row, column);
    const unsigned tag = *p++;
    // Non-Int cells, Float included, give 0; no conversion is made.
    if ((tag & 3) != 1)
        return 0;
    if ((tag >> 2) != kSmall)
        return qint64(tag >> 2);
    const std::uint64_t z = getVarint(p);
    return qint64(z >> 1) ^ -qint64(z & 1);
}

double ResultSet::number(int row, int column) const
{
    const std::uint8_t *p = cell(row, column);
    switch (*p & 3) {
    // Int cells go through integer, which walks to the cell a second time.
    case 1: return double(integer(row, column));
    case 2: {
        double v;
        std::memcpy(&v, p + 1, 8);
        return v;
    }
    default: return 0;
    }
}

QByteArray ResultSet::text(int row, int column) const
{
    const std::uint8_t *p = cell(row, column);
    const unsigned tag = *p++;
    // Non-Text cells give an empty array; the bytes are copied, so the result outlives later
    // changes to the set.
    if ((tag & 3) != 3)
        return QByteArray();
    const size_t len = (tag >> 2) == kSmall ? size_t(getVarint(p)) : size_t(tag >> 2);
    return QByteArray(reinterpret_cast<const char *>(p), qsizetype(len));
}

QVariant ResultSet::value(int row, int column) const
{
    // Combines the stored kind with the field's type: Float 2.5 in an Integer column gives qint64
    // 3 by llround, Int 1 in a Boolean column gives true, and parseable text in a DateTime column
    // gives a date-time.
    const CellKind k = kind(row, column);
    if (k == CellKind::Null)
        return QVariant();
    const FieldType ft = m_fields[size_t(column)].type;
    switch (ft) {
    case FieldType::Integer:
        if (k == CellKind::Int)
            return QVariant(integer(row, column));
        if (k == CellKind::Float)
            return QVariant(qint64(std::llround(number(row, column))));
        // A cell the field type does not take, such as text in an Integer column, falls through to
        // be returned by its stored kind below.
        break;
    case FieldType::Float:
        if (k != CellKind::Text)
            return QVariant(number(row, column));
        break;
    case FieldType::Boolean:
        if (k != CellKind::Text)
            return QVariant(number(row, column) != 0);
        break;
    case FieldType::DateTime:
        if (k == CellKind::Text) {
            if (auto dt = core::parseDbDateTime(QString::fromUtf8(text(row, column))))
                return QVariant(*dt);
        }
        break;
    case FieldType::String: break;
    }
    // String columns give numbers as text; other columns give them as numbers, so Int 7 in a
    // DateTime column is qint64 7.
    if (k == CellKind::Int)
        return ft == FieldType::String ? QVariant(QString::number(integer(row, column)))
                                       : QVariant(integer(row, column));
    if (k == CellKind::Float)
        return ft == FieldType::String ? QVariant(core::floatToStr(number(row, column)))
                                       : QVariant(number(row, column));
    return QVariant(QString::fromUtf8(text(row, column)));
}

QString ResultSet::displayText(int row, int column) const
{
    // Boolean columns show any nonzero number as True, DateTime text loses a midnight time through
    // dateDisplay, and NULL is an empty string.
    const CellKind k = kind(row, column);
    switch (k) {
    case CellKind::Null: return QString();
    case CellKind::Int:
    case CellKind::Float:
        if (m_fields[size_t(column)].type == FieldType::Boolean)
            return number(row, column) != 0 ? QStringLiteral("True") : QStringLiteral("False");
        return k == CellKind::Int ? QString::number(integer(row, column))
                                  : core::floatToStr(number(row, column));
    case CellKind::Text:
        if (m_fields[size_t(column)].type == FieldType::DateTime)
            return dateDisplay(text(row, column));
        return QString::fromUtf8(text(row, column));
    }
    return QString();
}

QByteArrayView ResultSet::displayUtf8(const CellRef &cell, FieldType type, QByteArray &scratch)
{
    // Gives the same text as displayText without building a QString where it can. The view points
    // into kTrue or kFalse, scratch, or the cell's own bytes, so the caller must keep scratch and
    // the cell's source alive while using it.
    switch (cell.kind) {
    case CellKind::Null: return QByteArrayView();
    case CellKind::Int:
        if (type == FieldType::Boolean)
            return cell.integer != 0 ? kTrue : kFalse;
        return integerText(cell.integer, scratch);
    case CellKind::Float: {
        const double v = cell.number;
        if (type == FieldType::Boolean)
            return v != 0 ? kTrue : kFalse;
        // A whole number below 1e15 shows its digits alone (not -0).
        if (v == std::floor(v) && std::fabs(v) < 1e15 && !(v == 0 && std::signbit(v)))
            return integerText(qint64(v), scratch);
        // Fractions, -0.0, magnitudes of 1e15 or more, NaN and infinities reach floatToStr; 3.0
        // was already written as "3" above.
        scratch = core::floatToStr(v).toUtf8();
        return scratch;
    }
    case CellKind::Text: break;
    }
    const QByteArrayView stored(cell.text, cell.size);
    if (type == FieldType::DateTime) {
        // dateDisplay reads these ten bytes as Latin-1, so plain ASCII can be returned as is, but
        // a byte of 0x80 or more must be converted to UTF-8 to give the same text.
        if (stored.size() == 19 && stored.endsWith(" 00:00:00")) {
            const QByteArrayView day = stored.first(10);
            for (char c : day)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    scratch = QString::fromLatin1(day).toUtf8();
                    return scratch;
                }
            return day;
        }
        if (auto dt = core::parseDbDateTime(QString::fromUtf8(stored))) {
            scratch = core::dateTimeToStr(*dt).toUtf8();
            return scratch;
        }
    }
    // What a QString of it gives back: text that is not UTF-8 as read.
    if (!stored.isValidUtf8()) {
        scratch = QString::fromUtf8(stored).toUtf8();
        return scratch;
    }
    return stored;
}

void ResultSet::cells(int row, CellRef *out) const
{
    // One readCell pass instead of a skipCell walk per column; out must hold columnCount()
    // entries, and their text points into the arena.
    const std::uint8_t *p = m_rows.at(size_t(row));
    for (int c = 0; c < columnCount(); ++c)
        p = readCell(p, out[c]);
}

void ResultSet::setCell(int row, int column, const QVariant &v)
{
    // The row is rebuilt whole. Other cells are copied as bytes, and the edited one is encoded by
    // the field's type rather than the variant's, so a text QVariant in an Integer column is
    // stored as its toLongLong result.
    const FieldType type = m_fields.at(size_t(column)).type;
    std::vector<std::uint8_t> bytes;
    const std::uint8_t *p = cell(row, 0);
    for (int c = 0; c < columnCount(); ++c) {
        if (c != column) {
            copyCell(bytes, p);
        } else if (!v.isValid() || v.isNull()) {
            putNull(bytes);
        } else {
            switch (type) {
            case FieldType::Boolean: putInt(bytes, v.toBool() ? 1 : 0); break;
            case FieldType::Integer: putInt(bytes, v.toLongLong()); break;
            case FieldType::Float: putFloat(bytes, v.toDouble()); break;
            case FieldType::DateTime: {
                // A QDate is written with dbDateText; anything else goes through toDateTime and
                // dbDateTimeText.
                const QByteArray t =
                    (v.metaType().id() == QMetaType::QDate ? core::dbDateText(v.toDate())
                                                           : core::dbDateTimeText(v.toDateTime()))
                        .toUtf8();
                putText(bytes, t.constData(), size_t(t.size()));
                break;
            }
            case FieldType::String: {
                const QByteArray t = v.toString().toUtf8();
                putText(bytes, t.constData(), size_t(t.size()));
                break;
            }
            }
        }
        p = skipCell(p);
    }
    // A cell of the same size (a tick) is written in place; otherwise the
    // row moves and its old bytes stay in the arena: such edits are few.
    const std::uint8_t *old = m_rows[size_t(row)];
    const std::uint8_t *end = old;
    for (int c = 0; c < columnCount(); ++c)
        end = skipCell(end);
    // A Boolean going from 0 to 1 keeps its one byte and is overwritten where it is, so pointers
    // already taken into this row see the new value.
    if (size_t(end - old) == bytes.size()) {
        std::memcpy(const_cast<std::uint8_t *>(old), bytes.data(), bytes.size());
        return;
    }
    // commitRow appends the new row's pointer at the end; moving it into the old slot and popping
    // keeps every row's index.
    commitRow(bytes);
    m_rows[size_t(row)] = m_rows.back();
    m_rows.pop_back();
}

void ResultSet::sortRows(std::vector<int> &rows, const QList<SortKey> &keys) const
{
    // With fewer than two rows or no keys, rows is left as given.
    if (rows.size() < 2 || keys.isEmpty())
        return;
    std::vector<FieldType> types;
    for (const SortKey &k : keys)
        types.push_back(m_fields.at(size_t(k.column)).type);
    // SortKeys is sized for every storage row, and each key's cell is set for every row even when
    // rows lists only some; order.sort then reorders the indices in rows.
    SortKeys order(keys, types, size_t(rowCount()));
    std::vector<CellRef> cells(static_cast<size_t>(columnCount()));
    for (int r = 0; r < rowCount(); ++r) {
        this->cells(r, cells.data());
        for (int k = 0; k < keys.size(); ++k)
            order.set(size_t(k), size_t(r), cells[size_t(keys[k].column)]);
    }
    order.sort(rows);
}

// Whitespace-only text counts as empty. From text, Boolean is true when the trimmed upper-cased
// text starts with T or Y or is "1", so "yes" gives true and "0" gives false; numbers go through
// core::strToInt and strToFloat.
QVariant normaliseValue(const QVariant &v, FieldType type)
{
    // An emptied cell stores the empty value of its column, never NULL.
    const bool isText = v.metaType().id() == QMetaType::QString;
    const bool empty = !v.isValid() || v.isNull() || (isText && v.toString().trimmed().isEmpty());
    switch (type) {
    case FieldType::Boolean:
        if (empty)
            return QVariant(false);
        if (isText) {
            const QString s = v.toString().trimmed().toUpper();
            return QVariant(s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'))
                            || s == QLatin1String("1"));
        }
        return QVariant(v.toBool());
    case FieldType::Integer:
        if (empty)
            return QVariant(qint64(0));
        return QVariant(isText ? core::strToInt(v.toString()) : v.toLongLong());
    case FieldType::Float:
        if (empty)
            return QVariant(0.0);
        return QVariant(isText ? core::strToFloat(v.toString()) : v.toDouble());
    case FieldType::DateTime:
        // An empty date throws DbError instead of giving a value.
        if (empty)
            throw DbError(QStringLiteral("日期格式不对！"));
        if (isText)
            return QVariant(core::strToDateTime(v.toString()));
        if (v.metaType().id() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        return QVariant(v.toDateTime());
    case FieldType::String:
        // Empty text keeps its own text, whitespace included; only an invalid or null non-text
        // value becomes "".
        return QVariant(empty && !isText ? QString(QLatin1String("")) : v.toString());
    }
    return v;
}

} // namespace db
