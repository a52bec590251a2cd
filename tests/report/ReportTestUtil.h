#pragma once
// Helpers of the report engine's tests: sample rows, hooks that answer
// message boxes and dialogs, and readers of PDF files (poppler-utils).
#include "report/ReportDataSet.h"
#include "report/ReportPrint.h"
#include "report/ReportTemplate.h"
#include "ui/Dialogs.h"
#include "ui/MsgBox.h"

#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace rt {

// The columns of the staging table.
QStringList stagingColumns();
// n rows of staged values; row i holds "收件人i", "发件人i" and so on.
void fillSampleRows(report::MemoryDataSet &data, int n);

// A text object at (x, y) mm of w x h.
report::ReportObject textObject(const QString &text, double x, double y, double w = 60,
                                double h = 8);

// Every message box while it lives: recorded and answered with answer.
struct MessageLog {
    explicit MessageLog(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageLog();
    QVector<ui::MsgCall> calls;
    QMessageBox::StandardButton answer;
};

// The print dialog answered by f while it lives.
struct PrintDialogAnswer {
    explicit PrintDialogAnswer(report::PrintDialogHook f)
    {
        report::setPrintDialogHook(std::move(f));
    }
    ~PrintDialogAnswer() { report::setPrintDialogHook(nullptr); }
};

// Every modal dialog answered by f while it lives.
struct DialogAnswer {
    explicit DialogAnswer(ui::DialogHook f) { ui::setDialogHook(std::move(f)); }
    ~DialogAnswer() { ui::setDialogHook(nullptr); }
};

int pdfPageCount(const QString &pdf);
// The text of one page (1-based) as pdftotext lays it out.
QString pdfText(const QString &pdf, int page);

struct PdfWord {
    QString text;
    QRectF box; // points, from the page's top-left corner
};
struct PdfPage {
    QSizeF size; // points
    QVector<PdfWord> words;
    const PdfWord *find(const QString &text) const;
};
// Words and boxes of every page (pdftotext -bbox).
QVector<PdfPage> pdfWords(const QString &pdf);
// Lines of every page as poppler groups the words (pdftotext
// -bbox-layout): each line's words joined by a space, with the line's box.
QVector<PdfPage> pdfLines(const QString &pdf);

// A paint device of a given resolution that keeps the text drawn on it as
// the device is given it: each run with the left end of its baseline, in
// device units. What a page gives a screen or a printer, read without
// pixels.
struct DrawnText {
    QString text;
    QPointF baseline;
};
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(int dpi);
    ~TextRecorder() override;
    QPaintEngine *paintEngine() const override;
    QVector<DrawnText> texts;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    int m_dpi;
    std::unique_ptr<QPaintEngine> m_engine;
};

// The lines drawn in each box (millimetres on the paper), top to bottom:
// runs on one baseline make one line, in the order they stand, white
// space left out; its baseline is that of its first run, in millimetres.
QVector<QVector<DrawnText>> linesInBoxes(const QVector<DrawnText> &texts, double dotsPerMm,
                                         const QVector<QRectF> &boxesMm);

constexpr double ptPerMm = 72.0 / 25.4;

// The committed templates (data/report).
QString templateDir();

} // namespace rt
