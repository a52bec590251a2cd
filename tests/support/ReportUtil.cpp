/*
 * Helpers shared by the report tests: sample rows in the columns stagingColumns lists, text
 * objects and templates, readers of PDF output through the pdfinfo and pdftotext command-line
 * tools, and a paint device that records where text is drawn. pdfWords and pdfLines parse
 * pdftotext's bounding-box HTML into pages of words or lines with rectangles. TextRecorder,
 * through RecordingEngine, captures drawn text runs in device coordinates, and linesInBoxes groups
 * them into lines per box in millimetres.
 */
#include "support/ReportUtil.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QPaintEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QTextItem>

#include <algorithm>
#include <gtest/gtest.h>

namespace rt {

QStringList stagingColumns()
{
    // The column order matters: fillSampleRows builds each row in this order.
    return QString::fromLatin1(
               "iid,tbyhm,sjcjrq,kddh,kdmc,sfrdz,sfsf,sfsq,sfdq,sfrxm,sjh,dhhm,hbxh,fhrxm,fhrdz,"
               "fhrsjhm,fhrdhhm,fhrq,fhrdw,ddh,fhjbr,fhnr,zsl,xjjs,xyjs,strkdfy,sfrdwmc,weight,"
               "fhrsq,brqm,yzbm,fhryzbm")
        .split(QLatin1Char(','));
}

void fillSampleRows(report::MemoryDataSet &data, int n)
{
    const QStringList cols = stagingColumns();
    data.setColumns(cols);
    // Rows are numbered from 1. iid and hbxh hold the row number, and the two dates cycle through
    // days 1 to 28 (row 27 gives day 28, row 28 day 1). Every other column gets "<column>v<row>",
    // such as "kddhv3" on row 3, so each cell can be traced.
    for (int i = 1; i <= n; ++i) {
        QVariantList row;
        for (const QString &c : cols) {
            if (c == QLatin1String("iid") || c == QLatin1String("hbxh"))
                row << i;
            else if (c == QLatin1String("sjcjrq"))
                row << QDateTime(QDate(2024, 3, i % 28 + 1), QTime(9, 30));
            else if (c == QLatin1String("fhrq"))
                row << QDate(2024, 5, i % 28 + 1);
            else if (c == QLatin1String("tbyhm"))
                row << QStringLiteral("收件人%1").arg(i);
            else if (c == QLatin1String("fhrxm"))
                row << QStringLiteral("发件人%1").arg(i);
            else
                row << QStringLiteral("%1v%2").arg(c).arg(i);
        }
        data.addRow(row);
    }
}

report::ReportObject textObject(const QString &text, double x, double y, double w, double h)
{
    report::ReportObject ob;
    ob.kind = report::ReportObject::Text;
    ob.text = text;
    ob.rect = QRectF(x, y, w, h);
    return ob;
}

report::ReportObject textBox(double w, double h, double pt, bool wrap, double minFont,
                             Qt::Alignment align)
{
    report::ReportObject ob = textObject(QString(), 10, 10, w, h);
    ob.font.pointSize = pt;
    ob.wordWrap = wrap;
    ob.minFontSize = minFont;
    ob.align = align;
    return ob;
}

QByteArray pictureBytes(const char *format)
{
    // A 40 × 20 pixel yellow image, encoded in the given format.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

report::ReportTemplate richTemplate()
{
    report::ReportTemplate t;
    t.page.paper = QStringLiteral("Custom");
    t.page.paperWidth = 127.3;
    t.page.paperHeight = 230.1;
    t.page.orientation = QPageLayout::Landscape;
    t.page.marginLeft = 3.7;
    t.page.marginTop = 1.1;
    QString error;
    EXPECT_TRUE(report::setFormPicture(t.form, pictureBytes("PNG"), &error)) << error.toStdString();
    t.form.print = true;
    report::ReportObject text =
        textObject(QStringLiteral("收件人：[tbyhm] <b>[[x]"), 10.1, 20.2, 55.5, 6.6);
    text.name = QStringLiteral("tbyhm");
    text.font = {QStringLiteral("黑体"), 11.5, true, true, true};
    text.align = Qt::AlignRight | Qt::AlignBottom;
    text.wordWrap = true;
    text.minFontSize = 8.5;
    report::ReportObject line;
    line.kind = report::ReportObject::Line;
    // A negative height: the line runs from (5, 60) upward by 2.2 mm.
    line.rect = QRectF(5, 60, 100.3, -2.2);
    line.lineWidth = 0.45;
    report::ReportObject rect;
    rect.kind = report::ReportObject::Rect;
    rect.rect = QRectF(1, 2, 3, 4);
    t.objects = {text, line, rect};
    return t;
}

report::ReportTemplate twoFieldTemplate()
{
    report::ReportTemplate t;
    t.objects = {textObject(QStringLiteral("[tbyhm]"), 20, 15),
                 textObject(QStringLiteral("[fhrxm] [fhrq]"), 20, 60)};
    return t;
}

namespace {
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A timeout of 30 s or a non-zero exit gives an empty string, which callers treat as no
    // output.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

int pdfPageCount(const QString &pdf)
{
    // pdfinfo prints "Pages:" followed by the count. The result is -1 when the tool failed or
    // printed no such line.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdf, int page)
{
    // -layout keeps the page's columns, -f and -l limit the output to the one page, and "-" writes
    // to standard output.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

const PdfWord *PdfPage::find(const QString &text) const
{
    for (const PdfWord &w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// pdftotext -bbox writes one page element per PDF page, holding one word element per word with its
// box. The regexes read each page's size and each word's text and corners.
QVector<PdfPage> pdfWords(const QString &pdf)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // DotMatchesEverythingOption lets a page body span several lines. The lazy (.*?) stops at the
    // first closing tag, so pages stay apart.
    static const QRegularExpression pageRe(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">(.*?)</word>"));
    QVector<PdfPage> pages;
    for (auto pm = pageRe.globalMatch(html); pm.hasNext();) {
        const QRegularExpressionMatch m = pm.next();
        PdfPage page;
        page.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        // Words are searched only within this page's body, so each page gets only its own words.
        for (auto wm = wordRe.globalMatch(m.captured(3)); wm.hasNext();) {
            const QRegularExpressionMatch w = wm.next();
            const double x0 = w.captured(1).toDouble(), y0 = w.captured(2).toDouble();
            page.words.append(
                {w.captured(5), QRectF(QPointF(x0, y0), QPointF(w.captured(3).toDouble(),
                                                                w.captured(4).toDouble()))});
        }
        pages.append(page);
    }
    return pages;
}

// -bbox-layout also wraps words in line elements. Each line becomes one entry, with its words
// joined by single spaces and the line's box as its rect.
QVector<PdfPage> pdfLines(const QString &pdf)
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox-layout"), pdf, QStringLiteral("-")});
    static const QRegularExpression pageRe(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">(.*?)</page>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineRe(
        QStringLiteral("<line xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">(.*?)</line>"),
        QRegularExpression::DotMatchesEverythingOption);
    // Word attributes are skipped here; only the word text is kept.
    static const QRegularExpression wordRe(QStringLiteral("<word [^>]*>(.*?)</word>"));
    QVector<PdfPage> pages;
    for (auto pm = pageRe.globalMatch(html); pm.hasNext();) {
        const QRegularExpressionMatch m = pm.next();
        PdfPage page;
        page.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        for (auto lm = lineRe.globalMatch(m.captured(3)); lm.hasNext();) {
            const QRegularExpressionMatch l = lm.next();
            QStringList words;
            for (auto wm = wordRe.globalMatch(l.captured(5)); wm.hasNext();)
                words << wm.next().captured(1);
            const QPointF topLeft(l.captured(1).toDouble(), l.captured(2).toDouble());
            page.words.append(
                {words.join(QLatin1Char(' ')),
                 QRectF(topLeft, QPointF(l.captured(3).toDouble(), l.captured(4).toDouble()))});
        }
        pages.append(page);
    }
    return pages;
}

namespace {

// Takes down each run of text with where the painter puts it; draws
// nothing else.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(QVector<DrawnText> *texts) : QPaintEngine(AllFeatures), m_texts(texts)
    {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The point is mapped through the painter's current transform, so the recorded position is
        // in device pixels at the recorder's dpi, not in the painter's local coordinates.
        m_texts->append({item.text(), state->transform().map(p)});
    }
    Type type() const override { return User; }

private:
    QVector<DrawnText> *m_texts;
};

QString withoutSpace(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

} // namespace

TextRecorder::TextRecorder(int dpi)
    : m_dpi(dpi), m_engine(std::make_unique<RecordingEngine>(&texts))
{}

TextRecorder::~TextRecorder() = default;

QPaintEngine *TextRecorder::paintEngine() const { return m_engine.get(); }

// A square device 100000 pixels wide at m_dpi. Its millimetre size follows from 25.4 mm per inch,
// for example int(100000 × 25.4 / 300) = 8466 mm at 300 dpi.
int TextRecorder::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
    case PdmHeight: return 100000;
    case PdmWidthMM:
    case PdmHeightMM: return int(100000 * 25.4 / m_dpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDevicePixelRatio: return 1;
    // The ratio is 1, so the scaled ratio is just devicePixelRatioFScale().
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}

// dotsPerMm turns recorded device points into millimetres. Each box collects the runs whose
// baseline falls inside it, and a run can land in more than one box when boxes overlap. The runs
// are sorted top to bottom, then left to right, and runs whose baselines lie within 0.05 mm of
// each other are merged into one line with spaces removed.
QVector<QVector<DrawnText>> linesInBoxes(const QVector<DrawnText> &texts, double dotsPerMm,
                                         const QVector<QRectF> &boxesMm)
{
    QVector<QVector<DrawnText>> lines(boxesMm.size());
    for (int b = 0; b < boxesMm.size(); ++b) {
        QVector<DrawnText> in;
        for (const DrawnText &t : texts) {
            // The box is widened by 0.5 mm on the left, top and right and by 5 mm below, so a
            // baseline lying just past its edges still counts.
            const QPointF mm = t.baseline / dotsPerMm;
            // A first line may stand out of a box lower than itself.
            if (boxesMm[b].adjusted(-0.5, -0.5, 0.5, 5).contains(mm))
                in.append({t.text, mm});
        }
        std::sort(in.begin(), in.end(), [](const DrawnText &a, const DrawnText &b) {
            // Baselines within 0.05 mm of each other count as one line and are ordered by x; all
            // others are ordered by y.
            if (qAbs(a.baseline.y() - b.baseline.y()) > 0.05)
                return a.baseline.y() < b.baseline.y();
            return a.baseline.x() < b.baseline.x();
        });
        for (const DrawnText &t : in) {
            // A new line starts with an empty text at its first run's baseline, so each line's
            // point is the baseline of its leftmost run.
            if (lines[b].isEmpty() || qAbs(t.baseline.y() - lines[b].last().baseline.y()) > 0.05)
                lines[b].append({QString(), t.baseline});
            lines[b].last().text += withoutSpace(t.text);
        }
    }
    return lines;
}

QString templateDir()
{
    // Resolved from this source file's own path, so the templates are found in the source tree
    // whatever the working directory.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath()
           + QStringLiteral("/../../data/report");
}

} // namespace rt
