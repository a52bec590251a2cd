#pragma once
// Printing prepared pages through QPrinter (system printers and PDF
// files), the choice the print dialog makes, and the dialog itself.
#include "report/PreparedReport.h"

#include <QDialog>
#include <QString>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace report {

// Where pages go: a PDF file when outputFile is set, else the system
// printer of that name.
struct PrintTarget {
    QString printerName;
    QString outputFile;
    bool isNull() const { return printerName.isEmpty() && outputFile.isEmpty(); }
};

struct PrintChoice {
    PrintTarget target;
    QString pageRange;        // "1,3,5-12"; empty for all pages
    bool currentPage = false; // the preview's current page only
    int copies = 1;
    bool collate = false;
    bool reverse = false;     // last page first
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

// Prints the given pages (indexes into r.pages, repeats allowed) on one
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
    PrintChoice choice() const;
    void accept() override;

private:
    void updateEnabled();
    void browseFile();

    int m_currentPage, m_pageCount;
    QComboBox *m_printer;
    QLineEdit *m_file;
    QRadioButton *m_all, *m_current, *m_pages;
    QLineEdit *m_pageRange;
    QSpinBox *m_copies;
    QCheckBox *m_collate, *m_reverse;
};

} // namespace report
