#pragma once
// The rows of a result, held compactly: each row is one run of bytes in a
// shared arena (a tag per cell, numbers as varints, text as UTF-8), so a
// row of sixty mostly short columns costs little more than its text. A
// plain value: no signals, no connection.
#include "db/DbError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {

class Statement;

enum class FieldType { String, Integer, Float, DateTime, Boolean };

struct FieldInfo {
    QString name;
    QString origin; // the table column behind it; empty for expressions
    QString table;
    FieldType type = FieldType::String;
    bool typeKnown = false; // declared by the table, not guessed
};

// The kind of value a cell holds.
enum class CellKind : std::uint8_t { Null, Int, Float, Text };

struct SortKey {
    int column;
    bool ascending;
};

// One cell as read, without a copy: its text stays where it was read
// (held rows, or a statement's current row) for as long as that does.
struct CellRef {
    CellKind kind = CellKind::Null;
    qint64 integer = 0;         // Int cells
    double number = 0;          // Int and Float cells
    const char *text = nullptr; // Text cells, UTF-8 as stored
    int size = 0;
};

// A column of a statement's current row.
CellRef cellOf(sqlite3_stmt *st, int column);

class ResultSet {
public:
    ResultSet() = default;
    ResultSet(ResultSet &&) noexcept = default;
    ResultSet &operator=(ResultSet &&) noexcept = default;

    // The fields of a prepared statement.
    static std::vector<FieldInfo> fieldsOf(const Statement &st);

    void setFields(std::vector<FieldInfo> fields);
    const std::vector<FieldInfo> &fields() const { return m_fields; }
    int columnCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // -1 when missing
    // Fields without a declared type take the kind of their first value.
    void guessUndeclaredTypes();

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    // Appends the statement's current row.
    void appendRow(const Statement &st);
    // Appends a row of NULLs.
    void appendNullRow();
    // Appends a copy of another set's row, from its cell fromColumn on (the
    // columns that follow must be this set's).
    void appendRowOf(const ResultSet &other, int row, int fromColumn = 0);
    void removeLastRow();
    void clear(); // rows only; the fields stay

    CellKind kind(int row, int column) const;
    bool isNull(int row, int column) const { return kind(row, column) == CellKind::Null; }
    qint64 integer(int row, int column) const;  // Int cells; others 0
    double number(int row, int column) const;   // Int and Float cells; others 0
    QByteArray text(int row, int column) const; // Text cells as stored

    // Typed by the field: NULL is an invalid QVariant.
    QVariant value(int row, int column) const;
    // As a list shows it: NULL "", dates without a midnight time, yes/no as
    // True/False.
    QString displayText(int row, int column) const;
    // The same text in UTF-8, for a cell of a field of this type: the
    // cell's own text where it shows as stored, else written into scratch.
    static QByteArrayView displayUtf8(const CellRef &cell, FieldType type, QByteArray &scratch);

    // Every cell of a row, in one walk: out holds columnCount() cells.
    void cells(int row, CellRef *out) const;

    // Replaces one cell; the value is already of the field's kind.
    void setCell(int row, int column, const QVariant &value);

    // Stable sort of storage rows by the keys (text by the Chinese
    // collation, case-blind; NULL first).
    void sortRows(std::vector<int> &rows, const QList<SortKey> &keys) const;

    // Bytes held by the rows, for the tests and the benchmarks.
    size_t bytesUsed() const;

private:
    const std::uint8_t *cell(int row, int column) const;
    void commitRow(const std::vector<std::uint8_t> &bytes);

    std::vector<FieldInfo> m_fields;
    std::vector<const std::uint8_t *> m_rows;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    size_t m_blockFree = 0;
    std::uint8_t *m_blockPos = nullptr;
    size_t m_bytes = 0;
    std::vector<std::uint8_t> m_scratch;
};

// Converts a value to what a column of the type takes, so that a table and
// a held row agree. Empty or NULL gives the column's empty value ("", 0,
// False); an empty date is refused.
QVariant normaliseValue(const QVariant &v, FieldType type);

} // namespace db
