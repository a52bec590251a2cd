#pragma once
// File names asked of the user by the preview and the designer.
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
// large; false with a message when it cannot be opened.
bool readFileCapped(const QString &path, qint64 limit, QByteArray *bytes, QString *error);

} // namespace report
