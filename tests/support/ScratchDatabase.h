#pragma once
// A keyed database file in a temporary folder with its connection and a
// script of tables run on it: for tests of the data layer and the grid
// without the program.
#include "db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

struct ScratchDatabase {
    explicit ScratchDatabase(const QString &script, const QByteArray &key = "k")
        : path(tmp.path() + QStringLiteral("/scratch.db"))
    {
        db::Connection::createFile(path, key);
        conn.setDatabase(path, key);
        conn.execScript(script);
    }

    QTemporaryDir tmp;
    QString path;
    db::Connection conn;
};

} // namespace testsupport
