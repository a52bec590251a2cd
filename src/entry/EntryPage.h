#pragma once
// The general entry page (填写快递单): the waybill's fields, the Enter walk
// through them, the look-up boxes with their searches and fills, the
// numbers-only fields and the date field; the button bar that saves,
// modifies, deletes and starts waybills (new-entry mode, or modification
// mode on the waybill whose iid the hidden Estiid holds); and the list
// panel with the list grid DBGridEh1.
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace Ui {
class Tabst;
}

namespace grid {
class DBGridEh;
}

namespace entry {

struct LookupBox;

class EntryPage : public QWidget {
    Q_OBJECT
public:
    explicit EntryPage(QWidget *parent = nullptr);
    ~EntryPage() override;

    // The page's set-up when it is entered: new-entry mode, cleared, listed.
    void enterPage();
    // The list's date range at start-up: the last 30 days.
    void resetListDates();

    // The list grid under the page.
    grid::DBGridEh *DBGridEh1() const { return m_grid; }
    // 单个打印快递, whose menu belongs to the print part.
    QAbstractButton *FileToolButton10() const;

protected:
    // The keys of the look-up boxes and of the fields.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindLookupBoxes();
    void connectButtons();

    // Handlers of the look-up boxes and the fields.
    void lookupBoxEnter(const LookupBox &b);
    void lookupBoxKeyPress(const LookupBox &b);
    // The Enter walk and the numbers-only filter; true discards the key.
    bool editKeyPress(QLineEdit *edit, QChar key);
    void comjjrExit();
    void comsjrExit();
    void combobox1Exit();
    void combobox5Exit();
    void combobox2Exit();
    void combobox6Exit();
    void BitBtn10Click();

    // The button bar: 新增保存, 修改保存, 删除, 新填写快递单.
    void BitBtn3Click();
    void BitBtn2Click();
    void spSkinButton4Click();
    void spSkinButton2Click();
    // Loads the list's current waybill for modification.
    void DBGridEh1DblClick();
    // Remembers the waybill of the list's current row.
    void DBGridEh1MouseDown();

    // The hidden buttons' routines: clearing the page and listing the
    // waybills.
    void BitBtn1Click() { ClearEntryFields(); }
    void ClearEntryFields();
    void BitBtn7Click();

    // The list panel: 查询, 刷新全部数据 and the date buttons.
    void spSkinButton22Click();
    void spSkinButton12Click();
    void BitBtn5Click();
    void BitBtn6Click();

    void setMode(bool modifying);
    // The ">>>" buttons of the date fields.
    void pickDate(QLineEdit *edit, QPushButton *button, QWidget *next);

    std::unique_ptr<Ui::Tabst> ui;
    grid::DBGridEh *m_grid = nullptr;
};

} // namespace entry
