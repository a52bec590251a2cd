#pragma once
// The general entry page (填写快递单): the waybill's fields, the Enter walk
// through them, the look-up boxes with their searches and fills, the
// numbers-only fields and the date field; the button bar that saves,
// modifies, deletes and starts waybills (new-entry mode, or modification
// mode on the waybill whose iid the hidden Estiid holds); and the list
// panel with the list grid DBGridEh1.
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <utility>

class QLineEdit;
class QPushButton;
class TVeltoExComboBox;

namespace Ui {
class Tabst;
}

namespace db {
class Query;
}

namespace grid {
class DBGridEh;
}

namespace entry {

struct LookupBox;
struct WaybillFields;

class EntryPage : public QWidget {
    Q_OBJECT
public:
    explicit EntryPage(QWidget *parent = nullptr);
    ~EntryPage() override;

    Ui::Tabst *form() const { return ui.get(); }

    // The page's set-up when it is entered: new-entry mode, cleared, listed.
    void EnterPage();

    // Handlers of the look-up boxes and the fields.
    void LookupBoxEnter(TVeltoExComboBox *box);
    void LookupBoxKeyPress(TVeltoExComboBox *box);
    // The Enter walk and the numbers-only filter; true discards the key.
    bool EditKeyPress(QLineEdit *edit, QChar key);
    void comjjrExit();
    void comsjrExit();
    void combobox1Exit();
    void combobox5Exit();
    void combobox2Exit();
    void combobox6Exit();
    void Edit9Enter();
    void Edit9Exit();
    void BitBtn10Click();

    // The list grid under the page.
    grid::DBGridEh *DBGridEh1() const { return m_grid; }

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
    void Edit22Enter();
    void Edit22Exit();
    void Edit23Enter();
    void Edit23Exit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const LookupBox *lookupOf(const QObject *box) const;
    void focusTo(const char *name);
    QString textOf(const char *name) const;
    void setTextOf(const char *name, const QString &text);
    void fillFromBook(const QString &table, const char *box,
                      std::initializer_list<std::pair<const char *, const char *>> fields);
    void narrowToProvince(const char *box, db::Query &city, db::Query &district);
    void copyCity(const char *cityBox, const char *target);
    WaybillFields fields() const;
    void setFields(const WaybillFields &f);
    void setMode(bool modifying);
    // The ">>>" buttons of the date fields.
    void hideDateButton(QPushButton *button);
    void pickDate(QLineEdit *edit, QPushButton *button, QWidget *next);

    std::unique_ptr<Ui::Tabst> ui;
    grid::DBGridEh *m_grid = nullptr;
};

} // namespace entry
