#pragma once
// TFormzxbz, the window "在线技术支持", and THelpViewer.
// The help and support window of the menu item "在线帮助", which points at
// the help that comes with the program, and the program's own help viewer.
#include <QDialog>

#include <memory>

class QTextBrowser;
class QUrl;

namespace Ui {
class TFormzxbz;
}

namespace app {

// The operating help file beside the program.
QString helpFilePath();
// The operator's page beside the help file: the program folder, the
// settings file and what the program does on Linux.
QString operatorPagePath();
// The folder the driver button shows.
QString xvidDriverDir();

// The program's own help viewer: it shows the help file and the files of
// the program folder that it links to; any other link goes to the desktop.
class THelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }
    // What a click on a link does.
    void followLink(const QUrl &link);

private:
    QTextBrowser *m_browser;
};

// Shows a file of the program folder in the help viewer of the owner
// window, opening one if it has none. A missing file shows nothing and
// gives no message; the result says whether the file was shown.
bool showHelpPage(QWidget *owner, const QString &path);

class TFormzxbz : public QDialog {
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget *parent = nullptr);
    ~TFormzxbz() override;

    void Label17Click(); // the help file, in the help viewer
    void Label10Click(); // the operator's page, in the help viewer
    void BitBtn4Click(); // 手动安装视频压缩xvid驱动
    void BitBtn3Click(); // 返回

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<Ui::TFormzxbz> ui;
};

} // namespace app
