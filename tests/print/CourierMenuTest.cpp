// The print menus and their buttons, the default courier on the settings
// page and the automatic print after save-new, and the template designer.
#include "PrintFixture.h"

#include "app/DataModule.h"
#include "app/Global.h"
#include "app/TFormmain.h"
#include "print/PrintPart.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace printtest;
using print::CourierCount;
using print::courierTable;

namespace {

// Collects the action texts of a menu in their order.
QStringList captions(const QMenu *m)
{
    QStringList c;
    for (const QAction *a : m->actions())
        c << a->text();
    return c;
}

} // namespace

TEST(PrintMenus, HoldTheCouriersInTableOrderAndPopUpAtTheCursor)
{
    PrintFixture f;
    app::TFormmain *main = f.mainWindow();
    print::PrintPart *part = main->printPart();
    ASSERT_TRUE(part);
    // The view menu holds preview and designer; the popup menu holds preview alone.
    EXPECT_EQ(captions(part->ViewMenu1), (QStringList{"报表预览", "报表自定义"}));
    EXPECT_EQ(captions(part->spSkinPopupMenu2), QStringList{"报表预览"});
    // The single print, template editing and batch print menus, each holding one action per
    // courier in table order.
    const QMenu *menus[] = {part->N15, part->N16, part->MenuItem4};
    for (const QMenu *m : menus) {
        ASSERT_EQ(m->actions().size(), CourierCount);
        for (int row = 0; row < CourierCount; ++row) {
            const QAction *a = m->actions()[row];
            const print::CourierProfile &c = courierTable()[row];
            // Picks the courier's item definition for the menu: N15 single, N16 edit, anything
            // else batch.
            const print::MenuItemDef &def = m == part->N15   ? c.singleItem
                                            : m == part->N16 ? c.editItem
                                                             : c.batchItem;
            EXPECT_EQ(a->objectName(), def.name);
            EXPECT_EQ(a->text(), QString::fromUtf8(def.caption));
            EXPECT_TRUE(a->isEnabled());
            EXPECT_TRUE(a->shortcut().isEmpty());
            // The main window finds the same action by its name, so code looking items up by name
            // reaches the menu entries.
            EXPECT_EQ(main->findChild<QAction *>(def.name), a) << def.name;
        }
    }
    // The fifth edit entry carries a print caption; the designer test below triggers it as N48.
    EXPECT_EQ(part->N16->actions()[4]->text(), "邮政包裹快递打印");

    // At the mouse cursor, not under the button.
    const QPoint at = main->screen()->geometry().center() - QPoint(100, 100);
    QCursor::setPos(at);
    struct Popup {
        QMenu *menu;
        const char *button;
        // Called when the entry pages, and with them the button, are absent.
        void (print::PrintPart::*handler)();
    } popups[] = {
        {part->ViewMenu1, "FileToolButton10", &print::PrintPart::FileToolButton10Click},
        {part->spSkinPopupMenu2, "spSkinMenuButton3", &print::PrintPart::spSkinMenuButton3Click}};
    for (const Popup &p : popups) {
        // The buttons come with the entry pages; without them the handler.
        if (auto *b = main->findChild<QAbstractButton *>(p.button)) {
            EXPECT_EQ(b->toolTip(), QStringLiteral("查看")) << p.button;
            b->click();
        } else
            (part->*p.handler)();
        EXPECT_TRUE(p.menu->isVisible()) << p.button;
        // The menu's top-left corner must sit at the cursor.
        EXPECT_EQ(p.menu->pos(), QCursor::pos()) << p.button;
        // Hidden again, so the next popup's visibility check starts from a hidden menu.
        p.menu->hide();
    }
}

TEST(DefaultCourier, SettingsPageStoresTheTextAsTyped)
{
    PrintFixture f;
    app::TFormmain *main = f.mainWindow();
    // The combo box and save button are looked up under the settings tab by object name.
    auto *box = main->tabsz()->findChild<QComboBox *>("ComboBox9");
    auto *save = main->tabsz()->findChild<QPushButton *>("spSkinButton20");
    ASSERT_TRUE(box && save);
    EXPECT_EQ(save->text(), "保存");
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->maxVisibleItems(), 20);
    // No completer, so typed text is never completed into one of the entries.
    EXPECT_EQ(box->completer(), nullptr);
    // "无" first, then one entry per courier: 24 items with the last courier at index 23.
    ASSERT_EQ(box->count(), CourierCount + 1);
    EXPECT_EQ(box->itemText(0), "无");
    EXPECT_EQ(box->itemText(23), "联昊通速递");

    struct Case {
        QString typed;
        QString message; // empty: stored
    } cases[] = {
        {"", "快递公司不能为空！"},
        {" 顺丰 ", ""}, // not trimmed, not checked against the entries
        {"无", ""},
    };
    app::global()->str_zdkd = "申通";
    for (const Case &c : cases) {
        // The value kept when the save is refused.
        const QString before = app::global()->str_zdkd;
        f.msgs.clear();
        box->setEditText(c.typed);
        save->click();
        EXPECT_EQ(f.msgs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Worked example: " 顺丰 " is stored with both spaces; an empty text leaves "申通" from
        // before.
        EXPECT_EQ(app::global()->str_zdkd, c.message.isEmpty() ? c.typed : before);
    }
    // Entering the page by its tab shows the stored text, discarding the typed.
    app::global()->str_zdkd = "某某快递";
    box->setEditText("顺丰");
    // Entering the page reloads the edit text from the stored setting.
    main->run(&app::Wiring::enterSettingsPage);
    EXPECT_EQ(box->currentText(), "某某快递");
}

TEST(DefaultCourier, AutomaticPrintNeedsAnExactCaption)
{
    PrintFixture f;
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.addWaybill({2, QDateTime(QDate::currentDate(), QTime(9, 0))});
    f.listAll();
    // The hook that save-new calls; it must be wired.
    const auto &autoPrint = f.mainWindow()->wiring().autoPrintDefaultCourier;
    ASSERT_TRUE(autoPrint);
    list().last();
    // The iid of the row last() lands on, passed to the automatic print below.
    const qint64 second = list().fieldByName(QStringLiteral("iid")).asInteger();
    struct Case {
        QString setting;
        // Only an exact courier caption prints; the stamp is the courier's name, not the caption,
        // so "联昊通速递" stamps "联昊快递" and "申通" stamps "申通快递". A leading space, an unknown name or a
        // stamp name as setting print nothing.
        QString stamped; // empty: no print at all
    } cases[] = {
        {"无", ""},           {"", ""},         {" 申通", ""},
        {"ups快递", ""},      {"申通快递", ""}, {"联昊通速递", "联昊快递"},
        {"申通", "申通快递"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        app::global()->str_zdkd = c.setting;
        // Marks are reset so that every case starts with waybill 2 unstamped.
        f.resetMarks();
        f.msgs.clear();
        f.answers.seen.clear();
        list().last(); // where save-new leaves the list
        // When a preview opens, it prints to a PDF through an answered print dialog, so a print
        // stamps.
        f.onPreview([&](report::ReportPreview *p) {
            PrintDialogAnswer print(printToPdf(f.pdfPath("auto")));
            p->PreviewPrint();
        });
        autoPrint(*f.mainWindow(), second, QStringLiteral("tbyhm-2"));
        if (c.stamped.isEmpty()) {
            // No question, no dialog and no stamp.
            EXPECT_TRUE(f.msgs.calls.isEmpty());
            EXPECT_TRUE(f.answers.seen.isEmpty());
            EXPECT_FALSE(f.marks()[2].sfdy);
        } else {
            // The question names the consignee passed as the third argument.
            EXPECT_EQ(f.msgs.texts(), QStringList{"您确定要打印收货人为：tbyhm-2快递单吗？"});
            EXPECT_EQ(f.answers.seen, QStringList{"ReportPreview"});
            EXPECT_EQ(f.marks()[2].kdmc, c.stamped);
            EXPECT_TRUE(f.marks()[2].sfdy);
        }
    }
}

TEST(DefaultCourier, AutomaticPrintOfAWaybillTheListLeavesOutPrintsThatWaybill)
{
    PrintFixture f;
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.addWaybill({2, QDateTime(QDate::currentDate(), QTime(9, 0))});
    f.listAll();
    list().last();
    const qint64 second = list().fieldByName(QStringLiteral("iid")).asInteger();
    app::global()->str_zdkd = QStringLiteral("申通");
    f.onPreview([&](report::ReportPreview *p) {
        PrintDialogAnswer print(printToPdf(f.pdfPath("auto")));
        p->PreviewPrint();
    });
    // The list shows the first waybill alone, or none: its last row is never the new one.
    for (const int shown : {1, 0}) {
        SCOPED_TRACE(shown);
        f.resetMarks();
        f.msgs.clear();
        // Only waybills whose hbxh is at most n are listed: with n = 1 the first waybill alone,
        // with n = 0 none.
        app::setSql(list(), {"select * from tb_ddb where hbxh<= :n ", " order by iid "});
        list().paramByName("n") = shown;
        list().open();
        list().last();
        // Given the iid of waybill 2, the automatic print must print it although the list does not
        // hold it.
        f.mainWindow()->wiring().autoPrintDefaultCourier(*f.mainWindow(), second,
                                                         QStringLiteral("tbyhm-2"));
        EXPECT_EQ(f.msgs.texts(), QStringList{"您确定要打印收货人为：tbyhm-2快递单吗？"});
        EXPECT_TRUE(f.marks()[2].sfdy);
        EXPECT_EQ(f.marks()[2].kdmc, "申通快递");
        // Waybill 1, the list's last row when n = 1, stays unstamped.
        EXPECT_FALSE(f.marks()[1].sfdy);
    }
}

TEST(EditPrintTemplate, OpensTheRowsTemplateInTheDesignerOrSaysItIsMissing)
{
    PrintFixture f;
    app::TFormmain *main = f.mainWindow();
    report::Report *r = f.rmkdst();
    // A print command has run before: its preview's hook must be gone.
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.listAll();
    // A preview that closes at once; running the N20 print leaves the print hook the designer must
    // not keep.
    f.onPreview([](report::ReportPreview *) {});
    f.choose("N20");
    f.msgs.clear();
    QString designed;
    bool hookSet = true;
    // Records the report's file and hook when the designer opens, then closes it as cancelled.
    f.answers.handlers["ReportDesigner"] = [&](QDialog *) {
        designed = r->fileName();
        hookSet = bool(r->printHook());
        return int(QDialog::Rejected);
    };
    // Item 5 bears a print caption but edits.
    QAction *n48 = main->findChild<QAction *>("N48");
    ASSERT_TRUE(n48);
    EXPECT_EQ(n48->text(), "邮政包裹快递打印");
    n48->trigger();
    // The edit item opens the fifth courier's template from the run folder.
    EXPECT_EQ(designed, f.run.folder().path("report/yzbgkd.rmf"));
    EXPECT_FALSE(hookSet) << "a print from the designer's preview must stamp nothing";
    EXPECT_TRUE(f.msgs.calls.isEmpty());

    // With st.rmf removed, N13 must report the missing template instead of opening the designer.
    ASSERT_TRUE(QFile::remove(f.run.folder().path("report/st.rmf")));
    designed.clear();
    f.answers.seen.clear();
    main->findChild<QAction *>("N13")->trigger();
    EXPECT_EQ(f.msgs.texts(), QStringList{"报表模板没有找到！"});
    EXPECT_TRUE(f.answers.seen.isEmpty());
    // The report keeps the template loaded before.
    EXPECT_EQ(r->fileName(), f.run.folder().path("report/yzbgkd.rmf"));
}

TEST(PreviewPrint, OnlyAConfirmedPrintDialogStamps)
{
    PrintFixture f;
    f.addWaybill({1, QDateTime(QDate::currentDate(), QTime(8, 0))});
    f.addWaybill({2, QDateTime(QDate::currentDate(), QTime(9, 0))});
    f.listAll();
    // Row 0 is waybill 1, the only one the preview prints.
    list().setCurrentRow(0);
    const QString pdf = f.pdfPath("current");
    f.onPreview([&](report::ReportPreview *p) {
        {
            // The print dialog answers cancel.
            PrintDialogAnswer cancel([](report::PrintChoice &) { return false; });
            p->PreviewPrint();
        }
        EXPECT_FALSE(f.marks()[1].sfdy) << "cancelled";
        // The current page without the dialog prints but stamps nothing.
        f.rmkdst()->setPrintTarget({QString(), pdf});
        p->printCurrentPage();
        EXPECT_TRUE(QFile::exists(pdf));
        EXPECT_FALSE(f.marks()[1].sfdy) << "current page without the dialog";
        // The current page chosen in the dialog stamps, and so does every
        // further print.
        for (int i = 0; i < 2; ++i) {
            f.resetMarks();
            PrintDialogAnswer print(printToPdf(f.pdfPath("again"), QString(), true));
            p->PreviewPrint();
            EXPECT_EQ(f.marks()[1].kdmc, "顺丰速运") << i;
            EXPECT_TRUE(f.marks()[1].sfdy) << i;
            EXPECT_FALSE(f.marks()[2].sfdy) << i;
        }
    });
    // N34 opens the preview for waybill 1; it stays stamped after the preview closes.
    f.choose("N34"); // 顺丰代收货款
    EXPECT_TRUE(f.marks()[1].sfdy);
}
