#pragma once
// The print part of the main window: the report component and its data
// set, the two print menus and the buttons that pop them up, and the
// settings page with the default courier.
#include "print/CourierTable.h"

#include <QObject>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QWidget;

namespace Ui {
class PrintSettingsPage;
}

namespace app {
class TFormmain;
}

namespace report {
class Report;
}

namespace print {

class QueryDataSet;

class PrintPart : public QObject {
    Q_OBJECT
public:
    // Built into the main window after the entry and query pages, whose
    // print buttons it connects; fills settingsPage (the page in tabsz)
    // with the default courier's settings.
    PrintPart(app::TFormmain &main, QWidget *settingsPage);
    ~PrintPart() override;

    // The report component every print and template command loads into.
    report::Report *rmkdst = nullptr;
    // The staged rows as the templates read them (owned by the data module).
    QueryDataSet *qkdst_s = nullptr;

    // ViewMenu1 holds N15 (single prints) and N16 (template edits);
    // spSkinPopupMenu2 holds MenuItem4 (batch prints).
    QMenu *ViewMenu1 = nullptr;
    QMenu *N15 = nullptr;
    QMenu *N16 = nullptr;
    QMenu *spSkinPopupMenu2 = nullptr;
    QMenu *MenuItem4 = nullptr;

    QAction *singleItem(int row) const { return m_single[size_t(row)]; }
    QAction *batchItem(int row) const { return m_batch[size_t(row)]; }
    QAction *editItem(int row) const { return m_edit[size_t(row)]; }

    QComboBox *ComboBox9() const;

    // Handlers.
    void FileToolButton10Click();  // 单个打印快递: ViewMenu1 at the cursor
    void spSkinMenuButton3Click(); // 批量打印快递: spSkinPopupMenu2 at the cursor
    void spSkinButton20Click();    // 保存 of the default courier
    // Entering the settings page by its tab shows the stored default.
    void enterSettingsPage();

private:
    void buildMenus(app::TFormmain &main);
    void buildSettingsPage(QWidget *page);
    void connectButtons(app::TFormmain &main);

    std::unique_ptr<Ui::PrintSettingsPage> m_page;
    std::array<QAction *, CourierCount> m_single{};
    std::array<QAction *, CourierCount> m_batch{};
    std::array<QAction *, CourierCount> m_edit{};
};

} // namespace print
