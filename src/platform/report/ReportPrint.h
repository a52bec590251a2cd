#pragma once
// Printing prepared pages through QPrinter (system printers and PDF
// files), what the print system says of its printers, and the print
// dialog. QtPrintSupport is a widgets module: printing sits with the
// windows, on the print job (PrintJob.h) and the printer descriptions
// (PrinterOptions.h) of the report's model.
#include "reportmodel/PreparedReport.h"
#include "reportmodel/PrintJob.h"
#include "reportmodel/PrinterOptions.h"

#include <QDialog>
#include <QPageLayout>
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

// The settings of a system printer, asked of the print system. False with
// a message when it cannot tell.
bool printerOptions(const QString &printer, QVector<PrinterOption> *options, QString *error);

// Why the printer cannot take the paper of layout; empty if it can.
QString paperError(const QPrinterInfo &printer, const QPageLayout &layout);

// The system's default printer, empty when none is installed.
QString defaultPrinterName();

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
