#pragma once
// Rows put straight into the program's database and read back from it, for
// tests that need data the pages did not type.
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <utility>
#include <vector>

namespace testsupport {

// Column name and value; a null QVariant stores NULL.
using Columns = std::vector<std::pair<QString, QVariant>>;

// Runs one statement through the program's connection, its :names bound
// from params.
void execSql(const QString &sql, const QVariantHash &params = {});

// Inserts one row through the program's connection; returns its iid.
qint64 insertRow(const QString &table, const Columns &columns);
inline qint64 addWaybill(const Columns &columns)
{
    return insertRow(QStringLiteral("tb_ddb"), columns);
}

// A column of a row as the database holds it (dates as their stored text).
QString storedText(const QString &table, const QString &column, qint64 iid);

} // namespace testsupport
