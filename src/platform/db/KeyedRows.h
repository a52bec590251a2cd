#pragma once
// The rows of a big result kept as keys: a row is read from its table by its
// key when it is first needed, a block of neighbouring positions at a time,
// and a few blocks are kept.
#include "db/ResultSet.h"

#include <memory>
#include <vector>

struct sqlite3;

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

    // The given columns of every storage row, in storage order, for sorting.
    ResultSet columnsOfAll(const std::vector<int> &columns);

private:
    struct Block {
        int index;
        quint64 used;
        ResultSet rows;
    };
    // Reads the rows of the keys, in the keys' order; a key no longer in
    // the table gives a row of NULLs.
    ResultSet read(const std::vector<qint64> &wanted, const std::vector<int> &columns);

    sqlite3 *m_db;
    QString m_table;
    std::vector<FieldInfo> m_fields;
    int m_keyColumn;
    std::vector<Block> m_blocks;
    quint64 m_clock = 0;
};

} // namespace db
