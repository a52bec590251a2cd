#pragma once
// The order of a list sorted by its column titles: text by the Chinese
// collation without regard to case (ICU's zh_CN as QCollator sets it up),
// numbers by value, NULL first; rows that compare equal keep the order
// they had. Each key column's value of each row is taken once, the rows in
// any order, and kept as the sort compares it: a text as its collation key
// in one block of bytes, looked at first through its leading eight bytes.
#include "db/ResultSet.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

#include <cstdint>
#include <vector>

namespace db {

class SortKeys {
public:
    // types: the field type of each key's column; rows: storage rows.
    SortKeys(const QList<SortKey> &keys, const std::vector<FieldType> &types, size_t rows);
    ~SortKeys();
    SortKeys(const SortKeys &) = delete;
    SortKeys &operator=(const SortKeys &) = delete;

    // The value of the k-th key of a storage row; a row left unset is NULL.
    void set(size_t k, size_t row, const CellRef &cell);

    // Stable sort of the storage rows of order by the keys.
    void sort(std::vector<int> &order) const;

private:
    struct Column {
        bool ascending = true;
        bool text = false;
        std::vector<std::uint8_t> null; // 1 for NULL
        // Text: the collation key of each row, NUL-ended, in keyBytes.
        std::vector<std::uint64_t> head; // its first eight bytes, big-endian
        std::vector<quint32> start;
        std::vector<std::uint8_t> keyBytes;
        // Otherwise: the kind, the number, the stored text of a text cell.
        std::vector<CellKind> kinds;
        std::vector<double> numbers;
        std::vector<QByteArray> raw;
    };
    static quint32 startOf(const Column &c);
    void setText(Column &c, size_t row, const char *utf8, int size);
    int compare(const Column &c, int a, int b) const;

    std::vector<Column> m_columns;
    std::vector<char16_t> m_utf16; // a text being keyed
    QStringDecoder m_decode;
    std::vector<std::uint8_t> m_emptyKey;
};

} // namespace db
