#pragma once
// The shared query: a statement built line by line with named parameters,
// opened into a whole result (row count known, sortable) or executed.
// Edits made through a grid are written to the table at once, keyed by iid.
//
// A result is held in full while it is small. A big result of one table's
// columns keeps only the keys of its rows and reads rows on demand, in
// blocks, by key; the current row, sorting, finding and edits work alike.
//
// A query that reads ahead shows the first rows of a big result at once
// and reads the rest between events (see setReadsAhead).
#include "db/Connection.h"
#include "db/ResultSet.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class Query;
class KeyedRows;

// A column of the current row.
class Field {
public:
    Field(const Query *q, int column) : m_q(q), m_col(column) {}
    QString name() const;
    FieldType type() const;
    bool isNull() const;
    QVariant value() const;       // typed; null QVariant for NULL
    QString asString() const;     // NULL reads as ""
    qint64 asInteger() const;     // NULL reads as 0
    double asFloat() const;       // NULL reads as 0
    QDateTime asDateTime() const; // NULL reads as an invalid date-time
    bool asBoolean() const;       // NULL reads as false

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
    void setAsString(const QString &v) { *this = QVariant(v); }
    void setAsInteger(qint64 v) { *this = QVariant(v); }
    void setAsDateTime(const QDateTime &v) { *this = QVariant(v); }
    void setAsDate(const QDate &v) { *this = QVariant(v); }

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

    void open();    // runs the statement and fetches the whole result
    void execSQL(); // runs a statement that returns no rows
    void close();
    void reopen(); // close and open again with the same statement and values
    bool isOpen() const { return m_open; }
    int rowsAffected() const { return m_rowsAffected; }

    // Cursor; positions count from 0 in the current order. The count is
    // that of the whole result: a result still reading is read whole first.
    int recordCount() const;
    bool isEmpty() const { return m_order.empty(); }
    bool eof() const { return m_eof; }
    void first();
    void next();
    void last();
    int recNo() const { return isEmpty() ? 0 : m_pos + 1; }
    int currentRow() const { return isEmpty() ? -1 : m_pos; }
    void setCurrentRow(int pos);
    // Moves to the first row whose field equals value; false leaves the
    // cursor where it was.
    bool locate(const QString &field, const QVariant &value);

    // Reading ahead (off until set): a result that does not end within its
    // first screen of rows opens with those, and the rest is read between
    // events, the count of rows read growing as they come (rowsAdded).
    // Whatever needs the whole result reads the rest first, with the wait
    // window's progress when that takes long: the count, the last row,
    // positions not read yet, locate past the rows read, sorting, every
    // edit, and any statement that writes a table the result reads. Closing
    // or reopening stops the reading. The result is the statement's at the
    // moment it opened, as a whole read would have given it.
    void setReadsAhead(bool on) { m_readsAhead = on; }
    bool readsAhead() const { return m_readsAhead; }
    // Every row of the open result has been read.
    bool isComplete() const { return !m_reading; }
    // The rows read so far: what a view shows while the rest comes.
    int rowsRead() const { return int(m_order.size()); }
    // Reads the rest of the result now.
    void readAll() const;

    // Plan choice for a range over an indexed column of the list's table
    // (a date): when the values bound as the range's bounds cover more than
    // a third of the column's span in the table, the statement runs with
    // the column kept out of its index, so that a statement ordered by the
    // key reads in key order and its first rows come at once, instead of
    // the engine sorting every row of the range before the first one. The
    // statement's text, rows and order stay as they are.
    void setWideRangeColumn(const QString &table, const QString &column);
    // The text the statement runs as with its values bound now.
    QString plannedText();

    // Text searching over the listed rows, in one pass of the table.
    struct TextSearch {
        QString text; // not empty
        bool caseSensitive = false;
        bool wholeCell = false; // else any part of the text
    };
    struct Hit {
        int pos;        // position in the current order
        quint64 fields; // bit i: the i-th of the fields searched matched
    };
    // The rows whose text as a list shows it (asString) matches in one of
    // the fields (at most 62), ordered by position. Text columns are
    // matched in the database, other fields as they show. Stops early,
    // giving what it found so far and *stopped set, when the wait window's
    // cancel is used.
    std::vector<Hit> findText(const std::vector<int> &fields, const TextSearch &search,
                              bool *stopped = nullptr);

    // Every row of the whole result in the current order, with the texts
    // of the given fields as asString gives them (UTF-8, valid during the
    // call; a field of -1 is empty): row(pos, texts) for each position,
    // until it returns false. Rows kept as keys are read in one pass of
    // the table where the list is in key order, else by key.
    using TextRow = std::function<bool(int pos, const QByteArrayView *texts)>;
    void readTexts(const std::vector<int> &fields, const TextRow &row) const;

    // A closed query has no fields.
    int fieldCount() const { return m_open ? m_rows.columnCount() : 0; }
    QString fieldName(int column) const { return m_rows.fields().at(size_t(column)).name; }
    FieldType fieldType(int column) const { return m_rows.fields().at(size_t(column)).type; }
    int fieldIndex(const QString &name) const { return m_open ? m_rows.fieldIndex(name) : -1; }
    Field fieldByName(const QString &name) const; // throws when missing
    Field field(int column) const { return Field(this, column); }

    // Any row, for models and walks.
    bool isNull(int pos, int column) const;
    QVariant value(int pos, int column) const;
    QString asString(int pos, int column) const;

    // Edits, written to the table at once by iid.
    void setValue(int pos, int column, const QVariant &v);
    // One value into a column of every listed row, many keys to a
    // statement; run it inside a transaction to make it all-or-nothing.
    void setColumn(int column, const QVariant &v);
    void deleteRow(int pos);
    // With values: inserts a row with them and appends it to the result.
    // Without: appends a new, empty row that reaches the table only when a
    // value is set in it, and is dropped when the cursor leaves it first.
    int appendRow(const QVariantHash &values);
    bool isInserting() const { return m_pending; }
    // Values by table column for the columns a new row leaves unset, asked
    // for when the row is posted, in one transaction with its insert (they
    // may read the table, as a next number does). What was typed wins.
    using NewRowValues = std::function<QVariantHash()>;
    void setNewRowValues(NewRowValues values) { m_newRowValues = std::move(values); }

    using SortKey = db::SortKey;
    // Reorders the result in memory; the current record stays current. A
    // result kept as keys reads the key columns in one pass of its table.
    void sortBy(const QList<SortKey> &keys);
    QList<SortKey> sortKeys() const { return m_sortKeys; }

    // Whether the rows are read on demand (a big result).
    bool isKeyed() const { return m_keyed != nullptr; }
    // Bytes of rows a result may hold in full before it keeps keys only.
    static void setFullResultBudget(size_t bytes);

signals:
    void opened();
    void closed();
    void currentChanged(int pos);
    void rowChanged(int pos);
    void rowsChanged(); // every row may have changed
    void rowsReordered();
    void rowInserted(int pos);
    void rowRemoved(int pos);
    // The rows read have grown to count (reading ahead).
    void rowsAdded(int count);
    // Reading ahead between events failed: the list is closed, and message
    // is the error's text for whoever owns the list to show.
    void readFailed(const QString &message);

protected:
    void timerEvent(QTimerEvent *e) override;

private:
    friend class Field;
    friend class Param;
    friend class Connection;

    void setParam(const QString &name, const QVariant &v);
    void linesChanged();
    // The statement of the text (the current one by default), prepared
    // once and bound anew.
    Statement &prepare();
    Statement &prepare(const QString &text);
    void releaseStatement();
    bool canKeepKeysOnly() const;
    void keepKeysOnly();
    // Reads rows of the running statement into the result: to its end, or
    // until maxRows rows or maxMs have passed (0: no limit). True when the
    // statement has ended.
    bool readRows(Statement &st, int maxRows, int maxMs);
    // Positions for the rows read since the last call.
    void extendOrder();
    void readRest();
    void readSlice();
    void finishReading();
    void stopReading();
    // Reads the rest when pos lies past the rows read.
    void needPosition(int pos) const;
    // Before an edit: the whole result, and no reading of the table under way.
    void beforeEdit();
    bool columnIndexed(const QString &table, const QString &column);
    void clearResult();
    // The held rows and the row in them of a position.
    const ResultSet &rowAt(int pos, int *row) const;
    qint64 keyOf(int pos) const;
    void moveTo(int pos);
    void dropPendingRow();
    // Removes the last row held (keyed or not), not its place in the order.
    void removeLastStoredRow();
    // Posts the new row with these values (column -> value, normalised).
    void postPendingRow(const QHash<int, QVariant> &values);
    void afterRollback();
    // Storage rows in rising order of their keys (rows kept as keys).
    std::vector<int> inKeyOrder(const std::vector<int> &rows) const;

    Connection *m_conn;
    Lines m_sql;
    std::unique_ptr<Statement> m_prepared;
    QString m_preparedText;
    Connection::Access m_access;       // of the prepared statement
    QStringList m_paramNames;          // lower case, as found in the statement
    QHash<QString, QVariant> m_params; // lower-case name -> value

    bool m_open = false;
    int m_rowsAffected = 0;
    QString m_table;
    bool m_keyable = false;
    bool m_readsAhead = false;
    bool m_reading = false; // rows remain to be read from m_prepared
    bool m_inRead = false;
    QBasicTimer m_readTimer;
    QElapsedTimer m_readTold; // since the views last heard of rows read
    QString m_wideTable, m_wideColumn;
    int m_wideIndexed = -1; // whether the column has an index; -1: not asked yet
    ResultSet m_rows;       // fields always; every row unless keyed
    std::unique_ptr<KeyedRows> m_keyed;
    std::vector<int> m_order; // position -> storage row
    int m_pos = 0;
    bool m_eof = true;
    bool m_pending = false; // the last position is a new row not yet posted
    NewRowValues m_newRowValues;
    QList<SortKey> m_sortKeys;

    // What the held result was read from: an identical open while nothing
    // in the database changed takes it again instead of reading it anew.
    bool m_held = false;
    QString m_heldText;
    QString m_heldPlan; // the text it ran as
    QHash<QString, QVariant> m_heldParams;
    Connection::Stamp m_heldStamp;
};

} // namespace db
