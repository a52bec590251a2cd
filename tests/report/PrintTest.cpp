// The preview's print commands: the dialog, the program's hook, the pages
// chosen, copies and collation, and what reaches the PDF file; a printer's
// own settings in its properties dialog.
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

TEST(PrinterProperties, PropertiesDialogGivesTheChoicesThatDifferFromTheDefaults)
{
    // InputSlot defaults to Tray1 and Resolution to 300dpi. The dialog is given 600dpi, and Tray9,
    // which the printer does not list.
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
    // The combo boxes are looked up by "cb" followed by the option key.
    auto *slot = dialog.findChild<QComboBox *>(QStringLiteral("cbInputSlot"));
    auto *resolution = dialog.findChild<QComboBox *>(QStringLiteral("cbResolution"));
    ASSERT_TRUE(slot && resolution);
    EXPECT_EQ(slot->currentText(), QStringLiteral("纸盒 1"));
    EXPECT_EQ(resolution->currentText(), QStringLiteral("600 DPI"));
    // Only Resolution differs from its default at this point. The unknown tray has fallen back to
    // Tray1, so it is left out.
    EXPECT_EQ(dialog.settings(),
              (PrinterSettings{{QStringLiteral("Resolution"), QStringLiteral("600dpi")}}));
    slot->setCurrentIndex(1);
    resolution->setCurrentIndex(0);
    // After switching to Tray2 and 300dpi, only the tray differs from its default; the resolution
    // is back at 300dpi and drops out.
    EXPECT_EQ(dialog.settings(),
              (PrinterSettings{{QStringLiteral("InputSlot"), QStringLiteral("Tray2")}}));
}

class PrintFlow : public ::testing::Test {
protected:
    // The fixture uses 12 sample rows and custom 127 by 230 mm paper in landscape, with margins of
    // 5 mm left and 3 mm top. The two text objects are each 60 by 8 mm.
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
        // The hook reads pdf when it runs, not when it is set. So it sees the path assigned just
        // below, and any path a test assigns later.
        report.setPrintHook([this] {
            ++hookRuns;
            fileExistedAtHook = QFile::exists(pdf);
        });
        pdf = dir.filePath(QStringLiteral("out.pdf"));
    }

    // Opens the preview and runs f in it while it shows.
    void inPreview(const std::function<void(ReportPreview *)> &f)
    {
        // Every dialog shown goes to this handler, and only the preview runs f. Returning Rejected
        // closes the preview, so ShowReportPreview returns.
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
        // The dialog answer points the print at the PDF first, so a test's choose only changes
        // what it needs. Returning true confirms the dialog.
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
        // PDF pages are numbered from 1. A page with no 收件人 number adds an empty entry, so a blank
        // page still shows up in the list.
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
    // This starts true so that a test expecting false passes only if the hook really ran and saw
    // no file.
    bool fileExistedAtHook = true;
};

TEST_F(PrintFlow, ConfirmedDialogRunsTheHookOnceBeforeThePages)
{
    printWith([](PrintChoice &c) { c.pageRange = QStringLiteral("1,3,5-12"); });
    EXPECT_EQ(hookRuns, 1);
    EXPECT_FALSE(fileExistedAtHook);
    // The range "1,3,5-12" names 10 of the 12 pages. The file did not exist yet when the hook ran,
    // so the hook ran before any page was written.
    EXPECT_EQ(recipients(), QString::fromLatin1("1,3,5,6,7,8,9,10,11,12").split(QLatin1Char(',')));
}

TEST_F(PrintFlow, CurrentPageChosenInTheDialog)
{
    // Pages are zero-based in the preview, so current page 4 is expected to print recipient 5.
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
    // Without collation each page's copies come together. With collation the whole range repeats,
    // as the next check shows.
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
    // A dialog the user cancels shows no message.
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
    // No dialog is shown for this command, so the target is set on the report beforehand.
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
        // The window must be active for the key shortcut to reach its action.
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
    // The CUPS_SERVER variable points at a socket path in the fresh temporary folder, where no
    // CUPS server answers, so no default printer should be found. The test skips if one is found
    // anyway.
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
    // With no rows, the hook still runs once but no PDF file is created.
    data.clearRows();
    printWith([](PrintChoice &) {});
    EXPECT_EQ(hookRuns, 1); // the program's step still runs, on no rows
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintFlow, FileThatCannotBeWrittenGetsAMessage)
{
    rt::MessageLog log;
    // The folders in this path do not exist under the temporary folder, so the file cannot be
    // created. The message is expected to name the file.
    pdf = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    printWith([](PrintChoice &) {});
    ASSERT_EQ(log.calls.size(), 1);
    EXPECT_TRUE(log.calls[0].text.contains(QStringLiteral("out.pdf")));
}

TEST_F(PrintFlow, HookErrorStopsThePrint)
{
    // The hook throws an AppError. The test expects one error message and no output file.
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
    // Landscape turns the 127 by 230 mm paper into a page 230 mm wide and 127 mm high, converted
    // to points.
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
        // Only the left edge is matched to within 1 mm. For the vertical position, the word's
        // centre just has to lie inside the 8 mm box.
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
    // The preview's page setup changes only its prepared copy. The template stays as it was and
    // exporting runs no hook.
    EXPECT_EQ(preview.prepared().layout.page.marginLeft, 15);
    ASSERT_TRUE(preview.exportPdfFile(pdf));
    EXPECT_EQ(hookRuns, 0); // export is no print
    EXPECT_EQ(report.reportTemplate(), before);
    const QVector<rt::PdfPage> pages = rt::pdfWords(pdf);
    ASSERT_EQ(pages.size(), 12);
    const rt::PdfWord *w = pages[0].find(QStringLiteral("收件人1"));
    ASSERT_TRUE(w);
    // The new 15 mm left margin plus the object's 20 mm gives an expected left edge of 35 mm.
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
    // Two actions are expected on the page view for its context menu.
    EXPECT_EQ(view->actions().size(), 2);

    // Navigation and find.
    EXPECT_EQ(p.pageCount(), 12);
    p.findChild<QToolButton *>(QStringLiteral("btnLast"))->click();
    EXPECT_EQ(p.currentPage(), 11);
    // This input hook answers the find prompt with 收件人7, which is expected on page 6. It is
    // cleared right after so later prompts are not answered by it.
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
    // After the rows are cleared, a newly prepared report has no pages. Only the saved file can
    // bring back the 12 pages.
    data.clearRows();
    ReportPreview second(&report, report.prepare());
    EXPECT_EQ(second.pageCount(), 0);
    ASSERT_TRUE(second.openPreparedFile(file));
    EXPECT_EQ(second.pageCount(), 12);
    EXPECT_EQ(second.prepared().pages, first.prepared().pages);

    rt::MessageLog log;
    // A file that does not exist fails with one message, and the pages already shown stay as they
    // were.
    EXPECT_FALSE(second.openPreparedFile(dir.filePath(QStringLiteral("none.rmp"))));
    EXPECT_EQ(log.calls.size(), 1);
    EXPECT_EQ(second.pageCount(), 12);
}

TEST_F(PrintFlow, RealDialogChoosesPdfPagesAndRefusesBadRanges)
{
    rt::MessageLog log;
    // The preview's print opens the real print dialog, which this same handler then fills in.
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
        // Once the range 40 has been refused, page 3 with 2 copies is accepted. This gives two
        // sheets for recipient 3, and the single message is the one from the refusal.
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
