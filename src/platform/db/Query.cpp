#include "db/Query.h"

#include "core/AppError.h"
#include "core/Convert.h"
#include "core/Progress.h"
#include "db/KeyedRows.h"
#include "db/RowWriter.h"
#include "db/SortKeys.h"
#include "db/Statement.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimerEvent>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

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

// What a list reading ahead reads before it shows anything: more rows than
// any grid shows at once (and a block of keyed rows).
constexpr int kFirstRows = 256;
// What it reads between two turns of the event loop.
constexpr int kSliceMs = 15;
// How often the views hear of the rows read: each time they lay out and
// paint their rows anew (a few milliseconds for a million).
constexpr int kTellEveryMs = 200;

const QString kWaitText = QStringLiteral("请稍候");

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

Statement &Query::prepare() { return prepare(m_sql.text()); }

Statement &Query::prepare(const QString &text)
{
    if (!m_conn)
        throw DbError(QStringLiteral("No connection"));
    // The statement is still reading ahead: it is read to its end first.
    if (m_reading)
        readRest();
    sqlite3 *db = m_conn->handle();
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
    // Lists reading a table this statement writes are read whole first:
    // each holds what its statement gave when it opened.
    if (!m_access.writes.isEmpty())
        m_conn->finishReadings(m_access.writes);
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
    const QString plan = plannedText();
    // The same statement and values while nothing it reads has changed:
    // the rows held are still the result.
    const bool same = m_held && text == m_heldText && m_params == m_heldParams && plan == m_heldPlan
                      && plan == m_preparedText && m_conn->stamp(m_access) == m_heldStamp;
    bool ended = true;
    if (!same) {
        // The old rows go before the new ones come.
        clearResult();
        Statement &st = prepare(plan);
        const Connection::Stamp now = m_conn->stamp(m_access);
        try {
            m_rows.setFields(ResultSet::fieldsOf(st));
            for (const FieldInfo &f : m_rows.fields()) {
                if (!f.table.isEmpty()) {
                    m_table = f.table;
                    break;
                }
            }
            m_keyable = canKeepKeysOnly();
            ended = readRows(st, m_readsAhead ? kFirstRows : 0, 0);
        } catch (...) {
            st.reset();
            clearResult();
            throw;
        }
        if (!m_keyed)
            m_rows.guessUndeclaredTypes();
        m_heldText = text;
        m_heldParams = m_params;
        m_heldPlan = plan;
        m_heldStamp = now;
        if (ended) {
            st.reset();
            m_held = true;
        }
    } else if (m_keyed) {
        m_keyed->forget();
    }
    m_order.clear();
    extendOrder();
    m_open = true;
    m_pos = 0;
    m_eof = m_order.empty();
    m_reading = !ended;
    if (m_reading) {
        m_readTold.start();
        m_readTimer.start(0, this);
    }
    emit opened();
    emit currentChanged(currentRow());
}

bool Query::readRows(Statement &st, int maxRows, int maxMs)
{
    QElapsedTimer clock;
    if (maxMs > 0)
        clock.start();
    for (int n = 1;; ++n) {
        if (!st.step())
            return true;
        if (m_keyed) {
            m_keyed->keys.push_back(sqlite3_column_int64(st.handle(), m_keyed->keyColumn()));
        } else {
            m_rows.appendRow(st);
            if (m_keyable && m_rows.bytesUsed() > g_fullResultBudget) {
                keepKeysOnly();
                // A first read ends here: a result this big reads ahead.
                if (maxRows > 0)
                    return false;
            }
        }
        if (maxRows > 0 && n >= maxRows)
            return false;
        if (maxMs > 0 && n % 64 == 0 && clock.elapsed() >= maxMs)
            return false;
    }
}

void Query::extendOrder()
{
    const size_t stored = m_keyed ? m_keyed->keys.size() : size_t(m_rows.rowCount());
    if (stored == m_order.size())
        return;
    // The block that held the last rows read holds more now.
    if (m_keyed)
        m_keyed->forgetFrom(int(m_order.size()));
    for (size_t r = m_order.size(); r < stored; ++r)
        m_order.push_back(int(r));
}

void Query::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_readTimer.timerId())
        readSlice();
    else
        QObject::timerEvent(e);
}

void Query::readSlice()
{
    if (!m_reading || m_inRead)
        return;
    bool ended = false;
    m_inRead = true;
    try {
        ended = readRows(*m_prepared, 0, kSliceMs);
    } catch (...) {
        // As an open that fails: the list shows nothing, the error is told.
        const QString message = core::errorText(std::current_exception());
        m_inRead = false;
        close();
        emit readFailed(message);
        return;
    }
    m_inRead = false;
    extendOrder();
    if (ended || !m_readTold.isValid() || m_readTold.elapsed() >= kTellEveryMs) {
        m_readTold.start();
        emit rowsAdded(rowsRead());
    }
    if (ended)
        finishReading();
}

void Query::readAll() const { const_cast<Query *>(this)->readRest(); }

void Query::readRest()
{
    // Inside a slice (a wait for a busy file paints the window) the rows
    // read so far are all there is.
    if (!m_reading || m_inRead)
        return;
    m_readTimer.stop();
    // Keys come in rising order where the statement orders by its key:
    // the rows still to come are about those of the keys still to come.
    qint64 maxKey = -1;
    if (m_keyed && !m_keyed->keys.empty()) {
        Statement st(
            m_conn->handle(),
            QStringLiteral("select max(iid) from %1").arg(RowWriter::quoted(m_table)).toUtf8());
        if (st.step())
            maxKey = sqlite3_column_int64(st.handle(), 0);
    }
    const auto expected = [&]() -> qint64 {
        if (!m_keyed || m_keyed->keys.empty() || maxKey < 0)
            return 0;
        const qint64 first = m_keyed->keys.front(), last = m_keyed->keys.back();
        const qint64 read = qint64(m_keyed->keys.size());
        if (last < first || maxKey < last)
            return 0;
        return read + (maxKey - last) * read / (last - first + 1);
    };
    core::Progress progress(kWaitText);
    m_inRead = true;
    bool ended = false;
    try {
        // The wait window paints between the steps; should anything close
        // the list meanwhile, the reading ends with it.
        while (m_reading && !(ended = readRows(*m_prepared, 0, core::Progress::IntervalMs))) {
            extendOrder();
            progress.step(rowsRead(), std::max<qint64>(expected(), rowsRead()));
        }
    } catch (...) {
        m_inRead = false;
        close();
        throw;
    }
    m_inRead = false;
    if (!ended)
        return;
    extendOrder();
    emit rowsAdded(rowsRead());
    finishReading();
}

void Query::finishReading()
{
    m_reading = false;
    m_readTimer.stop();
    if (m_prepared)
        m_prepared->reset();
    if (m_keyed)
        m_keyed->keys.shrink_to_fit();
    else
        m_rows.guessUndeclaredTypes();
    m_held = true;
}

void Query::stopReading()
{
    m_reading = false;
    m_readTimer.stop();
    if (m_prepared)
        m_prepared->reset();
    m_held = false;
}

void Query::clearResult()
{
    m_held = false;
    m_keyed.reset();
    m_rows.setFields({});
    m_table.clear();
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

void Query::keepKeysOnly()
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
}

void Query::close()
{
    if (!m_open)
        return;
    // Part of a result is no result to take again.
    const bool partial = m_reading;
    if (partial)
        stopReading();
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
    if (partial)
        clearResult();
    else if (m_keyed)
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

int Query::recordCount() const
{
    readAll();
    return int(m_order.size());
}

void Query::needPosition(int pos) const
{
    if (m_reading && pos >= rowsRead())
        readAll();
}

const ResultSet &Query::rowAt(int pos, int *row) const
{
    needPosition(pos);
    if (pos < 0 || pos >= rowsRead())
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
    if (m_pending && m_pos != rowsRead() - 1)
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
    needPosition(m_pos + 1);
    if (isEmpty() || m_pos >= rowsRead() - 1) {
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
    needPosition(pos);
    pos = std::clamp(pos, 0, rowsRead() - 1);
    m_eof = false;
    moveTo(pos);
}

bool Query::locate(const QString &field, const QVariant &value)
{
    const int c = fieldByName(field).m_col;
    const QString wanted = value.toString();
    // The rows read are searched first; the rest is read only when the row
    // is not among them.
    const auto search = [&](auto matches) {
        for (int p = 0;; ++p) {
            needPosition(p);
            if (p >= rowsRead())
                return false;
            if (matches(p)) {
                setCurrentRow(p);
                return true;
            }
        }
    };
    // A key is found among the keys, without reading rows.
    if (m_keyed && isKeyName(m_rows.fields()[size_t(c)].origin)) {
        bool ok = false;
        const qint64 key = wanted.toLongLong(&ok);
        if (!ok || QString::number(key) != wanted)
            return false;
        return search([&](int p) { return m_keyed->keys[size_t(m_order[size_t(p)])] == key; });
    }
    return search([&](int p) { return !isNull(p, c) && asString(p, c) == wanted; });
}

// ---- Query: edits -----------------------------------------------------------

void Query::beforeEdit()
{
    // An edit is a write of the list's table: every list reading it, this
    // one too, is read whole first.
    readAll();
    if (m_conn && !m_table.isEmpty())
        m_conn->finishReadings({m_table.toLower().toUtf8()});
}

qint64 Query::keyOf(int pos) const
{
    const int k = fieldIndex(QStringLiteral("iid"));
    if (k < 0 || m_table.isEmpty())
        throw DbError(QStringLiteral("This list cannot be changed"));
    needPosition(pos);
    if (pos < 0 || pos >= rowsRead())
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
    beforeEdit();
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
    core::Progress progress(kWaitText);
    beforeEdit();
    const int k = fieldIndex(QStringLiteral("iid"));
    if (k < 0 || m_table.isEmpty())
        throw DbError(QStringLiteral("This list cannot be changed"));
    std::vector<qint64> keys;
    keys.reserve(m_order.size());
    for (int row : m_order)
        keys.push_back(m_keyed ? m_keyed->keys[size_t(row)] : m_rows.integer(row, k));
    RowWriter(m_conn->handle(), m_table)
        .updateMany(keys, f.origin, value,
                    [&](qint64 done, qint64 total) { progress.step(done, total); });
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
    beforeEdit();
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
    beforeEdit();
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
    readAll();
    m_sortKeys = keys;
    if (m_order.size() < 2 || keys.isEmpty()) {
        emit rowsReordered();
        return;
    }
    const int currentStorage = isEmpty() ? -1 : m_order[size_t(m_pos)];
    if (m_keyed) {
        // The key columns of the listed rows, read in one pass of the
        // table in key order.
        std::vector<int> columns;
        std::vector<FieldType> types;
        QList<SortKey> local;
        for (const SortKey &k : keys) {
            local.append({int(columns.size()), k.ascending});
            columns.push_back(k.column);
            types.push_back(m_rows.fields().at(size_t(k.column)).type);
        }
        const std::vector<int> rows = inKeyOrder(m_order);
        SortKeys order(local, types, m_keyed->keys.size());
        core::Progress progress(kWaitText);
        const qint64 total = qint64(rows.size());
        m_keyed->scan(rows, columns, [&](size_t i, sqlite3_stmt *st) {
            if (st)
                for (size_t k = 0; k < columns.size(); ++k)
                    order.set(k, size_t(rows[i]), cellOf(st, int(k) + 1));
            if (i % 1024 == 0)
                progress.step(qint64(i), total);
            return true;
        });
        order.sort(m_order);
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

std::vector<int> Query::inKeyOrder(const std::vector<int> &rows) const
{
    const std::vector<qint64> &keys = m_keyed->keys;
    const auto byKey = [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; };
    if (std::is_sorted(rows.begin(), rows.end(), byKey))
        return rows;
    // Rows are stored in the order the statement gave them, its key order
    // for a list: the rows in storage order, without a sort.
    if (std::is_sorted(keys.begin(), keys.end())) {
        std::vector<char> listed(keys.size(), 0);
        for (int r : rows)
            listed[size_t(r)] = 1;
        std::vector<int> sorted;
        sorted.reserve(rows.size());
        for (size_t r = 0; r < keys.size(); ++r)
            if (listed[r])
                sorted.push_back(int(r));
        if (sorted.size() == rows.size())
            return sorted;
    }
    std::vector<int> sorted(rows);
    std::stable_sort(sorted.begin(), sorted.end(), byKey);
    return sorted;
}

// ---- Query: reading every row -----------------------------------------------

void Query::readTexts(const std::vector<int> &fields, const TextRow &row) const
{
    if (!m_open)
        return;
    readAll();
    const std::vector<FieldInfo> &info = m_rows.fields();
    const size_t n = fields.size();
    std::vector<QByteArray> scratch(n);
    std::vector<QByteArrayView> texts(n);
    std::vector<CellRef> cells;
    // The texts of one row from its cells; a field missing is empty.
    const auto textsOf = [&](const auto &cellOfField) {
        for (size_t i = 0; i < n; ++i)
            texts[i] = fields[i] < 0 ? QByteArrayView()
                                     : ResultSet::displayUtf8(
                                         cellOfField(i), info[size_t(fields[i])].type, scratch[i]);
    };
    const int count = rowsRead();
    core::Progress progress(kWaitText);
    const auto told = [&](int pos) {
        if (pos % 1024 == 0)
            progress.step(pos, count);
    };

    if (!m_keyed) {
        cells.resize(size_t(m_rows.columnCount()));
        for (int p = 0; p < count; ++p) {
            told(p);
            m_rows.cells(m_order[size_t(p)], cells.data());
            textsOf([&](size_t i) { return cells[size_t(fields[i])]; });
            if (!row(p, texts.data()))
                return;
        }
        return;
    }

    // The columns read: each field's once.
    std::vector<int> columns;
    std::vector<int> columnOf(n, -1); // field -> statement column past the key
    for (size_t i = 0; i < n; ++i) {
        if (fields[i] < 0)
            continue;
        const auto at = std::find(columns.begin(), columns.end(), fields[i]);
        columnOf[i] = int(at - columns.begin());
        if (at == columns.end())
            columns.push_back(fields[i]);
    }
    // A new row not posted yet reads as empty: it is the last one.
    const int listed = m_pending ? count - 1 : count;
    const std::vector<qint64> &keys = m_keyed->keys;
    bool inKeyOrder = true;
    for (int p = 1; p < listed && inKeyOrder; ++p)
        inKeyOrder = keys[size_t(m_order[size_t(p - 1)])] <= keys[size_t(m_order[size_t(p)])];
    const std::vector<int> positions(m_order.begin(), m_order.begin() + listed);
    bool going = true;
    if (inKeyOrder) {
        // The list in key order: one pass of the table, row after row.
        m_keyed->scan(positions, columns, [&](size_t p, sqlite3_stmt *st) {
            told(int(p));
            textsOf([&](size_t i) { return st ? cellOf(st, columnOf[i] + 1) : CellRef(); });
            return going = row(int(p), texts.data());
        });
    } else {
        // A sorted list: its rows looked up by key, a block at a time.
        cells.resize(columns.size());
        for (int from = 0; from < listed && going; from += KeyedRows::kBlockRows) {
            const int to = std::min(listed, from + KeyedRows::kBlockRows);
            std::vector<qint64> wanted;
            for (int p = from; p < to; ++p)
                wanted.push_back(keys[size_t(m_order[size_t(p)])]);
            const ResultSet block = m_keyed->read(wanted, columns);
            for (int p = from; p < to && going; ++p) {
                told(p);
                block.cells(p - from, cells.data());
                textsOf([&](size_t i) { return cells[size_t(columnOf[i])]; });
                going = row(p, texts.data());
            }
        }
    }
    if (going && listed < count) {
        textsOf([](size_t) { return CellRef(); });
        row(listed, texts.data());
    }
}

} // namespace db

namespace db {

// ---- Query: plan choice -----------------------------------------------------

namespace {

// A bound or stored value of a range column on one scale: date-times in
// seconds, numbers as they are. Texts count only in the stored date form:
// a text that reads as a number compares otherwise once the column is
// taken out of its index (it loses the column's affinity), so such a
// range keeps its plan.
std::optional<double> rangePoint(const QVariant &v)
{
    const auto seconds = [](const QDateTime &dt) {
        return double(dt.date().toJulianDay()) * 86400 + dt.time().msecsSinceStartOfDay() / 1000.0;
    };
    switch (v.metaType().id()) {
    case QMetaType::QDate: return double(v.toDate().toJulianDay()) * 86400;
    case QMetaType::QDateTime: return seconds(v.toDateTime());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        if (const auto dt = core::parseDbDateTime(v.toString()))
            return seconds(*dt);
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

void Query::setWideRangeColumn(const QString &table, const QString &column)
{
    m_wideTable = table;
    m_wideColumn = column;
    m_wideIndexed = -1;
}

bool Query::columnIndexed(const QString &table, const QString &column)
{
    if (m_wideIndexed >= 0)
        return m_wideIndexed == 1;
    sqlite3 *db = m_conn->handle();
    QStringList indexes;
    {
        Statement st(
            db, QStringLiteral("PRAGMA index_list(%1)").arg(RowWriter::quoted(table)).toUtf8());
        while (st.step())
            indexes << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 1)));
    }
    m_wideIndexed = 0;
    for (const QString &index : indexes) {
        Statement st(
            db, QStringLiteral("PRAGMA index_info(%1)").arg(RowWriter::quoted(index)).toUtf8());
        // The index serves a range over its first column.
        if (st.step()
            && QString::fromUtf8(
                   reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 2)))
                       .compare(column, Qt::CaseInsensitive)
                   == 0)
            m_wideIndexed = 1;
    }
    return m_wideIndexed == 1;
}

QString Query::plannedText()
{
    QString text = m_sql.text();
    if (m_wideColumn.isEmpty() || !m_conn)
        return text;
    // "column>= :name" and the like: the column is compared with a value.
    const QRegularExpression bound(
        QStringLiteral("(?<![\\w.+])%1(?=\\s*(>=|<=|>|<)\\s*:([A-Za-z_]\\w*))")
            .arg(QRegularExpression::escape(m_wideColumn)),
        QRegularExpression::CaseInsensitiveOption);
    std::optional<double> lo, hi;
    std::vector<qsizetype> at;
    for (auto it = bound.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto point = rangePoint(m_params.value(m.captured(2).toLower()));
        if (!point)
            return text;
        if (m.captured(1).startsWith(QLatin1Char('>')))
            lo = lo ? std::max(*lo, *point) : *point;
        else
            hi = hi ? std::min(*hi, *point) : *point;
        at.push_back(m.capturedStart());
    }
    if (at.empty() || !columnIndexed(m_wideTable, m_wideColumn))
        return text;
    // The column's ends, read from its index.
    const auto edge = [&](const char *function) -> std::optional<double> {
        Statement st(m_conn->handle(),
                     QStringLiteral("select %1(%2) from %3")
                         .arg(QLatin1String(function), RowWriter::quoted(m_wideColumn),
                              RowWriter::quoted(m_wideTable))
                         .toUtf8());
        if (!st.step())
            return std::nullopt;
        switch (sqlite3_column_type(st.handle(), 0)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_column_double(st.handle(), 0);
        case SQLITE_TEXT:
            return rangePoint(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st.handle(), 0))));
        default: return std::nullopt; // an empty table
        }
    };
    const auto least = edge("min"), most = edge("max");
    if (!least || !most)
        return text;
    const double from = lo ? std::max(*lo, *least) : *least;
    const double to = hi ? std::min(*hi, *most) : *most;
    const double span = *most - *least;
    const double share = span > 0 ? std::max(0.0, to - from) / span : (from <= to ? 1.0 : 0.0);
    // Through the index the engine pays for every row of the range before
    // the first one comes out, about twice what a scan pays for a row it
    // passes over: past a third of the table the scan wins.
    if (share <= 1.0 / 3)
        return text;
    QString planned = text;
    for (auto i = at.rbegin(); i != at.rend(); ++i)
        planned.insert(*i, QLatin1Char('+'));
    return planned;
}

} // namespace db

namespace db {

// ---- Query: finding text ------------------------------------------------------

namespace {

bool textMatches(const QString &text, const Query::TextSearch &s)
{
    const Qt::CaseSensitivity cs = s.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return s.wholeCell ? text.compare(s.text, cs) == 0 : text.contains(s.text, cs);
}

// A text without letters that have a case matches alike with and without
// regard to case: no other character folds to one of its characters.
bool caseless(const QString &text)
{
    return text.toCaseFolded() == text && text.toUpper() == text && text.toLower() == text;
}

// The column stores texts (or NULL) as they show: its declared type gives
// it text affinity.
bool storesText(sqlite3 *db, const QString &table, const QString &column)
{
    const char *declared = nullptr;
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    if (sqlite3_table_column_metadata(db, nullptr, t.constData(), c.constData(), &declared, nullptr,
                                      nullptr, nullptr, nullptr)
            != SQLITE_OK
        || !declared)
        return false;
    const QByteArray d = QByteArray(declared).toUpper();
    return !d.contains("INT") && (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"));
}

// tesmark_match(text, search, flags): the list's own test, for searches
// whose letters have a case and are matched without regard to it. Bit 0 of
// flags: the whole text. All-ASCII texts are compared byte by byte.
void matchFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto *hay = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int hayLen = sqlite3_value_bytes(argv[0]);
    const auto *needle = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    const int needleLen = sqlite3_value_bytes(argv[1]);
    const bool whole = sqlite3_value_int(argv[2]) & 1;
    const auto ascii = [](const char *p, int n) {
        for (int i = 0; i < n; ++i)
            if (static_cast<unsigned char>(p[i]) >= 0x80)
                return false;
        return true;
    };
    if (ascii(hay, hayLen) && ascii(needle, needleLen)) {
        const QLatin1StringView h(hay, hayLen), n(needle, needleLen);
        sqlite3_result_int(ctx, whole ? h.compare(n, Qt::CaseInsensitive) == 0
                                      : h.contains(n, Qt::CaseInsensitive));
        return;
    }
    const QString h = QString::fromUtf8(hay, hayLen), n = QString::fromUtf8(needle, needleLen);
    sqlite3_result_int(ctx, whole ? h.compare(n, Qt::CaseInsensitive) == 0
                                  : h.contains(n, Qt::CaseInsensitive));
}

} // namespace

std::vector<Query::Hit> Query::findText(const std::vector<int> &fields, const TextSearch &search,
                                        bool *stopped)
{
    if (stopped)
        *stopped = false;
    std::vector<Hit> hits;
    if (!m_open || search.text.isEmpty() || fields.empty() || fields.size() > 62)
        return hits;
    core::Progress progress(kWaitText, true);
    readAll();
    const qint64 total = rowsRead();
    const auto stop = [&](qint64 done) {
        if (progress.step(done, total))
            return false;
        if (stopped)
            *stopped = true;
        return true;
    };

    // Rows held: each text as it shows.
    if (!m_keyed) {
        for (int p = 0; p < rowsRead(); ++p) {
            if (p % 256 == 0 && stop(p))
                break;
            quint64 mask = 0;
            for (size_t i = 0; i < fields.size(); ++i)
                if (textMatches(asString(p, fields[i]), search))
                    mask |= quint64(1) << i;
            if (mask)
                hits.push_back({p, mask});
        }
        return hits;
    }

    // Rows kept as keys: one pass over the table's rows of the list's keys.
    // Text columns are tested by the engine; the other fields are read and
    // tested as they show, from the rows where they may show the text.
    sqlite3 *db = m_conn->handle();
    const bool exact = search.caseSensitive || caseless(search.text);
    // A number or a date shows only digits and a few signs: a search with
    // other characters is in none.
    const auto only = [&](QLatin1StringView chars) {
        for (QChar c : search.text)
            if (!chars.contains(c))
                return false;
        return true;
    };
    const bool numbers = only(QLatin1StringView("0123456789.-+EeINFAinfa"));
    const bool dates = only(QLatin1StringView("0123456789-: "));
    // A date stored in its own form shows as a date, valid or not.
    const QString dateForm = QStringLiteral("'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                                            "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'");
    bool needFunction = false;
    QStringList tests, may;
    std::vector<int> shownBit;            // statement column (past the key and the mask) -> bit
    std::vector<FieldInfo> shown{{}, {}}; // the statement's columns as a list reads them
    shown[0].type = shown[1].type = FieldType::Integer;
    QStringList select;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo &f = m_rows.fields().at(size_t(fields[i]));
        const QString column = RowWriter::quoted(f.origin);
        if (f.typeKnown && f.type == FieldType::String && storesText(db, m_table, f.origin)) {
            QString test;
            if (exact) {
                test = (search.wholeCell ? QStringLiteral("coalesce(%1 = ?1 collate binary, 0)")
                                         : QStringLiteral("coalesce(instr(%1, ?1) > 0, 0)"))
                           .arg(column);
            } else {
                test = QStringLiteral("tesmark_match(%1, ?1, %2)")
                           .arg(column)
                           .arg(search.wholeCell ? 1 : 0);
                needFunction = true;
            }
            tests << QStringLiteral("(%1 << %2)").arg(test).arg(i);
            continue;
        }
        const bool number = f.type == FieldType::Boolean || numbers;
        const QString text = f.type != FieldType::DateTime || dates
                                 ? QStringLiteral("1")
                                 : QStringLiteral("%1 not glob %2").arg(column, dateForm);
        may << QStringLiteral("(case typeof(%1) when 'null' then 0 when 'integer' then %2 "
                              "when 'real' then %2 when 'text' then %3 else 1 end)")
                   .arg(column, number ? QStringLiteral("1") : QStringLiteral("0"), text);
        select << column;
        shownBit.push_back(int(i));
        shown.push_back(f);
    }
    if (needFunction
        && sqlite3_create_function_v2(db, "tesmark_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, &matchFunction, nullptr, nullptr, nullptr)
               != SQLITE_OK)
        Statement::fail(db);
    const auto couldShow = [&](sqlite3_stmt *h, int column, FieldType type) {
        switch (sqlite3_column_type(h, column)) {
        case SQLITE_NULL: return false;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return type == FieldType::Boolean || numbers;
        case SQLITE_TEXT: {
            if (type != FieldType::DateTime || dates)
                return true;
            const auto *t = sqlite3_column_text(h, column);
            if (sqlite3_column_bytes(h, column) != 19)
                return true;
            for (int k = 0; k < 19; ++k) {
                const unsigned char want = k == 4 || k == 7     ? '-'
                                           : k == 10            ? ' '
                                           : k == 13 || k == 16 ? ':'
                                                                : '9';
                if (want == '9' ? (t[k] < '0' || t[k] > '9') : t[k] != want)
                    return true;
            }
            return false;
        }
        default: return true;
        }
    };

    // Storage rows by key, for the keys the table gives back.
    const std::vector<qint64> &keys = m_keyed->keys;
    std::vector<int> byKey(m_order.begin(), m_order.end());
    std::sort(byKey.begin(), byKey.end(),
              [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> posOf(keys.size(), -1);
    for (size_t p = 0; p < m_order.size(); ++p)
        posOf[size_t(m_order[p])] = int(p);
    // A new row not posted yet has key 0 and no text.
    byKey.erase(byKey.begin(), std::find_if(byKey.begin(), byKey.end(),
                                            [&](int r) { return keys[size_t(r)] > 0; }));
    if (byKey.empty())
        return hits;

    // Only rows that may hold the text come out of the engine. The keys are
    // passed in spans, between which the wait window tells how far the
    // pass has come and may stop it.
    const QString mask = tests.isEmpty() ? QStringLiteral("0") : tests.join(QStringLiteral(" | "));
    select.prepend(mask);
    may.prepend(QStringLiteral("(%1) <> 0").arg(mask));
    Statement st(db, QStringLiteral("select iid, %1 from %2 where iid between ?2 and ?3 and (%3)")
                         .arg(select.join(QStringLiteral(", ")), RowWriter::quoted(m_table),
                              may.join(QStringLiteral(" or ")))
                         .toUtf8());
    ResultSet row;
    row.setFields(shown);
    constexpr size_t kSpan = 16384;
    for (size_t from = 0; from < byKey.size(); from += kSpan) {
        if (stop(qint64(from) * total / qint64(byKey.size())))
            break;
        const size_t to = std::min(byKey.size(), from + kSpan);
        st.reset();
        st.bind(1, search.text);
        st.bindInt64(2, keys[size_t(byKey[from])]);
        st.bindInt64(3, keys[size_t(byKey[to - 1])]);
        size_t next = from; // in byKey: the first key not passed yet
        while (st.step()) {
            const qint64 key = sqlite3_column_int64(st.handle(), 0);
            while (next < to && keys[size_t(byKey[next])] < key)
                ++next;
            if (next == to || keys[size_t(byKey[next])] != key)
                continue; // a row of the table that the list does not hold
            quint64 bits = quint64(sqlite3_column_int64(st.handle(), 1));
            bool read = false;
            for (size_t c = 0; c < shownBit.size(); ++c) {
                if (!couldShow(st.handle(), int(c) + 2, shown[c + 2].type))
                    continue;
                if (!read) {
                    row.clear();
                    row.appendRow(st);
                    read = true;
                }
                if (textMatches(row.displayText(0, int(c) + 2), search))
                    bits |= quint64(1) << shownBit[c];
            }
            if (bits)
                hits.push_back({posOf[size_t(byKey[next])], bits});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.pos < b.pos; });
    return hits;
}

} // namespace db
