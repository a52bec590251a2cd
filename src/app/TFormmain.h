#pragma once
// The main window as a frame: its pages, menus and status bar, the
// completion of the start-up when it is first shown, and the page changes.
// The pages' contents and the commands of the upper parts come through the
// wiring it owns (app/Wiring.h).
#include "app/Wiring.h"

#include <QMainWindow>
#include <QTabWidget>

#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;

namespace Ui {
class TFormmain;
}

namespace core {
class SingleInstance;
}

namespace app {

// The main window's page control. It tells a change of page made by the
// operator (a click on a tab, the tab bar's keys, Ctrl+Tab / Ctrl+Shift+Tab
// from the pages) from one made by the program, which sets nothing up.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);

    // Runs f as the operator's input: a page change during it is theirs.
    void runAsOperator(const std::function<void()> &f);

signals:
    // After the operator has changed the page.
    void changedByOperator();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_byOperator = false;
};

class TFormmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormmain(QWidget *parent = nullptr);
    ~TFormmain() override;

    // Keeps the wiring and runs its page installers; once, after the data
    // module exists.
    void install(Wiring wiring);
    // The slots in use; tests replace some of them.
    Wiring &wiring() { return m_wiring; }
    // Runs one of the wiring's commands when it is filled.
    void run(Wiring::Command Wiring::*command);

    // The installed pages and print part; null when not installed.
    entry::EntryPage *entryPage() const { return m_entryPage; }
    entry::QueryPage *queryPage() const { return m_queryPage; }
    print::PrintPart *printPart() const { return m_printPart; }

    QTabWidget *PageControl1() const;
    QWidget *Tabst() const;
    QWidget *Tabcx() const;
    QWidget *tabsz() const;
    QLabel *statusPanel(int index) const;

    // Handlers.
    void FormCreate();
    void FormShow();
    void PageControl1Change();
    // Menu commands.
    void s_sfxmszClick(); // 发货人信息设置
    void N5Click();       // 操作员管理
    void s_ktglClick();   // 新填写快递单
    void N2Click();       // 快递单查询
    void Excel1Click();   // 快递单导出到Excel
    void s_czyglClick();  // 数据备份压缩 (MaintenanceMenu.cpp)
    void s_cshClick();    // 系统初始化 (MaintenanceMenu.cpp)
    void N9Click();       // 软件操作帮助, F1
    void N4Click();       // 在线帮助
    void N19Click();      // 智能升级
    void ifmessageboxhandlembiconquestionormbyesnoidyesthen1Click(); // 退出

    // Loads the two province lists, and gives the sender book and the
    // recipient book their statements, read at their first drop-down.
    static void loadLookupData();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFormmain> ui;
    Wiring m_wiring;
    entry::EntryPage *m_entryPage = nullptr;
    entry::QueryPage *m_queryPage = nullptr;
    print::PrintPart *m_printPart = nullptr;
    QLabel *m_panels[3] = {};
    core::SingleInstance *m_instance = nullptr;
    bool m_shown = false;
};

// The main window, once created.
TFormmain *Formmain();

} // namespace app
