// Printing to a real CUPS queue: a cupsd of the test's own, with the
// cups-pdf virtual printer behind two queues, one that takes any paper size
// and one that knows only its named sizes; both cannot reach the paper's
// edges and by default fit pages to what they reach. What a queue prints
// comes back as a PDF file: its sheets and the words on them are measured.
#include "ReportTestUtil.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QLocalSocket>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace report;

namespace {

const char *const cupsd = "/usr/sbin/cupsd";
const char *const cupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const char *const cupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const QString formsQueue = QStringLiteral("tesmark_forms");
const QString fixedQueue = QStringLiteral("tesmark_fixed");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()
           && f.flush();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The cups-pdf description, changed into the printers of the test: both
// reach no closer than 6.35 mm to the left and 12.7 mm to the top edge;
// the forms printer has two trays, the fixed one no custom sizes.
QByteArray queuePpd(const QByteArray &original, bool customSizes)
{
    QByteArray ppd = original;
    ppd.replace("*HWMargins: 0 0 0 0", "*HWMargins: 18 18 18 36");
    ppd.replace("*ImageableArea A5/A5: \"0 0 421 595\"", "*ImageableArea A5/A5: \"18 18 403 559\"");
    if (customSizes) {
        ppd.replace("*CloseUI: *Resolution\n",
                    "*CloseUI: *Resolution\n"
                    "*OpenUI *InputSlot/Paper Source: PickOne\n"
                    "*OrderDependency: 20 AnySetup *InputSlot\n"
                    "*DefaultInputSlot: Tray1\n"
                    "*InputSlot Tray1/Tray 1: \"<</MediaPosition 0>>setpagedevice\"\n"
                    "*InputSlot Tray2/Tray 2: \"<</MediaPosition 1>>setpagedevice\"\n"
                    "*CloseUI: *InputSlot\n"
                    "*zh_CN.Translation InputSlot/纸张来源: \"\"\n"
                    "*zh_CN.InputSlot Tray1/纸盒 1: \"\"\n"
                    "*zh_CN.InputSlot Tray2/纸盒 2: \"\"\n"
                    "*zh_CN.Translation Resolution/分辨率: \"\"\n");
    } else {
        ppd.replace("*VariablePaperSize: True", "*VariablePaperSize: False");
        static const QRegularExpression custom(
            QStringLiteral("\\*NonUIOrderDependency: 100 AnySetup \\*CustomPageSize.*"
                           "\\*ParamCustomPageSize HeightOffset[^\\n]*\\n"),
            QRegularExpression::DotMatchesEverythingOption);
        ppd = QString::fromUtf8(ppd).remove(custom).toUtf8();
    }
    return ppd;
}

// A job's options as the filters got them, read the way CUPS reads them:
// "noX" is X=false, a bare name is true, the last one given wins.
QMap<QString, QString> parseJobOptions(const QString &text)
{
    QMap<QString, QString> options;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            options.insert(item.left(eq), item.mid(eq + 1));
        else if (item.startsWith(QLatin1String("no")))
            options.insert(item.mid(2), QStringLiteral("false"));
        else
            options.insert(item, QStringLiteral("true"));
    }
    return options;
}

struct SheetInfo {
    QSizeF sizePt;
    int rotation = -1;
};

SheetInfo pdfSheet(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    SheetInfo s;
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    const QRegularExpressionMatch rot =
        QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(out);
    if (size.hasMatch())
        s.sizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    if (rot.hasMatch())
        s.rotation = rot.captured(1).toInt();
    return s;
}

// Where a word printed on a sheet lies on the form, in millimetres. A
// landscape form goes onto its paper turned a quarter to the left: the
// form's x runs up the sheet from its bottom edge, its y across from the
// sheet's left edge.
QRectF onForm(const QRectF &wordPt, const QSizeF &sheetPt, bool landscape)
{
    const QRectF mm(wordPt.topLeft() / rt::ptPerMm, wordPt.size() / rt::ptPerMm);
    if (!landscape)
        return mm;
    const double sheetHeight = sheetPt.height() / rt::ptPerMm;
    return QRectF(sheetHeight - mm.bottom(), mm.left(), mm.height(), mm.width());
}

// The cupsd of the test, its queues and where cups-pdf leaves their output.
class CupsServer {
public:
    // Empty when running, else why not.
    QString start()
    {
        if (geteuid() != 0)
            return QStringLiteral("needs root to run a cupsd with the cups-pdf backend");
        for (const char *file : {cupsd, cupsPdfBackend, cupsPdfPpd}) {
            if (!QFile::exists(QLatin1String(file)))
                return QStringLiteral("%1 is not installed (cups, printer-driver-cups-pdf)")
                    .arg(QLatin1String(file));
        }
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString root = m_dir.path();
        // The filters run as the print system's own user.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
        for (const char *sub : {"etc/ppd", "out", "log", "gs"})
            QDir(root).mkpath(QLatin1String(sub));
        m_socket = root + QStringLiteral("/cups.sock");

        const QByteArray r = root.toLocal8Bit();
        const QByteArray ppd = readFile(QLatin1String(cupsPdfPpd));
        // cups-pdf reads its settings only from /etc/cups, by the name in
        // the queue's device address: a file of this run, removed after.
        const QByteArray device = "tesmark-test-" + QByteArray::number(getpid());
        m_cupsPdfConf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(QLatin1String(device));
        const QByteArray queue = "DeviceURI cups-pdf:/" + device
                                 + "\n"
                                   "State Idle\nAccepting Yes\nShared No\n"
                                   // The text of the output stays readable.
                                   "Option pdftops-renderer pdftocairo\n"
                                   "Option print-scaling fit\n";
        if (!writeFile(root + QStringLiteral("/etc/cupsd.conf"),
                       "Listen " + r
                           + "/cups.sock\nLogLevel debug\nBrowsing No\n"
                             "WebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                             "</Policy>\n")
            || !writeFile(root + QStringLiteral("/etc/cups-files.conf"),
                          "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nCacheDir " + r
                              + "/cache\nStateDir " + r + "/run\nErrorLog " + r
                              + "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r
                              + "/log/page_log\nSystemGroup root\n")
            || !writeFile(root + QStringLiteral("/etc/printers.conf"),
                          "<DefaultPrinter " + formsQueue.toUtf8() + ">\n" + queue
                              + "</DefaultPrinter>\n<Printer " + fixedQueue.toUtf8() + ">\n" + queue
                              + "</Printer>\n")
            || !writeFile(root + QStringLiteral("/etc/ppd/%1.ppd").arg(formsQueue),
                          queuePpd(ppd, true))
            || !writeFile(root + QStringLiteral("/etc/ppd/%1.ppd").arg(fixedQueue),
                          queuePpd(ppd, false)))
            return QStringLiteral("cannot write the settings of the test's cupsd");
        // The sheets exactly as the printer gets them: no turning by text.
        if (!writeFile(m_cupsPdfConf,
                       "Out " + r + "/out\nAnonDirName " + r + "/out\nSpool " + r + "/gs\nGSTmp "
                           + r + "/gs\nLog " + r
                           + "/log\nGrp root\n"
                             "GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER "
                             "-sDEVICE=pdfwrite -sOutputFile=\"%s\" -dAutoRotatePages=/None "
                             "-c -f %s\n")) {
            const QString failed = m_cupsPdfConf;
            m_cupsPdfConf.clear();
            return QStringLiteral("cannot write %1").arg(failed);
        }

        m_cupsd.start(QLatin1String(cupsd),
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + "/etc/cupsd.conf",
                       QStringLiteral("-s"), root + "/etc/cups-files.conf"});
        if (!m_cupsd.waitForStarted(10000))
            return QStringLiteral("cupsd does not start");
        qputenv("CUPS_SERVER", m_socket.toLocal8Bit());
        // The print system's library keeps the server it found first.
        using SetServer = void (*)(const char *);
        if (auto setServer = reinterpret_cast<SetServer>(
                QLibrary::resolve(QStringLiteral("cups"), 2, "cupsSetServer")))
            setServer(m_socket.toLocal8Bit().constData());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && m_cupsd.state() == QProcess::Running) {
            const QStringList names = QPrinterInfo::availablePrinterNames();
            if (names.contains(formsQueue) && names.contains(fixedQueue))
                return QString();
            QThread::msleep(100);
        }
        return QStringLiteral("cupsd did not offer its queues: %1")
            .arg(QString::fromLocal8Bit(m_cupsd.readAllStandardError()));
    }

    ~CupsServer()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
        if (!m_cupsPdfConf.isEmpty())
            QFile::remove(m_cupsPdfConf);
    }

    QString log() const
    {
        return QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/log/error_log")));
    }
    int jobsQueued() const { return log().count(QStringLiteral("] Queued on")); }

    // Waits for job id to finish; the PDF it came out as, or empty.
    QString waitForJob(int id) const
    {
        const QString tag = QStringLiteral("[Job %1] ").arg(id);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            const QString text = log();
            if (text.contains(tag + QStringLiteral("Job completed.")))
                break;
            if (text.contains(tag + QStringLiteral("Job stopped"))
                || text.contains(tag + QStringLiteral("Job aborted")))
                return QString();
            QThread::msleep(100);
        }
        const QDir out(m_dir.path() + QStringLiteral("/out"));
        const QStringList files =
            out.entryList({QStringLiteral("*job_%1.pdf").arg(id)}, QDir::Files);
        return files.isEmpty() ? QString() : out.filePath(files.first());
    }

    // The options job id went to the filters with.
    QMap<QString, QString> jobOptions(int id) const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\[Job %1\\] argv\\[5\\]=\"([^\"]*)\"").arg(id))
                .match(log());
        return m.hasMatch() ? parseJobOptions(m.captured(1)) : QMap<QString, QString>();
    }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/tesmark-cups-XXXXXX")};
    QString m_socket, m_cupsPdfConf;
    QProcess m_cupsd;
};

} // namespace

class CupsPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new CupsServer;
        skipReason = server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!skipReason.isEmpty())
            GTEST_SKIP() << "CUPS cannot run here: " << skipReason.toStdString();
        rt::fillSampleRows(data, 3);
    }

    // A form of the given paper with a name at (20, 15) and a sender at
    // (x2, y2), margins 5 and 3 mm.
    static ReportTemplate form(double w, double h, QPageLayout::Orientation o, double x2, double y2)
    {
        ReportTemplate t;
        t.page.paper = QStringLiteral("Custom");
        t.page.paperWidth = w;
        t.page.paperHeight = h;
        t.page.orientation = o;
        t.page.marginLeft = 5;
        t.page.marginTop = 3;
        t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 15, 60, 8),
                     rt::textObject(QStringLiteral("[fhrxm]"), x2, y2, 60, 8)};
        return t;
    }

    static CupsServer *server;
    static QString skipReason;
    MemoryDataSet data;
};

CupsServer *CupsPrint::server = nullptr;
QString CupsPrint::skipReason;

TEST_F(CupsPrint, FormComesOutAtItsSizeWithTheTextInPlace)
{
    ReportTemplate a5 = form(0, 0, QPageLayout::Portrait, 60, 150);
    a5.page.setPaper(QStringLiteral("A5"));
    struct Case {
        const char *name;
        ReportTemplate t;
        QString queue;
        QSizeF sheetMm; // narrow edge first
        bool landscape;
        QString media;
    } cases[] = {
        // As the shipped forms are kept: the paper narrow edge first, turned.
        {"230 x 127 kept as landscape",
         form(127, 230, QPageLayout::Landscape, 120, 60),
         formsQueue,
         {127, 230},
         true,
         QStringLiteral("Custom.127x230mm")},
        // The same form kept wide on upright paper goes out the same way.
        {"230 x 127 kept as portrait",
         form(230, 127, QPageLayout::Portrait, 120, 60),
         formsQueue,
         {127, 230},
         true,
         QStringLiteral("Custom.127x230mm")},
        // A named paper on a printer that knows no other, at the size it
        // gives A5 (421 x 595 pt).
        {"A5 upright", a5, fixedQueue, QSizeF(421, 595) / rt::ptPerMm, false, QStringLiteral("A5")},
    };
    int job = server->jobsQueued();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.setReportTemplate(c.t);
        report.setDataSet(&data);
        const PreparedReport prepared = report.prepare();
        QString error;
        ASSERT_TRUE(printSheets(prepared, {1}, {c.queue, QString()}, &error))
            << error.toStdString();
        const QString pdf = server->waitForJob(++job);
        ASSERT_FALSE(pdf.isEmpty()) << server->log().right(3000).toStdString();

        // The job names the paper and the orientation and asks for no
        // scaling, whatever the queue's default.
        const QMap<QString, QString> options = server->jobOptions(job);
        EXPECT_EQ(options.value(QStringLiteral("media")), c.media);
        EXPECT_EQ(options.value(QStringLiteral("landscape"), QStringLiteral("false")),
                  c.landscape ? QStringLiteral("true") : QStringLiteral("false"));
        if (c.landscape) {
            EXPECT_EQ(options.value(QStringLiteral("orientation-requested")), QStringLiteral("4"));
        }
        EXPECT_EQ(options.value(QStringLiteral("print-scaling")), QStringLiteral("none"));

        // The sheet is the form's paper.
        const SheetInfo sheet = pdfSheet(pdf);
        EXPECT_EQ(sheet.rotation, 0);
        EXPECT_NEAR(sheet.sizePt.width() / rt::ptPerMm, c.sheetMm.width(), 0.5);
        EXPECT_NEAR(sheet.sizePt.height() / rt::ptPerMm, c.sheetMm.height(), 0.5);

        // Each text starts at its box's left edge and sits in its middle,
        // counted from the paper's corner, not from where the printer's
        // reach begins.
        const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
        ASSERT_EQ(pages.size(), 1);
        for (int k = 0; k < c.t.objects.size(); ++k) {
            // The name's first word: the printer's text may come apart
            // where the script changes.
            const QString word = k == 0 ? QStringLiteral("收件人") : QStringLiteral("发件人");
            const rt::PdfWord *w = pages[0].find(word);
            ASSERT_TRUE(w) << word.toStdString();
            const QRectF box = c.t.objects[k].rect.translated(5, 3);
            const QRectF at = onForm(w->box, sheet.sizePt, c.landscape);
            EXPECT_NEAR(at.left(), box.left(), 0.5) << word.toStdString();
            EXPECT_NEAR(at.center().y(), box.center().y(), 0.5) << word.toStdString();
        }
    }
}

TEST_F(CupsPrint, PrinterWithoutTheFormsPaperIsToldBeforeAnyJob)
{
    Report report;
    report.setReportTemplate(form(127, 230, QPageLayout::Landscape, 120, 60));
    report.setDataSet(&data);
    const int jobs = server->jobsQueued();
    QString error;
    EXPECT_FALSE(printSheets(report.prepare(), {0}, {fixedQueue, QString()}, &error));
    EXPECT_EQ(error, QStringLiteral("打印机“%1”不能使用 127 x 230 mm 的纸张。").arg(fixedQueue));
    EXPECT_EQ(server->jobsQueued(), jobs);
}

TEST_F(CupsPrint, PrinterPropertiesGoWithTheJobsAfterTheConfirmedDialog)
{
    Report report;
    report.setReportTemplate(form(127, 230, QPageLayout::Landscape, 120, 60));
    report.setDataSet(&data);
    const int jobs = server->jobsQueued();
    int jobsAtHook = -1;
    bool propertiesShown = false;
    report.setPrintHook([&] { jobsAtHook = server->jobsQueued(); });

    rt::DialogAnswer answer([&](QDialog *d) {
        if (auto *preview = qobject_cast<ReportPreview *>(d)) {
            preview->PreviewPrint();
            // The current page again, without the dialog: the same printer
            // with the same settings.
            preview->setCurrentPage(2);
            preview->printCurrentPage();
            return int(QDialog::Rejected);
        }
        if (d->objectName() == QLatin1String("PrintDialog")) {
            auto *printer = d->findChild<QComboBox *>(QStringLiteral("cbPrinter"));
            printer->setCurrentIndex(printer->findData(formsQueue));
            auto *properties = d->findChild<QPushButton *>(QStringLiteral("btnProperties"));
            EXPECT_TRUE(properties->isEnabled());
            properties->click();
            EXPECT_TRUE(propertiesShown);
            EXPECT_EQ(jobsAtHook, -1); // nothing marked while the dialog is open
            d->accept();
            return -1;
        }
        // The printer's own settings, in its driver's words.
        EXPECT_EQ(d->objectName(), QStringLiteral("PrinterPropertiesDialog"));
        propertiesShown = true;
        auto *slot = d->findChild<QComboBox *>(QStringLiteral("cbInputSlot"));
        auto *resolution = d->findChild<QComboBox *>(QStringLiteral("cbResolution"));
        EXPECT_FALSE(d->findChild<QComboBox *>(QStringLiteral("cbPageSize")));
        if (!slot || !resolution) {
            ADD_FAILURE() << "paper source or resolution missing";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(slot->currentText(), QStringLiteral("纸盒 1"));
        EXPECT_EQ(resolution->currentText(), QStringLiteral("300 DPI"));
        slot->setCurrentIndex(slot->findText(QStringLiteral("纸盒 2")));
        resolution->setCurrentIndex(resolution->findData(QStringLiteral("600dpi")));
        return int(QDialog::Accepted);
    });
    report.ShowReportPreview();

    EXPECT_TRUE(propertiesShown);
    EXPECT_EQ(jobsAtHook, jobs); // marked after the dialog, before the pages went out
    ASSERT_EQ(server->jobsQueued(), jobs + 2);
    for (int job = jobs + 1; job <= jobs + 2; ++job) {
        SCOPED_TRACE(job);
        ASSERT_FALSE(server->waitForJob(job).isEmpty()) << server->log().right(3000).toStdString();
        const QMap<QString, QString> options = server->jobOptions(job);
        EXPECT_EQ(options.value(QStringLiteral("InputSlot")), QStringLiteral("Tray2"));
        EXPECT_EQ(options.value(QStringLiteral("Resolution")), QStringLiteral("600dpi"));
        EXPECT_EQ(options.value(QStringLiteral("media")), QStringLiteral("Custom.127x230mm"));
    }
}
