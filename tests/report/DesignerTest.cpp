// The designer: editing objects with keys and mouse, undo and redo, fonts,
// fields and their captions, the form picture, the preview's rows, saving,
// and the question on closing with unsaved changes.
#include "ReportTestUtil.h"
#include "report/DesignRuler.h"
#include "report/MixedSpinBox.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"
#include "reportmodel/ReportRender.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

using namespace report;

namespace {

// Fixture whose tests all start from the same state. A two-object template is saved to a temporary
// .rmf and loaded into report, so the designer is bound to that file. Two sample rows are then
// attached as the report's data set.
class Designer : public ::testing::Test {
protected:
    // The template goes to disk before it is loaded, so each test can compare the saved file with
    // the edited template. data is closed after filling, so that OpensOnTheLoadedTemplate… can
    // show that opening the designer reopens it.
    void SetUp() override
    {
        ReportTemplate t;
        // Object 0 is the field [tbyhm] in a 40 x 8 mm box at (20, 20) and object 1 the plain text
        // 备注 at (20, 60). The tests' clicks at (30, 24) and (30, 64) land inside these two boxes.
        t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 20, 40, 8),
                     rt::textObject(QStringLiteral("备注"), 20, 60, 40, 8)};
        path = dir.filePath(QStringLiteral("st.rmf"));
        QString error;
        // An ASSERT in SetUp ends the test before its body runs, so no test runs against a report
        // that failed to load.
        ASSERT_TRUE(saveTemplateFile(t, path, &error));
        ASSERT_TRUE(report.LoadReportFile(path));
        rt::fillSampleRows(data, 2);
        data.close();
        report.setDataSet(&data);
    }

    // Reads the file back through a fresh Report, so a comparison sees what was saved and not the
    // designer's in-memory template.
    ReportTemplate onDisk()
    {
        Report r;
        EXPECT_TRUE(r.LoadReportFile(path));
        return r.reportTemplate();
    }

    // Members are destroyed in reverse order: report goes before data, whose address it was given
    // by setDataSet, and the temporary folder with the .rmf goes last.
    QTemporaryDir dir;
    QString path;
    MemoryDataSet data;
    Report report;
};

// Turns paper millimetres into canvas pixels by scaling alone, with no offset: the canvas's
// top-left pixel is the paper's corner. At 4 dots per mm, (30, 64) mm becomes (120, 256); toPoint
// rounds to whole pixels.
QPoint widgetPoint(DesignCanvas *canvas, const QPointF &mm)
{
    return (mm * canvas->dotsPerMm()).toPoint();
}

// The pixels of the canvas on and around a box (mm) that are of a colour.
int canvasPixels(DesignCanvas *canvas, const QRectF &mm, const std::function<bool(QColor)> &is)
{
    // Reads back what the canvas paints, including the marks the designer draws over objects.
    const QImage img = canvas->grab().toImage();
    // The box is scaled to pixels, widened outward to whole pixels, then grown by 3 px on every
    // side, so a frame drawn just outside the box is still counted.
    const QRect r = QRectF(mm.topLeft() * canvas->dotsPerMm(), mm.size() * canvas->dotsPerMm())
                        .toAlignedRect()
                        .adjusted(-3, -3, 3, 3);
    // Adds one for each pixel the predicate accepts; a bool converts to 0 or 1.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += is(img.pixelColor(x, y));
    return n;
}

} // namespace

// The callback reads the field dialog's title and its list, then rejects it. The test checks which
// columns are offered and how each one is labelled.
TEST_F(Designer, OpensOnTheLoadedTemplateWithItsFileAndCaptionedFields)
{
    QString title;
    QStringList shown, columns;
    rt::DialogAnswer answer([&](QDialog *d) {
        title = d->windowTitle();
        // Each list item shows a label, and its UserRole holds the bare column name that the test
        // compares with the staging columns.
        auto *list = d->findChild<QListWidget *>(QStringLiteral("lbFields"));
        for (int i = 0; i < list->count(); ++i) {
            shown << list->item(i)->text();
            columns << list->item(i)->data(Qt::UserRole).toString();
        }
        return int(QDialog::Rejected);
    });
    DesignAids aids;
    // Captions are keyed by column name. "SFRDZ" is given in upper case yet labels [sfrdz], so the
    // lookup ignores case.
    aids.captions = {{QStringLiteral("tbyhm"), QStringLiteral("收件人姓名")},
                     {QStringLiteral("SFRDZ"), QStringLiteral("收件人地址")}};
    report.OpenReportDesigner(aids);
    // The title names the loaded file's path.
    EXPECT_TRUE(title.contains(path)) << title.toStdString();
    EXPECT_EQ(columns, rt::stagingColumns());
    ASSERT_EQ(shown.size(), columns.size());
    // A column without a caption is listed under its bracketed name alone; one with a caption
    // shows the caption first.
    EXPECT_EQ(shown[0], QStringLiteral("[iid]")); // no caption: the name alone
    EXPECT_EQ(shown[1], QStringLiteral("收件人姓名 [tbyhm]"));
    EXPECT_EQ(shown[5], QStringLiteral("收件人地址 [sfrdz]"));
    // The designer opened the data set that SetUp left closed.
    EXPECT_TRUE(data.isOpen());
}

// Arrow keys nudge by 0.5 mm and by 5 mm with Shift; with Ctrl they change the size instead. From
// (20, 60): Right and Down twice give (20.5, 61). Shift+Left then gives x 15.5, Shift+Up y 56,
// Ctrl+Left width 39.5, and Ctrl+Shift+Down height 8 + 5 = 13.
TEST_F(Designer, KeysAndMouseMoveAndSizeObjects)
{
    ReportDesigner d(&report);
    d.show();
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    ASSERT_TRUE(canvas);
    // A reference into the report's own template: the designer edits it in place, so t shows every
    // change at once.
    const ReportTemplate &t = report.reportTemplate();

    // A click selects the object under the mouse.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(30, 64)));
    EXPECT_EQ(d.selected(), 1);
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_EQ(t.objects[1].rect, QRectF(20.5, 61, 40, 8));
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(t.objects[1].rect, QRectF(15.5, 61, 40, 8));
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(t.objects[1].rect, QRectF(15.5, 56, 40, 8));
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(t.objects[1].rect, QRectF(15.5, 56, 39.5, 8));
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(t.objects[1].rect, QRectF(15.5, 56, 39.5, 13));
    EXPECT_TRUE(d.isModified());

    // Dragging the body moves, dragging the handle sizes.
    const QPointF start(30, 24);
    // (30, 24) mm lies in object 0's box (20–60 x 20–28), so the press selects it before the drag.
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, start));
    EXPECT_EQ(d.selected(), 0);
    // A drag of (10, 5) mm moves object 0 from (20, 20) to (30, 25). The tolerance covers rounding
    // to whole pixels.
    QTest::mouseMove(canvas, widgetPoint(canvas, start + QPointF(10, 5)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, start + QPointF(10, 5)));
    EXPECT_NEAR(t.objects[0].rect.x(), 30, 0.5);
    EXPECT_NEAR(t.objects[0].rect.y(), 25, 0.5);
    // handleMm gives the size handle's place in paper mm. Dragging it by (6, 2) grows 40 x 8 to 46
    // x 10 while the left edge stays at 30.
    const QPointF handle = handleMm(t.page, t.objects[0]);
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, handle));
    QTest::mouseMove(canvas, widgetPoint(canvas, handle + QPointF(6, 2)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, handle + QPointF(6, 2)));
    EXPECT_NEAR(t.objects[0].rect.width(), 46, 0.5);
    EXPECT_NEAR(t.objects[0].rect.height(), 10, 0.5);
    EXPECT_NEAR(t.objects[0].rect.x(), 30, 0.5);

    // A click on empty paper selects nothing; Delete removes the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(150, 200)));
    EXPECT_EQ(d.selected(), -1);
    d.select(1);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(t.objects.size(), 1);
    // The template is modified, so reject asks about saving. MessageLog answers No, and the
    // designer closes without writing the file.
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

// insertField puts the field at the text box's cursor when an object is selected. With nothing
// selected it adds a new object holding only the field and selects it, here as object 2.
TEST_F(Designer, FieldsTextAndNewObjects)
{
    ReportDesigner d(&report);
    const ReportTemplate &t = report.reportTemplate();
    d.select(1);
    auto *edit = d.findChild<QPlainTextEdit *>(QStringLiteral("edText"));
    // The cursor is moved to the end so the field is appended after 备注.
    edit->moveCursor(QTextCursor::End);
    d.insertField(QStringLiteral("fhrxm"));
    EXPECT_EQ(t.objects[1].text, QStringLiteral("备注[fhrxm]"));

    d.select(-1);
    d.insertField(QStringLiteral("yzbm"));
    ASSERT_EQ(t.objects.size(), 3);
    EXPECT_EQ(t.objects[2].text, QStringLiteral("[yzbm]"));
    EXPECT_EQ(d.selected(), 2);

    d.addObject(ReportObject::Line);
    d.addObject(ReportObject::Rect);
    EXPECT_EQ(t.objects.size(), 5);
    EXPECT_EQ(t.objects[3].kind, ReportObject::Line);
    // Object 4, a rectangle, is selected here, so this font must change nothing. The next call
    // puts it on the text object, and its size of 500 is held to limits::maxFontSize.
    d.setSelectedFont({QStringLiteral("黑体"), 500, true, false, false}); // a rect has no font
    d.select(2);
    d.setSelectedFont({QStringLiteral("黑体"), 500, true, false, false});
    EXPECT_EQ(t.objects[2].font.pointSize, limits::maxFontSize);

    // Whatever the designer makes, the file takes back.
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.isModified());
    EXPECT_EQ(onDisk(), t);
}

// A file that is not a picture is refused with exactly one message and leaves no form picture. A
// PNG is taken, its format is kept, and its print flag stays off.
TEST_F(Designer, FormPictureOnlyFromPngOrJpeg)
{
    ReportDesigner d(&report);
    QImage image(50, 30, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    const QString png = dir.filePath(QStringLiteral("form.png"));
    ASSERT_TRUE(image.save(png));
    const QString text = dir.filePath(QStringLiteral("form.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();

    rt::MessageLog log;
    EXPECT_FALSE(d.loadFormPictureFile(text));
    EXPECT_EQ(log.calls.size(), 1);
    EXPECT_TRUE(report.reportTemplate().form.isNull());
    ASSERT_TRUE(d.loadFormPictureFile(png));
    EXPECT_EQ(report.reportTemplate().form.format, QByteArray("png"));
    EXPECT_FALSE(report.reportTemplate().form.print);
    ASSERT_TRUE(d.save());
    EXPECT_EQ(onDisk().form, report.reportTemplate().form);
}

TEST_F(Designer, ClosingWithChangesAsksToSave)
{
    // What the file held before any case, used to tell whether a case saved.
    const ReportTemplate original = onDisk();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes, saved;
    } cases[] = {{QMessageBox::Cancel, false, false},
                 {QMessageBox::No, true, false},
                 {QMessageBox::Yes, true, true}};
    for (const Case &c : cases) {
        // Reloaded each round so every case starts from the file, not from the previous case's
        // edit.
        ASSERT_TRUE(report.LoadReportFile(path));
        ReportDesigner d(&report);
        d.show();
        d.select(0);
        // Moves object 0 by 1 mm, from x 20 to 21; the check below looks for that 21.
        d.moveSelected(1, 0);
        rt::MessageLog log(c.answer);
        d.reject();
        ASSERT_EQ(log.calls.size(), 1);
        EXPECT_EQ(log.calls[0].caption, QStringLiteral("询问"));
        EXPECT_EQ(log.calls[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(d.isVisible(), !c.closes) << c.answer;
        EXPECT_EQ(onDisk() != original, c.saved) << c.answer;
        // The report keeps the edit, saved or not.
        EXPECT_EQ(report.reportTemplate().objects[0].rect.x(), 21);
        QString error;
        // The original is written back so the next case's onDisk comparison starts from the same
        // file.
        ASSERT_TRUE(saveTemplateFile(original, path, &error));
        // Only the Cancel case is still open; answering No then lets it close without saving.
        if (d.isVisible()) {
            log.answer = QMessageBox::No;
            d.reject();
        }
    }
}

TEST_F(Designer, SaveAsWritesAnotherFileAndBindsToIt)
{
    ReportDesigner d(&report);
    d.select(0);
    d.moveSelected(0, 2);
    const QString other = dir.filePath(QStringLiteral("copy"));
    // The hook stands in for the save dialog. It returns a name without extension, and the
    // designer adds ".rmf", as the check on fileName shows.
    ui::setSaveFileHook([&](const ui::SaveFileCall &call) {
        EXPECT_EQ(call.filter, QStringLiteral("报表模板(*.rmf)"));
        return other;
    });
    const bool saved = d.saveAs();
    // The hook is cleared before any ASSERT can leave the test early, so later tests get the
    // normal dialog back.
    ui::setSaveFileHook(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_EQ(report.fileName(), other + QStringLiteral(".rmf"));
    EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("copy.rmf")));
    Report r;
    ASSERT_TRUE(r.LoadReportFile(other));
    EXPECT_EQ(r.reportTemplate(), report.reportTemplate());
    // The edit went only to the new file, so the first file still differs from the edited
    // template.
    EXPECT_NE(onDisk(), report.reportTemplate()); // the first file is untouched
}

TEST_F(Designer, HitTestFindsTopmostObjectAndLines)
{
    // marginLeft 10 shifts every object 10 mm right on the paper, and objectAt takes paper
    // coordinates.
    ReportTemplate t;
    t.page.marginLeft = 10;
    ReportObject line;
    line.kind = ReportObject::Line;
    line.rect = QRectF(0, 50, 100, 0);
    t.objects = {rt::textObject(QStringLiteral("a"), 0, 0, 50, 20),
                 rt::textObject(QStringLiteral("b"), 20, 10, 50, 20), line};
    // Object 0 spans x 10–60 on paper, so (15, 5) hits it even though it is at 5 mm from the
    // object's own origin.
    EXPECT_EQ(objectAt(t, QPointF(15, 5)), 0);  // margins shift the objects
    // (35, 15) lies in object 0 (10–60 x 0–20) and in object 1 (30–80 x 10–30). The higher index
    // wins.
    EXPECT_EQ(objectAt(t, QPointF(35, 15)), 1); // the later one is on top
    // The zero-height line at y 50 spans x 10–110. 1 mm away still hits it, 5 mm away does not.
    EXPECT_EQ(objectAt(t, QPointF(60, 51)), 2); // near the line
    EXPECT_EQ(objectAt(t, QPointF(60, 55)), -1);
    // objectRectMm adds the margins: object 1's (20, 10) becomes (30, 10).
    EXPECT_EQ(objectRectMm(t.page, t.objects[1]), QRectF(30, 10, 50, 20));
}

// ---- undo and redo -------------------------------------------------------

TEST_F(Designer, EveryKindOfChangeUndoesAndRedoes)
{
    // Each case makes one kind of change with object 0 selected. The test then checks that it is a
    // single undo step, that undo returns to the saved state, and that redo restores the change
    // exactly.
    struct Case {
        const char *what;
        std::function<void(ReportDesigner &)> change;
    };
    const QString picture = dir.filePath(QStringLiteral("undo.png"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    ASSERT_TRUE(image.save(picture));
    // The lambda of the form-picture case captures picture by reference. An ASSERT inside a lambda
    // returns only from the lambda, so the loop's own checks still report that case.
    const Case cases[] = {
        {"move", [](ReportDesigner &d) { d.moveSelected(3, -2); }},
        {"resize", [](ReportDesigner &d) { d.resizeSelected(5, 1); }},
        {"font",
         [](ReportDesigner &d) {
             d.setSelectedFont({QStringLiteral("黑体"), 14, true, false, false});
         }},
        {"text", [](ReportDesigner &d) { d.setSelectedText(QStringLiteral("寄件人：[fhrxm]")); }},
        {"typing",
         [](ReportDesigner &d) {
             auto *edit = d.findChild<QPlainTextEdit *>(QStringLiteral("edText"));
             edit->moveCursor(QTextCursor::End);
             // Three typed characters count as one undo step, as canUndo being false after one
             // undo shows.
             QTest::keyClicks(edit, QStringLiteral("abc")); // three keys, one step
         }},
        {"field", [](ReportDesigner &d) { d.insertField(QStringLiteral("sjh")); }},
        {"add", [](ReportDesigner &d) { d.addObject(ReportObject::Rect); }},
        {"delete", [](ReportDesigner &d) { d.deleteSelected(); }},
        {"spin box",
         [](ReportDesigner &d) {
             auto *x = d.findChild<QDoubleSpinBox *>(QStringLiteral("spX"));
             x->stepUp();
             // Two steps of the same spin box in a row merge into a single change.
             x->stepUp(); // steps of one box in a row: one change
         }},
        {"form picture", [&](ReportDesigner &d) { ASSERT_TRUE(d.loadFormPictureFile(picture)); }},
    };
    for (const Case &c : cases) {
        // Each round reloads from the file, so one round's designer leaves nothing behind for the
        // next.
        ASSERT_TRUE(report.LoadReportFile(path));
        const ReportTemplate before = report.reportTemplate();
        ReportDesigner d(&report);
        d.show();
        d.select(0);
        EXPECT_FALSE(d.canUndo()) << c.what;
        c.change(d);
        const ReportTemplate after = report.reportTemplate();
        ASSERT_NE(after, before) << c.what;
        EXPECT_TRUE(d.isModified()) << c.what;

        d.undo();
        EXPECT_EQ(report.reportTemplate(), before) << c.what;
        // One undo empties the undo stack, so each kind of change was a single step.
        EXPECT_FALSE(d.canUndo()) << c.what << ": one step";
        EXPECT_FALSE(d.isModified()) << c.what << ": back where it was saved";
        d.redo();
        EXPECT_EQ(report.reportTemplate(), after) << c.what;
        EXPECT_FALSE(d.canRedo()) << c.what;
        d.undo();
        d.hide();
        // After the final undo the template equals the saved one, so reject closes without any
        // message box.
        d.reject(); // nothing to ask: the template is as saved
        EXPECT_EQ(report.reportTemplate(), before) << c.what;
    }
}

// Ctrl+Z and Ctrl+Y act on the designer's history from the canvas and from the text box alike. A
// change made after undoing clears what could be redone.
TEST_F(Designer, UndoKeysWorkFromCanvasAndTextBoxAndANewChangeDropsRedo)
{
    ReportDesigner d(&report);
    d.show();
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    auto *edit = d.findChild<QPlainTextEdit *>(QStringLiteral("edText"));
    const ReportTemplate &t = report.reportTemplate();
    const ReportTemplate original = t;
    d.select(0);
    // Two steps: the move takes x from 20 to 21, then the text becomes [fhrxm].
    d.moveSelected(1, 0);
    d.setSelectedText(QStringLiteral("[fhrxm]"));
    const ReportTemplate both = t;

    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t.objects[0].text, QStringLiteral("[tbyhm]"));
    // Undoing the text also updates the text box showing the selected object.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("[tbyhm]")) << "the text box follows";
    // In the text box Ctrl+Z undoes the template, not only the box.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t, original);
    // Ctrl+Y redoes the move only, hence x 21.
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(t.objects[0].rect.x(), 21);
    // Ctrl+Shift+Z redoes the text change as well, restoring both steps.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(t, both);

    // Undone twice, then a new change: what was undone is gone.
    d.undo();
    d.undo();
    // The resize after two undos drops both redo entries. A single undo then reaches the original,
    // because only the resize is on the stack.
    d.resizeSelected(2, 0);
    EXPECT_FALSE(d.canRedo());
    d.undo();
    EXPECT_EQ(t, original);
    EXPECT_FALSE(d.canUndo());
}

// A press, any number of moves and a release make one undo step. A run of arrow nudges is one step
// too, until the selection changes.
TEST_F(Designer, ADragAndARunOfNudgesAreOneStepEach)
{
    ReportDesigner d(&report);
    d.show();
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    const ReportTemplate &t = report.reportTemplate();
    const QRectF start = t.objects[0].rect;

    const QPointF grab(30, 24);
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, grab));
    // Five moves of one drag, ending at (10, 5) from where it started; only the end position
    // matters.
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(canvas, widgetPoint(canvas, grab + QPointF(2 * i, i)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, grab + QPointF(10, 5)));
    const QRectF dragged = t.objects[0].rect;
    EXPECT_NEAR(dragged.x(), 30, 0.5);

    // A second drag is a step of its own.
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, grab + QPointF(10, 5)));
    QTest::mouseMove(canvas, widgetPoint(canvas, grab + QPointF(20, 5)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, grab + QPointF(20, 5)));

    // Four Down nudges of 0.5 mm add 2 mm and form a single step.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_NEAR(t.objects[0].rect.y(), dragged.y() + 2, 1e-9);

    d.undo(); // the four nudges
    EXPECT_NEAR(t.objects[0].rect.y(), dragged.y(), 1e-9);
    d.undo(); // the second drag
    EXPECT_EQ(t.objects[0].rect, dragged);
    d.undo(); // the first drag
    EXPECT_EQ(t.objects[0].rect, start);
    EXPECT_FALSE(d.canUndo());

    // A nudge run ends with another selection.
    d.select(0);
    QTest::keyClick(canvas, Qt::Key_Right);
    d.select(1);
    d.select(0);
    QTest::keyClick(canvas, Qt::Key_Right);
    d.undo();
    EXPECT_EQ(t.objects[0].rect, start.translated(0.5, 0));
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

// ---- fonts ---------------------------------------------------------------

TEST_F(Designer, FontDialogStartsOnTheDrawnFamilyAndKeepsWhatWasNotChanged)
{
    // installedFamily gives the family actually drawn for 宋体. The test needs that to differ, so
    // that keeping the stored name apart from the drawn one is visible.
    const QString drawn = installedFamily(QStringLiteral("宋体"));
    ASSERT_NE(drawn, QStringLiteral("宋体")) << "宋体 is mapped on this machine";
    struct Case {
        // Empty pickFamily and zero pickSize mean the dialog's current value is left alone.
        const char *what;
        QString pickFamily; // empty: keep the dialog's
        int pickSize;       // 0: keep the dialog's
        ReportFont expected;
    } cases[] = {
        {"size only", {}, 14, {QStringLiteral("宋体"), 14, true, false, false}},
        {"family only",
         QStringLiteral("WenQuanYi Micro Hei Mono"),
         0,
         {QStringLiteral("WenQuanYi Micro Hei Mono"), 10.5, true, false, false}},
        {"nothing", {}, 0, {QStringLiteral("宋体"), 10.5, true, false, false}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(report.LoadReportFile(path));
        ReportDesigner d(&report);
        d.select(0);
        d.setSelectedFont({QStringLiteral("宋体"), 10.5, true, false, false});
        auto *label = d.findChild<QLabel *>(QStringLiteral("lbFont"));
        // The font label shows the stored family with the drawn one in full-width brackets.
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("宋体（%1）").arg(drawn)))
            << label->text().toStdString();
        QString startFamily, title;
        rt::DialogAnswer answer([&](QDialog *dlg) {
            auto *fd = qobject_cast<QFontDialog *>(dlg);
            startFamily = fd->currentFont().family();
            title = fd->windowTitle();
            QFont f = fd->currentFont();
            if (!c.pickFamily.isEmpty())
                f.setFamily(c.pickFamily);
            // setPointSize takes whole points, so touching the size would lose 10.5. That is why
            // zero means not touched.
            if (c.pickSize)
                f.setPointSize(c.pickSize);
            fd->setCurrentFont(f);
            return int(QDialog::Accepted);
        });
        d.chooseFont();
        // The dialog opens on the family actually drawn, and its title names both that family and
        // the stored one.
        EXPECT_EQ(startFamily, drawn) << c.what;
        EXPECT_TRUE(title.contains(drawn) && title.contains(QStringLiteral("宋体"))) << c.what;
        EXPECT_EQ(report.reportTemplate().objects[0].font, c.expected)
            << c.what << ": " << report.reportTemplate().objects[0].font.family.toStdString() << " "
            << report.reportTemplate().objects[0].font.pointSize;
        rt::MessageLog log(QMessageBox::No);
        d.reject();
    }
}

// ---- field captions and unknown fields -----------------------------------

TEST(DesignerFields, TagsNameColumnsByCaptionAndUnknownOnesAreFound)
{
    const QMap<QString, QString> captions = {
        {QStringLiteral("sjh"), QStringLiteral("收件人手机")},
        {QStringLiteral("dhhm"), QStringLiteral("收件人电话")}};
    // The known columns; unknownFields judges only against this list.
    const QStringList known = {QStringLiteral("sjh"), QStringLiteral("dhhm"),
                               QStringLiteral("iid")};
    struct Case {
        QString text, tag;
        QStringList unknown;
    } cases[] = {
        {QStringLiteral("[sjh] [dhhm]"), QStringLiteral("收件人手机、收件人电话"), {}},
        {QStringLiteral("电话：[SJH]/[sjh]"), QStringLiteral("收件人手机"), {}},
        {QStringLiteral("[iid]"), QStringLiteral("iid"), {}},
        {QStringLiteral("[nosuchcol]"), QStringLiteral("nosuchcol"), {QStringLiteral("nosuchcol")}},
        {QStringLiteral("[[sjh] 价格[x1]"), QStringLiteral("x1"), {QStringLiteral("x1")}},
        {QStringLiteral("备注"), QString(), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fieldTag(c.text, captions), c.tag) << c.text.toStdString();
        EXPECT_EQ(unknownFields(c.text, known), c.unknown) << c.text.toStdString();
        // With an empty list of known columns every text has no unknown fields.
        EXPECT_TRUE(unknownFields(c.text, {}).isEmpty()) << "no columns known: nothing judged";
    }
}

TEST_F(Designer, UnknownFieldIsMarkedOnTheCanvasAndNamedWhenSaved)
{
    ReportDesigner d(&report);
    d.resize(1400, 1000);
    d.show();
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    // Counts strongly red pixels in and just around a box on the canvas: the mark for unknown
    // fields.
    auto redPixels = [&](const QRectF &mm) {
        return canvasPixels(canvas, mm, [](const QColor &c) {
            return c.red() > 180 && c.green() < 60 && c.blue() < 60;
        });
    };
    const QRectF box = report.reportTemplate().objects[1].rect;
    // With only 备注 the box carries no mark.
    EXPECT_EQ(redPixels(box), 0);
    d.select(1);
    d.setSelectedText(QStringLiteral("备注[nosuchcol] [tbyhm] [other]"));
    d.select(-1);
    EXPECT_GT(redPixels(box), 20);
    // Unknown references are listed in text order with their brackets. The known [tbyhm] is left
    // out.
    EXPECT_EQ(d.unknownReferences(), (QStringList{"[nosuchcol]", "[other]"}));

    rt::MessageLog log;
    // Saving with unknown fields gives one warning naming them joined with 、, and still writes the
    // file.
    ASSERT_TRUE(d.save());
    ASSERT_EQ(log.calls.size(), 1);
    EXPECT_EQ(log.calls[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(log.calls[0].text.contains(QStringLiteral("[nosuchcol]、[other]")))
        << log.calls[0].text.toStdString();
    EXPECT_EQ(onDisk(), report.reportTemplate()) << "saved all the same";

    // Known fields only: saved without a word.
    log.calls.clear();
    d.select(1);
    // Upper case [TBYHM] counts as known, so the save is silent and the red mark goes away.
    d.setSelectedText(QStringLiteral("[TBYHM]"));
    ASSERT_TRUE(d.save());
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_EQ(redPixels(box), 0);
}

// ---- the form picture ----------------------------------------------------

namespace {

// CRC-32 in the form used by PNG chunks: the register starts all ones, each bit is shifted out
// with the reflected polynomial, and the result is inverted. 0u - (c & 1u) is all ones when the
// low bit is set and zero otherwise, so the polynomial is XORed in only then.
quint32 crc32(const QByteArray &bytes)
{
    quint32 c = 0xffffffffu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// QDataStream writes big-endian by default, as PNG requires. The CRC covers the type and the data
// but not the length.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(data.size());
    const QByteArray body = QByteArray(type) + data;
    s.writeRawData(body.constData(), int(body.size()));
    s << crc32(body);
    return out;
}

// The header of an 8-bit RGB PNG of w x h pixels: enough for its size to
// be read, far too little to decode.
QByteArray pngHeader(quint32 w, quint32 h)
{
    // The IHDR fields in order: width, height, bit depth 8, colour type 2 (RGB), then compression,
    // filter and interlace all 0.
    QByteArray ihdr;
    QDataStream s(&ihdr, QIODevice::WriteOnly);
    s << w << h << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    // The IDAT chunk holds just two bytes, so a reader can read the size from IHDR but cannot
    // decode any pixels.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
           + pngChunk("IDAT", QByteArray("\x78\x9c", 2)) + pngChunk("IEND", {});
}

// Tests every second pixel in each direction, so a fully cyan area is counted at about a quarter
// of its pixels.
int cyanPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() < 60 && c.green() > 200 && c.blue() > 200;
        }
    return n;
}

} // namespace

// Each case writes a picture that breaks one limit. The designer must refuse it with one message
// that says 太大 and names the limit, and must leave the template and its modified flag untouched.
TEST_F(Designer, TooLargePictureIsRefusedSayingTheLimit)
{
    ReportDesigner d(&report);
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList says;
    } cases[] = {
        {"too much memory",
         pngHeader(9000, 9000),
         {QStringLiteral("9000 × 9000"), QStringLiteral("内存"),
          QStringLiteral("%1 MB").arg(QImageReader::allocationLimit())}},
        {"too wide", pngHeader(13000, 10), {QStringLiteral("每边最多 12000 像素")}},
        {"too big a file",
         QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(limits::maxPictureBytes, 'x'),
         {QStringLiteral("最大 10 MB")}},
    };
    for (const Case &c : cases) {
        // Every case writes to the same name; Truncate removes the previous case's bytes.
        const QString file = dir.filePath(QStringLiteral("big.png"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        rt::MessageLog log;
        EXPECT_FALSE(d.loadFormPictureFile(file)) << c.what;
        ASSERT_EQ(log.calls.size(), 1) << c.what;
        const QString text = log.calls[0].text;
        EXPECT_TRUE(text.contains(QStringLiteral("太大"))) << text.toStdString();
        for (const QString &part : c.says)
            EXPECT_TRUE(text.contains(part)) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(report.reportTemplate().form.isNull()) << c.what;
        EXPECT_FALSE(d.isModified()) << c.what;
    }
}

// The form picture shows on the designer's canvas and in its preview but never on printed output,
// whatever the template's print flag says.
TEST_F(Designer, FormPictureShowsInDesignerAndPreviewButIsNeverPrinted)
{
    ReportDesigner d(&report);
    d.show();
    EXPECT_FALSE(d.findChild<QCheckBox *>(QStringLiteral("chPrintForm")))
        << "the designer offers no printing of the picture";
    QImage image(80, 50, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    const QString png = dir.filePath(QStringLiteral("form.png"));
    ASSERT_TRUE(image.save(png));
    ASSERT_TRUE(d.loadFormPictureFile(png));
    EXPECT_FALSE(report.reportTemplate().form.print);

    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    EXPECT_GT(cyanPixels(canvas->grab().toImage()), 1000) << "shown in the designer";

    int previewCyan = -1;
    rt::DialogAnswer answer([&](QDialog *dlg) {
        // The preview's page view is grabbed while the dialog is open, before the callback rejects
        // it.
        if (auto *view = dlg->findChild<PageView *>(QStringLiteral("pageView")))
            previewCyan = cyanPixels(view->grab().toImage());
        return int(QDialog::Rejected);
    });
    d.preview();
    EXPECT_GT(previewCyan, 1000) << "shown in the preview";

    // Not even a file edited by hand to say "print": true prints it.
    for (bool saidToPrint : {false, true}) {
        SCOPED_TRACE(saidToPrint);
        // The flag is set directly on the template, the way a file edited by hand could carry it.
        report.reportTemplate().form.print = saidToPrint;
        const QString pdf = dir.filePath(QStringLiteral("printed%1.pdf").arg(int(saidToPrint)));
        // A PrintTarget with outputFile set prints into that PDF file.
        PrintTarget target;
        target.outputFile = pdf;
        QString error;
        const PreparedReport prepared = report.prepare();
        ASSERT_TRUE(printSheets(prepared, {0}, target, &error)) << error.toStdString();
        // The printed text must be present, so that finding no cyan cannot come from a blank page.
        ASSERT_TRUE(rt::pdfText(pdf, 1).contains(QStringLiteral("收件人1")))
            << "the page is printed";
        QProcess ppm;
        const QString base = dir.filePath(QStringLiteral("printed%1").arg(int(saidToPrint)));
        // pdftoppm renders page 1 at 30 dpi. With -singlefile it writes base + ".png" with no page
        // number.
        ppm.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdf, base});
        ASSERT_TRUE(ppm.waitForFinished(30000) && ppm.exitCode() == 0);
        const QImage page(base + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(cyanPixels(page), 0) << "not on the printed page";
    }
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

// ---- the preview's rows --------------------------------------------------

TEST_F(Designer, PreviewUsesSampleRowsWhileTheDataHasNone)
{
    // The designer's sample rows stand in for the data only while the data has no rows; the
    // preview title then says 示例数据.
    DesignAids aids;
    rt::fillSampleRows(aids.sampleRows, 3);
    struct Case {
        int dataRows, pages;
        bool sample;
    } cases[] = {{0, 3, true}, {2, 2, false}};
    for (const Case &c : cases) {
        rt::fillSampleRows(data, c.dataRows);
        data.close();
        // Each round builds a new designer after the data was refilled and closed.
        ReportDesigner d(&report, nullptr, aids);
        int pages = -1;
        QString title;
        rt::DialogAnswer answer([&](QDialog *dlg) {
            auto *preview = qobject_cast<ReportPreview *>(dlg);
            pages = preview->pageCount();
            title = preview->windowTitle();
            return int(QDialog::Rejected);
        });
        d.preview();
        EXPECT_EQ(pages, c.pages) << c.dataRows;
        EXPECT_EQ(title.contains(QStringLiteral("示例数据")), c.sample) << title.toStdString();
    }
    // With no rows and no sample either, the preview is empty as before.
    rt::fillSampleRows(data, 0);
    ReportDesigner d(&report);
    int pages = -1;
    rt::DialogAnswer answer([&](QDialog *dlg) {
        pages = qobject_cast<ReportPreview *>(dlg)->pageCount();
        return int(QDialog::Rejected);
    });
    d.preview();
    EXPECT_EQ(pages, 0);
}

TEST_F(Designer, ObjectsWhoseSampleTextDoesNotFitAreMarked)
{
    DesignAids aids;
    aids.sampleRows.setColumns({QStringLiteral("tbyhm"), QStringLiteral("sfrdz")});
    // Row 1's empty address and row 2's four-character name both fit. Row 2's address is far too
    // long for a 30 mm box on one line.
    aids.sampleRows.addRow({QStringLiteral("张伟"), QString()});
    aids.sampleRows.addRow({QStringLiteral("欧阳志远"),
                            QStringLiteral("内蒙古自治区呼和浩特市赛罕区大学东街与昭乌达路交汇处"
                                           "东北角内蒙古师范大学学生公寓12号楼3单元502室")});
    ReportTemplate &t = report.reportTemplate();
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 20, 30, 7),
                 rt::textObject(QStringLiteral("[sfrdz]"), 20, 40, 30, 7)};
    ReportDesigner d(&report, nullptr, aids);
    d.resize(1400, 1000);
    d.show();
    // overflowingObjects checks each object against every sample row and lists the indexes that do
    // not fit.
    EXPECT_EQ(d.overflowingObjects(), QVector<int>{1}) << "the long address, not the name";
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    // Counts orange pixels around object k's box: the overflow mark.
    auto orangePixels = [&](int k) {
        return canvasPixels(canvas, t.objects[k].rect, [](const QColor &c) {
            return c.red() > 200 && c.green() > 90 && c.green() < 150 && c.blue() < 40;
        });
    };
    EXPECT_GT(orangePixels(1), 20);
    EXPECT_EQ(orangePixels(0), 0);

    // Room for three wrapped lines: it fits; moving it changes nothing.
    d.select(1);
    auto *wrap = d.findChild<QCheckBox *>(QStringLiteral("chWrap"));
    // With wrapping on and the box grown by resizeSelected, the address fits. The later move does
    // not change that.
    wrap->setChecked(true);
    d.resizeSelected(60, 10);
    EXPECT_TRUE(d.overflowingObjects().isEmpty());
    d.moveSelected(5, 5);
    EXPECT_TRUE(d.overflowingObjects().isEmpty());
    // The two undos take back the move and the resize, so the address overflows again.
    d.undo();
    d.undo();
    EXPECT_EQ(d.overflowingObjects(), QVector<int>{1});
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

// ---- the whole form, several objects, the clipboard ----------------------

namespace {

// The shipped 申通 template: a 230 x 127 mm form.
void loadCourierTemplate(Report &report, QTemporaryDir &dir)
{
    // The fixture's own file is removed first, because QFile::copy does not overwrite an existing
    // file.
    const QString path = dir.filePath(QStringLiteral("st.rmf"));
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(rt::templateDir() + QStringLiteral("/st.rmf"), path));
    ASSERT_TRUE(report.LoadReportFile(path));
}

template <typename T>
T *child(QWidget *w, const char *name)
{
    // A missing child records a non-fatal failure naming it and returns null.
    T *found = w->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// The button of an action on one of the designer's toolbars.
QWidget *toolButton(ReportDesigner &d, const char *action)
{
    // Finds the button that a designer toolbar shows for the named action, searching every
    // toolbar.
    QAction *a = child<QAction>(&d, action);
    for (QToolBar *bar : d.findChildren<QToolBar *>()) {
        if (QWidget *w = bar->widgetForAction(a))
            return w;
    }
    ADD_FAILURE() << "no button for " << action;
    return nullptr;
}

} // namespace

TEST_F(Designer, OpensOnTheWholeFormAndRulersFollowZoomAndScroll)
{
    loadCourierTemplate(report, dir);
    ReportDesigner d(&report);
    // Fits a 1280 x 800 screen.
    d.resize(1200, 760); // the window at 1280 x 800
    d.show();
    auto *canvas = child<DesignCanvas>(&d, "designCanvas");
    auto *scroll = child<QScrollArea>(&d, "designScroll");
    auto *top = child<DesignRuler>(&d, "rulerTop");
    auto *left = child<DesignRuler>(&d, "rulerLeft");
    // The designer opens at 整页, the zoom that fits the whole page into the view.
    EXPECT_EQ(child<QComboBox>(&d, "cbZoom")->currentText(), QStringLiteral("整页"));
    const QSizeF page = report.reportTemplate().page.pageSize();
    ASSERT_EQ(page, QSizeF(230, 127));
    // The canvas is exactly the page at the current zoom, with each side rounded up to whole
    // pixels.
    EXPECT_EQ(canvas->size(), QSize(qCeil(page.width() * canvas->dotsPerMm()),
                                    qCeil(page.height() * canvas->dotsPerMm())))
        << "the page at its zoom";
    const QRect shown = QRect(canvas->mapTo(scroll->viewport(), QPoint()), canvas->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the whole form is in view";

    // The rulers' millimetres lie over the page's, at every zoom and scroll.
    const auto rulersMatch = [&](const char *when) {
        // x0 and y0 are where the canvas starts inside each ruler. Ruler mm 0 must sit there, and
        // 100 mm must span exactly 100 × dotsPerMm pixels.
        const double x0 = canvas->mapTo(&d, QPoint()).x() - top->mapTo(&d, QPoint()).x();
        const double y0 = canvas->mapTo(&d, QPoint()).y() - left->mapTo(&d, QPoint()).y();
        EXPECT_NEAR(top->pixelAt(0), x0, 0.5) << when;
        EXPECT_NEAR(top->pixelAt(100) - top->pixelAt(0), 100 * canvas->dotsPerMm(), 1e-6) << when;
        EXPECT_NEAR(left->pixelAt(50), y0 + 50 * canvas->dotsPerMm(), 0.5) << when;
    };
    rulersMatch("整页");
    const double whole = canvas->dotsPerMm();
    for (int i = 0; i < 3; ++i)
        child<QAction>(&d, "actZoomIn")->trigger();
    // Three zoom steps together must enlarge by more than 1.4 times.
    EXPECT_GT(canvas->dotsPerMm(), 1.4 * whole);
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum() / 2);
    scroll->verticalScrollBar()->setValue(40);
    rulersMatch("zoomed and scrolled");

    // The mouse's place in millimetres on the paper.
    // Sent to the canvas itself: a move to where the mouse already is
    // would not reach it.
    const QPoint at = widgetPoint(canvas, QPointF(120.3, 45.6));
    // The event goes straight to the canvas with no buttons pressed.
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QString status = child<QLabel>(&d, "lbCursor")->text();
    // The expected mm come from the rounded pixel point, not from (120.3, 45.6), since rounding
    // can shift the first decimal.
    const QPointF mm = QPointF(at) / canvas->dotsPerMm();
    EXPECT_TRUE(status.contains(QString::number(mm.x(), 'f', 1))
                && status.contains(QString::number(mm.y(), 'f', 1)))
        << status.toStdString();
    d.hide();
}

TEST_F(Designer, RubberBandAlignLeftAndSaveGiveEqualLeftsInTheFile)
{
    ReportTemplate &t = report.reportTemplate();
    // Objects 0–2 lie within x 20.2–83.3 and y 20–68. Object 3 starts at (120, 100), outside the
    // band drawn below.
    t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20.2, 20, 40, 8),
                 rt::textObject(QStringLiteral("[sjh]"), 27.45, 40, 30, 8),
                 rt::textObject(QStringLiteral("[sfrdz]"), 33.3, 60, 50, 8),
                 rt::textObject(QStringLiteral("[fhrxm]"), 120, 100, 30, 8)};
    ReportDesigner d(&report);
    d.resize(1200, 760);
    d.show();
    auto *canvas = child<DesignCanvas>(&d, "designCanvas");
    // A band drawn over empty paper around the first three.
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(10, 10)));
    QTest::mouseMove(canvas, widgetPoint(canvas, QPointF(50, 40)));
    QTest::mouseMove(canvas, widgetPoint(canvas, QPointF(100, 80)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(100, 80)));
    EXPECT_EQ(d.selection(), (QVector<int>{0, 1, 2}));
    // With several objects selected the panel's title gives their count.
    EXPECT_EQ(child<QGroupBox>(&d, "propBox")->title(), QStringLiteral("属性（3 个对象）"));

    QWidget *alignLeft = toolButton(d, "actAlignLeft");
    ASSERT_TRUE(alignLeft);
    EXPECT_EQ(child<QAction>(&d, "actAlignLeft")->text(), QStringLiteral("左对齐"));
    QTest::mouseClick(alignLeft, Qt::LeftButton);
    ASSERT_TRUE(d.save());
    const ReportTemplate saved = onDisk();
    // Left-aligning moves every selected object to the leftmost left edge, 20.2. The file keeps
    // that value exactly.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(saved.objects[k].rect.x(), 20.2) << k;
    EXPECT_EQ(saved.objects[3].rect.x(), 120) << "outside the band";
    d.undo();
    EXPECT_EQ(t.objects[2].rect.x(), 33.3) << "the align was one step";

    // Shift+click takes one out; a plain click keeps only the one clicked.
    d.redo();
    // (30, 44) lies in object 1 (27.45–57.45 x 40–48). Shift+click removes it from the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier,
                      widgetPoint(canvas, QPointF(30, 44)));
    EXPECT_EQ(d.selection(), (QVector<int>{0, 2}));
    // (130, 104) lies in object 3; Ctrl+click adds it.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier,
                      widgetPoint(canvas, QPointF(130, 104)));
    EXPECT_EQ(d.selection(), (QVector<int>{0, 2, 3}));
    // Shift+Right moves every selected object by 5 mm: 120 → 125 and 20.2 → 25.2.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(t.objects[3].rect.x(), 125) << "the keys move the whole selection";
    EXPECT_EQ(t.objects[0].rect.x(), 25.2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(30, 24)));
    EXPECT_EQ(d.selection(), QVector<int>{0});
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

TEST_F(Designer, CopyAndPasteByKeysAndSaveGiveOneMoreObject)
{
    ReportDesigner d(&report);
    d.show();
    auto *canvas = child<DesignCanvas>(&d, "designCanvas");
    const ReportTemplate &t = report.reportTemplate();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(30, 64)));
    ASSERT_EQ(d.selection(), QVector<int>{1});
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    // Paste places the copy 5 mm right and 5 mm down from the original and selects it.
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(t.objects.size(), 3);
    EXPECT_EQ(t.objects[2].rect, t.objects[1].rect.translated(5, 5));
    EXPECT_EQ(t.objects[2].text, t.objects[1].text);
    EXPECT_EQ(d.selection(), QVector<int>{2}) << "the pasted object is selected";
    ASSERT_TRUE(d.save());
    EXPECT_EQ(onDisk().objects.size(), 3);

    // Duplicate, select all, cut; paste brings them back where they were.
    QTest::keyClick(canvas, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(t.objects.size(), 4);
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(d.selection().size(), 4);
    const ReportTemplate all = t;
    QTest::keyClick(canvas, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(t.objects.isEmpty());
    // After a cut, the paste puts the objects back exactly where they were, so the template equals
    // the one before the cut.
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(t, all);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_TRUE(t.objects.isEmpty());
    d.undo();
    EXPECT_EQ(t.objects.size(), 4) << "deleting four is one step";
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

TEST_F(Designer, PanelEditsEverySelectedObjectAndShowsDifferingValuesEmpty)
{
    // Object 1 gets a 14 pt font and a rectangle at x 100 is added, so the selected objects differ
    // in font size and in x.
    ReportTemplate &t = report.reportTemplate();
    t.objects[1].font.pointSize = 14;
    ReportObject rect;
    rect.kind = ReportObject::Rect;
    rect.rect = QRectF(100, 100, 20, 10);
    t.objects << rect;
    ReportDesigner d(&report);
    // Selecting through document() updates the panel without any mouse work.
    d.document().setSelection({0, 1, 2});
    auto *size = child<MixedSpinBox>(&d, "spFontSize");
    auto *x = child<MixedSpinBox>(&d, "spX");
    EXPECT_TRUE(size->isMixed());
    // The text objects sit at x 20 and the rectangle at 100, so X shows as mixed.
    EXPECT_TRUE(x->isMixed()) << "the rectangle lies elsewhere";
    d.document().setSelection({0, 1});
    EXPECT_FALSE(x->isMixed());
    EXPECT_EQ(x->value(), 20);
    // With several objects selected the text box is disabled.
    EXPECT_FALSE(child<QPlainTextEdit>(&d, "edText")->isEnabled());

    auto *align = child<QComboBox>(&d, "cbAlign");
    align->setCurrentIndex(align->findData(int(Qt::AlignRight)));
    // An alignment chosen in the panel goes to every selected object.
    EXPECT_EQ(t.objects[0].align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(t.objects[1].align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    size->setValue(12);
    EXPECT_EQ(t.objects[0].font.pointSize, 12);
    EXPECT_EQ(t.objects[1].font.pointSize, 12);
    // After the size is set, all selected objects share it, so the box is no longer mixed.
    EXPECT_FALSE(size->isMixed());
    // Alignment and size are one undo step each, for both objects together.
    d.undo();
    d.undo();
    EXPECT_EQ(t.objects[1].font.pointSize, 14);
    EXPECT_EQ(t.objects[1].align & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_FALSE(d.canUndo()) << "one step each";
}

TEST_F(Designer, AFamilyThatIsNotInstalledIsNamedWithTheFaceDrawnWhenChosen)
{
    const QString missing = QStringLiteral("Tesmark Missing Serif");
    ASSERT_FALSE(QFontDatabase::hasFamily(missing));
    // The family that would be drawn in place of the missing one.
    const QString drawn = installedFamily(missing);
    ReportDesigner d(&report);
    d.document().setSelection({0, 1});
    auto *family = child<QComboBox>(&d, "cbFontFamily");
    rt::MessageLog log;
    family->lineEdit()->setText(missing);
    // Enter in the editable family box applies the typed name to both selected objects, even
    // though it is not installed.
    QTest::keyClick(family->lineEdit(), Qt::Key_Return);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(report.reportTemplate().objects[k].font.family, missing);
    ASSERT_EQ(log.calls.size(), 1);
    // The single message names the missing family and the family drawn instead.
    EXPECT_TRUE(log.calls[0].text.contains(missing) && log.calls[0].text.contains(drawn))
        << log.calls[0].text.toStdString();
    // The face of the Chinese letters too, where the substitute has none.
    const QString chinese =
        QRawFont::fromFont(QFont(missing), QFontDatabase::SimplifiedChinese).familyName();
    EXPECT_TRUE(log.calls[0].text.contains(chinese)) << log.calls[0].text.toStdString();
    EXPECT_TRUE(child<QLabel>(&d, "lbFont")
                    ->text()
                    .startsWith(QStringLiteral("%1（%2）").arg(missing, drawn)));

    // An installed family is taken without a word.
    log.calls.clear();
    // A family that is installed is stored under its own name with no message.
    family->lineEdit()->setText(drawn);
    QTest::keyClick(family->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(report.reportTemplate().objects[1].font.family, drawn);
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST_F(Designer, FormPicturePlacedByTwoPointsRoundTripsThroughTheFile)
{
    loadCourierTemplate(report, dir);
    ReportDesigner d(&report);
    // 2717 x 1500 px at 300 / 25.4 ≈ 11.81 px per mm is about 230.0 x 127.0 mm, the form's size.
    QImage scan(2717, 1500, QImage::Format_RGB32); // 230 x 127 mm at 300 dpi
    scan.fill(Qt::cyan);
    const QString png = dir.filePath(QStringLiteral("scan.png"));
    ASSERT_TRUE(scan.save(png));
    ASSERT_TRUE(d.loadFormPictureFile(png));
    // A null rect means the picture covers the whole page.
    EXPECT_TRUE(report.reportTemplate().form.rect.isNull()) << "at first over the whole page";

    // Two corners of the printed frame: at 3 / 2 mm and at 223 / 122 mm.
    const double pxPerMm = 300 / 25.4;
    // On the second tab, the placement is given by two matching points. Picture (0, 0) goes to
    // paper (3, 2) and picture (220, 120) mm goes to paper (223, 122). That is a scale of 1 and an
    // offset of (3, 2), so the whole picture lands at about (3, 2, 230.0, 127.0).
    rt::DialogAnswer answer([&](QDialog *dlg) {
        child<QTabWidget>(dlg, "tabsPlacement")->setCurrentIndex(1);
        const struct {
            const char *name;
            double value;
        } values[] = {{"spPoint1PictureX", 0},
                      {"spPoint1PictureY", 0},
                      {"spPoint1PaperX", 3},
                      {"spPoint1PaperY", 2},
                      {"spPoint2PictureX", 220 * pxPerMm},
                      {"spPoint2PictureY", 120 * pxPerMm},
                      {"spPoint2PaperX", 223},
                      {"spPoint2PaperY", 122}};
        for (const auto &v : values)
            child<QDoubleSpinBox>(dlg, v.name)->setValue(v.value);
        // accept sets the result to Accepted, and the callback returns it as the dialog's result.
        dlg->accept();
        return dlg->result();
    });
    d.placeFormPicture();
    const QRectF placed = report.reportTemplate().form.rect;
    EXPECT_NEAR(placed.x(), 3, 0.05);
    EXPECT_NEAR(placed.y(), 2, 0.05);
    // The width is 2717 / 11.81 ≈ 230.04 mm, inside the 0.1 tolerance.
    EXPECT_NEAR(placed.width(), 230, 0.1);
    EXPECT_NEAR(placed.height(), 127, 0.1);
    ASSERT_TRUE(d.save());
    EXPECT_EQ(onDisk().form.rect, placed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file says "version": 3.
    EXPECT_TRUE(file.readAll().contains("\"version\": 3"));
    // One undo returns the picture to the whole page.
    d.undo();
    EXPECT_TRUE(report.reportTemplate().form.rect.isNull()) << "placing was one step";
}
