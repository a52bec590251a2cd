#pragma once
// Printing prepared pages through QPrinter (system printers and PDF
// files), the choice the print dialog makes, and the dialog itself.
#include "report/PreparedReport.h"

#include <QDialog>
#include <QPageLayout>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class QComboBox;
class QPrinterInfo;

namespace Ui {
class PrintDialog;
}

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

// One setting a printer's driver offers (paper source, resolution, ...).
struct PrinterOption {
    QString key, text;
    QString defaultChoice;
    QVector<QPair<QString, QString>> choices; // keyword, text
};

// The settings a printer description (PPD) offers, with the texts of
// language ("zh_CN") where it has them. The paper size is left out: it is
// the template's.
QVector<PrinterOption> readPrinterOptions(const QByteArray &ppd, const QString &language);

// The settings of a system printer, asked of the print system. False with
// a message when it cannot tell.
bool printerOptions(const QString &printer, QVector<PrinterOption> *options, QString *error);

// The page a printer is given for a template's page: the paper narrow edge
// first, landscape where the form is wider than high, drawn from the
// paper's corner whatever the printer cannot reach.
QPageLayout printerPageLayout(const PageSetup &page);

// Why the printer cannot take the paper of layout; empty if it can.
QString paperError(const QPrinterInfo &printer, const QPageLayout &layout);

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

// The system's default printer, empty when none is installed.
QString defaultPrinterName();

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

// Prints the given pages (page indexes of r, repeats allowed) on one
// device. An empty list prints nothing and opens nothing. False with a
// message when the printer or file cannot be opened or a page fails. A PDF
// file replaces an older one of its name only when written whole.
bool printSheets(const PreparedReport &r, const QVector<int> &sheets, const PrintTarget &target,
                 QString *error);

// Answers the print dialog in tests: gets the starting choice, returns
// false for Cancel. When set, no dialog is shown.
using PrintDialogHook = std::function<bool(PrintChoice &)>;
void setPrintDialogHook(PrintDialogHook hook);

// The print dialog (or the hook). True when confirmed with a valid choice.
bool askPrintChoice(PrintChoice &choice, int currentPage, int pageCount, QWidget *parent);

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    PrintDialog(const PrintChoice &start, int currentPage, int pageCount,
                QWidget *parent = nullptr);
    ~PrintDialog() override;
    PrintChoice choice() const;
    void accept() override;

private:
    void updateEnabled();
    void browseFile();
    void showProperties();

    int m_currentPage, m_pageCount;
    PrinterSettings m_settings;            // of the printer chosen
    std::unique_ptr<Ui::PrintDialog> m_ui; // forms/PrintDialog.ui
};

// A printer's own settings, one list per option, each starting on the
// choice given or else the driver's default.
class PrinterPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PrinterPropertiesDialog(const QString &printer, const QVector<PrinterOption> &options,
                            const PrinterSettings &start, QWidget *parent = nullptr);
    // The choices that differ from the driver's defaults.
    PrinterSettings settings() const;

private:
    QVector<PrinterOption> m_options;
    QVector<QComboBox *> m_boxes;
};

} // namespace report
