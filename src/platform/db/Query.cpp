#include "db/Query.h"

#include "core/Convert.h"
#include "db/KeyedRows.h"
#include "db/RowWriter.h"
#include "db/Statement.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Above this a result of one table's columns keeps its keys only: a list
// of a million waybills, an address book of a few hundred thousand names.
size_t g_fullResultBudget = size_t(16) << 20;

const QRegularExpression &paramPattern()
{
    // ":name" not preceded by a word character or another colon.
    static const QRegularExpression re(QStringLiteral("(?<![\\w:]):([A-Za-z_]\\w*)"));
    return re;
}

bool isKeyName(const QString &origin)
{
    return origin.compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0;
}

} // namespace

void Query::setFullResultBudget(size_t bytes) { g_fullResultBudget = bytes; }

// ---- Field ----------------------------------------------------------------

QString Field::name() const { return m_q->fieldName(m_col); }
FieldType Field::type() const { return m_q->fieldType(m_col); }

bool Field::isNull() const
{
    if (m_q->isEmpty())
        return true;
    return m_q->isNull(m_q->currentRow(), m_col);
}

QVariant Field::value() const
{
    if (m_q->isEmpty())
        return QVariant();
    return m_q->value(m_q->currentRow(), m_col);
}

QString Field::asString() const
{
    if (m_q->isEmpty())
        return QString();
    return m_q->asString(m_q->currentRow(), m_col);
}

qint64 Field::asInteger() const
{
    if (isNull())
        return 0;
    const QVariant v = value();
    switch (type()) {
    case FieldType::Integer: return v.toLongLong();
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::Float: return qint64(std::llround(v.toDouble()));
    case FieldType::DateTime:
        throw DbError(QStringLiteral("Field '%1' cannot be read as an integer").arg(name()));
    case FieldType::String: break;
    }
    return core::strToInt(v.toString());
}

double Field::asFloat() const
{
    if (isNull())
        return 0;
    const QVariant v = value();
    switch (type()) {
    case FieldType::Integer:
    case FieldType::Float: return v.toDouble();
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::DateTime:
        throw DbError(QStringLiteral("Field '%1' cannot be read as a number").arg(name()));
    case FieldType::String: break;
    }
    return core::strToFloat(v.toString());
}

QDateTime Field::asDateTime() const
{
    if (isNull())
        return QDateTime();
    const QVariant v = value();
    if (type() == FieldType::DateTime)
        return v.toDateTime();
    if (type() == FieldType::String)
        return core::strToDateTime(v.toString());
    throw DbError(QStringLiteral("Field '%1' cannot be read as a date").arg(name()));
}

bool Field::asBoolean() const
{
    if (isNull())
        return false;
    const QVariant v = value();
    switch (type()) {
    case FieldType::Boolean:
    case FieldType::Integer: return v.toLongLong() != 0;
    case FieldType::Float: return v.toDouble() != 0;
    case FieldType::DateTime: break;
    case FieldType::String: {
        const QString s = v.toString();
        if (!s.isEmpty()) {
            const QChar c = s.at(0).toUpper();
            if (c == QLatin1Char('T') || c == QLatin1Char('Y'))
                return true;
            if (c == QLatin1Char('F') || c == QLatin1Char('N'))
                return false;
        }
        break;
    }
    }
    throw DbError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
}

// ---- Param ----------------------------------------------------------------

Param &Param::operator=(const QVariant &v)
{
    m_q->setParam(m_name, v);
    return *this;
}

// ---- Query: statement -----------------------------------------------------

void Query::Lines::clear()
{
    m_lines.clear();
    if (m_q)
        m_q->linesChanged();
}

void Query::Lines::add(const QString &line)
{
    m_lines.append(line);
    if (m_q)
        m_q->linesChanged();
}

QString Query::Lines::text() const { return m_lines.join(QLatin1Char('\n')); }

Query::Query(Connection *connection, QObject *parent) : QObject(parent), m_conn(connection)
{
    m_sql.m_q = this;
    if (m_conn)
        m_conn->attach(this);
}

Query::~Query()
{
    if (m_conn)
        m_conn->detach(this);
}

void Query::linesChanged()
{
    QStringList names;
    auto it = paramPattern().globalMatch(m_sql.text());
    while (it.hasNext()) {
        const QString n = it.next().captured(1).toLower();
        if (!names.contains(n))
            names.append(n);
    }
    m_paramNames = names;
    // Values of parameters that are no longer named are dropped.
    for (auto i = m_params.begin(); i != m_params.end();) {
        if (names.contains(i.key()))
            ++i;
        else
            i = m_params.erase(i);
    }
}

Param Query::paramByName(const QString &name)
{
    if (!m_paramNames.contains(name.toLower()))
        throw DbError(QStringLiteral("Parameter '%1' not found").arg(name));
    return Param(this, name);
}

void Query::setParam(const QString &name, const QVariant &v) { m_params.insert(name.toLower(), v); }

QVariant Query::paramValue(const QString &name) const { return m_params.value(name.toLower()); }

Statement &Query::prepare()
{
    if (!m_conn)
        throw DbError(QStringLiteral("No connection"));
    sqlite3 *db = m_conn->handle();
    const QString text = m_sql.text();
    // A command run row after row keeps its text: prepared once.
    if (m_prepared && m_preparedText == text && m_prepared->database() == db) {
        m_prepared->reset();
    } else {
        m_prepared.reset();
        m_preparedText.clear();
        m_conn->beginTracking();
        try {
            m_prepared = std::make_unique<Statement>(db, text.toUtf8());
        } catch (...) {
            m_conn->endTracking();
            throw;
        }
        m_access = m_conn->endTracking();
        m_preparedText = text;
    }
    Statement &st = *m_prepared;
    const int n = st.parameterCount();
    for (int i = 1; i <= n; ++i) {
        const QString name = st.parameterName(i);
        if (name.isEmpty())
            throw DbError(QStringLiteral("Parameters are bound by name only"));
        auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            throw DbError(QStringLiteral("Parameter '%1' has no value").arg(name));
        st.bind(i, *it);
    }
    return st;
}

void Query::releaseStatement()
{
    m_prepared.reset();
    m_preparedText.clear();
    m_access = Connection::Access();
}

void Query::execSQL()
{
    Statement &st = prepare();
    try {
        m_rowsAffected = st.run();
    } catch (...) {
        st.reset();
        m_conn->noteWritten(m_access);
        throw;
    }
    st.reset();
    m_conn->noteWritten(m_access);
}

// ---- Query: opening ---------------------------------------------------------

void Query::open()
{
    if (m_open)
        return;
    if (!m_conn)
        throw DbError(QStringLiteral("No connection"));
    m_conn->handle();
    const QString text = m_sql.text();
    // The same statement and values while nothing it reads has changed:
    // the rows held are still the result.
    const bool same = m_held && text == m_heldText && m_params == m_heldParams
                      && text == m_preparedText && m_conn->stamp(m_access) == m_heldStamp;
    if (!same) {
        // The old rows go before the new ones come.
        clearResult();
        Statement &st = prepare();
        const Connection::Stamp now = m_conn->stamp(m_access);
        try {
            fetch(st);
        } catch (...) {
            st.reset();
            clearResult();
            throw;
        }
        st.reset();
        m_held = true;
        m_heldText = text;
        m_heldParams = m_params;
        m_heldStamp = now;
    } else if (m_keyed) {
        m_keyed->forget();
    }
    const size_t rows = m_keyed ? m_keyed->keys.size() : size_t(m_rows.rowCount());
    m_order.resize(rows);
    for (size_t r = 0; r < rows; ++r)
        m_order[r] = int(r);
    m_open = true;
    m_pos = 0;
    m_eof = m_order.empty();
    emit opened();
    emit currentChanged(currentRow());
}

void Query::clearResult()
{
    m_held = false;
    m_keyed.reset();
    m_rows.setFields({});
    m_table.clear();
}

void Query::fetch(Statement &st)
{
    m_rows.setFields(ResultSet::fieldsOf(st));
    for (const FieldInfo &f : m_rows.fields()) {
        if (!f.table.isEmpty()) {
            m_table = f.table;
            break;
        }
    }
    const bool keyable = canKeepKeysOnly();
    while (st.step()) {
        m_rows.appendRow(st);
        if (keyable && m_rows.bytesUsed() > g_fullResultBudget) {
            keepKeysOnly(st);
            return;
        }
    }
    m_rows.guessUndeclaredTypes();
}

bool Query::canKeepKeysOnly() const
{
    // Rows can be read again by key when every column is a column of one
    // table and its integer primary key iid is among them.
    if (m_table.isEmpty() || !m_conn)
        return false;
    bool hasKey = false;
    for (const FieldInfo &f : m_rows.fields()) {
        if (f.origin.isEmpty() || f.table != m_table)
            return false;
        hasKey = hasKey || isKeyName(f.origin);
    }
    if (!hasKey)
        return false;
    const char *type = nullptr;
    int primaryKey = 0;
    const QByteArray table = m_table.toUtf8();
    if (sqlite3_table_column_metadata(m_conn->handle(), nullptr, table.constData(), "iid", &type,
                                      nullptr, nullptr, &primaryKey, nullptr)
        != SQLITE_OK)
        return false;
    return primaryKey && type && qstricmp(type, "INTEGER") == 0;
}

void Query::keepKeysOnly(Statement &st)
{
    m_rows.guessUndeclaredTypes();
    int keyColumn = -1;
    for (int c = 0; c < m_rows.columnCount() && keyColumn < 0; ++c)
        if (isKeyName(m_rows.fields()[size_t(c)].origin))
            keyColumn = c;
    m_keyed = std::make_unique<KeyedRows>(m_conn->handle(), m_table, m_rows.fields(), keyColumn);
    std::vector<qint64> &keys = m_keyed->keys;
    keys.reserve(size_t(m_rows.rowCount()) * 4);
    for (int r = 0; r < m_rows.rowCount(); ++r)
        keys.push_back(m_rows.integer(r, keyColumn));
    m_rows.clear();
    while (st.step())
        keys.push_back(sqlite3_column_int64(st.handle(), keyColumn));
    keys.shrink_to_fit();
}

void Query::close()
{
    if (!m_open)
        return;
    if (m_pending) {
        removeLastStoredRow();
        m_pending = false;
    }
    // The rows stay held: an identical open may take them again.
    m_open = false;
    m_order.clear();
    m_order.shrink_to_fit();
    m_pos = 0;
    m_eof = true;
    m_sortKeys.clear();
    if (m_keyed)
        m_keyed->forget();
    emit closed();
}

void Query::reopen()
{
    close();
    open();
}

void Query::afterRollback()
{
    m_held = false;
    if (!m_open)
        return;
    const int pos = m_pos;
    try {
        reopen();
        if (!isEmpty())
            setCurrentRow(std::min(pos, recordCount() - 1));
    } catch (const std::exception &) {
        // The list shows nothing rather than rows the table no longer has.
        close();
    }
}

// ---- Query: reading ---------------------------------------------------------

const ResultSet &Query::rowAt(int pos, int *row) const
{
    if (pos < 0 || pos >= recordCount())
        throw DbError(QStringLiteral("Row or column out of range"));
    if (m_keyed)
        return m_keyed->rowsAt(pos, m_order, row);
    *row = m_order[size_t(pos)];
    return m_rows;
}

bool Query::isNull(int pos, int column) const
{
    int row;
    const ResultSet &rs = rowAt(pos, &row);
    return rs.isNull(row, column);
}

QVariant Query::value(int pos, int column) const
{
    int row;
    const ResultSet &rs = rowAt(pos, &row);
    return rs.value(row, column);
}

QString Query::asString(int pos, int column) const
{
    int row;
    const ResultSet &rs = rowAt(pos, &row);
    return rs.displayText(row, column);
}

Field Query::fieldByName(const QString &name) const
{
    const int c = fieldIndex(name);
    if (c < 0) {
        if (!m_open)
            throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    }
    return Field(this, c);
}

// ---- Query: cursor ----------------------------------------------------------

void Query::moveTo(int pos)
{
    const int old = m_pos;
    m_pos = pos;
    if (old != m_pos)
        emit currentChanged(m_pos);
    // Leaving a new row that nothing was typed into drops it.
    if (m_pending && m_pos != recordCount() - 1)
        dropPendingRow();
}

void Query::first()
{
    m_eof = isEmpty();
    if (!isEmpty())
        moveTo(0);
}

void Query::last()
{
    m_eof = true;
    if (!isEmpty())
        moveTo(recordCount() - 1);
}

void Query::next()
{
    if (isEmpty() || m_pos >= recordCount() - 1) {
        m_eof = true;
        return;
    }
    m_eof = false;
    moveTo(m_pos + 1);
}

void Query::setCurrentRow(int pos)
{
    if (isEmpty())
        return;
    pos = std::clamp(pos, 0, recordCount() - 1);
    m_eof = false;
    moveTo(pos);
}

bool Query::locate(const QString &field, const QVariant &value)
{
    const int c = fieldByName(field).m_col;
    const QString wanted = value.toString();
    // A key is found among the keys, without reading rows.
    if (m_keyed && isKeyName(m_rows.fields()[size_t(c)].origin)) {
        bool ok = false;
        const qint64 key = wanted.toLongLong(&ok);
        if (!ok || QString::number(key) != wanted)
            return false;
        for (int p = 0; p < recordCount(); ++p) {
            if (m_keyed->keys[size_t(m_order[size_t(p)])] == key) {
                setCurrentRow(p);
                return true;
            }
        }
        return false;
    }
    for (int p = 0; p < recordCount(); ++p) {
        if (!isNull(p, c) && asString(p, c) == wanted) {
            setCurrentRow(p);
            return true;
        }
    }
    return false;
}

// ---- Query: edits -----------------------------------------------------------

qint64 Query::keyOf(int pos) const
{
    const int k = fieldIndex(QStringLiteral("iid"));
    if (k < 0 || m_table.isEmpty())
        throw DbError(QStringLiteral("This list cannot be changed"));
    if (pos < 0 || pos >= recordCount())
        throw DbError(QStringLiteral("Row or column out of range"));
    if (m_keyed)
        return m_keyed->keys[size_t(m_order[size_t(pos)])];
    return m_rows.integer(m_order[size_t(pos)], k);
}

void Query::setValue(int pos, int column, const QVariant &v)
{
    const FieldInfo &f = m_rows.fields().at(size_t(column));
    if (f.origin.isEmpty())
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    const QVariant value = normaliseValue(v, f.type);
    if (m_pending && pos == recordCount() - 1) {
        postPendingRow({{column, value}});
        emit rowChanged(pos);
        return;
    }
    const qint64 key = keyOf(pos);
    RowWriter(m_conn->handle(), m_table).update(key, f.origin, value);
    m_conn->noteEdited(this);
    m_held = false;
    if (m_keyed)
        m_keyed->setCell(pos, column, value);
    else
        m_rows.setCell(m_order[size_t(pos)], column, value);
    emit rowChanged(pos);
}

void Query::setColumn(int column, const QVariant &v)
{
    const FieldInfo &f = m_rows.fields().at(size_t(column));
    if (f.origin.isEmpty())
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    dropPendingRow();
    if (isEmpty())
        return;
    const QVariant value = normaliseValue(v, f.type);
    std::vector<qint64> keys;
    keys.reserve(m_order.size());
    for (int p = 0; p < recordCount(); ++p)
        keys.push_back(keyOf(p));
    RowWriter(m_conn->handle(), m_table).updateMany(keys, f.origin, value);
    m_conn->noteEdited(this);
    m_held = false;
    if (m_keyed) {
        m_keyed->forget();
    } else {
        for (int row : m_order)
            m_rows.setCell(row, column, value);
    }
    emit rowsChanged();
}

void Query::deleteRow(int pos)
{
    if (m_pending && pos == recordCount() - 1) {
        dropPendingRow();
        return;
    }
    const qint64 key = keyOf(pos);
    RowWriter(m_conn->handle(), m_table).remove(key);
    m_conn->noteEdited(this);
    m_held = false;
    m_order.erase(m_order.begin() + pos);
    if (m_keyed)
        m_keyed->forget();
    emit rowRemoved(pos);
    if (isEmpty()) {
        m_pos = 0;
        m_eof = true;
        emit currentChanged(-1);
    } else {
        m_pos = std::min(m_pos, recordCount() - 1);
        emit currentChanged(m_pos);
    }
}

int Query::appendRow(const QVariantHash &values)
{
    if (m_table.isEmpty() || fieldIndex(QStringLiteral("iid")) < 0)
        throw DbError(QStringLiteral("This list cannot be changed"));
    QHash<int, QVariant> typed;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int c = fieldIndex(it.key());
        if (c < 0 || m_rows.fields()[size_t(c)].origin.isEmpty())
            throw DbError(QStringLiteral("Field '%1' not found").arg(it.key()));
        typed.insert(c, normaliseValue(it.value(), m_rows.fields()[size_t(c)].type));
    }
    if (m_pending && typed.isEmpty()) {
        setCurrentRow(recordCount() - 1);
        return recordCount() - 1;
    }
    dropPendingRow();
    int storage;
    if (m_keyed) {
        m_keyed->keys.push_back(0); // no row has key 0: it reads as empty
        m_keyed->forget();
        storage = int(m_keyed->keys.size()) - 1;
    } else {
        m_rows.appendNullRow();
        storage = m_rows.rowCount() - 1;
    }
    m_order.push_back(storage);
    m_pending = true;
    const int pos = recordCount() - 1;
    if (!typed.isEmpty()) {
        // A row complete at once is posted before anyone sees it.
        try {
            postPendingRow(typed);
        } catch (...) {
            // A rollback may have read the list anew already.
            if (m_pending) {
                m_pending = false;
                m_order.pop_back();
                removeLastStoredRow();
            }
            throw;
        }
    }
    emit rowInserted(pos);
    m_eof = false;
    moveTo(pos);
    return pos;
}

void Query::postPendingRow(const QHash<int, QVariant> &typed)
{
    sqlite3 *db = m_conn->handle();
    Connection::Transaction t(*m_conn);
    QHash<QString, QVariant> given; // lower-case column -> value
    if (m_newRowValues) {
        const QVariantHash values = m_newRowValues();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            given.insert(it.key().toLower(), it.value());
    }
    // The row reaches the table with the values typed, then those given,
    // and every other column of the list empty ("", 0, False), never NULL;
    // dates nobody gave stay unset.
    QStringList columns;
    QVariantList values;
    for (int c = 0; c < fieldCount(); ++c) {
        const FieldInfo &f = m_rows.fields()[size_t(c)];
        if (f.origin.isEmpty() || isKeyName(f.origin) || columns.contains(f.origin))
            continue;
        const auto g = given.constFind(f.origin.toLower());
        if (typed.contains(c)) {
            columns << f.origin;
            values << typed.value(c);
        } else if (g != given.constEnd()) {
            columns << f.origin;
            values << normaliseValue(*g, f.type);
        } else if (f.type != FieldType::DateTime) {
            columns << f.origin;
            values << normaliseValue(QVariant(), f.type);
        }
    }
    // Columns given that the list does not show.
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (!columns.contains(it.key(), Qt::CaseInsensitive)) {
            columns << it.key();
            values << it.value();
        }
    }
    const qint64 key = RowWriter(db, m_table).insert(columns, values);
    t.commit();
    m_conn->noteEdited(this);
    m_held = false;
    m_pending = false;
    if (m_keyed) {
        m_keyed->keys[size_t(m_order.back())] = key;
        m_keyed->forget();
        return;
    }
    // Read the new row back with the columns this result has.
    QStringList select;
    for (const FieldInfo &f : m_rows.fields())
        select << (f.origin.isEmpty() ? QStringLiteral("null") : RowWriter::quoted(f.origin));
    Statement st(db, QStringLiteral("select %1 from %2 where iid = ?1")
                         .arg(select.join(QLatin1Char(',')), RowWriter::quoted(m_table))
                         .toUtf8());
    st.bindInt64(1, key);
    m_rows.removeLastRow();
    if (st.step())
        m_rows.appendRow(st);
    else
        m_rows.appendNullRow();
}

void Query::removeLastStoredRow()
{
    if (m_keyed)
        m_keyed->keys.pop_back();
    else
        m_rows.removeLastRow();
}

void Query::dropPendingRow()
{
    if (!m_pending)
        return;
    m_pending = false;
    const int pos = recordCount() - 1;
    m_order.pop_back();
    removeLastStoredRow();
    if (m_keyed)
        m_keyed->forget();
    emit rowRemoved(pos);
    if (isEmpty()) {
        m_pos = 0;
        m_eof = true;
        emit currentChanged(-1);
    } else if (m_pos > recordCount() - 1) {
        m_pos = recordCount() - 1;
        emit currentChanged(m_pos);
    }
}

// ---- Query: sorting ---------------------------------------------------------

void Query::sortBy(const QList<SortKey> &keys)
{
    dropPendingRow();
    m_sortKeys = keys;
    if (m_order.size() < 2 || keys.isEmpty()) {
        emit rowsReordered();
        return;
    }
    const int currentStorage = isEmpty() ? -1 : m_order[size_t(m_pos)];
    if (m_keyed) {
        // Only the key columns of every row are read, once.
        std::vector<int> columns;
        QList<SortKey> local;
        for (const SortKey &k : keys) {
            local.append({int(columns.size()), k.ascending});
            columns.push_back(k.column);
        }
        const ResultSet values = m_keyed->columnsOfAll(columns);
        values.sortRows(m_order, local);
        m_keyed->forget();
    } else {
        m_rows.sortRows(m_order, keys);
    }
    if (currentStorage >= 0) {
        auto it = std::find(m_order.begin(), m_order.end(), currentStorage);
        m_pos = int(it - m_order.begin());
    }
    emit rowsReordered();
    emit currentChanged(currentRow());
}

} // namespace db
