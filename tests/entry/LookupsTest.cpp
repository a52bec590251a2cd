// The look-ups of the general entry page: names and regions found by
// their beginning or their pinyin initials, the fills from the address
// books, the narrowing to a province and the copy of the city, and a click
// elsewhere while a drop-down is open.
#include "support/EntryRun.h"
#include "support/Hooks.h"
#include "support/ProgramFolder.h"
#include "support/TestData.h"

#include "app/DataModule.h"
#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "entry/Lookups.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

using namespace testsupport;

namespace {

struct LookupRun : testsupport::EntryRun {
    void setText(const char *name, const QString &t) const { set(name, t); }
    // Types into a look-up box and presses Enter there.
    void lookUp(const char *name, const QString &typed) const
    {
        focus(name);
        box(name)->setEditText(typed);
        QTest::keyClick(w(name), Qt::Key_Return);
    }
};

QString focused()
{
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

// Column 0 of a box's drop-down grid (the name).
QStringList listed(const TVeltoExComboBox *box)
{
    QStringList names;
    const QAbstractItemModel *m = box->grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    return names;
}

void addBooks()
{
    // clang-format off
    for (const auto &[name, py] : {std::pair<QString, QVariant>{"张三", "zs"}, {"张思", "zs"},
                                   {"李四", "ls"}, {"O'Brien", "ob"}, {"王五", QVariant()}}) {
        testsupport::insertRow("tb_fhrxxb",
            {{"tbyhm", name}, {"tbyhmpy", py}, {"dwmc", name + "公司"},
             {"sf", "广东省"}, {"sq", "深圳市"}, {"dq", "福田区"},
             {"jjrdz", "深南大道1号"}, {"dh", "0755-1"}, {"sjhm", "13800000000"},
             {"csmc", "深圳"}, {"yzbm", "518000"}, {"bzsm", "老客户"},
             {"jbr", "经办"}});
    }
    testsupport::insertRow("tb_shrxxb",
        {{"tbyhm", "赵六"}, {"tbyhmpy", "zl"}, {"dwmc", QVariant()},
         {"sf", "浙江省"}, {"sq", "杭州市"}, {"dq", "西湖区"},
         {"shrdz", "文三路2号"}, {"dh", "0571-2"}, {"sjhm", "13900000000"},
         {"csmc", "杭州"}, {"yzbm", "310000"}, {"bzsm", "放门口"}});
    // clang-format on
    app::TFormmain::loadLookupData();
}

} // namespace

TEST(Lookups, ProvincePrefixIsTheFirstFourGbkBytes)
{
    const std::pair<QString, QString> cases[] =
        {
            {"广东省", "广东"}, {"北京", "北京"},  {"内蒙古自治区", "内蒙"}, {"广", "广"},
            {"", ""},           {"ABCDE", "ABCD"}, {"A北京", "A北"},         {"AB北京", "AB北"},
            {"ABC北", "ABC"}, // the fourth byte would cut 北 in half
        };
    for (const auto &[text, prefix] : cases)
        EXPECT_EQ(entry::provincePrefix(text), prefix) << text.toStdString();
}

TEST(Lookups, NamesAreFoundByInitialsOrBeginningWithTheTextBound)
{
    struct Case {
        const char *typed;
        QStringList found; // empty: nothing found, the focus moves on at once
    };
    const QStringList all{"张三", "张思", "李四", "O'Brien", "王五"};
    const Case cases[] = {
        {"zs", {"张三", "张思"}},
        {"s", {}},                // the beginning only, not anywhere
        {"ZS", {"张三", "张思"}}, // case does not count
        {"张", {"张三", "张思"}},
        {"ww", {}}, // 王五 has no initials
        {"王", {"王五"}},
        {"O'B", {"O'Brien"}}, // an apostrophe is just a character
        {"o'", {"O'Brien"}},
        {"%", all}, // a typed % is a wildcard
        {"", all},
        {"_s", {"张三", "张思", "李四"}},
        {"x' or '1'='1", {}},
    };
    LookupRun r;
    addBooks();
    TVeltoExComboBox *box = r.box("comjjr");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        r.lookUp("comjjr", QString::fromUtf8(c.typed));
        EXPECT_EQ(box->isDroppedDown(), !c.found.isEmpty());
        if (box->isDroppedDown()) {
            EXPECT_EQ(listed(box), c.found);
            QTest::keyClick(box->grid(), Qt::Key_Escape);
        }
        EXPECT_EQ(focused(), "Edit1");
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.typed));
    }
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(Lookups, APickFillsTheGroupFromTheBook)
{
    struct Case {
        const char *box;
        const char *typed;
        const char *next;
        std::initializer_list<std::pair<const char *, const char *>> fields;
    };
    // clang-format off
    const Case cases[] = {
        {"comjjr", "zs", "Edit1",
         {{"comjjr", "张三"}, {"Edit1", "张三公司"}, {"combobox1", "广东省"},
          {"combobox2", "深圳市"}, {"combobox3", "福田区"}, {"Edit3", "深南大道1号"},
          {"Edit4", "0755-1"}, {"Edit5", "13800000000"}, {"Edit8", "张三"}, {"Edit16", "深圳"},
          {"Edit17", "518000"}, {"Edit18", "老客户"}}},
        // A NULL company empties the field; the destination box gets the city.
        {"comsjr", "zl", "comcs",
         {{"comsjr", "赵六"}, {"Edit2", ""}, {"combobox5", "浙江省"}, {"combobox6", "杭州市"},
          {"combobox7", "西湖区"}, {"Edit13", "文三路2号"}, {"Edit10", "0571-2"},
          {"Edit11", "13900000000"}, {"comcs", "杭州"}, {"Edit19", "310000"},
          {"Edit20", "放门口"}}},
    };
    // clang-format on
    LookupRun r;
    addBooks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        for (const auto &f : c.fields)
            if (qstrcmp(f.first, c.box) != 0)
                r.setText(f.first, "旧");
        r.lookUp(c.box, c.typed);
        ASSERT_TRUE(r.box(c.box)->isDroppedDown());
        QTest::keyClick(r.box(c.box)->grid(), Qt::Key_Return);
        EXPECT_EQ(focused(), c.next);
        for (const auto &[field, value] : c.fields)
            EXPECT_EQ(r.text(field), QString::fromUtf8(value)) << field;
    }
    // Leaving the name box again overwrites what was edited since.
    r.setText("Edit1", "改过的");
    r.w("comjjr")->setFocus(Qt::OtherFocusReason);
    r.w("Edit4")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(r.text("Edit1"), "张三公司");
    // A name that the book lacks fills nothing.
    r.setText("Edit1", "改过的");
    r.lookUp("comjjr", "无名氏");
    EXPECT_EQ(focused(), "Edit1");
    EXPECT_EQ(r.text("Edit1"), "改过的");
}

TEST(Lookups, TheBooksAreReadByTheirFirstDropDown)
{
    LookupRun r;
    addBooks();
    app::Tdbhouse *d = app::dbhouse();
    TVeltoExComboBox *sender = r.box("comjjr");
    const QStringList all{"张三", "张思", "李四", "O'Brien", "王五"};
    ASSERT_FALSE(d->qsr.isOpen());
    ASSERT_FALSE(d->qrr.isOpen());

    // Leaving a name box fills from the book without reading it whole.
    r.focus("comjjr");
    r.setText("comjjr", "李四");
    r.focus("Edit4");
    EXPECT_EQ(r.text("Edit1"), "李四公司");
    EXPECT_FALSE(d->qsr.isOpen());

    // F4 drops the whole book down, in the order of entry.
    r.focus("comjjr");
    QTest::keyClick(sender, Qt::Key_F4);
    ASSERT_TRUE(sender->isDroppedDown());
    EXPECT_EQ(listed(sender), all);
    QTest::keyClick(sender->grid(), Qt::Key_Escape);
    EXPECT_EQ(listed(r.box("comsjr")), QStringList()); // its own book is still unread
    r.box("comsjr")->showPopup();
    EXPECT_EQ(listed(r.box("comsjr")), QStringList{"赵六"});
    r.box("comsjr")->hidePopup();

    // A page change gives the books their statements again: a name added
    // since shows at the next drop-down.
    testsupport::insertRow("tb_fhrxxb", {{"tbyhm", "新来的"}, {"tbyhmpy", "xld"}});
    QTabBar *tabs = r.run.program().mainWindow()->PageControl1()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_FALSE(d->qsr.isOpen());
    sender->showPopup();
    EXPECT_EQ(listed(sender), all + QStringList{"新来的"});
    sender->hidePopup();

    // A look-up's rows stay what a drop-down shows until the next reload.
    r.lookUp("comjjr", "zs");
    ASSERT_TRUE(sender->isDroppedDown());
    QTest::keyClick(sender->grid(), Qt::Key_Escape);
    sender->showPopup();
    EXPECT_EQ(listed(sender), QStringList({"张三", "张思"}));
    sender->hidePopup();
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(Lookups, AProvinceNarrowsItsCityAndDistrictLists)
{
    LookupRun r;
    app::Tdbhouse *d = app::dbhouse();
    auto bzOf = [](db::Query &q) {
        QSet<QString> bz;
        for (int i = 0; i < q.recordCount(); ++i)
            bz << q.asString(i, q.fieldIndex("bz"));
        return bz;
    };
    r.lookUp("combobox1", "gd");
    ASSERT_TRUE(r.box("combobox1")->isDroppedDown());
    QTest::keyClick(r.box("combobox1")->grid(), Qt::Key_Return);
    ASSERT_EQ(r.text("combobox1"), "广东省");
    ASSERT_EQ(focused(), "combobox2");
    for (db::Query *q : {&d->qdmsq, &d->qdmdq}) {
        EXPECT_EQ(q->recordCount(), 143);
        EXPECT_EQ(bzOf(*q), QSet<QString>{"广东"});
    }
    // Enter in the city box searches that province's regions only.
    r.lookUp("combobox2", "");
    ASSERT_TRUE(r.box("combobox2")->isDroppedDown());
    EXPECT_EQ(d->qdmsq.recordCount(), 143);
    EXPECT_EQ(bzOf(d->qdmsq), QSet<QString>{"广东"});
    r.lookUp("combobox2", "szs");
    EXPECT_EQ(listed(r.box("combobox2")), QStringList{"深圳市"});
    QTest::keyClick(r.box("combobox2")->grid(), Qt::Key_Escape);
    EXPECT_EQ(focused(), "combobox3");
    EXPECT_TRUE(r.msgs.calls.isEmpty()) << r.msgs.lastText().toStdString();
}

TEST(Lookups, LeavingACityBoxCopiesItIntoAnEmptyOriginOrDestination)
{
    struct Case {
        const char *city;
        const char *target;
        const char *before;
        const char *after;
    };
    const Case cases[] = {
        {"combobox2", "Edit16", "", "深圳市"},
        {"combobox2", "Edit16", "广州", "广州"},
        {"combobox6", "comcs", "", "深圳市"},
        {"combobox6", "comcs", "广州", "广州"},
    };
    LookupRun r;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.city) + " " + c.before);
        r.setText(c.target, QString::fromUtf8(c.before));
        r.w(c.city)->setFocus(Qt::OtherFocusReason);
        r.setText(c.city, "深圳市");
        r.w("Edit12")->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(r.text(c.target), QString::fromUtf8(c.after));
    }
}

TEST(Lookups, ADatabaseErrorIsShownAndTheFocusStays)
{
    LookupRun r;
    addBooks();
    r.box("comjjr")->setSelectField("nosuchcolumn");
    r.lookUp("comjjr", "zs");
    EXPECT_EQ(r.msgs.calls.size(), 1);
    EXPECT_FALSE(r.box("comjjr")->isDroppedDown());
    EXPECT_EQ(focused(), "comjjr");
}

TEST(Lookups, AClickElsewhereClosesTheDropDownAndReachesWhatWasClicked)
{
    enum class Target { Field, Button, Tab, OtherProgram };
    for (Target target : {Target::Field, Target::Button, Target::Tab, Target::OtherProgram}) {
        SCOPED_TRACE(int(target));
        QStringList focusLog; // outlives the window and its last focus changes
        LookupRun r;
        addBooks();
        app::TFormmain *main = r.run.program().mainWindow();
        TVeltoExComboBox *box = r.box("comjjr");
        r.lookUp("comjjr", "张三");
        ASSERT_TRUE(box->isDroppedDown());
        QCoreApplication::processEvents();
        QObject::connect(qApp, &QApplication::focusChanged, box, [&](QWidget *, QWidget *now) {
            focusLog << (now ? now->objectName() : QString());
        });
        QTabBar *tabs = main->PageControl1()->tabBar();
        auto *button = r.w<QPushButton>("spSkinButton22"); // 查询
        QSignalSpy buttonClicks(button, &QPushButton::clicked);
        if (target == Target::OtherProgram) {
            QApplicationStateChangeEvent away(Qt::ApplicationInactive);
            QCoreApplication::sendEvent(qApp, &away);
        } else {
            const std::pair<QWidget *, QPoint> spots[] = {
                {r.w("Edit20"), r.w("Edit20")->rect().center()},
                {button, button->rect().center()},
                {tabs, tabs->tabRect(1).center()},
            };
            const auto [clicked, at] = spots[int(target)];
            const QPoint global = clicked->mapToGlobal(at);
            ASSERT_FALSE(box->popup()->geometry().contains(global));
            // Through the main window, where the press goes when the popup
            // holds no pointer grab.
            QWindow *win = main->windowHandle();
            QTest::mouseClick(win, Qt::LeftButton, {}, win->mapFromGlobal(global));
            QCoreApplication::processEvents();
        }

        EXPECT_FALSE(box->isDroppedDown());
        // The focus came back to the box from the grid, the close's step
        // moved it on (the name's leave filled the group), then the click.
        EXPECT_EQ(focusLog.mid(0, 2), (QStringList{"comjjr", "Edit1"}));
        if (target != Target::Button) { // 查询 empties the page
            EXPECT_EQ(r.text("comjjr"), "张三");
            EXPECT_EQ(r.text("Edit1"), "张三公司");
        }
        switch (target) {
        case Target::Field: EXPECT_EQ(focused(), "Edit20"); break;
        case Target::Button:
            EXPECT_EQ(buttonClicks.size(), 1);
            EXPECT_EQ(focused(), "Edit12");
            break;
        case Target::Tab: EXPECT_EQ(main->PageControl1()->currentIndex(), 1); break;
        case Target::OtherProgram: EXPECT_EQ(focused(), "Edit1"); break;
        }
    }
}
