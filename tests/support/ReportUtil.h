#pragma once
// Helpers of the report's tests that need no widget: sample rows and
// objects, readers of PDF files (poppler-utils), a paint device that keeps
// the text drawn on it.
#include "reportmodel/ReportDataSet.h"
#include "reportmodel/ReportTemplate.h"

#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <atomic>
#include <climits>
#include <memory>
#include <stdexcept>
#include <thread>

namespace rt {

// The columns of the staging table.
QStringList stagingColumns();
// n rows of staged values; row i holds "收件人i", "发件人i" and so on.
void fillSampleRows(report::MemoryDataSet &data, int n);

// A text object at (x, y) mm of w x h.
report::ReportObject textObject(const QString &text, double x, double y, double w = 60,
                                double h = 8);
// A text object of w x h at (10, 10) mm with its font size, wrapping,
// smallest size and alignment.
report::ReportObject textBox(double w, double h, double pt, bool wrap, double minFont = 0,
                             Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);

// A small picture in a format ("PNG", "JPEG").
QByteArray pictureBytes(const char *format);
// A template that sets every setting a file holds: a custom landscape
// page, a printed form picture, a text, a line and a box.
report::ReportTemplate richTemplate();

// Rows that count how often they are read, and fail from a given row on.
class CountingRows : public report::MemoryDataSet {
public:
    using report::MemoryDataSet::MemoryDataSet;
    QVariant valueAt(int row, int column) const override
    {
        reads.fetch_add(1);
        if (std::this_thread::get_id() != owner)
            readElsewhere = true;
        if (row >= failFrom)
            throw std::runtime_error("row cannot be read");
        return report::MemoryDataSet::valueAt(row, column);
    }
    mutable std::atomic<int> reads{0};
    mutable std::atomic<bool> readElsewhere{false};
    const std::thread::id owner = std::this_thread::get_id();
    int failFrom = INT_MAX;
};

// "[tbyhm]" and "[fhrxm] [fhrq]" in two text objects.
report::ReportTemplate twoFieldTemplate();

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
