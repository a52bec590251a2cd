#pragma once
// The shared query: a statement built line by line with named parameters,
// opened into a whole in-memory result (row count known, sortable) or
// executed. Edits made through a grid are written to the table at once,
// keyed by iid.
#include "db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct sqlite3_stmt;

namespace db {

enum class FieldType { String, Integer, Float, DateTime, Boolean };

class Query;

// A column of the current row.
class Field {
public:
    Field(const Query *q, int column) : m_q(q), m_col(column) {}
    QString name() const;
    FieldType type() const;
    bool isNull() const;
    QVariant value() const;     // typed; null QVariant for NULL
    QString asString() const;   // NULL reads as ""
    qint64 asInteger() const;   // NULL reads as 0
    double asFloat() const;     // NULL reads as 0
    QDateTime asDateTime() const; // NULL reads as an invalid date-time
    bool asBoolean() const;     // NULL reads as false

private:
    friend class Query;
    const Query *m_q;
    int m_col;
};

// A named parameter of the statement.
class Param {
public:
    Param(Query *q, QString name) : m_q(q), m_name(std::move(name)) {}
    Param &operator=(const QVariant &v);
    void setValue(const QVariant &v) { *this = v; }
    void setAsString(const QString &v) { *this = QVariant(v); }
    void setAsInteger(qint64 v) { *this = QVariant(v); }
    void setAsFloat(double v) { *this = QVariant(v); }
    void setAsDateTime(const QDateTime &v) { *this = QVariant(v); }
    void setAsDate(const QDate &v) { *this = QVariant(v); }
    void setAsBoolean(bool v) { *this = QVariant(v); }

private:
    Query *m_q;
    QString m_name;
};

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(Connection *connection, QObject *parent = nullptr);
    ~Query() override;

    // The statement text, a list of lines.
    class Lines {
    public:
        void clear();
        void add(const QString &line);
        int count() const { return int(m_lines.size()); }
        const QStringList &lines() const { return m_lines; }
        QString text() const;

    private:
        friend class Query;
        QStringList m_lines;
        Query *m_q = nullptr;
    };
    Lines &sql() { return m_sql; }
    const Lines &sql() const { return m_sql; }

    // Throws when the statement so far names no such parameter.
    Param paramByName(const QString &name);
    QVariant paramValue(const QString &name) const;

    void open();      // runs the statement and fetches the whole result
    void execSQL();   // runs a statement that returns no rows
    void close();
    void reopen();    // close and open again with the same statement and values
    bool isOpen() const { return m_open; }
    int rowsAffected() const { return m_rowsAffected; }

    // Cursor; positions count from 0 in the current order.
    int recordCount() const { return int(m_order.size()); }
    bool isEmpty() const { return m_order.empty(); }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    int recNo() const { return isEmpty() ? 0 : m_pos + 1; }
    void setRecNo(int n) { setCurrentRow(n - 1); }
    int currentRow() const { return isEmpty() ? -1 : m_pos; }
    void setCurrentRow(int pos);
    // Moves to the first row whose field equals value; false leaves the
    // cursor where it was.
    bool locate(const QString &field, const QVariant &value);

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int column) const { return m_fields.at(size_t(column)).name; }
    FieldType fieldType(int column) const { return m_fields.at(size_t(column)).type; }
    int fieldIndex(const QString &name) const; // -1 when missing
    Field fieldByName(const QString &name) const; // throws when missing
    Field field(int column) const { return Field(this, column); }

    // Any row, for models and walks.
    bool isNull(int pos, int column) const;
    QVariant value(int pos, int column) const;
    QString asString(int pos, int column) const;
    QString displayText(int pos, int column) const { return asString(pos, column); }

    // Edits, written to the table at once by iid.
    QString tableName() const { return m_table; }
    void setValue(int pos, int column, const QVariant &v);
    void deleteRow(int pos);
    // Inserts a row with the given columns and appends it to the result.
    int appendRow(const QVariantHash &values);

    struct SortKey {
        int column;
        bool ascending;
    };
    // Reorders the result in memory; the current record stays current.
    void sortBy(const QList<SortKey> &keys);
    QList<SortKey> sortKeys() const { return m_sortKeys; }

signals:
    void opened();
    void closed();
    void currentChanged(int pos);
    void rowChanged(int pos);
    void rowsReordered();
    void rowInserted(int pos);
    void rowRemoved(int pos);

private:
    friend class Field;
    friend class Param;
    friend class Connection;

    struct FieldInfo {
        QString name;
        QString origin; // column of the table
        FieldType type;
        bool typeKnown;
    };
    // A cell: offset into the arena and length with a 3-bit type tag.
    struct Cell {
        quint32 off;
        quint32 lenType;
    };
    enum CellType : quint32 { CNull = 0, CInt = 1, CFloat = 2, CText = 3 };

    void setParam(const QString &name, const QVariant &v);
    void linesChanged();
    sqlite3_stmt *prepare();
    void bindParams(sqlite3_stmt *st);
    void fetch(sqlite3_stmt *st);
    void storeCell(Cell &c, sqlite3_stmt *st, int col);
    void storeValue(Cell &c, const QVariant &v, FieldType type);
    const Cell &cell(int pos, int column) const;
    CellType cellType(const Cell &c) const { return CellType(c.lenType & 7u); }
    QByteArray cellBytes(const Cell &c) const;
    qint64 cellInt(const Cell &c) const;
    double cellFloat(const Cell &c) const;
    void moveTo(int pos);
    qint64 keyOf(int pos) const;
    [[noreturn]] void fail(const QString &what) const;

    Connection *m_conn;
    Lines m_sql;
    QStringList m_paramNames; // lower case, as found in the statement
    QHash<QString, QVariant> m_params; // lower-case name -> value

    bool m_open = false;
    int m_rowsAffected = 0;
    QString m_table;
    std::vector<FieldInfo> m_fields;
    int m_cols = 0;
    std::vector<Cell> m_cells;  // storage rows x columns
    QByteArray m_arena;
    std::vector<int> m_order;   // position -> storage row
    int m_pos = 0;
    bool m_eof = true;
    bool m_bof = true;
    QList<SortKey> m_sortKeys;
};

} // namespace db
