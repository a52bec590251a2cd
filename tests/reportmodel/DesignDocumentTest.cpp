// The designer's document without a window: selecting, moving, aligning,
// distributing, snapping, the clipboard, properties of several objects,
// the form picture's place, and that each change is one undo step.
#include "reportmodel/DesignDocument.h"
#include "support/ReportUtil.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace report;

namespace {

// A line runs from the rect's top-left by its width and height, so negative sizes give its
// direction.
ReportObject lineObject(double x, double y, double w, double h)
{
    ReportObject ob;
    ob.kind = ReportObject::Line;
    ob.rect = QRectF(x, y, w, h);
    return ob;
}

ReportObject rectObject(double x, double y, double w, double h)
{
    ReportObject ob;
    ob.kind = ReportObject::Rect;
    ob.rect = QRectF(x, y, w, h);
    return ob;
}

// Three boxes of different sizes, one of them off the tenth-millimetre
// grid as older files have them, and the margins that shift them all.
ReportTemplate threeBoxes()
{
    ReportTemplate t;
    t.page.marginLeft = 5;
    t.page.marginTop = 5;
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 10, 40, 8),
                 rt::textObject(QStringLiteral("[sjh]"), 34.729166666666664, 30, 20, 6),
                 rt::textObject(QStringLiteral("[sfrdz]"), 12, 50, 60, 12)};
    return t;
}

bool onTenths(double v) { return std::abs(v * 10 - std::round(v * 10)) < 1e-9; }

// A change is one step: one undo brings back what was before, and a redo
// what came of it.
void expectOneStep(DesignDocument &doc, const ReportTemplate &before, const char *what)
{
    // Undo once and then redo must bring back exactly before and after. If the change was split
    // into several steps, the single undo stops partway and fails.
    const ReportTemplate after = doc.layout();
    ASSERT_NE(after, before) << what << ": nothing changed";
    doc.undo();
    EXPECT_EQ(doc.layout(), before) << what << ": not one step";
    doc.redo();
    EXPECT_EQ(doc.layout(), after) << what;
}

} // namespace

TEST(DesignDocument, SelectionByClickToggleAllAndBand)
{
    ReportTemplate t = threeBoxes();
    DesignDocument doc(t);
    int selectionSignals = 0;
    QObject::connect(&doc, &DesignDocument::selectionChanged, [&] { ++selectionSignals; });

    // select replaces the selection, while toggle adds or removes one index.
    doc.select(1);
    EXPECT_EQ(doc.selection(), QVector<int>{1});
    doc.toggle(2);
    doc.toggle(0);
    EXPECT_EQ(doc.selection(), (QVector<int>{0, 1, 2}));
    // The primary is the first selected. After 1 is toggled off, the primary becomes 0, not 2,
    // though 2 was selected before 0.
    EXPECT_EQ(doc.primary(), 1) << "the first selected stays the reference";
    doc.toggle(1);
    EXPECT_EQ(doc.selection(), (QVector<int>{0, 2}));
    EXPECT_EQ(doc.primary(), 0);
    doc.select(-1);
    EXPECT_TRUE(doc.selection().isEmpty());
    EXPECT_EQ(doc.primary(), -1);
    doc.selectAll();
    EXPECT_EQ(doc.selection(), (QVector<int>{0, 1, 2}));
    // Indexes outside the objects are dropped and a repeated 2 is kept once.
    doc.setSelection({7, 2, -1, 2});
    EXPECT_EQ(doc.selection(), QVector<int>{2}) << "indexes that are no objects are left out";

    // The band takes what lies wholly inside it (paper mm, margins added).
    struct Case {
        QRectF band;
        bool add;
        QVector<int> before, selected;
    } cases[] = {
        {QRectF(24, 14, 41, 9), false, {2}, {0}},        // exactly object 0
        {QRectF(24, 14, 40, 9), false, {2}, {}},         // a hair short of it
        {QRectF(0, 0, 200, 45), false, {2}, {0, 1}},     // two of three
        {QRectF(0, 0, 200, 45), true, {2}, {0, 1, 2}},   // added to the selection
        {QRectF(200, 45, -200, -45), false, {}, {0, 1}}, // drawn either way
    };
    // Object 0 lies at 25..65 by 15..23 on paper, since margins of 5 are added to 20..60 by
    // 10..18. The first band ends exactly at 65 and holds it; one 1 mm narrower ends at 64 and
    // misses it. Object 2 at 55..67 lies below a band ending at 45. A band of negative size is
    // taken as the same area drawn the other way.
    for (const Case &c : cases) {
        doc.setSelection(c.before);
        doc.selectInRect(c.band, c.add);
        EXPECT_EQ(doc.selection(), c.selected) << c.band.x() << "," << c.band.width();
    }
    // Each case changes the selection at least once, so more than five signals are expected.
    EXPECT_GT(selectionSignals, 5);
    EXPECT_EQ(doc.layout(), threeBoxes()) << "selecting changes nothing";
    EXPECT_FALSE(doc.canUndo());
    // The last case leaves 0 and 1 selected. Their union on paper runs from 25, 15 to 65 and to
    // 41, where object 1's bottom is 35 + 6.
    EXPECT_EQ(doc.selectionRect(), QRectF(QPointF(25, 15), QPointF(65, 41)));
}

// Edges line up with the outermost edge of the selection: left with the least left 12, right with
// the greatest right 72. Centres use the middle of the selection's bounds: 42 across and 36 down.
// Sizes follow the first selected object, 40 x 8.
TEST(DesignDocument, AlignSizeAndDistributeAreOneStepEach)
{
    using A = DesignDocument::Align;
    // Lefts 20, 34.7..., 12; rights 60, 54.7..., 72; tops 10, 30, 50;
    // bottoms 18, 36, 62; the first selected (object 0) is 40 x 8.
    struct Case {
        const char *what;
        std::function<void(DesignDocument &)> run;
        QVector<QRectF> expected;
    } cases[] = {
        {"left",
         [](DesignDocument &d) { d.align(A::Left); },
         {{12, 10, 40, 8}, {12, 30, 20, 6}, {12, 50, 60, 12}}},
        {"right",
         [](DesignDocument &d) { d.align(A::Right); },
         {{32, 10, 40, 8}, {52, 30, 20, 6}, {12, 50, 60, 12}}},
        {"top",
         [](DesignDocument &d) { d.align(A::Top); },
         {{20, 10, 40, 8}, {34.7, 10, 20, 6}, {12, 10, 60, 12}}},
        {"bottom",
         [](DesignDocument &d) { d.align(A::Bottom); },
         {{20, 54, 40, 8}, {34.7, 56, 20, 6}, {12, 50, 60, 12}}},
        {"horizontal centres",
         [](DesignDocument &d) { d.align(A::HCenter); },
         {{22, 10, 40, 8}, {32, 30, 20, 6}, {12, 50, 60, 12}}},
        {"vertical centres",
         [](DesignDocument &d) { d.align(A::VCenter); },
         {{20, 32, 40, 8}, {34.7, 33, 20, 6}, {12, 30, 60, 12}}},
        {"same width",
         [](DesignDocument &d) { d.sameWidth(); },
         {{20, 10, 40, 8}, {34.729166666666664, 30, 40, 6}, {12, 50, 40, 12}}},
        {"same height",
         [](DesignDocument &d) { d.sameHeight(); },
         {{20, 10, 40, 8}, {34.729166666666664, 30, 20, 8}, {12, 50, 60, 8}}},
        // Lefts in order 12, 20, 34.7: the outer two stay and the gaps
        // between neighbours become equal, here equal overlaps.
        {"across",
         [](DesignDocument &d) { d.distribute(Qt::Horizontal); },
         {{33.4, 10, 40, 8}, {34.7, 30, 20, 6}, {12, 50, 60, 12}}},
        // Tops 10, 30, 50 with heights 8 and 6 before the last: gaps of 13.
        {"down",
         [](DesignDocument &d) { d.distribute(Qt::Vertical); },
         {{20, 10, 40, 8}, {34.7, 31, 20, 6}, {12, 50, 60, 12}}},
    };
    // Objects that are moved also come back on tenths, so 34.729... becomes 34.7. A size change
    // leaves positions alone, so the same width and the same height keep 34.729....
    for (const Case &c : cases) {
        ReportTemplate t = threeBoxes();
        const ReportTemplate before = t;
        DesignDocument doc(t);
        doc.setSelection({0, 1, 2});
        c.run(doc);
        QVector<QRectF> rects;
        for (const ReportObject &ob : t.objects)
            rects << ob.rect;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rects[k].x(), c.expected[k].x(), 1e-9) << c.what << " " << k;
            EXPECT_NEAR(rects[k].y(), c.expected[k].y(), 1e-9) << c.what << " " << k;
            EXPECT_EQ(rects[k].size(), c.expected[k].size()) << c.what << " " << k;
        }
        // A command that leaves every object where it was must not push an empty undo step.
        if (t != before)
            expectOneStep(doc, before, c.what);
        else
            EXPECT_FALSE(doc.canUndo()) << c.what << ": no change, no step";
    }
}

// The outer two objects stay in place, and the space between them less the sizes of the others is
// shared equally.
TEST(DesignDocument, DistributeMakesEqualGapsAndNeedsThree)
{
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("a"), 0, 0, 10, 5),
                 rt::textObject(QStringLiteral("b"), 70, 0, 10, 5),
                 rt::textObject(QStringLiteral("c"), 13, 0, 20, 5),
                 rt::textObject(QStringLiteral("d"), 30, 0, 10, 5)};
    const ReportTemplate before = t;
    DesignDocument doc(t);
    doc.setSelection({0, 1});
    // With only two objects there is no gap to share, so nothing moves and no step is recorded.
    doc.distribute(Qt::Horizontal);
    EXPECT_EQ(t, before) << "two objects have no gap to share";
    EXPECT_FALSE(doc.canUndo());

    doc.selectAll();
    // Sorted by left edge: a 0..10, c, d, then b at 70. The sizes before the last are 10 + 20 + 10
    // = 40, so the gap is (70 - 0 - 40) / 3 = 10. That puts c at 20 and d at 50.
    doc.distribute(Qt::Horizontal);
    // From 0 to 70 with 40 mm of objects before the last: gaps of 10 mm.
    EXPECT_EQ(t.objects[0].rect.x(), 0);
    EXPECT_EQ(t.objects[2].rect.x(), 20);
    EXPECT_EQ(t.objects[3].rect.x(), 50);
    EXPECT_EQ(t.objects[1].rect.x(), 70);
    expectOneStep(doc, before, "distribute");

    // Lines count by their extent, whichever way they run.
    ReportTemplate l;
    l.objects = {lineObject(0, 0, 0, 10), lineObject(0, 45, 0, -11), lineObject(0, 60, 0, 10)};
    DesignDocument lines(l);
    lines.selectAll();
    // The extents are 0..10, 34..45 and 60..70. The gap is (60 - 0 - 10 - 11) / 2 = 19.5, so the
    // middle line spans 29.5..40.5 and keeps its upward direction.
    lines.distribute(Qt::Vertical);
    EXPECT_EQ(l.objects[1].rect, QRectF(0, 40.5, 0, -11)) << "34..45 drawn upwards -> 29.5..40.5";
}

TEST(DesignDocument, SameSizeFollowsTheFirstSelectedAndKeepsLinesRunning)
{
    ReportTemplate t;
    t.objects = {rt::textObject(QStringLiteral("a"), 0, 0, 10, 5), rectObject(0, 20, 30, 9),
                 lineObject(0, 40, 50, 0), lineObject(0, 50, -20, 6)};
    DesignDocument doc(t);
    // The first in the given order, not the lowest index, becomes the primary, and its size of 30
    // x 9 is copied.
    doc.setSelection({1, 0, 2, 3});
    EXPECT_EQ(doc.primary(), 1);
    doc.sameWidth();
    doc.sameHeight();
    EXPECT_EQ(t.objects[0].rect.size(), QSizeF(30, 9));
    EXPECT_EQ(t.objects[2].rect.size(), QSizeF(30, 0)) << "a level line stays level";
    EXPECT_EQ(t.objects[3].rect.size(), QSizeF(-30, 9)) << "a line keeps its direction";
}

// The first option value acts as the grid step, so 51.3, 22.6 moves to 50, 25. The last is the
// reach for object edges: an edge 1.0 away or less is taken, one 2.5 away is not. A box drawn
// upwards snaps by its normalised edges, 10..15 by 75..80.
TEST(DesignDocument, SnapPullsEdgesOntoOtherEdgesElseOntoTheGrid)
{
    const QVector<QRectF> others = {QRectF(50, 20, 30, 10), QRectF(10, 80, 5, -5)};
    const SnapOptions off{5.0, false, false, 1.0};
    const SnapOptions grid{5.0, true, false, 1.0};
    const SnapOptions objects{5.0, false, true, 1.0};
    const SnapOptions both{5.0, true, true, 1.0};
    struct Case {
        const char *what;
        QRectF proposed;
        SnapOptions options;
        QPointF offset;
        std::optional<double> guideX, guideY;
    } cases[] = {
        {"nothing on", QRectF(51.3, 20.4, 10, 4), off, {}, {}, {}},
        {"grid: the corner", QRectF(51.3, 22.6, 10, 4), grid, {-1.3, 2.4}, {}, {}},
        {"left on left", QRectF(50.8, 40, 10, 4), objects, {-0.8, 0}, 50.0, {}},
        {"right on left", QRectF(39.6, 40, 10, 4), objects, {0.4, 0}, 50.0, {}},
        {"top on bottom", QRectF(0, 30.9, 4, 4), objects, {0, -0.9}, {}, 30.0},
        {"the nearer edge", QRectF(49.5, 0, 30.6, 4), objects, {-0.1, 0}, 80.0, {}},
        {"too far", QRectF(52.5, 0, 10, 4), objects, {}, {}, {}},
        {"onto a box drawn upwards", QRectF(14.5, 70, 3, 4), objects, {0.5, 1}, 15.0, 75.0},
        {"objects first, grid else", QRectF(50.8, 41.2, 10, 4), both, {-0.8, -1.2}, 50.0, {}},
        {"a point", QRectF(79.4, 29.3, 0, 0), objects, {0.6, 0.7}, 80.0, 30.0},
    };
    // Object edges win over the grid. In the mixed case x goes to the edge at 50, while y, having
    // no edge within reach, falls back to the grid, 41.2 to 40, with no guide line.
    for (const Case &c : cases) {
        const Snap s = snapRect(c.proposed, others, c.options);
        EXPECT_NEAR(s.offset.x(), c.offset.x(), 1e-9) << c.what;
        EXPECT_NEAR(s.offset.y(), c.offset.y(), 1e-9) << c.what;
        EXPECT_EQ(s.guideX, c.guideX) << c.what;
        EXPECT_EQ(s.guideY, c.guideY) << c.what;
    }
}

TEST(DesignDocument, ADragMovesTheSelectionInOneStepToTenthsOfAMillimetre)
{
    ReportTemplate t = threeBoxes();
    const ReportTemplate before = t;
    DesignDocument doc(t);
    doc.setSelection({0, 1});
    // With false the selection moves; with true, as in the sizing below, it is resized from a
    // handle.
    doc.beginDrag(false);
    // Mouse positions as a screen gives them: fractions of a pixel in mm.
    for (double dx : {1.0583333333333333, 7.408333333333333, 14.729166666666664})
        doc.dragTo(QPointF(dx, dx / 3));
    doc.endDrag();
    EXPECT_EQ(t.objects[0].rect.topLeft(), QPointF(34.7, 14.9));
    EXPECT_EQ(t.objects[1].rect.topLeft(), QPointF(49.5, 34.9)) << "an old position is rounded too";
    EXPECT_EQ(t.objects[2].rect, before.objects[2].rect) << "not selected";
    for (const ReportObject &ob : t.objects.mid(0, 2))
        EXPECT_TRUE(onTenths(ob.rect.x()) && onTenths(ob.rect.y()));
    expectOneStep(doc, before, "drag");

    // Snapped to the edge of the object left out of the drag.
    doc.undo();
    SnapOptions snap = doc.snapOptions();
    snap.toObjects = true;
    snap.toleranceMm = 1.5;
    doc.setSnapOptions(snap);
    doc.select(0);
    doc.beginDrag(false);
    // The dragged left edge would be at 17.7 on paper and object 2's left is at 17, within the 1.5
    // mm reach. So x snaps to 12 and the guide is given in paper millimetres.
    doc.dragTo(QPointF(-7.3, 0)); // left edge 12.7 + margin, near object 2's 12 + margin
    EXPECT_EQ(doc.guideX(), 17.0);
    doc.endDrag();
    EXPECT_EQ(t.objects[0].rect.x(), 12);
    EXPECT_FALSE(doc.guideX()) << "no guide once the drag ends";

    // Sizing by a handle: the same delta for every selected object.
    doc.setSnapOptions(SnapOptions());
    doc.setSelection({0, 2});
    // The point is object 0's bottom-right corner on paper (17 + 40, 15 + 8), where the sizing
    // handle is grabbed.
    doc.beginDrag(true, QPointF(57, 23));
    doc.dragTo(QPointF(3.33, -1.06));
    doc.endDrag();
    // Each selected object grows by the same delta, rounded to tenths: 40 + 3.33 gives 43.3 and 8
    // - 1.06 gives 6.9; for object 2, 63.3 and 10.9.
    EXPECT_EQ(t.objects[0].rect.size(), QSizeF(43.3, 6.9));
    EXPECT_EQ(t.objects[2].rect.size(), QSizeF(63.3, 10.9));
}

TEST(DesignDocument, RunsOfNudgesAndOfSizingAreOneStepEach)
{
    ReportTemplate t = threeBoxes();
    const ReportTemplate before = t;
    DesignDocument doc(t);
    doc.setSelection({1, 2});
    for (int i = 0; i < 3; ++i)
        doc.nudge(0.5, 0);
    // A change of direction still continues the same run, so all four nudges are one step. Object
    // 1 ends at 34.729 + 1.5, rounded to 36.2.
    doc.nudge(0, -5);
    EXPECT_EQ(t.objects[1].rect.topLeft(), QPointF(36.2, 25));
    EXPECT_EQ(t.objects[2].rect.topLeft(), QPointF(13.5, 45));
    expectOneStep(doc, before, "nudges");

    const ReportTemplate nudged = t;
    for (int i = 0; i < 4; ++i)
        doc.resizeBy(-0.5, 0);
    EXPECT_EQ(t.objects[1].rect.width(), 18);
    doc.undo();
    // Switching from nudging to sizing starts a new step, so one undo removes only the four size
    // changes.
    EXPECT_EQ(t, nudged) << "the sizing run is a step of its own";

    // Another selection ends the run.
    doc.select(0);
    doc.nudge(1, 0);
    // Selecting again, even the same object, ends the run, so the undo takes back only the second
    // nudge and x stays at 21.
    doc.select(0);
    doc.nudge(1, 0);
    doc.undo();
    EXPECT_EQ(t.objects[0].rect.x(), 21);
}

TEST(DesignDocument, CopyPasteCutAndDuplicate)
{
    ReportTemplate t = threeBoxes();
    t.objects[1].font = {QStringLiteral("黑体"), 14, true, false, false};
    DesignDocument doc(t);
    doc.setSelection({0, 1});
    const QByteArray payload = doc.copy();
    ASSERT_FALSE(payload.isEmpty());

    const ReportTemplate copied = t;
    // A paste is shifted 5 mm from the originals and the pasted objects are selected. Object 1's
    // 34.729 + 5 is rounded to 39.7.
    ASSERT_EQ(doc.paste(payload), DesignDocument::Pasted::Done);
    ASSERT_EQ(t.objects.size(), 5);
    EXPECT_EQ(doc.selection(), (QVector<int>{3, 4})) << "the pasted objects are selected";
    EXPECT_EQ(t.objects[3].rect, QRectF(25, 15, 40, 8));
    EXPECT_EQ(t.objects[4].rect, QRectF(39.7, 35, 20, 6));
    EXPECT_EQ(t.objects[4].font, copied.objects[1].font) << "all but the place is kept";
    EXPECT_EQ(t.objects[4].text, copied.objects[1].text);
    expectOneStep(doc, copied, "paste");
    ASSERT_EQ(doc.paste(payload), DesignDocument::Pasted::Done);
    // The second paste of the same payload is shifted 10 mm, to 30, 20.
    EXPECT_EQ(t.objects[5].rect.topLeft(), QPointF(30, 20)) << "each paste a step further";

    // Cut and pasted back: where it was.
    doc.select(2);
    const QByteArray cut = doc.cut();
    EXPECT_EQ(t.objects.size(), 6);
    EXPECT_TRUE(doc.selection().isEmpty());
    // A cut's payload pastes back at the place it was cut from, with no shift.
    ASSERT_EQ(doc.paste(cut), DesignDocument::Pasted::Done);
    EXPECT_EQ(t.objects.last().rect, QRectF(12, 50, 60, 12));

    const ReportTemplate beforeDuplicate = t;
    doc.select(0);
    ASSERT_EQ(doc.duplicate(), DesignDocument::Pasted::Done);
    EXPECT_EQ(t.objects.last().rect.topLeft(), QPointF(25, 15));
    EXPECT_EQ(doc.selection(), QVector<int>{int(t.objects.size()) - 1});
    expectOneStep(doc, beforeDuplicate, "duplicate");

    // Not ours, or no room: nothing changes.
    EXPECT_EQ(doc.paste("plain text"), DesignDocument::Pasted::NotObjects);
    EXPECT_EQ(doc.paste(QByteArray(R"({"format":"tesmark-report-objects","version":1,)"
                                   R"("objects":[{"type":"script"}]})")),
              DesignDocument::Pasted::NotObjects);
    // t is changed directly here, and reset brings the document in line with it. After that
    // nothing can be undone and nothing is selected, as the checks below show.
    while (t.objects.size() < limits::maxObjects - 1)
        t.objects << rt::textObject(QStringLiteral("x"), 0, 0);
    doc.reset();
    // Only one place is left and the payload holds two objects; the paste is refused whole, not in
    // part.
    EXPECT_EQ(doc.paste(payload), DesignDocument::Pasted::NoRoom) << "two do not fit";
    EXPECT_EQ(t.objects.size(), limits::maxObjects - 1);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_TRUE(doc.copy().isEmpty()) << "nothing selected, nothing copied";
}

TEST(DesignDocument, DeleteAndAddAreOneStepAndAddSelects)
{
    ReportTemplate t = threeBoxes();
    const ReportTemplate before = t;
    DesignDocument doc(t);
    doc.setSelection({0, 2});
    doc.deleteSelection();
    ASSERT_EQ(t.objects.size(), 1);
    EXPECT_EQ(t.objects[0].text, QStringLiteral("[sjh]"));
    // The two deleted objects come back at their own indexes, around the one that stayed.
    expectOneStep(doc, before, "delete");
    doc.undo();
    // The undo brings back the three objects, so the added rectangle takes index 3.
    ASSERT_TRUE(doc.add(rectObject(1, 2, 3, 4)));
    EXPECT_EQ(doc.selection(), QVector<int>{3});
    expectOneStep(doc, before, "add");
}

TEST(DesignDocument, PropertiesOfEverySelectedObjectThatHasThem)
{
    using P = DesignDocument::Property;
    ReportTemplate t = threeBoxes();
    t.objects[1].font.pointSize = 12;
    t.objects << rectObject(5, 5, 10, 10);
    const ReportTemplate before = t;
    DesignDocument doc(t);
    doc.setSelection({0, 1, 2, 3});

    // A property is shared when every selected object that has it agrees; objects without it, such
    // as the rectangle for fonts, are left out. When they disagree the result is an invalid
    // QVariant, and first gives the primary's value instead.
    EXPECT_EQ(doc.shared(P::FontFamily), QVariant(QStringLiteral("宋体")));
    EXPECT_FALSE(doc.shared(P::FontSize).isValid()) << "10 and 12 differ";
    EXPECT_EQ(doc.first(P::FontSize), QVariant(10.0));
    EXPECT_EQ(doc.shared(P::Wrap), QVariant(false)) << "the rectangle has no wrap";
    EXPECT_EQ(doc.shared(P::LineWidth), QVariant(0.3)) << "only the rectangle has one";
    EXPECT_FALSE(doc.applies(P::Text)) << "texts are edited one at a time";
    EXPECT_FALSE(doc.shared(P::X).isValid());

    // Only the three texts get the size; the rectangle has no font.
    doc.set(P::FontSize, 11.5);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(t.objects[k].font.pointSize, 11.5);
    expectOneStep(doc, before, "font size");
    // Only the horizontal part changes, so the vertical centring each text had is kept.
    doc.set(P::HAlign, int(Qt::AlignRight));
    doc.set(P::Wrap, true);
    doc.set(P::LineWidth, 0.8);
    // Position goes to all four objects and is rounded to tenths: 7.26 becomes 7.3.
    doc.set(P::X, 7.26);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t.objects[k].align, Qt::AlignRight | Qt::AlignVCenter);
        EXPECT_TRUE(t.objects[k].wordWrap);
        EXPECT_EQ(t.objects[k].lineWidth, 0.3) << "texts have no line width";
    }
    EXPECT_EQ(t.objects[3].lineWidth, 0.8);
    EXPECT_EQ(t.objects[3].align, before.objects[3].align) << "a rectangle has no alignment";
    for (const ReportObject &ob : t.objects)
        EXPECT_EQ(ob.rect.x(), 7.3);

    // Steps of one control merge; another control starts a new step.
    const ReportTemplate beforeSteps = t;
    // Without this, the first font size below could merge with the last change above.
    doc.endMerge();
    for (double size : {12.0, 12.5, 13.0})
        doc.set(P::FontSize, size, QStringLiteral("spFontSize"));
    doc.undo();
    EXPECT_EQ(t, beforeSteps);

    doc.select(1);
    ASSERT_TRUE(doc.applies(P::Text));
    doc.set(P::Text, QStringLiteral("电话：[sjh]"));
    EXPECT_EQ(t.objects[1].text, QStringLiteral("电话：[sjh]"));
}

// The two pairs of pixel and millimetre points give a scale and an offset, and the whole scan size
// is then mapped to millimetres. The pixel distances of 10 and 5 in "too close" are too short. A
// mirrored axis, where the millimetres fall as the pixels rise, is refused, and so is a result far
// beyond any paper.
TEST(DesignDocument, FormPictureByTwoReferencePoints)
{
    // A scan at 300 dpi (11.811 px/mm) of a form lying 3 mm right of and
    // 2 mm below the paper's corner.
    const QSize scan(2717, 1500);
    const double pxPerMm = 300 / 25.4;
    // Maps a millimetre position on paper to a pixel of the scan, for a form whose corner lies at
    // 3, 2 mm.
    const auto px = [&](double xMm, double yMm) {
        return QPointF((xMm - 3) * pxPerMm, (yMm - 2) * pxPerMm);
    };
    struct Case {
        const char *what;
        QPointF px1, px2, mm1, mm2;
        QRectF expected; // null: refused
    } cases[] = {
        {"two corners",
         px(10, 10),
         px(200, 110),
         {10, 10},
         {200, 110},
         QRectF(3, 2, 2717 / pxPerMm, 1500 / pxPerMm)},
        {"given the other way round",
         px(200, 110),
         px(10, 10),
         {200, 110},
         {10, 10},
         QRectF(3, 2, 2717 / pxPerMm, 1500 / pxPerMm)},
        {"one above the other: one scale",
         px(50, 10),
         px(50, 110),
         {50, 10},
         {50, 110},
         QRectF(3, 2, 2717 / pxPerMm, 1500 / pxPerMm)},
        {"stretched across only",
         QPointF(0, 0),
         QPointF(1000, 1000),
         {0, 0},
         {200, 100},
         QRectF(0, 0, 543.4, 150)},
        {"too close", QPointF(100, 100), QPointF(110, 105), {10, 10}, {11, 11}, QRectF()},
        {"mirrored", QPointF(100, 100), QPointF(1100, 600), {100, 10}, {10, 60}, QRectF()},
        {"far too large", QPointF(0, 0), QPointF(100, 100), {0, 0}, {3900, 3900}, QRectF()},
    };
    // In "stretched across only" x and y scale apart: 200 mm over 1000 px gives 0.2 across and 100
    // over 1000 gives 0.1 down. The width is then 2717 * 0.2 = 543.4 and the height 1500 * 0.1 =
    // 150. When the points share an x, the one known scale is used for both axes.
    for (const Case &c : cases) {
        QString error;
        const QRectF r = formRectFromPoints(scan, c.px1, c.px2, c.mm1, c.mm2, &error);
        if (c.expected.isNull()) {
            EXPECT_TRUE(r.isNull()) << c.what;
            EXPECT_FALSE(error.isEmpty()) << c.what;
            continue;
        }
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-6) << c.what;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-6) << c.what;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-6) << c.what;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-6) << c.what;
    }

    // Placed in one step; the file keeps it and says so by its version.
    ReportTemplate t;
    QString error;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ASSERT_TRUE(setFormPicture(t.form, bytes, &error));
    DesignDocument doc(t);
    // An unplaced picture covers the whole page, A4 by default at 210 x 297.
    EXPECT_EQ(t.form.placement(t.page), QRectF(0, 0, 210, 297)) << "stretched over the page";
    const ReportTemplate before = t;
    // The rectangle is rounded to tenths: 3.04 to 3, 1.96 to 2, and 230.06 to 230.1.
    doc.setFormRect(QRectF(3.04, 1.96, 230.06, 127));
    EXPECT_EQ(t.form.rect, QRectF(3, 2, 230.1, 127));
    expectOneStep(doc, before, "placement");
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(writeTemplate(t), &back).ok());
    EXPECT_EQ(back.form.rect, t.form.rect);
    EXPECT_EQ(templateVersionFor(t), 3);
    // An empty rectangle stretches the picture over the page again, and with no minimum font size
    // the file drops back to version 1.
    doc.setFormRect(QRectF());
    EXPECT_EQ(templateVersionFor(t), 1) << "stretched again: older programs read it";
}

TEST(DesignHistoryTest, IdenticalCheckpointsMergeAndARoundTripIsNoStep)
{
    ReportTemplate a;
    a.objects = {rt::textObject(QStringLiteral("x"), 0, 0)};
    DesignHistory h;
    h.reset(a);
    ReportTemplate b = a;
    // A record equal to the current state adds no step.
    h.record(b, QStringLiteral("drag:1")); // unchanged: nothing
    EXPECT_EQ(h.steps(), 0);
    for (int i = 1; i <= 3; ++i) {
        b.objects[0].rect.moveLeft(i);
        // Records under the same key merge, so three moves make one step.
        h.record(b, QStringLiteral("drag:1"));
    }
    EXPECT_EQ(h.steps(), 1);
    b.objects[0].rect.moveLeft(0); // dragged back to where it began
    // A merged step that ends where it began is removed, leaving no step.
    h.record(b, QStringLiteral("drag:1"));
    EXPECT_EQ(h.steps(), 0);
    b.objects[0].rect.moveLeft(7);
    h.record(b, QStringLiteral("drag:2"));
    // endMerge ends the merge, so the next record with the same key still starts a second step.
    h.endMerge();
    b.objects[0].rect.moveLeft(8);
    h.record(b, QStringLiteral("drag:2"));
    EXPECT_EQ(h.steps(), 2);
}
