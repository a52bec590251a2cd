// The preview's print commands: the dialog, the program's hook, the pages
// chosen, copies and collation, and what reaches the PDF file; the page and
// the options a printer is given, and a printer's own settings.
#include "ReportTestUtil.h"
#include "report/PageSetupDialog.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "ui/Errors.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace report;

TEST(PageRange, ParsesPagesAndRanges)
{
    struct Case {
        const char *text;
        int count;
        QVector<int> pages; // 1-based; empty: refused
    } cases[] = {
        {"1,3,5-12", 12, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"1,3,5-12", 10, {1, 3, 5, 6, 7, 8, 9, 10}}, // pages past the end dropped
        {" 12 - 10 ", 12, {10, 11, 12}},
        {"2,2,1", 5, {1, 2}},
        {"1，3", 3, {1, 3}},
        {"", 5, {}},
        {"a", 5, {}},
        {"0", 5, {}},
        {"1-", 5, {}},
        {"-3", 5, {}},
        {"1,,2", 5, {}},
        {"20", 5, {}}, // nothing left
        {"9999999", 5, {}},
    };
    for (const Case &c : cases) {
        QVector<int> got;
        const bool ok = parsePageRange(QString::fromUtf8(c.text), c.count, &got);
        QVector<int> expected;
        for (int p : c.pages)
            expected << p - 1;
        EXPECT_EQ(ok, !c.pages.isEmpty()) << c.text;
        if (ok)
            EXPECT_EQ(got, expected) << c.text;
    }
}

TEST(PageRange, ChoiceSelectsCurrentAllOrTyped)
{
    QVector<int> pages;
    QString error;
    PrintChoice c;
    ASSERT_TRUE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_EQ(pages, (QVector<int>{0, 1, 2, 3}));
    c.pageRange = QStringLiteral("1,3,5-12");
    c.currentPage = true; // the current page wins
    ASSERT_TRUE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_EQ(pages, QVector<int>{2});
    c.currentPage = false;
    ASSERT_TRUE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_EQ(pages, (QVector<int>{0, 2}));
    c.pageRange = QStringLiteral("x");
    EXPECT_FALSE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PageRange, CopiesCollationAndOrder)
{
    const QVector<int> pages{0, 1, 2};
    EXPECT_EQ(printSequence(pages, 1, false, false), pages);
    EXPECT_EQ(printSequence(pages, 2, true, false), (QVector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(printSequence(pages, 2, false, false), (QVector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(printSequence(pages, 1, false, true), (QVector<int>{2, 1, 0}));
    EXPECT_EQ(printSequence(pages, 0, false, false), pages);
    EXPECT_TRUE(printSequence({}, 3, true, false).isEmpty());
}

TEST(PrinterPage, PaperNarrowEdgeFirstAndLandscapeWhereTheFormIsWide)
{
    struct Case {
        const char *paper;
        double w, h;
        QPageLayout::Orientation orientation;
        QSizeF paperMm; // as the printer is given it
        QPageLayout::Orientation expected;
    } cases[] = {
        {"Custom", 127, 230, QPageLayout::Landscape, {127, 230}, QPageLayout::Landscape},
        {"Custom", 230, 127, QPageLayout::Portrait, {127, 230}, QPageLayout::Landscape},
        {"Custom", 230, 127, QPageLayout::Landscape, {127, 230}, QPageLayout::Portrait},
        {"Custom", 100, 150, QPageLayout::Portrait, {100, 150}, QPageLayout::Portrait},
        {"A4", 0, 0, QPageLayout::Landscape, {210, 297}, QPageLayout::Landscape},
    };
    for (const Case &c : cases) {
        PageSetup page;
        page.setPaper(QLatin1String(c.paper));
        if (page.paper == QLatin1String("Custom")) {
            page.paperWidth = c.w;
            page.paperHeight = c.h;
        }
        page.orientation = c.orientation;
        page.marginLeft = 7;
        SCOPED_TRACE(testing::Message()
                     << c.paper << ' ' << c.w << 'x' << c.h << ' ' << int(c.orientation));
        const QPageLayout layout = printerPageLayout(page);
        EXPECT_EQ(layout.pageSize().size(QPageSize::Millimeter), c.paperMm);
        EXPECT_EQ(layout.orientation(), c.expected);
        // Drawn from the paper's corner: the template's margins are its own.
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        EXPECT_EQ(layout.mode(), QPageLayout::FullPageMode);
        EXPECT_EQ(full.size(), page.pageSize());
        EXPECT_EQ(layout.paintRect(QPageLayout::Millimeter), full);
    }
    EXPECT_EQ(printerPageLayout(PageSetup()).pageSize().id(), QPageSize::A4);
}

TEST(PrinterPage, JobOptionsKeepTheFormUnscaledAndNameItsOrientation)
{
    PageSetup wide;
    wide.paper = QStringLiteral("Custom");
    wide.paperWidth = 127;
    wide.paperHeight = 230;
    wide.orientation = QPageLayout::Landscape;
    const PrinterSettings settings{{QStringLiteral("InputSlot"), QStringLiteral("Tray2")}};
    EXPECT_EQ(jobOptions(printerPageLayout(wide), settings),
              (QStringList{"InputSlot", "Tray2", "print-scaling", "none", "landscape", "true",
                           "orientation-requested", "4"}));
    EXPECT_EQ(jobOptions(printerPageLayout(PageSetup()), {}),
              (QStringList{"print-scaling", "none"}));
}

TEST(PrinterProperties, DescriptionOptionsWithTheirChineseTexts)
{
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\r\n"
                           "*% a comment: *OpenUI *Nothing: PickOne\n"
                           "*OpenUI *InputSlot/Paper Source: PickOne\n"
                           "*OrderDependency: 20 AnySetup *InputSlot\n"
                           "*DefaultInputSlot: Tray2\n"
                           "*InputSlot Tray1/Tray 1: \"<</MediaPosition 0>>setpagedevice\"\n"
                           "*InputSlot Tray2/Tray 2: \"<<\n"
                           "*InputSlot Fake/Inside the code: no choice\n"
                           "/MediaPosition 1>>setpagedevice\"\n"
                           "*End\n"
                           "*CloseUI: *InputSlot\n"
                           "*zh_CN.Translation InputSlot/纸张来源: \"\"\n"
                           "*zh.InputSlot Tray1/纸盒一: \"\"\n"
                           "*zh_CN.InputSlot Tray1/纸盒 1: \"\"\n"
                           "*zh_TW.InputSlot Tray2/紙匣 2: \"\"\n"
                           "*OpenUI *PageSize/Page Size: PickOne\n"
                           "*DefaultPageSize: A4\n"
                           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                           "*CloseUI: *PageSize\n"
                           "*OpenUI *PageRegion: PickOne\n"
                           "*PageRegion A4/A4: \"\"\n"
                           "*CloseUI: *PageRegion\n"
                           "*OpenUI *Duplex: PickOne\n"
                           "*DefaultDuplex: Gone\n"
                           "*Duplex None: \"\"\n"
                           "*Duplex DuplexNoTumble/Long Edge: \"\"\n"
                           "*CloseUI: *Duplex\n"
                           "*JCLOpenUI *JCLEconomode/Toner Saver: Boolean\n"
                           "*DefaultJCLEconomode: True\n"
                           "*JCLEconomode True/On: \"@PJL SET ECONOMODE=ON<0A>\"\n"
                           "*JCLEconomode False/Off: \"@PJL SET ECONOMODE=OFF<0A>\"\n"
                           "*JCLCloseUI: *JCLEconomode\n"
                           "*OpenUI *Empty/No Choices: PickOne\n"
                           "*CloseUI: *Empty\n"
                           "*OpenUI *MediaType/Papier \xe9paisseur: PickOne\n"
                           "*MediaType Plain/Normal: \"\"\n"
                           "*CloseUI: *MediaType\n";
    QStringList got;
    for (const PrinterOption &o : readPrinterOptions(ppd, QStringLiteral("zh_CN"))) {
        QStringList choices;
        for (const auto &c : o.choices)
            choices << c.first + QLatin1Char('=') + c.second;
        got << QStringList{o.key, o.text, o.defaultChoice, choices.join(QLatin1Char(','))}.join(
            QLatin1Char('|'));
    }
    EXPECT_EQ(got, (QStringList{
                       "InputSlot|纸张来源|Tray2|Tray1=纸盒 1,Tray2=Tray 2",
                       "Duplex|Duplex|None|None=None,DuplexNoTumble=Long Edge",
                       "JCLEconomode|Toner Saver|True|True=On,False=Off",
                       "MediaType|Papier épaisseur|Plain|Plain=Normal",
                   }));
    EXPECT_TRUE(readPrinterOptions("not a description", QStringLiteral("zh_CN")).isEmpty());
}

TEST(PrinterProperties, PropertiesDialogGivesTheChoicesThatDifferFromTheDefaults)
{
    const QVector<PrinterOption> options{{QStringLiteral("InputSlot"),
                                          QStringLiteral("纸张来源"),
                                          QStringLiteral("Tray1"),
                                          {{QStringLiteral("Tray1"), QStringLiteral("纸盒 1")},
                                           {QStringLiteral("Tray2"), QStringLiteral("纸盒 2")}}},
                                         {QStringLiteral("Resolution"),
                                          QStringLiteral("分辨率"),
                                          QStringLiteral("300dpi"),
                                          {{QStringLiteral("300dpi"), QStringLiteral("300 DPI")},
                                           {QStringLiteral("600dpi"), QStringLiteral("600 DPI")}}}};
    // A choice the printer no longer has falls back to its default.
    PrinterPropertiesDialog dialog(QStringLiteral("P1"), options,
                                   {{QStringLiteral("Resolution"), QStringLiteral("600dpi")},
                                    {QStringLiteral("InputSlot"), QStringLiteral("Tray9")}});
    auto *slot = dialog.findChild<QComboBox *>(QStringLiteral("cbInputSlot"));
    auto *resolution = dialog.findChild<QComboBox *>(QStringLiteral("cbResolution"));
    ASSERT_TRUE(slot && resolution);
    EXPECT_EQ(slot->currentText(), QStringLiteral("纸盒 1"));
    EXPECT_EQ(resolution->currentText(), QStringLiteral("600 DPI"));
    EXPECT_EQ(dialog.settings(),
              (PrinterSettings{{QStringLiteral("Resolution"), QStringLiteral("600dpi")}}));
    slot->setCurrentIndex(1);
    resolution->setCurrentIndex(0);
    EXPECT_EQ(dialog.settings(),
              (PrinterSettings{{QStringLiteral("InputSlot"), QStringLiteral("Tray2")}}));
}

class PrintFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::fillSampleRows(data, 12);
        ReportTemplate t;
        t.page.paper = QStringLiteral("Custom");
        t.page.paperWidth = 127;
        t.page.paperHeight = 230;
        t.page.orientation = QPageLayout::Landscape;
        t.page.marginLeft = 5;
        t.page.marginTop = 3;
        t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 15, 60, 8),
                     rt::textObject(QStringLiteral("[fhrxm]"), 120, 60, 60, 8)};
        report.setReportTemplate(t);
        report.setDataSet(&data);
        report.setPrintHook([this] {
            ++hookRuns;
            fileExistedAtHook = QFile::exists(pdf);
        });
        pdf = dir.filePath(QStringLiteral("out.pdf"));
    }

    // Opens the preview and runs f in it while it shows.
    void inPreview(const std::function<void(ReportPreview *)> &f)
    {
        bool shown = false;
        rt::DialogAnswer answer([&](QDialog *d) {
            if (auto *p = qobject_cast<ReportPreview *>(d)) {
                shown = true;
                f(p);
            }
            return int(QDialog::Rejected);
        });
        report.ShowReportPreview();
        EXPECT_TRUE(shown);
    }

    // Prints from the preview with the dialog answered by choice.
    void printWith(const std::function<void(PrintChoice &)> &choose, int currentPage = 0)
    {
        rt::PrintDialogAnswer answer([&](PrintChoice &c) {
            c.target = {QString(), pdf};
            choose(c);
            return true;
        });
        inPreview([&](ReportPreview *p) {
            p->setCurrentPage(currentPage);
            p->PreviewPrint();
        });
    }

    // The recipient printed on each page of the PDF.
    QStringList recipients()
    {
        QStringList names;
        const int n = rt::pdfPageCount(pdf);
        for (int i = 1; i <= n; ++i) {
            const QString text = rt::pdfText(pdf, i);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("收件人(\\d+)")).match(text);
            names << (m.hasMatch() ? m.captured(1) : QString());
        }
        return names;
    }

    QTemporaryDir dir;
    QString pdf;
    MemoryDataSet data;
    Report report;
    int hookRuns = 0;
    bool fileExistedAtHook = true;
};

TEST_F(PrintFlow, ConfirmedDialogRunsTheHookOnceBeforeThePages)
{
    printWith([](PrintChoice &c) { c.pageRange = QStringLiteral("1,3,5-12"); });
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(fileExistedAtHook);
    EXPECT_EQ(recipients(), QString::fromLatin1("1,3,5,6,7,8,9,10,11,12").split(QLatin1Char(',')));
}

TEST_F(PrintFlow, CurrentPageChosenInTheDialog)
{
    printWith([](PrintChoice &c) { c.currentPage = true; }, 4);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(recipients(), QStringList{QStringLiteral("5")});
}

TEST_F(PrintFlow, CopiesWithAndWithoutCollation)
{
    printWith([](PrintChoice &c) {
        c.pageRange = QStringLiteral("1-2");
        c.copies = 2;
    });
    EXPECT_EQ(recipients(), (QStringList{"1", "1", "2", "2"}));
    printWith([](PrintChoice &c) {
        c.pageRange = QStringLiteral("1-2");
        c.copies = 2;
        c.collate = true;
    });
    EXPECT_EQ(recipients(), (QStringList{"1", "2", "1", "2"}));
    EXPECT_EQ(hookRuns, 2);
}

TEST_F(PrintFlow, CancelledOrRefusedDialogRunsNoHookAndPrintsNothing)
{
    rt::MessageLog log;
    {
        rt::PrintDialogAnswer answer([&](PrintChoice &c) {
            c.target = {QString(), pdf};
            return false;
        });
        inPreview([](ReportPreview *p) { p->PreviewPrint(); });
    }
    EXPECT_TRUE(log.calls.isEmpty());
    // A range with no page of the report is refused like the dialog does.
    printWith([](PrintChoice &c) { c.pageRange = QStringLiteral("20-30"); });
    EXPECT_EQ(log.calls.size(), 1);
    EXPECT_EQ(hookRuns, 0);
    EXPECT_FALSE(QFile::exists(pdf));

    // Cancel, then print again and confirm: one hook run.
    printWith([](PrintChoice &) {});
    EXPECT_EQ(hookRuns, 1);
}

TEST_F(PrintFlow, PrintCurrentPageGoesAtOnceWithoutTheHook)
{
    report.setPrintTarget({QString(), pdf});
    rt::PrintDialogAnswer noDialog([](PrintChoice &) {
        ADD_FAILURE() << "no dialog expected";
        return false;
    });
    inPreview([](ReportPreview *p) {
        p->setCurrentPage(6);
        QAction *action = p->findChild<QAction *>(QStringLiteral("actPrintCurrent"));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), QStringLiteral("打印当前页"));
        EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        p->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p));
        QTest::keyClick(p, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    });
    EXPECT_EQ(hookRuns, 0);
    EXPECT_EQ(recipients(), QStringList{QStringLiteral("7")});
}

// Without a printer the command prints nothing and marks nothing; its
// message is the only thing that tells the operator why nothing came out.
TEST_F(PrintFlow, PrintCurrentPageWithoutAPrinterSaysSo)
{
    qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath(QStringLiteral("no-cups.sock"))));
    if (!defaultPrinterName().isEmpty())
        GTEST_SKIP() << "a default printer is set up on this machine";
    rt::MessageLog log;
    rt::PrintDialogAnswer noDialog([](PrintChoice &) {
        ADD_FAILURE() << "no dialog expected";
        return false;
    });
    inPreview([](ReportPreview *p) {
        p->findChild<QAction *>(QStringLiteral("actPrintCurrent"))->trigger();
    });
    EXPECT_EQ(hookRuns, 0);
    ASSERT_EQ(log.calls.size(), 1);
    EXPECT_EQ(log.calls[0].text, QStringLiteral("没有安装打印机。"));
    qunsetenv("CUPS_SERVER");
}

TEST_F(PrintFlow, EmptyReportWritesNoBlankPage)
{
    data.clearRows();
    printWith([](PrintChoice &) {});
    EXPECT_EQ(hookRuns, 1); // the program's step still runs, on no rows
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFlow, FileThatCannotBeWrittenGetsAMessage)
{
    rt::MessageLog log;
    pdf = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    printWith([](PrintChoice &) {});
    ASSERT_EQ(log.calls.size(), 1);
    EXPECT_TRUE(log.calls[0].text.contains(QStringLiteral("out.pdf")));
}

TEST_F(PrintFlow, HookErrorStopsThePrint)
{
    report.setPrintHook([] { throw core::AppError(QStringLiteral("数据库错误")); });
    rt::MessageLog log;
    rt::PrintDialogAnswer answer([&](PrintChoice &c) {
        c.target = {QString(), pdf};
        return true;
    });
    inPreview(
        [](ReportPreview *p) { p->findChild<QToolButton *>(QStringLiteral("btnPrint"))->click(); });
    ASSERT_EQ(log.calls.size(), 1);
    EXPECT_EQ(log.calls[0].kind, ui::MsgKind::Error);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFlow, TextLandsAtTheTemplatePositions)
{
    printWith([](PrintChoice &c) { c.pageRange = QStringLiteral("2"); });
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].size.width(), 230 * rt::ptPerMm, 0.5);
    EXPECT_NEAR(pages[0].size.height(), 127 * rt::ptPerMm, 0.5);
    struct Expect {
        QString word;
        QRectF boxMm; // the object's box on the paper, margins added
    } expects[] = {{QStringLiteral("收件人2"), QRectF(25, 18, 60, 8)},
                   {QStringLiteral("发件人2"), QRectF(125, 63, 60, 8)}};
    for (const Expect &e : expects) {
        const rt::PdfWord *w = pages[0].find(e.word);
        ASSERT_TRUE(w) << e.word.toStdString();
        const QRectF mm(w->box.topLeft() / rt::ptPerMm, w->box.size() / rt::ptPerMm);
        EXPECT_NEAR(mm.left(), e.boxMm.left(), 1.0);
        EXPECT_GT(mm.center().y(), e.boxMm.top());
        EXPECT_LT(mm.center().y(), e.boxMm.bottom());
    }
}

TEST_F(PrintFlow, PreviewPageSetupShiftsThePrintOnly)
{
    const ReportTemplate before = report.reportTemplate();
    ReportPreview preview(&report, report.prepare());
    {
        rt::DialogAnswer setup([](QDialog *s) {
            s->findChild<QDoubleSpinBox *>(QStringLiteral("spLeft"))->setValue(15);
            s->accept();
            return -1;
        });
        preview.findChild<QToolButton *>(QStringLiteral("btnPageSetup"))->click();
    }
    EXPECT_EQ(preview.prepared().layout.page.marginLeft, 15);
    ASSERT_TRUE(preview.exportPdfFile(pdf));
    EXPECT_EQ(hookRuns, 0); // export is no print
    EXPECT_EQ(report.reportTemplate(), before);
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 12);
    const rt::PdfWord *w = pages[0].find(QStringLiteral("收件人1"));
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->box.left() / rt::ptPerMm, 35, 1.0);
}

TEST_F(PrintFlow, ToolbarAndMenuCommands)
{
    ReportPreview p(&report, report.prepare());
    struct Button {
        const char *name, *text;
        int width;
    } buttons[] = {{"btnPrint", "打印", 60}, {"btnPageSetup", "打印边距设置", 100}};
    for (const Button &b : buttons) {
        auto *tb = p.findChild<QToolButton *>(QLatin1String(b.name));
        ASSERT_TRUE(tb) << b.name;
        EXPECT_EQ(tb->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(tb->width(), b.width);
        EXPECT_EQ(tb->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    auto *print = p.findChild<QAction *>(QStringLiteral("actPrint"));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->text(), QStringLiteral("打印..."));
    EXPECT_EQ(print->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QWidget *view = p.findChild<QWidget *>(QStringLiteral("pageView"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(view->actions().size(), 2);

    // Navigation and find.
    EXPECT_EQ(p.pageCount(), 12);
    p.findChild<QToolButton *>(QStringLiteral("btnLast"))->click();
    EXPECT_EQ(p.currentPage(), 11);
    ui::setInputHook([](const QString &, const QString &, bool *ok) {
        *ok = true;
        return QStringLiteral("收件人7");
    });
    p.find();
    ui::setInputHook(nullptr);
    EXPECT_EQ(p.currentPage(), 6);
}

TEST_F(PrintFlow, SavedReportOpensAgain)
{
    const QString file = dir.filePath(QStringLiteral("job.rmp"));
    ReportPreview first(&report, report.prepare());
    ASSERT_TRUE(first.savePreparedFile(file));
    data.clearRows();
    ReportPreview second(&report, report.prepare());
    EXPECT_EQ(second.pageCount(), 0);
    ASSERT_TRUE(second.openPreparedFile(file));
    EXPECT_EQ(second.pageCount(), 12);
    EXPECT_EQ(second.prepared().pages, first.prepared().pages);

    rt::MessageLog log;
    EXPECT_FALSE(second.openPreparedFile(dir.filePath(QStringLiteral("none.rmp"))));
    EXPECT_EQ(log.calls.size(), 1);
    EXPECT_EQ(second.pageCount(), 12);
}

TEST_F(PrintFlow, RealDialogChoosesPdfPagesAndRefusesBadRanges)
{
    rt::MessageLog log;
    rt::DialogAnswer answer([&](QDialog *d) {
        if (auto *preview = qobject_cast<ReportPreview *>(d)) {
            preview->PreviewPrint();
            return int(QDialog::Rejected);
        }
        auto *printer = d->findChild<QComboBox *>(QStringLiteral("cbPrinter"));
        printer->setCurrentIndex(printer->count() - 1); // PDF 文件
        // A file has no printer's properties.
        EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("btnProperties"))->isEnabled());
        d->findChild<QLineEdit *>(QStringLiteral("edFile"))->setText(pdf);
        d->findChild<QRadioButton *>(QStringLiteral("rbPages"))->setChecked(true);
        auto *pages = d->findChild<QLineEdit *>(QStringLiteral("edPages"));
        pages->setText(QStringLiteral("40"));
        d->accept(); // refused: stays open with a message
        EXPECT_NE(d->result(), QDialog::Accepted);
        pages->setText(QStringLiteral("3"));
        d->findChild<QSpinBox *>(QStringLiteral("spCopies"))->setValue(2);
        d->accept();
        return -1;
    });
    report.ShowReportPreview();
    EXPECT_EQ(log.calls.size(), 1);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(recipients(), (QStringList{"3", "3"}));
}
