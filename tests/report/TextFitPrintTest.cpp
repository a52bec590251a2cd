// Text objects laid out in their boxes and printed exactly as laid out.
#include "ReportTestUtil.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportRender.h"
#include "reportmodel/TextFit.h"

#include <gtest/gtest.h>

using namespace report;

// The printed page carries the laid-out lines at their places: a third
// address line inside the box in a smaller font, not sliced at its bottom;
// a line cut short with its ellipsis.
TEST(TextFit, PrintedPageDrawsTheFittedLines)
{
    ReportTemplate t; // A4 with margins: they shift the lines too
    t.page.marginLeft = 5;
    t.page.marginTop = 3;
    ReportObject address = rt::textBox(92, 11, 10, true);
    address.text = QStringLiteral("[sfrdz]");
    address.rect.moveTo(20, 40);
    ReportObject company = rt::textBox(40, 10, 10.5, true, 0, Qt::AlignRight | Qt::AlignVCenter);
    company.text = QStringLiteral("[sfrdwmc]");
    company.rect.moveTo(130, 60);
    ReportObject contents = rt::textBox(30, 6.5, 10, false, 0, Qt::AlignHCenter | Qt::AlignBottom);
    contents.text = QStringLiteral("[fhnr]");
    contents.rect.moveTo(20, 80);
    t.objects = {address, company, contents};

    MemoryDataSet data;
    data.setColumns({QStringLiteral("sfrdz"), QStringLiteral("sfrdwmc"), QStringLiteral("fhnr")});
    data.addRow({QStringLiteral("上海市浦东新区\n张江高科技园区碧波路690号\n3号楼1203室"),
                 QStringLiteral("深圳市某某某电子科技有限责任公司"),
                 QStringLiteral("手机壳、数据线、充电器各两件，易碎请轻放")});
    const PreparedReport prepared = prepareReport(t, &data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fit.pdf"));
    QString error;
    ASSERT_TRUE(printSheets(prepared, {0}, {QString(), pdf}, &error)) << error.toStdString();
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);

    for (int k = 0; k < t.objects.size(); ++k) {
        const ReportObject &ob = t.objects[k];
        const QRectF box = objectRectMm(t.page, ob);
        const TextFit fit = fitText(prepared.pages[0][k], ob);
        ASSERT_FALSE(fit.lines.isEmpty());
        // The third prints one line cut short at the minimum size.
        EXPECT_EQ(fit.clipped, k == 2);
        EXPECT_EQ(fit.lines.size() == 1, k == 2);
        for (const FitLine &l : fit.lines) {
            SCOPED_TRACE(l.text.toStdString());
            const rt::PdfWord *w = pages[0].find(l.text);
            ASSERT_TRUE(w);
            const QRectF mm(w->box.topLeft() / rt::ptPerMm, w->box.size() / rt::ptPerMm);
            EXPECT_NEAR(mm.left(), box.left() + l.rect.left(), 0.3);
            EXPECT_NEAR(mm.right(), box.left() + l.rect.right(), 0.3);
            EXPECT_GE(mm.top(), box.top() - 0.3);
            EXPECT_LE(mm.bottom(), box.bottom() + 0.3);
        }
    }
}
