#pragma once
// TFormmjxx, the window "卖家信息设置".
// The sender list window: the sender book tb_fhrxxb in a grid, with the
// buttons that add, modify and delete senders through the edit window.
#include <QDialog>

#include <memory>

namespace Ui {
class TFormmjxx;
}

namespace grid {
class ColumnMapModel;
}

namespace entry {

class TFormmjxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormmjxx(QWidget *parent = nullptr);
    ~TFormmjxx() override;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Handlers.
    void FormShow();
    void FormClose();
    void spSkinButton3Click(); // 新增发件人
    void spSkinButton1Click(); // 修改
    void spSkinButton2Click(); // 删除
    void spSkinButton4Click(); // 保存
    void spSkinButton5Click(); // 返回

    void showCurrentRow();
    void deleteCurrentSender();

    std::unique_ptr<Ui::TFormmjxx> ui;
    grid::ColumnMapModel *m_columns;
};

// Opens the sender list window modally over parent.
void openSenderBook(QWidget *parent);

} // namespace entry
