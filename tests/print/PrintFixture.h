#pragma once
// A running program with waybills to print, and readers of what the print
// commands leave in the staging table and the waybill table.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "print/CourierTable.h"
#include "report/ReportPrint.h"

#include <QDateTime>
#include <QMap>
#include <QVariant>
#include <QVector>

namespace app {
class TFormmain;
}

namespace db {
class Query;
}

namespace report {
class Report;
class ReportPreview;
} // namespace report

namespace printtest {

// A waybill of the fixture: every text column of waybill n holds
// "<column>-n", its sender's book row "s.<column>-n".
struct Waybill {
    int n = 0;
    QDateTime entered;
    bool ticked = false;
    bool senderKnown = true;
};

// A row read back from a table: column name (lower case) -> value, a null
// QVariant for NULL.
using Row = QMap<QString, QVariant>;

struct Marks {
    QString kdmc;
    bool sfdy = false;
};

class PrintFixture {
public:
    PrintFixture();
    ~PrintFixture();

    testsupport::MsgRecorder msgs;
    testsupport::RunningProgram run;
    testsupport::DialogAnswers answers;

    // Inserts the waybill (and its sender unless unknown); returns its iid.
    qint64 addWaybill(const Waybill &w);
    // Inserts count ticked waybills with Chinese texts (serials from 1,
    // entered today) and their 50 senders, a statement each: for jobs too
    // big to add one by one.
    void addTickedWaybills(int count);
    // Lists every waybill the way the list command does, ordered by iid.
    void listAll();
    // Lists no waybill at all.
    void listNone();
    // The list position of waybill n, -1 when not listed.
    int listPos(int n) const;

    QVector<Row> stagedRows() const;
    QMap<int, Marks> marks() const; // by hbxh
    // Sets every waybill back to kdmc "kdmc-n", sfdy false, and reopens
    // the list.
    void resetMarks();

    app::TFormmain *mainWindow();
    // Chooses a menu item of the main window by its object name.
    void choose(const char *item);

    report::Report *rmkdst() const;
    // A PDF file in the temporary folder.
    QString pdfPath(const QString &name);

    // Runs f on the preview when it is shown; then closes it.
    void onPreview(std::function<void(report::ReportPreview *)> f);

    QVector<Waybill> waybills;
};

// The waybill list of both grids.
db::Query &list();

// Runs a statement on the program's connection.
void exec(const QString &sql);
// The number a one-value statement returns.
qint64 count(const QString &sql);

// Answers the print dialog while it lives.
struct PrintDialogAnswer {
    explicit PrintDialogAnswer(report::PrintDialogHook f) { report::setPrintDialogHook(f); }
    ~PrintDialogAnswer() { report::setPrintDialogHook(nullptr); }
};

// Confirms the print dialog with a PDF file and the given page range.
report::PrintDialogHook printToPdf(const QString &pdf, const QString &pages = QString(),
                                   bool currentPage = false);

// What a staged row must hold for waybill w printed with the set: the
// set's columns from the waybill and its sender, NULL for the others.
// fhrq and ddh as the command passes them.
void expectStaged(const Row &staged, const Waybill &w, print::FieldSet set, const QVariant &fhrq,
                  const QString &ddh);

} // namespace printtest
