// The help: F1 and the help windows show the help file in the program's own
// viewer, and what it links to travels with the program folder.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/HelpWindow.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "core/AppConfig.h"
#include "ui/Shell.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The help file and the operator's page are copied from the build's program folder into each
// test's own program folder in SetUp, so removing one, as the F1 test does, touches only that
// test.
const QString kHelpFile = QStringLiteral("Varndel快递单打印软件专业版.mht");
const QString kOperatorPage = QStringLiteral("程序说明.html");

// Every link of a document: (text, target).
QList<std::pair<QString, QString>> links(const QTextDocument *doc)
{
    QList<std::pair<QString, QString>> out;
    // Walks every block and every fragment in it; each fragment with an anchor format counts as
    // one link, so a link whose text changes format partway would appear as several entries.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out.append({it.fragment().text(), it.fragment().charFormat().anchorHref()});
    return out;
}

// Clicks the link with this text as a user does: scrolled into view, a
// press and a release on it.
void clickLink(QTextBrowser *b, const QString &text)
{
    QTextDocument *doc = b->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor() || f.text() != text)
                continue;
            // The caret goes to the middle of the fragment: for a four-character link at position
            // 10 it lands at 12, between the second and third characters.
            QTextCursor c(doc);
            c.setPosition(f.position() + f.length() / 2);
            b->setTextCursor(c);
            // Scrolling first keeps the rectangle inside the viewport; a link below the visible
            // part would otherwise be clicked off-screen and miss.
            b->ensureCursorVisible();
            const QRect r = b->cursorRect(c);
            // cursorRect is the thin caret bar on a character boundary, so one pixel to the right
            // lands on the character after it, which stays inside the link because the caret sits
            // in its middle.
            QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, r.center() + QPoint(1, 0));
            return;
        }
    // The test goes on after this failure, and its later checks show what the missing click left
    // unchanged.
    ADD_FAILURE() << "no link " << text.toStdString();
}

class Help : public ::testing::Test {
protected:
    // Members are built before SetUp in declaration order, so msgs exists before the program
    // starts and records anything it says from then on.
    void SetUp() override
    {
        main = run.program().mainWindow();
        // The build's program folder (the help file and the operator's page
        // it links to), copied as a user copies it.
        for (const QString &f : {kHelpFile, kOperatorPage})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TESMARK_PROGRAM_DIR "/") + f, dir() + f))
                << f.toStdString();
        // A desktop with no launcher for anything.
        ui::setShellHook([this](const QString &t) {
            opened << t;
            return false;
        });
    }
    // The hook is cleared so it does not reach into the next test, which would otherwise write
    // into this fixture's destroyed list.
    void TearDown() override { ui::setShellHook(nullptr); }

    QString dir() { return run.folder().dir(); }
    QUrl fileUrl(const QString &name) { return QUrl::fromLocalFile(dir() + name); }
    QList<app::THelpViewer *> viewers(QWidget *owner) const
    {
        // Only viewers owned directly by this window count, so a viewer owned by the support
        // window is not mistaken for one of the main window's.
        return owner->findChildren<app::THelpViewer *>(QString(), Qt::FindDirectChildrenOnly);
    }

    MsgRecorder msgs;
    RunningProgram run;
    app::TFormmain *main = nullptr;
    QStringList opened;
};

TEST_F(Help, F1AndTheMenuItemShowTheHelpFileInTheProgramsViewer)
{
    // The main window is made active first so that F1, pressed on its current page, reaches it as
    // a user's key would.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main->PageControl1()->currentWidget(), Qt::Key_F1);
    ASSERT_EQ(viewers(main).size(), 1);
    app::THelpViewer *viewer = viewers(main).first();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->browser()->source(), fileUrl(kHelpFile));
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("用拼音助记符查找"));
    EXPECT_TRUE(viewer->windowTitle().contains("软件操作帮助"));

    // Read a while further down; the menu item brings the same viewer back
    // at the help file.
    clickLink(viewer->browser(), "常用按键");
    // A fragment of "keys" shows the link moved within the same file rather than to another page.
    EXPECT_EQ(viewer->browser()->source().fragment(), "keys");
    viewer->lower();
    // The viewer count staying at 1 shows the item reuses the lowered viewer, and the source
    // without a fragment shows it went back to the start of the file.
    main->findChild<QAction *>("N9")->trigger();
    EXPECT_EQ(viewers(main).size(), 1);
    EXPECT_EQ(viewer->browser()->source(), fileUrl(kHelpFile));

    // Without the file: nothing opens and nothing is said.
    viewer->close();
    // close only schedules the deletion; running it now removes the old viewer from the main
    // window's children, so the empty check below sees no leftover.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(QFile::remove(dir() + kHelpFile));
    QTest::keyClick(main->PageControl1()->currentWidget(), Qt::Key_F1);
    EXPECT_TRUE(viewers(main).isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

TEST_F(Help, WhatTheHelpFileLinksToTravelsWithTheProgramFolder)
{
    app::showHelpPage(main, dir() + kHelpFile);
    QTextBrowser *b = viewers(main).first()->browser();
    int files = 0;
    for (const auto &[text, href] : links(b->document())) {
        // Relative links resolve against the page's own address, so a bare file name points into
        // the program folder.
        const QUrl target = b->source().resolved(QUrl(href));
        if (!target.isLocalFile())
            continue; // addresses on the web are the desktop's
        ++files;
        const QString path = QDir::cleanPath(target.toLocalFile());
        // The path is cleaned first, so a link with ".." that leaves the program folder fails this
        // check.
        EXPECT_TRUE(path.startsWith(dir())) << href.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << href.toStdString();
    }
    // More than nine links to local files, counting the contents and the operator's page.
    EXPECT_GT(files, 9); // the contents and the operator's page
    EXPECT_EQ(QDir::cleanPath(app::operatorPagePath()), dir() + kOperatorPage);
}

TEST_F(Help, TheHelpLeadsTheOperatorToTheOperatorsPageNotToTheReadme)
{
    app::showHelpPage(main, dir() + kHelpFile);
    app::THelpViewer *viewer = viewers(main).first();
    QTextBrowser *b = viewer->browser();
    for (const auto &[text, href] : links(b->document()))
        EXPECT_FALSE(href.contains("README", Qt::CaseInsensitive)) << text.toStdString();

    clickLink(b, "程序说明");
    EXPECT_EQ(b->source(), fileUrl(kOperatorPage));
    const QString page = b->toPlainText();
    // Each of these strings must appear in the operator's page as the viewer renders it.
    for (const char *said : {"tesmark.ini", "str_zdkd", "123456", "在 Linux 上"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(said))) << said;
    // Nothing of building or testing the program.
    for (const char *unsaid : {"scripts/", "ctest"})
        EXPECT_FALSE(page.contains(QLatin1String(unsaid))) << unsaid;

    clickLink(b, "软件操作帮助");
    EXPECT_EQ(b->source(), fileUrl(kHelpFile));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

TEST_F(Help, LinksOfTheProgramFolderOpenInTheViewerOthersOnTheDesktop)
{
    QFile page(dir() + "links.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // Four links: a page in the program folder, a web address, a file beside the program folder,
    // and a file that does not exist.
    page.write("<html><body><p><a href=\"程序说明.html\">page</a></p>"
               "<p><a href=\"https://example.com/a?b=1\">web</a></p>"
               "<p><a href=\"../outside.html\">outside</a></p>"
               "<p><a href=\"gone.html\">gone</a></p></body></html>");
    page.close();
    QFile outside(dir() + "../outside.html");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    struct Case {
        const char *link;
        QUrl shown;     // the viewer's page afterwards
        QString opened; // what went to the desktop, if anything
    };
    const QUrl start = fileUrl("links.html");
    // Only the page inside the program folder changes what the viewer shows; the web address and
    // the outside file go to the desktop unchanged, and the missing file changes nothing and opens
    // nothing.
    const Case cases[] = {
        {"page", fileUrl(kOperatorPage), {}},
        {"web", start, "https://example.com/a?b=1"},
        {"outside", start,
         QUrl::fromLocalFile(QDir::cleanPath(dir() + "../outside.html")).toString()},
        {"gone", start, {}},
    };
    ASSERT_TRUE(app::showHelpPage(main, dir() + "links.html"));
    app::THelpViewer *viewer = viewers(main).first();
    auto *back = viewer->findChild<QPushButton *>("HelpBack");
    for (const Case &c : cases) {
        opened.clear();
        clickLink(viewer->browser(), c.link);
        EXPECT_EQ(viewer->browser()->source(), c.shown) << c.link;
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.link;
        // The back button is tried only after a link that changed the page; otherwise it would
        // have nothing to go back to.
        if (c.shown != start) {
            // The page is shown, and 后退 comes back.
            EXPECT_TRUE(viewer->browser()->toPlainText().contains("程序文件夹")) << c.link;
            ASSERT_TRUE(back->isEnabled());
            back->click();
            EXPECT_EQ(viewer->browser()->source(), start) << c.link;
        }
    }
    QFile::remove(dir() + "../outside.html");
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

TEST_F(Help, SupportWindowShowsTheHelpAndTheOperatorsPageInTheViewer)
{
    DialogAnswers answers;
    QStringList shown;
    answers.handlers["Formzxbz"] = [&](QDialog *d) {
        for (const char *label : {"Label17", "Label10"}) {
            // Each label is clicked in turn, and each should leave exactly one viewer owned by the
            // support window.
            QTest::mouseClick(d->findChild<QLabel *>(label), Qt::LeftButton);
            // Over the support window, which would block any other window.
            const auto mine = viewers(d);
            EXPECT_EQ(mine.size(), 1) << label;
            // Only a visible viewer's file is recorded, so one that opened hidden leaves shown
            // short and fails the comparison below.
            if (!mine.isEmpty() && mine.first()->isVisible())
                shown << mine.first()->browser()->source().toLocalFile();
        }
        d->findChild<QPushButton *>("BitBtn3")->click();
        return -1;
    };
    main->findChild<QAction *>("N4")->trigger();
    // Label17 leads to the help file and Label10 to the operator's page, in that order.
    EXPECT_EQ(shown, (QStringList{dir() + kHelpFile, dir() + kOperatorPage}));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
    EXPECT_TRUE(msgs.calls.isEmpty()) << msgs.lastText().toStdString();
}

} // namespace
