#pragma once
// Readers of the exported files that share no code with the writers:
// libfreexl (loaded at run time) and LibreOffice for xls, Qt's HTML parser,
// and a plain RFC 4180 parser for csv and LibreOffice's csv output.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace exporttest {

using Table = QVector<QStringList>;

// A worksheet as libfreexl reads it: cells[row][column], an invalid QVariant
// for an empty cell, QString for text, double for a number.
struct Sheet {
    QString error; // empty when the file was read
    QVector<QVector<QVariant>> cells;
};
Sheet readXls(const QString &fileName);

// Lines of comma-separated fields; quoted fields may hold commas, quotes and
// line breaks. A UTF-8 byte order mark at the start is skipped.
Table parseCsv(const QByteArray &utf8);

// The rows of the first table of an HTML file, read by QTextDocument.
Table readHtmlTable(const QString &fileName);

// Converts files with LibreOffice (headless, its own profile) into outDir;
// filter is a --convert-to argument. False with a message in error when
// LibreOffice is missing or fails.
bool convertWithLibreOffice(const QStringList &files, const QString &filter, const QString &outDir,
                            QString *error);

// "soffice" can be run.
bool libreOfficeAvailable();

} // namespace exporttest
