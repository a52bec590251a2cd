// The template designer as the print part opens it: the staged columns by
// their captions, sample rows of the courier's column set to preview
// before anything is staged, and a template the engine does not take.
#include "PrintFixture.h"

#include "app/DataModule.h"
#include "app/TFormmain.h"
#include "print/Staging.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace printtest;
using print::FieldSet;

TEST(TemplateDesign, SampleRowsFillTheSetsColumnsWithTypicalValues)
{
    const QStringList columns = print::fieldSetColumns(FieldSet::PostcodeFieldSet);
    const QMap<QString, QString> captions = print::stagedColumnCaptions();
    QStringList sorted = columns;
    sorted.sort();
    EXPECT_EQ(QStringList(captions.keys()), sorted) << "a caption for every staged column";

    struct Case {
        FieldSet set;
        int filled;
    } cases[] = {{FieldSet::BasicFieldSet, 27},
                 {FieldSet::SenderCityFieldSet, 29},
                 {FieldSet::PostcodeFieldSet, 31}};
    for (const Case &c : cases) {
        report::MemoryDataSet rows = print::sampleStagedRows(c.set);
        rows.open();
        EXPECT_EQ(rows.columnNames(), QStringList{"iid"} + columns);
        ASSERT_EQ(rows.rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = rows.value(r, columns[i]);
                // The set's columns hold values (the two kept empty by the
                // entry page stay empty); the others are NULL as a print
                // of the set leaves them.
                EXPECT_EQ(v.isNull(), i >= c.filled) << columns[i].toStdString();
            }
        }
        EXPECT_EQ(rows.value(0, "tbyhm").toString(), "张伟");
        EXPECT_EQ(rows.value(1, "hbxh").toInt(), 2);
        EXPECT_EQ(rows.value(0, "fhrq").toDateTime().date(), QDate::currentDate());
        // The second row tries the room of the long fields.
        EXPECT_GE(rows.value(1, "sfrdz").toString().size(), 40);
        EXPECT_GE(rows.value(1, "fhrdw").toString().size(), 20);
    }
}

TEST(TemplateDesign, StagedColumnsAreNamedAsTheWaybillGridsNameThem)
{
    const QMap<QString, QString> captions = print::stagedColumnCaptions();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    // clang-format off
    const std::pair<const char *, const char *> cases[] = {
        // as the general page's list shows them
        {"tbyhm", "收件人"},    {"sfrxm", "收货人姓名"},     {"sfrdz", "收货人地址"},
        {"sfrdwmc", "收件人单位名称"}, {"sjh", "收件人手机"}, {"dhhm", "收件人电话"},
        {"zsl", "数量"},        {"sjcjrq", "填单日期"},
        // shown by the query page's grid only
        {"ddh", "订单号"},
        // shown by neither: their own names
        {"sfsf", "收件人省份"}, {"hbxh", "智能序号"},        {"fhrdw", "寄件人单位"},
        {"fhrq", "寄件日期"},   {"yzbm", "收件人邮编"},
    };
    // clang-format on
    for (const auto &[column, caption] : cases)
        EXPECT_EQ(captions.value(column), caption) << column;
}

TEST(TemplateDesign, DesignerShowsCaptionsAndPreviewsSampleRowsWhileNothingIsStaged)
{
    PrintFixture f;
    exec("delete from tb_fhzb");
    QStringList fields;
    int pages = -1;
    QString title, firstPage;
    f.answers.handlers["ReportPreview"] = [&](QDialog *d) {
        auto *p = qobject_cast<report::ReportPreview *>(d);
        pages = p->pageCount();
        title = p->windowTitle();
        firstPage = p->prepared().pageText(0);
        return int(QDialog::Rejected);
    };
    f.answers.handlers["ReportDesigner"] = [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>("lbFields");
        for (int i = 0; i < list->count(); ++i)
            fields << list->item(i)->text();
        qobject_cast<report::ReportDesigner *>(d)->preview();
        return int(QDialog::Rejected);
    };
    // 申通: the basic column set.
    f.mainWindow()->findChild<QAction *>("N13")->trigger();
    EXPECT_TRUE(fields.contains("收件人 [tbyhm]")) << fields.join(',').toStdString();
    EXPECT_TRUE(fields.contains("收货人姓名 [sfrxm]"));
    EXPECT_TRUE(fields.contains("收货人地址 [sfrdz]"));
    EXPECT_TRUE(fields.contains("[iid]"));
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(title.contains("示例数据")) << title.toStdString();
    EXPECT_TRUE(firstPage.contains("张伟")) << firstPage.toStdString();

    // Once something is staged, the preview shows it.
    exec("insert into tb_fhzb(tbyhm, hbxh) values('tbyhm-1', 1)");
    app::dbhouse()->qkdst.close(); // as a print job leaves it
    pages = -1;
    f.mainWindow()->findChild<QAction *>("N13")->trigger();
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(title.contains("示例数据"));
    EXPECT_TRUE(firstPage.contains("tbyhm-1")) << firstPage.toStdString();
}

TEST(TemplateDesign, RefusedTemplateIsNamedAndTheDesignerStartsItAfresh)
{
    struct Case {
        const char *name;
        QByteArray content;
        const char *message;
    } cases[] = {
        {"garbage", "RMF binary\x01\x02", "“st.rmf”不是有效的报表模板文件（不是报表模板）。"},
        {"newer version", R"({"format":"tesmark-report-template","version":99})",
         "“st.rmf”是更新版本的报表模板，本程序不能读取。"},
        {"invalid value",
         R"({"format":"tesmark-report-template","version":1,"page":{"paper":"A9"}})",
         "“st.rmf”不是有效的报表模板文件（页面 的 paper 无效）。"},
    };
    PrintFixture f;
    report::Report *r = f.rmkdst();
    const QString file = f.run.folder().path("report/st.rmf");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The report holds another courier's template before.
        ASSERT_TRUE(r->LoadReportFile(f.run.folder().path("report/sf.rmf")));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(c.content), c.content.size());
        out.close();
        f.msgs.clear();
        int shownFirst = -1;
        QString designed;
        bool empty = false;
        f.answers.handlers["ReportDesigner"] = [&](QDialog *) {
            shownFirst = f.msgs.calls.size();
            designed = r->fileName();
            empty = r->reportTemplate() == report::ReportTemplate();
            return int(QDialog::Rejected);
        };
        f.mainWindow()->findChild<QAction *>("N13")->trigger();
        // The warning first, then the designer on an empty template bound
        // to the file, which closing without saving leaves as it was.
        ASSERT_EQ(f.msgs.calls.size(), 1);
        const ui::MsgCall &shown = f.msgs.calls.first();
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
        EXPECT_EQ(shown.caption, "Tesmark");
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
        EXPECT_EQ(shownFirst, 1);
        EXPECT_EQ(designed, file);
        EXPECT_TRUE(empty);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), c.content);
        out.close();
    }
}
