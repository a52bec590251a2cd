// A page shows the same lines on every device: the preview at any zoom,
// a printer of another resolution and the PDF break each value where the
// one layout of the page breaks it, and shrink it to the same size.
#include "ReportTestUtil.h"
#include "report/PageView.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportRender.h"
#include "reportmodel/TextFit.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <numeric>

using namespace report;

namespace {

struct Box {
    double width, height, pt;
    bool wrap;
    Qt::Alignment align;
};

// clang-format off
const Box kBoxes[] = {
    {92, 11,  10,   true,  Qt::AlignLeft | Qt::AlignVCenter},  // an address of three lines
    {62, 11,  10.5, true,  Qt::AlignLeft | Qt::AlignTop},
    {41, 11,  9,    true,  Qt::AlignHCenter | Qt::AlignVCenter},
    {41, 15,  12,   true,  Qt::AlignLeft | Qt::AlignTop},
    {28, 15,  10.5, true,  Qt::AlignRight | Qt::AlignBottom},
    {62, 16,  12,   true,  Qt::AlignLeft | Qt::AlignVCenter},
    {92, 8,   9,    true,  Qt::AlignLeft | Qt::AlignTop},
    {62, 6.5, 10.5, false, Qt::AlignLeft | Qt::AlignVCenter},  // one line shrinks, then is cut
    {41, 6.5, 9,    false, Qt::AlignRight | Qt::AlignVCenter},
    {92, 6.5, 12,   false, Qt::AlignHCenter | Qt::AlignVCenter},
};
// clang-format on

// One page per value.
const char *const kValues[] = {
    "上海市浦东新区张江高科技园区碧波路690号3号楼1203室",
    "上海市浦东新区\n张江高科技园区碧波路690号\n3号楼1203室",
    "广东省深圳市南山区科技园南区高新南七道深圳软件园二期十二栋三楼301室（前台代收）",
    "上海市浦东新区张江高科技园区碧波路690号3号楼1203室 Building 3, Room 1203",
    "北京市朝阳区建国路88号现代城SOHO B座2108室，工作日9:00-18:00收货，周末请勿派送",
    "Room 1203, Tower B, International Trade Center, 88 Jianguo Road, Chaoyang District",
    "王小明 Tel 13812345678 / 0755-86001234转8021 上海市徐汇区漕溪北路88号 Suite 1203",
    "浙江省杭州市余杭区五常街道文一西路969号阿里巴巴西溪园区七号楼北门快递柜旁边的传达室",
};

PreparedReport tableOfValues()
{
    ReportTemplate t; // A4, no margins
    double y = 8;
    for (const Box &b : kBoxes) {
        ReportObject ob = rt::textObject(QStringLiteral("[v]"), 12, y, b.width, b.height);
        ob.font.pointSize = b.pt;
        ob.wordWrap = b.wrap;
        ob.align = b.align;
        t.objects.append(ob);
        y += b.height + 9;
    }
    MemoryDataSet data({QStringLiteral("v")});
    for (const char *v : kValues)
        data.addRow({QString::fromUtf8(v)});
    return prepareReport(t, &data);
}

QVector<QRectF> boxesOf(const ReportTemplate &t)
{
    QVector<QRectF> boxes;
    for (const ReportObject &ob : t.objects)
        boxes << objectRectMm(t.page, ob);
    return boxes;
}

QString withoutSpace(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Lines per page, per object.
using PageLines = QVector<QVector<QVector<rt::DrawnText>>>;

struct Device {
    QString name;
    PageLines drawn;
    bool placed; // the baselines are known, not only the text
};

std::string describe(const QVector<rt::DrawnText> &lines)
{
    QStringList texts;
    for (const rt::DrawnText &l : lines)
        texts << l.text;
    return texts.join(QLatin1Char('|')).toStdString();
}

} // namespace

TEST(DeviceLines, PreviewAtEveryZoomPrinterAndPdfDrawTheSameLines)
{
    const PreparedReport r = tableOfValues();
    ASSERT_EQ(r.pageCount(), int(std::size(kValues)));
    const QVector<QRectF> boxes = boxesOf(r.layout);

    // The one layout of each value, baselines on the paper.
    PageLines laidOut;
    for (const QStringList &texts : r.pages) {
        QVector<QVector<rt::DrawnText>> page;
        for (int k = 0; k < boxes.size(); ++k) {
            QVector<rt::DrawnText> lines;
            for (const FitLine &l : fitText(texts[k], r.layout.objects[k]).lines)
                lines.append({withoutSpace(l.text), boxes[k].topLeft() + l.pos});
            page << lines;
        }
        laidOut << page;
    }

    QVector<Device> devices;
    // The preview on a screen of 96 dpi.
    PageView view;
    ASSERT_EQ(view.logicalDpiX(), 96);
    for (double zoom : {0.5, 1.0, 2.0}) {
        view.setZoom(zoom);
        PageLines drawn;
        for (const QStringList &texts : r.pages) {
            view.setPage(&r.layout, &texts);
            rt::TextRecorder screen(96);
            view.render(&screen);
            drawn << rt::linesInBoxes(screen.texts, view.dotsPerMm(), boxes);
        }
        devices.append({QStringLiteral("preview at %1 %").arg(zoom * 100), drawn, true});
    }
    // A printer of 600 dpi, drawn as printing draws a page.
    {
        PageLines drawn;
        for (const QStringList &texts : r.pages) {
            rt::TextRecorder printer(600);
            QPainter p(&printer);
            renderPage(p, r.layout, &texts, 600 / 25.4);
            p.end();
            drawn << rt::linesInBoxes(printer.texts, 600 / 25.4, boxes);
        }
        devices.append({QStringLiteral("600 dpi printer"), drawn, true});
    }
    // The PDF as printed, read back as poppler lines it up.
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lines.pdf"));
        QVector<int> all(r.pageCount());
        std::iota(all.begin(), all.end(), 0);
        QString error;
        ASSERT_TRUE(printSheets(r, all, {QString(), pdf}, &error)) << error.toStdString();
        const QVector<rt::PdfPage> pages = rt::pdfLines(pdf);
        ASSERT_EQ(pages.size(), r.pageCount());
        PageLines drawn;
        for (const rt::PdfPage &page : pages) {
            QVector<QVector<rt::DrawnText>> lines(boxes.size());
            for (const rt::PdfWord &line : page.words) {
                const QPointF center = line.box.center() / rt::ptPerMm;
                for (int k = 0; k < boxes.size(); ++k) {
                    if (boxes[k].adjusted(0, -1, 0, 1).contains(center))
                        lines[k].append({withoutSpace(line.text), center});
                }
            }
            drawn << lines;
        }
        devices.append({QStringLiteral("PDF"), drawn, false});
    }

    for (int page = 0; page < r.pageCount(); ++page) {
        for (int k = 0; k < boxes.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "value " << page + 1 << ", box " << k + 1);
            const QVector<rt::DrawnText> &expected = laidOut[page][k];
            ASSERT_FALSE(expected.isEmpty());
            for (const Device &device : devices) {
                SCOPED_TRACE(device.name.toStdString());
                const QVector<rt::DrawnText> &drawn = device.drawn[page][k];
                EXPECT_EQ(describe(drawn), describe(expected));
                if (!device.placed || drawn.size() != expected.size())
                    continue;
                // Each line where the layout puts it: the same size and
                // place on every device.
                for (int i = 0; i < drawn.size(); ++i) {
                    EXPECT_NEAR(drawn[i].baseline.x(), expected[i].baseline.x(), 0.01);
                    EXPECT_NEAR(drawn[i].baseline.y(), expected[i].baseline.y(), 0.01);
                }
            }
        }
    }
}
