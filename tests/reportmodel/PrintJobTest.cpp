// A print job apart from its device: the pages a choice selects, copies
// and collation, the page and the options a printer is given.
#include "reportmodel/PrintJob.h"

#include <gtest/gtest.h>

using namespace report;

TEST(PageRange, ParsesPagesAndRanges)
{
    // Each row gives the typed text, the number of pages in the document and the 1-based pages
    // expected. An empty list means the text must be refused. The rows show that a backward range
    // like "12 - 10" is read as 10 to 12, that spaces are allowed, and that duplicates collapse
    // with the result sorted ("2,2,1" gives 1,2). A full-width comma works as a separator. Pages
    // past the count are dropped, and the text is refused only when nothing is left.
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
    // parsePageRange reports 0-based indices, so each expected page is lowered by one. For
    // example, "1,3" with 3 pages must yield {0, 2}.
    for (const Case &c : cases) {
        QVector<int> got;
        const bool ok = parsePageRange(QString::fromUtf8(c.text), c.count, &got);
        QVector<int> expected;
        for (int p : c.pages)
            expected << p - 1;
        EXPECT_EQ(ok, !c.pages.isEmpty()) << c.text;
        // Only an accepted parse has its pages compared; after a refusal the contents of got are
        // not checked.
        if (ok) {
            EXPECT_EQ(got, expected) << c.text;
        }
    }
}

// The second argument is the 0-based current page and the third is the page count. With a default
// choice every page is selected, so a count of 4 gives 0 to 3.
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
    // With the current page off, the typed range applies and is clipped to 4 pages. Only 1 and 3
    // survive, which become indices 0 and 2.
    ASSERT_TRUE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_EQ(pages, (QVector<int>{0, 2}));
    c.pageRange = QStringLiteral("x");
    // Unreadable range text fails and must leave a message in error.
    EXPECT_FALSE(selectPages(c, 2, 4, &pages, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The arguments after the pages are copies, collate and reverse. Collated copies repeat the whole
// set, uncollated copies repeat each page in place, and reverse flips the order. A copy count of 0
// acts as one copy, and no pages give an empty sequence.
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
    // Each row is a paper name, a custom size used only for "Custom", the template's orientation,
    // the size the printer must receive, and the orientation the printer must receive. A form of
    // 230 by 127 in portrait comes out as paper 127 by 230 in landscape, while the same form in
    // landscape comes out in portrait.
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
        // A nonzero margin is set so the checks below show that the printer layout ignores
        // template margins.
        page.marginLeft = 7;
        SCOPED_TRACE(testing::Message()
                     << c.paper << ' ' << c.w << 'x' << c.h << ' ' << int(c.orientation));
        const QPageLayout layout = printerPageLayout(page);
        EXPECT_EQ(layout.pageSize().size(QPageSize::Millimeter), c.paperMm);
        EXPECT_EQ(layout.orientation(), c.expected);
        // Drawn from the paper's corner: the template's margins are its own.
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        EXPECT_EQ(layout.mode(), QPageLayout::FullPageMode);
        // The full rect must equal the template's own oriented page size, so the printer page
        // matches the form's width and height.
        EXPECT_EQ(full.size(), page.pageSize());
        EXPECT_EQ(layout.paintRect(QPageLayout::Millimeter), full);
    }
    // A default PageSetup maps to the A4 page id.
    EXPECT_EQ(printerPageLayout(PageSetup()).pageSize().id(), QPageSize::A4);
}

TEST(PrinterPage, JobOptionsKeepTheFormUnscaledAndNameItsOrientation)
{
    PageSetup wide;
    wide.paper = QStringLiteral("Custom");
    wide.paperWidth = 127;
    wide.paperHeight = 230;
    wide.orientation = QPageLayout::Landscape;
    // The printer's own settings come first in the option list as key/value pairs.
    const PrinterSettings settings{{QStringLiteral("InputSlot"), QStringLiteral("Tray2")}};
    // The options are a flat list of key, value, key, value. Scaling is turned off for every
    // layout, and the landscape pair and the orientation pair follow only for a landscape layout.
    EXPECT_EQ(jobOptions(printerPageLayout(wide), settings),
              (QStringList{"InputSlot", "Tray2", "print-scaling", "none", "landscape", "true",
                           "orientation-requested", "4"}));
    // A portrait default page with no settings yields only the scaling pair.
    EXPECT_EQ(jobOptions(printerPageLayout(PageSetup()), {}),
              (QStringList{"print-scaling", "none"}));
}
