// Printing 1,000 staged rows of long values to PDF through the report
// engine (texts filled in, fitted to their boxes, drawn line by line),
// beside plain QPainter drawing the same texts with drawText into the same
// rectangles, with the same fonts, on the same kind of printer.
//
// Names follow bench/run: "reportpdf/program/1000" and
// "reportpdf/qpainter/1000"; bench/run prints their ratio.
#include "BenchSupport.h"
#include "report/Report.h"
#include "report/ReportPrint.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportDataSet.h"
#include "reportmodel/ReportRender.h"
#include "reportmodel/TextFit.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <numeric>

namespace {

constexpr int kRows = 1000;

// Long values as couriers' customers write them: addresses of two or three
// lines, company names of one or two, both phone numbers, mixed digits and
// Latin text.
const char *const kAddresses[] = {
    "广东省深圳市南山区科技园南区高新南七道深圳软件园二期十二栋三楼301室（前台代收）",
    "上海市浦东新区张江高科技园区碧波路690号3号楼1203室 Building 3, Room 1203",
    "北京市朝阳区建国路88号现代城SOHO B座2108室，工作日九点至十八点收货，周末请勿派送",
    "浙江省杭州市余杭区五常街道文一西路969号阿里巴巴西溪园区七号楼北门快递柜旁边的传达室",
    "四川省成都市高新区天府大道中段1268号天府软件园E区5栋1单元1802号",
};
const char *const kCompanies[] = {
    "深圳市某某某电子科技有限责任公司",
    "上海浦东新区张江高科技园区某某生物医药研究开发有限公司",
    "北京某某国际贸易有限公司 Beijing Trading Co., Ltd.",
    "杭州某某网络科技股份有限公司西溪分公司",
};
const char *const kNames[] = {"欧阳晓明", "司马相如先生", "王小明（前台）", "Li Xiaohong 李晓红"};
const char *const kPhones[] = {"13812345678", "0755-86001234转8021", "+86 139 0000 1111"};
const char *const kContents[] = {
    "手机壳、数据线、充电器各两件，易碎请轻放",
    "合同文件一份（原件），请当面签收",
    "服装样品 Sample clothes x12，勿折",
};
const char *const kRemarks[] = {
    "周末不送货，请提前电话联系收件人确认地址",
    "到付，发票随货",
};

QString pick(const char *const *values, int count, int row)
{
    return QString::fromUtf8(values[row % count]);
}
#define PICK(values, row) pick(values, int(std::size(values)), row)

QVariant valueFor(const QString &column, int row)
{
    static const QStringList addresses{"sfrdz", "fhrdz"};
    static const QStringList companies{"sfrdwmc", "fhrdw"};
    static const QStringList names{"tbyhm", "sfrxm", "fhrxm", "fhjbr"};
    static const QStringList phones{"sjh", "dhhm", "fhrsjhm", "fhrdhhm"};
    if (column == QLatin1String("fhrq") || column == QLatin1String("sjcjrq"))
        return QDate(2024, 5, 1).addDays(row % 30);
    if (addresses.contains(column))
        return PICK(kAddresses, row + column.size());
    if (companies.contains(column))
        return PICK(kCompanies, row + column.size());
    if (names.contains(column))
        return PICK(kNames, row + column.size());
    if (phones.contains(column))
        return PICK(kPhones, row + column.size());
    if (column == QLatin1String("fhnr"))
        return PICK(kContents, row);
    if (column == QLatin1String("brqm"))
        return PICK(kRemarks, row);
    if (column == QLatin1String("zsl"))
        return QString::number(row % 50 + 1);
    if (column == QLatin1String("weight"))
        return QStringLiteral("%1.5kg").arg(row % 30);
    if (column == QLatin1String("strkdfy"))
        return QStringLiteral("%1.00").arg(12 + row % 40);
    return QStringLiteral("%1%2 深圳市南山区").arg(column).arg(row);
}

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
            for (const QString &c : cols)
                row << valueFor(c, i);
            data.addRow(row);
        }
        report.setDataSet(&data);
        pdf = dir.filePath(QStringLiteral("bench.pdf"));
    }
};

Setup &setup()
{
    static Setup s;
    report::initFonts();
    return s;
}

// How much of the work the fitting had to do: objects shrunk and clipped
// over all pages.
void countFits(benchmark::State &state, const report::PreparedReport &prepared)
{
    int shrunk = 0, clipped = 0;
    for (const QStringList &page : prepared.pages) {
        for (int k = 0; k < prepared.layout.objects.size(); ++k) {
            const report::ReportObject &ob = prepared.layout.objects[k];
            if (ob.kind != report::ReportObject::Text)
                continue;
            const report::TextFit fit = report::fitText(page.value(k), ob);
            shrunk += fit.shrunk(ob);
            clipped += fit.clipped;
        }
    }
    state.counters["shrunk"] = shrunk;
    state.counters["clipped"] = clipped;
}

// One print of all rows through the engine.
bool printProgram(Setup &s, QString *error)
{
    const report::PreparedReport prepared = s.report.prepare();
    QVector<int> pages(prepared.pageCount());
    std::iota(pages.begin(), pages.end(), 0);
    return report::printSheets(prepared, pages, {QString(), s.pdf}, error);
}

// The same texts in the same rectangles with the same fonts, drawn by
// drawText with the template's alignment and wrap flags (QPainter clips
// what does not fit), lines and boxes alike; the texts are filled in
// before the clock starts.
void printQPainter(Setup &s, const report::PreparedReport &prepared)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(s.pdf);
    printer.setFullPage(true);
    printer.setPageLayout(prepared.layout.page.pageLayout());
    QPainter p(&printer);
    benchsupport::drawPagesPlainly(prepared, printer, p, printer.resolution() / 25.4);
}

// Times f: each variant prints once before the clock runs, so that both
// are timed with their fonts and glyphs loaded, then three times; the
// fastest of the three counts, which keeps out most of what other
// processes on the machine cost.
template <typename F>
void timeBestOfThree(benchmark::State &state, F &&f)
{
    if (!f())
        return;
    for (auto _ : state) {
        qint64 best = -1;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer clock;
            clock.start();
            if (!f())
                return;
            const qint64 ns = clock.nsecsElapsed();
            best = best < 0 ? ns : qMin(best, ns);
        }
        state.SetIterationTime(best / 1e9);
    }
}

void programPdf(benchmark::State &state, int)
{
    Setup &s = setup();
    timeBestOfThree(state, [&] {
        QString error;
        if (printProgram(s, &error))
            return true;
        benchsupport::skip(state, error);
        return false;
    });
    countFits(state, s.report.prepare());
}

void qpainterPdf(benchmark::State &state, int)
{
    Setup &s = setup();
    const report::PreparedReport prepared = s.report.prepare();
    timeBestOfThree(state, [&] {
        printQPainter(s, prepared);
        return true;
    });
}

const bool registered = [] {
    benchsupport::add("reportpdf", "program", kRows, programPdf);
    benchsupport::add("reportpdf", "qpainter", kRows, qpainterPdf);
    return true;
}();

} // namespace

int main(int argc, char **argv) { return benchsupport::benchMain(argc, argv); }
