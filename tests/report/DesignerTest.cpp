// The designer: editing objects with keys and mouse, fields, the form
// picture, saving, and the question on closing with unsaved changes.
#include "ReportTestUtil.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportRender.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace report;

namespace {

class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportTemplate t;
        t.objects = {rt::textObject(QStringLiteral("[tbyhm]"), 20, 20, 40, 8),
                     rt::textObject(QStringLiteral("备注"), 20, 60, 40, 8)};
        path = dir.filePath(QStringLiteral("st.rmf"));
        QString error;
        ASSERT_TRUE(saveTemplateFile(t, path, &error));
        ASSERT_TRUE(report.LoadReportFile(path));
        rt::fillSampleRows(data, 2);
        data.close();
        report.setDataSet(&data);
    }

    ReportTemplate onDisk()
    {
        Report r;
        EXPECT_TRUE(r.LoadReportFile(path));
        return r.reportTemplate();
    }

    QTemporaryDir dir;
    QString path;
    MemoryDataSet data;
    Report report;
};

QPoint widgetPoint(DesignCanvas *canvas, const QPointF &mm)
{
    return (mm * canvas->dotsPerMm()).toPoint();
}

} // namespace

TEST_F(Designer, OpensOnTheLoadedTemplateWithItsFileAndFields)
{
    QString title;
    QStringList fields;
    rt::DialogAnswer answer([&](QDialog *d) {
        title = d->windowTitle();
        auto *list = d->findChild<QListWidget *>(QStringLiteral("lbFields"));
        for (int i = 0; i < list->count(); ++i)
            fields << list->item(i)->text();
        return int(QDialog::Rejected);
    });
    report.OpenReportDesigner();
    EXPECT_TRUE(title.contains(path)) << title.toStdString();
    EXPECT_EQ(fields, rt::stagingColumns());
    EXPECT_TRUE(data.isOpen());
}

TEST_F(Designer, KeysAndMouseMoveAndSizeObjects)
{
    ReportDesigner d(&report);
    d.show();
    auto *canvas = d.findChild<DesignCanvas *>(QStringLiteral("designCanvas"));
    ASSERT_TRUE(canvas);
    const ReportTemplate &t = report.reportTemplate();

    // A click selects the object under the mouse.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, widgetPoint(canvas, QPointF(30, 64)));
    EXPECT_EQ(d.selected(), 1);
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_EQ(t.objects[1].rect, QRectF(20.5, 61, 40, 8));
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(t.objects[1].rect, QRectF(20.5, 61, 39.5, 8));
    EXPECT_TRUE(d.isModified());

    // Dragging the body moves, dragging the handle sizes.
    const QPointF start(30, 24);
    QTest::mousePress(canvas, Qt::LeftButton, {}, widgetPoint(canvas, start));
    EXPECT_EQ(d.selected(), 0);
    QTest::mouseMove(canvas, widgetPoint(canvas, start + QPointF(10, 5)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, start + QPointF(10, 5)));
    EXPECT_NEAR(t.objects[0].rect.x(), 30, 0.5);
    EXPECT_NEAR(t.objects[0].rect.y(), 25, 0.5);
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
    d.hide();
    rt::MessageLog log(QMessageBox::No);
    d.reject();
}

TEST_F(Designer, FieldsTextAndNewObjects)
{
    ReportDesigner d(&report);
    const ReportTemplate &t = report.reportTemplate();
    d.select(1);
    auto *edit = d.findChild<QPlainTextEdit *>(QStringLiteral("edText"));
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
    d.setSelectedFont({QStringLiteral("黑体"), 500, true, false, false}); // a rect has no font
    d.select(2);
    d.setSelectedFont({QStringLiteral("黑体"), 500, true, false, false});
    EXPECT_EQ(t.objects[2].font.pointSize, limits::maxFontSize);

    // Whatever the designer makes, the file takes back.
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.isModified());
    EXPECT_EQ(onDisk(), t);
}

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
    const ReportTemplate original = onDisk();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes, saved;
    } cases[] = {{QMessageBox::Cancel, false, false},
                 {QMessageBox::No, true, false},
                 {QMessageBox::Yes, true, true}};
    for (const Case &c : cases) {
        ASSERT_TRUE(report.LoadReportFile(path));
        ReportDesigner d(&report);
        d.show();
        d.select(0);
        d.moveSelected(1, 0);
        rt::MessageLog log(c.answer);
        d.reject();
        ASSERT_EQ(log.calls.size(), 1);
        EXPECT_EQ(log.calls[0].caption, QStringLiteral("询问"));
        EXPECT_EQ(log.calls[0].buttons,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(d.isVisible(), !c.closes) << c.answer;
        EXPECT_EQ(onDisk() != original, c.saved) << c.answer;
        // The report keeps the edit, saved or not.
        EXPECT_EQ(report.reportTemplate().objects[0].rect.x(), 21);
        QString error;
        ASSERT_TRUE(saveTemplateFile(original, path, &error));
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
    ui::setSaveFileHook([&](const ui::SaveFileCall &call) {
        EXPECT_EQ(call.filter, QStringLiteral("报表模板(*.rmf)"));
        return other;
    });
    const bool saved = d.saveAs();
    ui::setSaveFileHook(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_EQ(report.fileName(), other + QStringLiteral(".rmf"));
    EXPECT_TRUE(d.windowTitle().contains(QStringLiteral("copy.rmf")));
    Report r;
    ASSERT_TRUE(r.LoadReportFile(other));
    EXPECT_EQ(r.reportTemplate(), report.reportTemplate());
    EXPECT_NE(onDisk(), report.reportTemplate()); // the first file is untouched
}

TEST_F(Designer, HitTestFindsTopmostObjectAndLines)
{
    ReportTemplate t;
    t.page.marginLeft = 10;
    ReportObject line;
    line.kind = ReportObject::Line;
    line.rect = QRectF(0, 50, 100, 0);
    t.objects = {rt::textObject(QStringLiteral("a"), 0, 0, 50, 20),
                 rt::textObject(QStringLiteral("b"), 20, 10, 50, 20), line};
    EXPECT_EQ(objectAt(t, QPointF(15, 5)), 0);   // margins shift the objects
    EXPECT_EQ(objectAt(t, QPointF(35, 15)), 1);  // the later one is on top
    EXPECT_EQ(objectAt(t, QPointF(60, 51)), 2);  // near the line
    EXPECT_EQ(objectAt(t, QPointF(60, 55)), -1);
    EXPECT_EQ(objectRectMm(t.page, t.objects[1]), QRectF(30, 10, 50, 20));
}
