#pragma once
// The rows of a big result kept as keys: a row is read from its table by its
// key when it is first needed, a block of neighbouring positions at a time,
// and a few blocks are kept.
#include "db/ResultSet.h"

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Statement;

class KeyedRows {
public:
    KeyedRows(sqlite3 *db, QString table, const std::vector<FieldInfo> &fields, int keyColumn);
    ~KeyedRows();

    static constexpr int kBlockRows = 256;

    std::vector<qint64> keys; // storage row -> key
    int keyColumn() const { return m_keyColumn; }

    // The rows of the block of positions holding pos, in position order;
    // *row is pos's row in it.
    const ResultSet &rowsAt(int pos, const std::vector<int> &order, int *row);
    // Forget what was read (rows moved, were added or removed).
    void forget() { m_blocks.clear(); }
    // Forget the blocks of positions from pos on (rows came after pos).
    void forgetFrom(int pos);
    // Keeps a held copy of a row in step with an edit written to the table.
    void setCell(int pos, int column, const QVariant &value);

    // Reads the given columns of rows of the list in one pass of its table.
    // rows: storage rows in rising order of their keys. For each, in that
    // order, each(i, st) is called with st on the table's row of rows[i]'s
    // key (its column c + 1 holding columns[c]), or null when the table has
    // no row of that key (a new row not posted has none); each returns
    // false to stop. Where the keys lie close together their span of the
    // table is read through; where they lie far apart they are looked up.
    using ScanRow = std::function<bool(size_t i, sqlite3_stmt *st)>;
    void scan(const std::vector<int> &rows, const std::vector<int> &columns, const ScanRow &each);

    // Reads the rows of the keys, in the keys' order; a key no longer in
    // the table gives a row of NULLs.
    ResultSet read(const std::vector<qint64> &wanted, const std::vector<int> &columns);

private:
    struct Block {
        int index;
        quint64 used;
        ResultSet rows;
    };
    sqlite3 *m_db;
    QString m_table;
    std::vector<FieldInfo> m_fields;
    int m_keyColumn;
    std::vector<Block> m_blocks;
    quint64 m_clock = 0;
};

} // namespace db
