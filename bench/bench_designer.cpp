// The designer with a template of 200 objects over a 3000 x 2000 picture of
// the paper form, at zooms from 25 % to 400 %:
//   designerpaint: a repaint of the part of the page the window shows;
//   designerdrag:  one step of a drag of a selected object: the mouse
//                  event (document, undo snapshot, fit marks, property
//                  panel, rulers) and the repaint of the page and rulers.
// Beside plain QPainter drawing the same boxes, texts and picture into the
// same area (the picture scaled by drawImage, the texts by drawText with
// fonts made beforehand); for the drag, with the dragged box moved.
//
// Names follow bench/run: "<op>/program/<zoom %>" and "<op>/qpainter/<zoom %>".
#include "BenchSupport.h"
#include "report/DesignRuler.h"
#include "report/PageZoom.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "reportmodel/DesignDocument.h"
#include "reportmodel/ReportRender.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace {

using namespace report;

constexpr int kObjects = 200;
const int kZooms[] = {25, 50, 100, 200, 400};

const char *const kColumns[] = {"tbyhm", "sfrdwmc", "sfrdz", "sjh",  "dhhm",
                                "fhrxm", "fhrdw",   "fhrdz", "fhnr", "weight"};

// A scan of a form: lines, boxes and captions over an off-white ground.
QByteArray formPicture(const QSizeF &pageMm)
{
    QImage img(3000, 2000, QImage::Format_RGB32);
    img.fill(QColor(250, 248, 240));
    QPainter p(&img);
    const double sx = img.width() / pageMm.width(), sy = img.height() / pageMm.height();
    p.setPen(QPen(QColor(200, 40, 40), 4));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(30);
    p.setFont(f);
    for (int k = 0; k < 60; ++k) {
        // Box k sits in column k % 6 and row k / 6, at 37 mm and 11.5 mm steps, 33 x 9 mm in size.
        // For k = 7 that is column 1, row 1, at (42, 19.5) mm.
        const QRectF r((5 + (k % 6) * 37) * sx, (8 + (k / 6) * 11.5) * sy, 33 * sx, 9 * sy);
        p.drawRect(r);
        // The text starts 6 px in from the box's top-left, with its baseline 32 px down, below the
        // 30 px font.
        p.drawText(r.topLeft() + QPointF(6, 32), QStringLiteral("收件人地址 %1").arg(k));
    }
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The template, the designer window and its canvas, scroll area and rulers. They are built once
// and shared by every benchmark through setup().
struct Setup {
    Report report;
    std::unique_ptr<ReportDesigner> designer;
    DesignCanvas *canvas = nullptr;
    QScrollArea *scroll = nullptr;
    QVector<DesignRuler *> rulers;

    Setup()
    {
        ReportTemplate &t = report.reportTemplate();
        t.page.paper = QStringLiteral("Custom");
        t.page.paperWidth = 127;
        t.page.paperHeight = 230;
        t.page.orientation = QPageLayout::Landscape;
        t.page.marginLeft = t.page.marginTop = 5;
        QString error;
        // Without the picture the benchmark means nothing, so qFatal stops the run.
        if (!setFormPicture(t.form, formPicture(t.page.pageSize()), &error))
            qFatal("form picture: %s", qPrintable(error));
        // 20 rows of 10: texts with one or two fields, some boxes and lines.
        for (int k = 0; k < kObjects; ++k) {
            ReportObject ob;
            // Object k sits in column k % 10 and row k / 10, on 22 mm and 5.8 mm steps, 20 x 5 mm
            // in size. For k = 37 that gives (156, 19.4) mm.
            ob.rect = QRectF(2 + (k % 10) * 22, 2 + (k / 10) * 5.8, 20, 5);
            // Column 9 holds boxes and column 8 holds lines. A line's height is set to 0, so it is
            // drawn level.
            if (k % 10 == 9) {
                ob.kind = ReportObject::Rect;
            } else if (k % 10 == 8) {
                ob.kind = ReportObject::Line;
                ob.rect.setHeight(0);
            } else {
                ob.text = QStringLiteral("[%1]").arg(QLatin1String(kColumns[k % 10]));
                // Every third object, k % 3 == 0, also shows a second field.
                if (k % 3 == 0)
                    ob.text += QStringLiteral(" [sjh]");
                ob.font.pointSize = 9;
                ob.wordWrap = k % 2 == 0;
            }
            t.objects << ob;
        }
        // Captions for the ten fields and two sample rows of long texts, handed to the designer.
        DesignAids aids;
        for (const char *c : kColumns)
            aids.captions.insert(QLatin1String(c), QStringLiteral("字段") + QLatin1String(c));
        QStringList columns;
        for (const char *c : kColumns)
            columns << QLatin1String(c);
        aids.sampleRows.setColumns(columns);
        for (int row = 0; row < 2; ++row) {
            QVariantList values;
            for (const QString &c : std::as_const(columns))
                values << QStringLiteral("%1 广东省深圳市南山区科技园南区 %2").arg(c).arg(row);
            aids.sampleRows.addRow(values);
        }
        designer = std::make_unique<ReportDesigner>(&report, nullptr, aids);
        designer->resize(1200, 760);
        designer->show();
        // Events are processed after show so the widgets are laid out before they are looked up by
        // name.
        QApplication::processEvents();
        canvas = designer->findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
        scroll = designer->findChild<QScrollArea *>(QStringLiteral("designScroll"));
        rulers = designer->findChildren<DesignRuler *>().toVector();
    }

    // Zooms and scrolls to the middle of the page.
    void showAt(int percent)
    {
        // Zooms about the canvas's horizontal middle, at its top edge.
        designer->zoom()->setZoom(percent / 100.0, QPointF(canvas->width() / 2.0, 0));
        for (QScrollBar *bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
        QApplication::processEvents();
    }

    // The part of the canvas in view.
    QRect visible() const
    {
        QWidget *port = scroll->viewport();
        // The viewport's rectangle in canvas coordinates, cut to the canvas. When the page is
        // smaller than the viewport at a low zoom, only the canvas part counts.
        return QRect(canvas->mapFrom(port, QPoint()), port->size()) & canvas->rect();
    }
};

Setup &setup()
{
    // Made on first use and deleted through atExit.
    static Setup *s = [] {
        auto *made = new Setup;
        benchsupport::atExit([made] { delete made; });
        return made;
    }();
    return *s;
}

// A single image kept between calls. It is allocated again only when the size asked for changes.
QImage &frame(const QSize &size)
{
    static QImage image;
    if (image.size() != size)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void renderProgram(Setup &s, const QRect &visible)
{
    // Paints only the visible region, placed at the image's origin.
    s.canvas->render(&frame(visible.size()), QPoint(), QRegion(visible));
}

// The same boxes, texts and picture drawn by plain QPainter.
class PlainPainter {
public:
    // One font per object is made here, at the canvas's scale, so draw makes none. m_fonts[k]
    // belongs to objects[k].
    explicit PlainPainter(const ReportTemplate &t, double dotsPerMm, double dpi)
        : m_t(t), m_dpmm(dotsPerMm)
    {
        for (const ReportObject &ob : t.objects)
            m_fonts << objectFont(ob.font, dotsPerMm, dpi);
    }
    void draw(const QRect &visible, int moved = -1, const QPointF &byMm = {})
    {
        QImage &img = frame(visible.size());
        QPainter p(&img);
        // Shifts canvas coordinates so the visible part lands at the image's origin.
        p.translate(-visible.topLeft());
        p.fillRect(visible, Qt::white);
        const QSizeF page = m_t.page.pageSize();
        // The picture is scaled over the whole page in dots, as the canvas shows it.
        p.drawImage(QRectF(0, 0, page.width() * m_dpmm, page.height() * m_dpmm), m_t.form.image);
        p.setRenderHint(QPainter::Antialiasing);
        // A width of 0 makes the dotted outline cosmetic, one pixel wide at any zoom.
        const QPen outline(QColor(160, 160, 160), 0, Qt::DotLine);
        for (int k = 0; k < m_t.objects.size(); ++k) {
            const ReportObject &ob = m_t.objects[k];
            QRectF mm = objectRectMm(m_t.page, ob);
            // With the default moved = -1 no object is shifted.
            if (k == moved)
                mm.translate(byMm);
            const QRectF r(mm.topLeft() * m_dpmm, mm.size() * m_dpmm);
            switch (ob.kind) {
            case ReportObject::Text:
                p.setPen(outline);
                p.drawRect(r);
                p.setPen(QPen(Qt::black, 0));
                p.setFont(m_fonts[k]);
                p.drawText(r, int(ob.align) | (ob.wordWrap ? Qt::TextWordWrap : 0), ob.text);
                break;
            case ReportObject::Line:
                // Line widths are in millimetres and are turned into dots.
                p.setPen(QPen(Qt::black, ob.lineWidth * m_dpmm));
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportObject::Rect:
                p.setPen(QPen(Qt::black, ob.lineWidth * m_dpmm));
                p.drawRect(r);
                break;
            }
        }
    }

private:
    // Only a reference is kept; the template belongs to Setup and outlives the painter.
    const ReportTemplate &m_t;
    double m_dpmm;
    QVector<QFont> m_fonts;
};

void programPaint(benchmark::State &state, int percent)
{
    Setup &s = setup();
    s.showAt(percent);
    const QRect visible = s.visible();
    benchsupport::timeRounds(state, [&] { renderProgram(s, visible); });
}

void qpainterPaint(benchmark::State &state, int percent)
{
    Setup &s = setup();
    s.showAt(percent);
    const QRect visible = s.visible();
    // The canvas's scale and dpi are used so that sizes and fonts match what the program draws.
    PlainPainter plain(s.report.reportTemplate(), s.canvas->dotsPerMm(), s.canvas->logicalDpiY());
    benchsupport::timeRounds(state, [&] { plain.draw(visible); });
}

// The object nearest the middle of what is in view, pressed on its middle.
int objectInView(Setup &s, const QRect &visible)
{
    // The pixel centre in millimetres; when no object lies there, objectAt returns a negative
    // index and the first object is taken.
    const QPointF mm = QPointF(visible.center()) / s.canvas->dotsPerMm();
    const int k = objectAt(s.report.reportTemplate(), mm);
    return k >= 0 ? k : 0;
}

void programDrag(benchmark::State &state, int percent)
{
    Setup &s = setup();
    s.showAt(percent);
    const QRect visible = s.visible();
    const ReportTemplate &t = s.report.reportTemplate();
    const int k = objectInView(s, visible);
    const QPointF start = objectRectMm(t.page, t.objects[k]).center() * s.canvas->dotsPerMm();
    const auto send = [&](QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, s.canvas->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(s.canvas, &e);
    };
    // The press, outside the timed rounds, selects the object and starts the drag.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    int step = 0;
    benchsupport::timeRounds(state, [&] {
        // Back and forth by 4 to 8 pixels: every step moves the object.
        ++step;
        // Odd steps move to x + 8 and even steps to x + 4, with y always at + 4.
        send(QEvent::MouseMove, start + QPointF(4 + 4 * (step % 2), 4), Qt::LeftButton);
        renderProgram(s, visible);
        // The rulers are painted as well, as they are after each move.
        for (DesignRuler *ruler : std::as_const(s.rulers))
            ruler->render(&frame(ruler->size()));
    });
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    // Release, then undo puts the template back for the benchmarks that follow.
    s.designer->undo();
}

void qpainterDrag(benchmark::State &state, int percent)
{
    Setup &s = setup();
    s.showAt(percent);
    const QRect visible = s.visible();
    const int k = objectInView(s, visible);
    PlainPainter plain(s.report.reportTemplate(), s.canvas->dotsPerMm(), s.canvas->logicalDpiY());
    int step = 0;
    benchsupport::timeRounds(state, [&] {
        ++step;
        // The same pixel offsets as the program's drag, turned into millimetres.
        plain.draw(visible, k, QPointF(4 + 4 * (step % 2), 4) / s.canvas->dotsPerMm());
    });
}

// Registers during static initialisation, before main runs benchMain.
const bool registered = [] {
    for (int zoom : kZooms) {
        benchsupport::add("designerpaint", "program", zoom, programPaint);
        benchsupport::add("designerpaint", "qpainter", zoom, qpainterPaint);
        benchsupport::add("designerdrag", "program", zoom, programDrag);
        benchsupport::add("designerdrag", "qpainter", zoom, qpainterDrag);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv) { return benchsupport::benchMain(argc, argv); }
