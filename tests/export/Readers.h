#pragma once
// Readers of the exported files that share no code with the writers:
// libfreexl (loaded at run time) and LibreOffice for xls, Qt's HTML parser,
// and a plain RFC 4180 parser for csv and LibreOffice's csv output.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <ostream>

// Readable strings in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace exporttest {

using Table = QVector<QStringList>;

// A worksheet as libfreexl reads it: cells[row][column], an invalid QVariant
// for an empty cell, QString for text, double for a number.
struct Sheet {
    QString error; // empty when the file was read
    QVector<QVector<QVariant>> cells;
    QString name;
    int sheetCount = 0; // of the workbook
};
Sheet readXls(const QString &fileName, int sheet = 0);

// Lines of comma-separated fields; quoted fields may hold commas, quotes and
// line breaks. A UTF-8 byte order mark at the start is skipped.
Table parseCsv(const QByteArray &utf8);

// The rows of the first table of an HTML file, read by QTextDocument.
Table readHtmlTable(const QString &fileName);

// What LibreOffice makes of a workbook, read from its flat ODF export (fods).
struct OdsCell {
    QString text;            // paragraphs joined by "\n"
    bool textFormat = false; // the cell's number format is text ("@")
    QString colour;          // font colour, "#0000ff"; empty when not set
    QString font;            // font name; empty when not set
};
struct OdsSheet {
    QString error;
    QString name;
    QVector<QVector<OdsCell>> rows; // without trailing filler
    QVector<double> columnWidths;   // inches, per column
    QString footer;                 // the page number written as "#"
    bool printsGrid = false;
};
OdsSheet readFods(const QString &fileName, int sheet = 0);

// Converts files with LibreOffice (headless, its own profile) into outDir;
// filter is a --convert-to argument. False with a message in error when
// LibreOffice is missing, fails or writes no converted file.
bool convertWithLibreOffice(const QStringList &files, const QString &filter, const QString &outDir,
                            QString *error);

// "soffice" can be run.
bool libreOfficeAvailable();

// The parts of LibreOffice that tests convert with: the spreadsheet (xls
// to fods) and the word processor (rtf to html).
enum class OfficePart { Calc, Writer };

// Why LibreOffice cannot serve a test that needs this part: soffice is
// missing, or it converts no sample of the part's kind (an office of only
// the spreadsheet reads no rtf). Empty when it can.
QString libreOfficeLacks(OfficePart part);

// In a test: skips it unless LibreOffice has this part.
#define LIBREOFFICE_OR_SKIP(part)                                                                  \
    if (const QString lacks = exporttest::libreOfficeLacks(exporttest::OfficePart::part);          \
        !lacks.isEmpty())                                                                          \
    GTEST_SKIP() << lacks.toStdString()

} // namespace exporttest
