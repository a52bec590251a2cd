// Preparing and printing 1,000 rows to PDF through the report engine,
// beside QPainter drawing the same texts straight into a PDF.
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "report/ReportDataSet.h"
#include "report/ReportPrint.h"
#include "report/ReportRender.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000;

struct Setup {
    QTemporaryDir dir;
    report::Report report;
    report::MemoryDataSet data;
    QString pdf;

    Setup()
    {
        const QString tmpl = QFileInfo(QStringLiteral(__FILE__)).absolutePath()
            + QStringLiteral("/../data/report/sf.rmf");
        if (!report.LoadReportFile(tmpl))
            qFatal("no template %s", qPrintable(tmpl));
        QStringList cols;
        for (const report::ReportObject &ob : report.reportTemplate().objects)
            cols += report::fieldNames(ob.text);
        cols.removeDuplicates();
        data.setColumns(cols);
        for (int i = 0; i < kRows; ++i) {
            QVariantList row;
            for (const QString &c : cols) {
                if (c == QLatin1String("fhrq"))
                    row << QDate(2024, 5, 1).addDays(i % 30);
                else
                    row << QStringLiteral("%1 第%2行 上海市浦东新区").arg(c).arg(i);
            }
            data.addRow(row);
        }
        report.setDataSet(&data);
        pdf = dir.filePath(QStringLiteral("bench.pdf"));
    }
};

Setup &setup()
{
    static int argc = 1;
    static char name[] = "bench_report";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app);
    static Setup s;
    return s;
}

void perPage(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["per_page"] =
        benchmark::Counter(double(state.iterations() * kRows),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReportPrepareAndPrintPdf(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        const report::PreparedReport prepared = s.report.PrepareReport();
        QVector<int> pages(prepared.pageCount());
        std::iota(pages.begin(), pages.end(), 0);
        QString error;
        if (!report::printSheets(prepared, pages, {QString(), s.pdf}, &error))
            state.SkipWithError(qPrintable(error));
    }
    perPage(state);
}
BENCHMARK(BM_ReportPrepareAndPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same texts at the same places, drawn with plain QPainter calls.
void BM_DirectQPainterPdf(benchmark::State &state)
{
    Setup &s = setup();
    const report::PreparedReport prepared = s.report.PrepareReport();
    const report::ReportTemplate &t = prepared.layout;
    // The fonts made once, as any renderer that draws many pages would.
    QVector<QFont> fonts;
    for (const report::ReportObject &ob : t.objects) {
        QFont font(ob.font.family);
        font.setPointSizeF(ob.font.pointSize);
        fonts << font;
    }
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(s.pdf);
        printer.setFullPage(true);
        printer.setPageLayout(t.page.pageLayout());
        QPainter p(&printer);
        const double dpmm = printer.resolution() / 25.4;
        for (int page = 0; page < prepared.pageCount(); ++page) {
            if (page > 0)
                printer.newPage();
            for (int k = 0; k < t.objects.size(); ++k) {
                const report::ReportObject &ob = t.objects[k];
                p.setFont(fonts[k]);
                const QRectF mm = report::objectRectMm(t.page, ob);
                p.drawText(QRectF(mm.topLeft() * dpmm, mm.size() * dpmm),
                           report::textFlags(ob), prepared.pages[page][k]);
            }
        }
    }
    perPage(state);
}
BENCHMARK(BM_DirectQPainterPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
