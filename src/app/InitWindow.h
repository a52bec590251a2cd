#pragma once
// TFormxtcsh, the window "系统初始化".
// The initialisation window: empties the address books and the auxiliary
// tables, and on request deletes the waybills up to a date.
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TFormxtcsh;
}

namespace app {

class TFormxtcsh : public QDialog {
    Q_OBJECT
public:
    explicit TFormxtcsh(QWidget *owner = nullptr);
    ~TFormxtcsh() override;

    void FormShow();
    void BitBtn1Click();        // ">>>"
    void spSkinButton12Click(); // "开始初始化"
    void spSkinButton1Click();  // "返回"

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The statements in their order, all stored together or none;
    // withWaybills deletes the waybills entered up to the date in Edit1.
    void initialise(bool withWaybills);
    void setProgress(int value);

    std::unique_ptr<Ui::TFormxtcsh> ui;
};

} // namespace app
