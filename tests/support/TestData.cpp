/*
 * Runs statements, single-row inserts and read-backs on the connection held by app::dbhouse(), so
 * tests seed and check the same database the program's pages use.
 */
#include "support/TestData.h"

#include "app/DataModule.h"

#include <QStringList>

namespace testsupport {

void execSql(const QString &sql, const QVariantHash &params)
{
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.paramByName(it.key()) = it.value();
    q.execSQL();
}

qint64 insertRow(const QString &table, const Columns &columns)
{
    // Column names and ":name" placeholders are built in the pairs' order, e.g. {{"a", 1}, {"b",
    // x}} gives "insert into t(a,b) values(:a,:b)".
    QStringList names, params;
    for (const auto &c : columns) {
        names << c.first;
        params << QLatin1Char(':') + c.first;
    }
    db::Query q(&app::dbhouse()->adoacccon);
    q.sql().add(QStringLiteral("insert into %1(%2) values(%3)")
                    .arg(table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const auto &c : columns)
        q.paramByName(c.first) = c.second;
    q.execSQL();
    q.close();
    // The same query object is reused for last_insert_rowid(), which reports the row just inserted
    // on this connection.
    q.sql().clear();
    q.sql().add(QStringLiteral("select last_insert_rowid() as id"));
    q.open();
    return q.fieldByName(QStringLiteral("id")).asInteger();
}

QString storedText(const QString &table, const QString &column, qint64 iid)
{
    db::Query q(&app::dbhouse()->adoacccon);
    // Concatenating with '' turns the value into text, so a date comes back as stored rather than
    // converted.
    q.sql().add(
        QStringLiteral("select %1 || '' as v from %2 where iid = %3").arg(column, table).arg(iid));
    q.open();
    return q.fieldByName(QStringLiteral("v")).asString();
}

} // namespace testsupport
