#pragma once
// TFormlogin, the window "操作员登录".
// The login dialog: the gate of the program.
#include <QDialog>

#include <memory>

namespace Ui {
class TFormlogin;
}

namespace app {

class TFormlogin : public QDialog {
    Q_OBJECT
public:
    explicit TFormlogin(QWidget *parent = nullptr);
    ~TFormlogin() override;

    void FormShow();
    // The login check; true when an operator was found and the dialog closed.
    bool Login();
    void spSkinButton3Click() { Login(); }
    void spSkinButton1Click(); // "退出"

    int exec() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<Ui::TFormlogin> ui;
    bool m_done = false;
};

} // namespace app
