#include "ReportTestUtil.h"

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace rt {

QStringList stagingColumns()
{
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

MessageLog::MessageLog(QMessageBox::StandardButton a) : answer(a)
{
    ui::setMsgHook([this](const ui::MsgCall &call) {
        calls.append(call);
        return answer;
    });
}

MessageLog::~MessageLog() { ui::setMsgHook(nullptr); }

namespace {
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

int pdfPageCount(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString &pdf, int page)
{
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

QVector<PdfPage> pdfWords(const QString &pdf)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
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

QString templateDir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath()
           + QStringLiteral("/../../data/report");
}

} // namespace rt
