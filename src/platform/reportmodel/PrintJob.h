#pragma once
// A print job apart from the device it goes to: where its pages go, the
// pages a print choice selects and the order of the sheets, the page the
// printer is given and the options the job carries. Printing the sheets
// is ReportPrint's (QtPrintSupport, a widgets module).
#include "reportmodel/ReportTemplate.h"

#include <QPageLayout>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace report {

// A printer's own settings chosen under its properties: option and choice
// keywords of its driver, such as ("InputSlot", "Tray2").
using PrinterSettings = QVector<QPair<QString, QString>>;

// Where pages go: a PDF file when outputFile is set, else the system
// printer of that name with its settings.
struct PrintTarget {
    PrintTarget() = default;
    PrintTarget(const QString &printer, const QString &file, const PrinterSettings &s = {})
        : printerName(printer), outputFile(file), settings(s)
    {}
    QString printerName;
    QString outputFile;
    PrinterSettings settings;
    bool isNull() const { return printerName.isEmpty() && outputFile.isEmpty(); }
};

// The page a printer is given for a template's page: the paper narrow edge
// first, landscape where the form is wider than high, drawn from the
// paper's corner whatever the printer cannot reach.
QPageLayout printerPageLayout(const PageSetup &page);

// What a print job asks of the print system besides the paper: the
// printer's settings, no scaling, and the orientation spelt out.
QStringList jobOptions(const QPageLayout &layout, const PrinterSettings &settings);

struct PrintChoice {
    PrintTarget target;
    QString pageRange;        // "1,3,5-12"; empty for all pages
    bool currentPage = false; // the preview's current page only
    int copies = 1;
    bool collate = false;
    bool reverse = false; // last page first
};

// "1,3,5-12" to 0-based page indexes, ascending and without repeats;
// pages past pageCount are dropped. False on bad text or when no page
// is left.
bool parsePageRange(const QString &text, int pageCount, QVector<int> *pages);

// The pages a choice selects; false with a message when its range is bad.
bool selectPages(const PrintChoice &choice, int currentPage, int pageCount, QVector<int> *pages,
                 QString *error);

// Why a choice cannot be printed (no printer, a bad range); empty if it can.
QString choiceError(const PrintChoice &choice, int currentPage, int pageCount);

// The sheets in the order they go out: copies and collation are drawn by
// us, since a PDF file cannot make copies.
QVector<int> printSequence(const QVector<int> &pages, int copies, bool collate, bool reverse);

} // namespace report
