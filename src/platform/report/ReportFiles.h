#pragma once
// File names asked of the user by the preview and the designer, and the
// capped read of the files they open.
#include "reportmodel/LoadResult.h"

#include <QString>

class QWidget;

namespace report {

// An existing file to open (through ui::execDialog, so tests can answer).
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &filter);
// A file to save (through ui::getSaveFileName); suffix added when the name
// has none. Empty when cancelled.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &defaultName,
                        const QString &filter, const char *suffix);
// Reads at most limit + 1 bytes, so callers can tell a file that is too
// large; Unreadable with the system's reason when it cannot be opened.
LoadResult readFileCapped(const QString &path, qint64 limit, QByteArray *bytes);
// Reads a file of at most limit bytes (see above) through parse, which
// sets out only when it takes the bytes; the result names the file.
template <typename T>
LoadResult readFileAs(const QString &path, qint64 limit,
                      LoadResult (*parse)(const QByteArray &, T *), T *out)
{
    QByteArray bytes;
    LoadResult result = readFileCapped(path, limit, &bytes);
    if (result.ok())
        result = parse(bytes, out);
    result.file = path;
    return result;
}

} // namespace report
