#include "db/Query.h"

#include "core/Convert.h"

#include <QCollator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace db {

namespace {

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

const QRegularExpression &paramPattern()
{
    // ":name" not preceded by a word character or another colon.
    static const QRegularExpression re(QStringLiteral("(?<![\\w:]):([A-Za-z_]\\w*)"));
    return re;
}

// Display text of a stored date-time ("2026-03-05 00:00:00" -> "2026-03-05").
QString dateDisplay(const QByteArray &stored)
{
    if (stored.size() == 19 && stored.endsWith(" 00:00:00"))
        return QString::fromLatin1(stored.left(10));
    if (auto dt = core::parseDbDateTime(QString::fromUtf8(stored)))
        return core::dateTimeToStr(*dt);
    return QString::fromUtf8(stored);
}

} // namespace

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
    case FieldType::Integer:
        return v.toLongLong();
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::Float:
        return qint64(std::llround(v.toDouble()));
    case FieldType::DateTime:
        throw DbError(QStringLiteral("Field '%1' cannot be read as an integer").arg(name()));
    case FieldType::String:
        break;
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
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::DateTime:
        throw DbError(QStringLiteral("Field '%1' cannot be read as a number").arg(name()));
    case FieldType::String:
        break;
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
    case FieldType::Integer:
        return v.toLongLong() != 0;
    case FieldType::Float:
        return v.toDouble() != 0;
    case FieldType::DateTime:
        break;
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

void Query::fail(const QString &what) const
{
    sqlite3 *db = m_conn ? m_conn->m_db : nullptr;
    throw DbError(db ? QString::fromUtf8(sqlite3_errmsg(db)) : what);
}

sqlite3_stmt *Query::prepare()
{
    if (!m_conn)
        throw DbError(QStringLiteral("No connection"));
    sqlite3 *db = m_conn->handle();
    const QByteArray text = m_sql.text().toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK || !st) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(msg.isEmpty() ? QStringLiteral("Empty statement") : msg);
    }
    bindParams(st);
    return st;
}

namespace {
void bindValue(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QDate: {
        const QByteArray t = core::dbDateText(v.toDate()).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = core::dbDateTimeText(v.toDateTime()).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
        return;
    }
    }
}
} // namespace

void Query::bindParams(sqlite3_stmt *st)
{
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(st, i);
        if (!raw) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("Parameters are bound by name only"));
        }
        const QString name = QString::fromUtf8(raw + 1).toLower();
        auto it = m_params.constFind(name);
        if (it == m_params.constEnd()) {
            sqlite3_finalize(st);
            throw DbError(QStringLiteral("Parameter '%1' has no value").arg(name));
        }
        bindValue(st, i, *it);
    }
}

void Query::execSQL()
{
    sqlite3_stmt *st = prepare();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3 *db = sqlite3_db_handle(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    m_rowsAffected = sqlite3_changes(db);
}

void Query::open()
{
    if (m_open)
        return;
    sqlite3_stmt *st = prepare();
    try {
        fetch(st);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    sqlite3_finalize(st);
    m_open = true;
    m_pos = 0;
    m_bof = true;
    m_eof = m_order.empty();
    emit opened();
    emit currentChanged(currentRow());
}

void Query::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_arena.clear();
    m_arena.squeeze();
    m_order.clear();
    m_fields.clear();
    m_cols = 0;
    m_pos = 0;
    m_eof = m_bof = true;
    m_sortKeys.clear();
    emit closed();
}

void Query::reopen()
{
    close();
    open();
}

// ---- Query: fetching and cells --------------------------------------------

void Query::storeCell(Cell &c, sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, col);
        c.off = quint32(m_arena.size());
        c.lenType = (8u << 3) | CInt;
        m_arena.append(reinterpret_cast<const char *>(&v), 8);
        break;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, col);
        c.off = quint32(m_arena.size());
        c.lenType = (8u << 3) | CFloat;
        m_arena.append(reinterpret_cast<const char *>(&v), 8);
        break;
    }
    case SQLITE_NULL:
        c.off = 0;
        c.lenType = CNull;
        break;
    default: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        const int len = sqlite3_column_bytes(st, col);
        c.off = quint32(m_arena.size());
        c.lenType = (quint32(len) << 3) | CText;
        m_arena.append(t, len);
        break;
    }
    }
}

void Query::fetch(sqlite3_stmt *st)
{
    m_cols = sqlite3_column_count(st);
    m_fields.clear();
    m_table.clear();
    for (int c = 0; c < m_cols; ++c) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char *origin = sqlite3_column_origin_name(st, c);
        f.origin = origin ? QString::fromUtf8(origin) : QString();
        f.type = typeFromDecl(sqlite3_column_decltype(st, c), &f.typeKnown);
        if (m_table.isEmpty()) {
            if (const char *t = sqlite3_column_table_name(st, c))
                m_table = QString::fromUtf8(t);
        }
        m_fields.push_back(f);
    }
    m_cells.clear();
    m_arena.clear();
    m_order.clear();
    int rc;
    int rows = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const size_t base = m_cells.size();
        m_cells.resize(base + size_t(m_cols));
        for (int c = 0; c < m_cols; ++c)
            storeCell(m_cells[base + size_t(c)], st, c);
        ++rows;
    }
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))));
    m_order.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        m_order[size_t(r)] = r;
    // Expressions have no declared type: take it from the first value.
    for (int c = 0; c < m_cols; ++c) {
        FieldInfo &f = m_fields[size_t(c)];
        if (f.typeKnown)
            continue;
        for (int r = 0; r < rows; ++r) {
            const CellType t = cellType(m_cells[size_t(r * m_cols + c)]);
            if (t == CNull)
                continue;
            f.type = t == CInt ? FieldType::Integer : t == CFloat ? FieldType::Float : FieldType::String;
            break;
        }
    }
}

const Query::Cell &Query::cell(int pos, int column) const
{
    if (pos < 0 || pos >= recordCount() || column < 0 || column >= m_cols)
        throw DbError(QStringLiteral("Row or column out of range"));
    return m_cells[size_t(m_order[size_t(pos)]) * size_t(m_cols) + size_t(column)];
}

QByteArray Query::cellBytes(const Cell &c) const
{
    return QByteArray::fromRawData(m_arena.constData() + c.off, int(c.lenType >> 3));
}

qint64 Query::cellInt(const Cell &c) const
{
    qint64 v;
    std::memcpy(&v, m_arena.constData() + c.off, 8);
    return v;
}

double Query::cellFloat(const Cell &c) const
{
    double v;
    std::memcpy(&v, m_arena.constData() + c.off, 8);
    return v;
}

bool Query::isNull(int pos, int column) const { return cellType(cell(pos, column)) == CNull; }

QVariant Query::value(int pos, int column) const
{
    const Cell &c = cell(pos, column);
    const CellType t = cellType(c);
    if (t == CNull)
        return QVariant();
    const FieldType ft = m_fields[size_t(column)].type;
    switch (ft) {
    case FieldType::Integer:
        if (t == CInt)
            return QVariant(cellInt(c));
        if (t == CFloat)
            return QVariant(qint64(std::llround(cellFloat(c))));
        break;
    case FieldType::Float:
        if (t == CFloat)
            return QVariant(cellFloat(c));
        if (t == CInt)
            return QVariant(double(cellInt(c)));
        break;
    case FieldType::Boolean:
        if (t == CInt)
            return QVariant(cellInt(c) != 0);
        if (t == CFloat)
            return QVariant(cellFloat(c) != 0);
        break;
    case FieldType::DateTime:
        if (t == CText) {
            if (auto dt = core::parseDbDateTime(QString::fromUtf8(cellBytes(c))))
                return QVariant(*dt);
        }
        break;
    case FieldType::String:
        break;
    }
    if (t == CInt)
        return ft == FieldType::String ? QVariant(QString::number(cellInt(c))) : QVariant(cellInt(c));
    if (t == CFloat)
        return ft == FieldType::String ? QVariant(core::floatToStr(cellFloat(c))) : QVariant(cellFloat(c));
    return QVariant(QString::fromUtf8(cellBytes(c)));
}

QString Query::asString(int pos, int column) const
{
    const Cell &c = cell(pos, column);
    const CellType t = cellType(c);
    if (t == CNull)
        return QString();
    switch (m_fields[size_t(column)].type) {
    case FieldType::Boolean: {
        const bool b = t == CInt ? cellInt(c) != 0 : t == CFloat ? cellFloat(c) != 0 : true;
        if (t != CText)
            return b ? QStringLiteral("True") : QStringLiteral("False");
        break;
    }
    case FieldType::DateTime:
        if (t == CText)
            return dateDisplay(cellBytes(c));
        break;
    default:
        break;
    }
    if (t == CInt)
        return QString::number(cellInt(c));
    if (t == CFloat)
        return core::floatToStr(cellFloat(c));
    return QString::fromUtf8(cellBytes(c));
}

int Query::fieldIndex(const QString &name) const
{
    for (int c = 0; c < m_cols; ++c)
        if (m_fields[size_t(c)].name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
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
}

void Query::first()
{
    m_bof = true;
    m_eof = isEmpty();
    if (!isEmpty())
        moveTo(0);
}

void Query::last()
{
    m_eof = true;
    m_bof = isEmpty();
    if (!isEmpty())
        moveTo(recordCount() - 1);
}

void Query::next()
{
    m_bof = false;
    if (isEmpty() || m_pos >= recordCount() - 1) {
        m_eof = true;
        return;
    }
    m_eof = false;
    moveTo(m_pos + 1);
}

void Query::prior()
{
    m_eof = false;
    if (isEmpty() || m_pos <= 0) {
        m_bof = true;
        return;
    }
    m_bof = false;
    moveTo(m_pos - 1);
}

void Query::setCurrentRow(int pos)
{
    if (isEmpty())
        return;
    pos = std::clamp(pos, 0, recordCount() - 1);
    m_bof = m_eof = false;
    moveTo(pos);
}

bool Query::locate(const QString &field, const QVariant &value)
{
    const int c = fieldByName(field).m_col;
    const QString wanted = value.toString();
    for (int p = 0; p < recordCount(); ++p) {
        if (!isNull(p, c) && asString(p, c) == wanted) {
            setCurrentRow(p);
            return true;
        }
    }
    return false;
}

// ---- Query: edits -----------------------------------------------------------

void Query::storeValue(Cell &c, const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull()) {
        c.off = 0;
        c.lenType = CNull;
        return;
    }
    auto putInt = [&](qint64 x) {
        c.off = quint32(m_arena.size());
        c.lenType = (8u << 3) | CInt;
        m_arena.append(reinterpret_cast<const char *>(&x), 8);
    };
    auto putFloat = [&](double x) {
        c.off = quint32(m_arena.size());
        c.lenType = (8u << 3) | CFloat;
        m_arena.append(reinterpret_cast<const char *>(&x), 8);
    };
    auto putText = [&](const QString &s) {
        const QByteArray b = s.toUtf8();
        c.off = quint32(m_arena.size());
        c.lenType = (quint32(b.size()) << 3) | CText;
        m_arena.append(b);
    };
    switch (type) {
    case FieldType::Boolean:
        putInt(v.toBool() ? 1 : 0);
        return;
    case FieldType::Integer:
        putInt(v.toLongLong());
        return;
    case FieldType::Float:
        putFloat(v.toDouble());
        return;
    case FieldType::DateTime:
        if (v.metaType().id() == QMetaType::QDate)
            putText(core::dbDateText(v.toDate()));
        else
            putText(core::dbDateTimeText(v.toDateTime()));
        return;
    case FieldType::String:
        putText(v.toString());
        return;
    }
}

qint64 Query::keyOf(int pos) const
{
    const int k = fieldIndex(QStringLiteral("iid"));
    if (k < 0 || m_table.isEmpty())
        throw DbError(QStringLiteral("This list cannot be changed"));
    return cellInt(cell(pos, k));
}

namespace {
// A value converted to what the column takes, so the table and the
// cached row hold the same thing.
QVariant normalise(const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (type) {
    case FieldType::Boolean:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            return QVariant(s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'))
                            || s == QLatin1String("1"));
        }
        return QVariant(v.toBool());
    case FieldType::Integer:
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return QVariant();
            return QVariant(core::strToInt(v.toString()));
        }
        return QVariant(v.toLongLong());
    case FieldType::Float:
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return QVariant();
            return QVariant(core::strToFloat(v.toString()));
        }
        return QVariant(v.toDouble());
    case FieldType::DateTime:
        if (v.metaType().id() == QMetaType::QString) {
            if (v.toString().trimmed().isEmpty())
                return QVariant();
            return QVariant(core::strToDateTime(v.toString()));
        }
        if (v.metaType().id() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        return QVariant(v.toDateTime());
    case FieldType::String:
        return QVariant(v.toString());
    }
    return v;
}

QString quoted(const QString &ident)
{
    QString q = ident;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

void Query::setValue(int pos, int column, const QVariant &v)
{
    const FieldInfo &f = m_fields.at(size_t(column));
    if (f.origin.isEmpty())
        throw DbError(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    const QVariant value = normalise(v, f.type);
    const qint64 key = keyOf(pos);
    sqlite3 *db = m_conn->handle();
    const QByteArray text = QStringLiteral("update %1 set %2 = ?1 where iid = ?2")
                                .arg(quoted(m_table), quoted(f.origin))
                                .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK)
        fail(QString());
    bindValue(st, 1, value);
    sqlite3_bind_int64(st, 2, key);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(QString());
    Cell &c = m_cells[size_t(m_order[size_t(pos)]) * size_t(m_cols) + size_t(column)];
    storeValue(c, value, f.type);
    emit rowChanged(pos);
}

void Query::deleteRow(int pos)
{
    const qint64 key = keyOf(pos);
    sqlite3 *db = m_conn->handle();
    const QByteArray text =
        QStringLiteral("delete from %1 where iid = ?1").arg(quoted(m_table)).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK)
        fail(QString());
    sqlite3_bind_int64(st, 1, key);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(QString());
    m_order.erase(m_order.begin() + pos);
    emit rowRemoved(pos);
    if (isEmpty()) {
        m_pos = 0;
        m_eof = m_bof = true;
        emit currentChanged(-1);
    } else {
        m_pos = std::min(m_pos, recordCount() - 1);
        emit currentChanged(m_pos);
    }
}

int Query::appendRow(const QVariantHash &values)
{
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("This list cannot be changed"));
    QStringList cols, marks;
    QVariantList binds;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int c = fieldIndex(it.key());
        if (c < 0 || m_fields[size_t(c)].origin.isEmpty())
            throw DbError(QStringLiteral("Field '%1' not found").arg(it.key()));
        cols << quoted(m_fields[size_t(c)].origin);
        binds << normalise(it.value(), m_fields[size_t(c)].type);
        marks << QStringLiteral("?%1").arg(binds.size());
    }
    sqlite3 *db = m_conn->handle();
    const QByteArray ins =
        (cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(quoted(m_table))
                        : QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(quoted(m_table), cols.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(','))))
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, ins.constData(), ins.size(), &st, nullptr) != SQLITE_OK)
        fail(QString());
    for (int i = 0; i < binds.size(); ++i)
        bindValue(st, i + 1, binds.at(i));
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(QString());
    const qint64 key = sqlite3_last_insert_rowid(db);
    // Read the new row back with the columns this result has.
    QStringList select;
    for (const FieldInfo &f : m_fields)
        select << (f.origin.isEmpty() ? QStringLiteral("null") : quoted(f.origin));
    const QByteArray sel = QStringLiteral("select %1 from %2 where iid = ?1")
                               .arg(select.join(QLatin1Char(',')), quoted(m_table))
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sel.constData(), sel.size(), &st, nullptr) != SQLITE_OK)
        fail(QString());
    sqlite3_bind_int64(st, 1, key);
    rc = sqlite3_step(st);
    const size_t base = m_cells.size();
    m_cells.resize(base + size_t(m_cols));
    for (int c = 0; c < m_cols; ++c) {
        if (rc == SQLITE_ROW)
            storeCell(m_cells[base + size_t(c)], st, c);
        else
            m_cells[base + size_t(c)] = Cell{0, CNull};
    }
    sqlite3_finalize(st);
    const int storage = int(base / size_t(m_cols));
    m_order.push_back(storage);
    const int pos = recordCount() - 1;
    emit rowInserted(pos);
    m_bof = m_eof = false;
    moveTo(pos);
    return pos;
}

// ---- Query: sorting ---------------------------------------------------------

void Query::sortBy(const QList<SortKey> &keys)
{
    m_sortKeys = keys;
    if (m_order.size() < 2 || keys.isEmpty()) {
        emit rowsReordered();
        return;
    }
    const int currentStorage = isEmpty() ? -1 : m_order[size_t(m_pos)];
    // Text columns compare by collation keys made once per row.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    struct KeyData {
        int column;
        bool ascending;
        bool text;
        std::vector<QCollatorSortKey> textKeys; // by storage row
    };
    std::vector<KeyData> data;
    const int storageRows = int(m_cells.size() / size_t(std::max(1, m_cols)));
    for (const SortKey &k : keys) {
        KeyData d{k.column, k.ascending, m_fields[size_t(k.column)].type == FieldType::String, {}};
        if (d.text) {
            d.textKeys.reserve(size_t(storageRows));
            for (int r = 0; r < storageRows; ++r) {
                const Cell &c = m_cells[size_t(r) * size_t(m_cols) + size_t(k.column)];
                d.textKeys.push_back(collator.sortKey(
                    cellType(c) == CText ? QString::fromUtf8(cellBytes(c)) : QString()));
            }
        }
        data.push_back(std::move(d));
    }
    auto numeric = [&](const Cell &c) -> double {
        switch (cellType(c)) {
        case CInt:
            return double(cellInt(c));
        case CFloat:
            return cellFloat(c);
        default:
            return 0;
        }
    };
    auto compare = [&](int a, int b) -> int {
        for (const KeyData &d : data) {
            const Cell &ca = m_cells[size_t(a) * size_t(m_cols) + size_t(d.column)];
            const Cell &cb = m_cells[size_t(b) * size_t(m_cols) + size_t(d.column)];
            const bool na = cellType(ca) == CNull, nb = cellType(cb) == CNull;
            int r = 0;
            if (na || nb)
                r = na == nb ? 0 : (na ? -1 : 1);
            else if (d.text)
                r = d.textKeys[size_t(a)].compare(d.textKeys[size_t(b)]);
            else if (cellType(ca) == CText || cellType(cb) == CText)
                r = cellBytes(ca).compare(cellBytes(cb));
            else {
                const double x = numeric(ca), y = numeric(cb);
                r = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (r != 0)
                return d.ascending ? r : -r;
        }
        return 0;
    };
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return compare(a, b) < 0; });
    if (currentStorage >= 0) {
        auto it = std::find(m_order.begin(), m_order.end(), currentStorage);
        m_pos = int(it - m_order.begin());
    }
    emit rowsReordered();
    emit currentChanged(currentRow());
}

} // namespace db
