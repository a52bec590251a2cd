#include "export/Readers.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#if __has_include(<freexl.h>)
#include <freexl.h>
#define EXPORTTEST_HAVE_FREEXL 1
#endif

namespace exporttest {

Sheet readXls(const QString &fileName)
{
    Sheet sheet;
#ifndef EXPORTTEST_HAVE_FREEXL
    sheet.error = QStringLiteral("freexl.h not found: install libfreexl-dev");
#else
    // Loaded here rather than linked, so the test program needs no link line.
    static QLibrary library(QStringLiteral("freexl"), 1);
    if (!library.isLoaded() && !library.load()) {
        sheet.error = QStringLiteral("libfreexl: ") + library.errorString();
        return sheet;
    }
    const auto open = reinterpret_cast<decltype(&freexl_open)>(library.resolve("freexl_open"));
    const auto close = reinterpret_cast<decltype(&freexl_close)>(library.resolve("freexl_close"));
    const auto select = reinterpret_cast<decltype(&freexl_select_active_worksheet)>(
        library.resolve("freexl_select_active_worksheet"));
    const auto dimensions = reinterpret_cast<decltype(&freexl_worksheet_dimensions)>(
        library.resolve("freexl_worksheet_dimensions"));
    const auto value = reinterpret_cast<decltype(&freexl_get_cell_value)>(
        library.resolve("freexl_get_cell_value"));

    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    unsigned int rows = 0;
    unsigned short columns = 0;
    int rc = open(path.constData(), &handle);
    if (rc == FREEXL_OK)
        rc = select(handle, 0);
    if (rc == FREEXL_OK)
        rc = dimensions(handle, &rows, &columns);
    for (unsigned int r = 0; rc == FREEXL_OK && r < rows; ++r) {
        QVector<QVariant> line(columns);
        for (unsigned short c = 0; rc == FREEXL_OK && c < columns; ++c) {
            FreeXL_CellValue cell;
            rc = value(handle, r, c, &cell);
            if (rc != FREEXL_OK)
                break;
            switch (cell.type) {
            case FREEXL_CELL_NULL:
                break;
            case FREEXL_CELL_INT:
                line[c] = double(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                line[c] = cell.value.double_value;
                break;
            default:
                line[c] = QString::fromUtf8(cell.value.text_value);
            }
        }
        sheet.cells.append(line);
    }
    if (rc != FREEXL_OK)
        sheet.error = QStringLiteral("libfreexl error %1").arg(rc);
    if (handle)
        close(handle);
#endif
    return sheet;
}

Table parseCsv(const QByteArray &utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Table table;
    QStringList line;
    QString field;
    bool quoted = false, fieldStarted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = fieldStarted = true;
        } else if (c == u',') {
            line << field;
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            line << field;
            table << line;
            line.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted || !field.isEmpty()) {
        line << field;
        table << line;
    }
    return table;
}

Table readHtmlTable(const QString &fileName)
{
    QFile file(fileName);
    Table table;
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *grid = qobject_cast<QTextTable *>(frame);
        if (!grid)
            continue;
        for (int r = 0; r < grid->rows(); ++r) {
            QStringList line;
            for (int c = 0; c < grid->columns(); ++c) {
                const QTextTableCell cell = grid->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // QTextDocument keeps <br> as U+2028.
                line << cursor.selectedText().replace(QChar(0x2028), u'\n');
            }
            table << line;
        }
        break;
    }
    return table;
}

bool libreOfficeAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

bool convertWithLibreOffice(const QStringList &files, const QString &filter, const QString &outDir,
                            QString *error)
{
    if (!libreOfficeAvailable()) {
        *error = QStringLiteral("soffice not found: install libreoffice-calc-nogui");
        return false;
    }
    QTemporaryDir profile;
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                          outDir};
    office.start(QStringLiteral("soffice"), arguments + files);
    if (!office.waitForFinished(180000) || office.exitCode() != 0) {
        *error = QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(office.readAll());
        office.kill();
        return false;
    }
    return true;
}

} // namespace exporttest
