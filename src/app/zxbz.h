#pragma once
// The help and support window of the menu item "在线帮助": it points at the
// help that comes with the program.
#include <QDialog>

#include <memory>

namespace Ui {
class TFormzxbz;
}

namespace app {

// The operating help file beside the program.
QString helpFilePath();
// The program's README, relative to the program folder (build/program).
QString readmePath();
// The folder the driver button shows.
QString xvidDriverDir();

class TFormzxbz : public QDialog {
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget *parent = nullptr);
    ~TFormzxbz() override;

    void Label17Click(); // the help file
    void Label10Click(); // the README
    void BitBtn4Click(); // 手动安装视频压缩xvid驱动
    void BitBtn3Click(); // 返回

    // Opens a link target with the desktop.
    static void OpenUrl(const QString &target);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<Ui::TFormzxbz> ui;
};

} // namespace app
