// The road of one waybill: typed by the Enter walk, saved, printed on the
// default courier's form, marked printed.
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"
#include "report/ReportPreview.h"
#include "report/ReportPrint.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Besides the entry run, keeps the dialog answers and a count of previews; the destructor clears
// the print dialog hook so that a hook a test sets does not outlive it.
struct Road : EntryRun {
    DialogAnswers answers;
    int previews = 0;

    ~Road() { report::setPrintDialogHook(nullptr); }

    // Types each field's text where the walk stands and presses Enter; a
    // drop-down that opens is answered with Enter on its first row.
    void walk(const QMap<QString, QString> &values)
    {
        // The walk starts at Edit12 and is capped at 80 steps, so a walk that circles or stalls
        // ends in a failure instead of hanging.
        page->findChild<QWidget *>("Edit12")->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 80; ++i) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_TRUE(f);
            if (droppedBox()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                continue;
            }
            // A focused widget without a name takes its parent's name, so the text of a composite
            // control is keyed by the control itself.
            const QString name = f->objectName().isEmpty() && f->parentWidget()
                                     ? f->parentWidget()->objectName()
                                     : f->objectName();
            if (values.contains(name)) {
                // The page is searched by name, not the focused widget cast, so a combo box gets
                // its text through setEditText even while focus sits in a child of it.
                if (auto *box = qobject_cast<TVeltoExComboBox *>(page->findChild<QWidget *>(name)))
                    box->setEditText(values[name]);
                else if (auto *e = qobject_cast<QLineEdit *>(f))
                    e->setText(values[name]);
            }
            // The walk stops on Edit20 before pressing Enter there.
            if (name == "Edit20")
                return;
            QTest::keyClick(f, Qt::Key_Return);
        }
        // As with ASSERT_TRUE above, a fatal failure here only leaves walk; the caller goes on,
        // and the test is marked failed.
        FAIL() << "the walk did not reach Edit20";
    }

    // Runs the statement on the shared qcx query and reads the field of the row it stands on after
    // opening; booleans come back as "True" or "False".
    QString column(const char *sql, const char *field)
    {
        db::Query &q = app::dbhouse()->qcx;
        app::setSql(q, {sql});
        q.open();
        const QString v = q.fieldByName(field).asString();
        q.close();
        return v;
    }
};

const QMap<QString, QString> kWaybill = {{"Edit12", "SF0012345"},   {"comjjr", "张三"},
                                         {"Edit1", "本店"},         {"combobox1", "广东"},
                                         {"combobox2", "深圳"},     {"combobox3", "南山"},
                                         {"Edit3", "科技园1号"},    {"Edit5", "13800000000"},
                                         {"Edit6", "衣服"},         {"Edit7", "2"},
                                         {"comsjr", "李四"},        {"comcs", "北京"},
                                         {"Edit2", "某某公司"},     {"combobox5", "北京"},
                                         {"combobox6", "海淀"},     {"Edit13", "中关村大街27号"},
                                         {"Edit11", "13900000000"}, {"Edit14", "1.5"},
                                         {"Edit15", "12"}};

// pdftotext writes the layout text to standard output; a run that does not finish in 20 seconds
// gives an empty text, which fails the content checks.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(Road, SavedWaybillIsPrintedOnTheDefaultCourierAndMarked)
{
    Road r;
    app::global()->str_zdkd = "申通";
    const QString pdf = r.run.folder().path("road.pdf");
    // The hook confirms the print dialog with a PDF output file, so the print lands in road.pdf.
    report::setPrintDialogHook([&](report::PrintChoice &c) {
        c.target.outputFile = pdf;
        return true;
    });
    r.answers.handlers["ReportPreview"] = [&](QDialog *d) {
        ++r.previews;
        auto *preview = qobject_cast<report::ReportPreview *>(d);
        EXPECT_EQ(preview->pageCount(), 1);
        // Printing from the open preview; the row colour below checks that the mark comes before
        // the preview closes.
        preview->PreviewPrint();
        // Marked while the preview is still open, and the list shows it.
        grid::DBGridEh *grid = r.page->DBGridEh1();
        // The saved waybill is taken as the grid's last row; purple 0x800080 is how a printed row
        // shows.
        const int last = grid->model()->rowCount() - 1;
        EXPECT_EQ(grid->model()->index(last, 0).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(0x800080));
        return int(QDialog::Accepted);
    };

    r.walk(kWaybill);
    r.page->findChild<QPushButton *>("BitBtn3")->click();

    // One preview, the last message the print question, and the saved row marked with the default
    // courier's full name.
    EXPECT_EQ(r.previews, 1);
    ASSERT_FALSE(r.msgs.calls.isEmpty());
    EXPECT_TRUE(r.msgs.calls.last().text.startsWith("您确定要打印收货人为："));
    EXPECT_EQ(r.column("select * from tb_ddb", "kdmc"), "申通快递");
    EXPECT_EQ(r.column("select * from tb_ddb", "sfdy"), "True");
    auto boxText = [&](const char *n) {
        return r.page->findChild<TVeltoExComboBox *>(n)->currentText();
    };
    // Typed as "北京" and "海淀", the boxes end up holding the full names, and the address is their
    // join: "北京市海淀区" + combobox7's text + "中关村大街27号".
    EXPECT_EQ(boxText("combobox5"), "北京市");
    EXPECT_EQ(boxText("combobox6"), "海淀区");
    EXPECT_EQ(r.column("select * from tb_ddb", "sfrdz"),
              "北京市海淀区" + boxText("combobox7") + "中关村大街27号");
    EXPECT_EQ(r.column("select * from tb_ddb", "mcdp"), "张三");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("李四")) << text.toStdString();
    EXPECT_TRUE(text.contains("中关村大街27号")) << text.toStdString();
}

TEST(Road, NoDefaultCourierPrintsNothing)
{
    Road r;
    // With "无" as default courier the save still stores one waybill, but no dialog is seen and
    // sfdy stays False.
    app::global()->str_zdkd = "无";
    r.walk(kWaybill);
    r.page->findChild<QPushButton *>("BitBtn3")->click();
    EXPECT_EQ(r.previews, 0);
    EXPECT_TRUE(r.answers.seen.isEmpty());
    EXPECT_EQ(r.column("select count(*) as c from tb_ddb", "c"), "1");
    EXPECT_EQ(r.column("select * from tb_ddb", "sfdy"), "False");
}
