#include "app/TFormmain.h"

#include "ui_TFormmain.h"

#include "app/Global.h"
#include "app/ProgramMain.h"
#include "app/dbware.h"
#include "app/login.h"
#include "core/AppConfig.h"
#include "core/Convert.h"
#include "core/SingleInstance.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStatusBar>

namespace app {

namespace {
TFormmain *g_main = nullptr;
}

TFormmain *Formmain() { return g_main; }

TFormmain::TFormmain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFormmain)
{
    g_main = this;
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formmain"));
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("sb1_panel%1").arg(i));
        m_panels[i]->setTextFormat(Qt::PlainText);
        m_panels[i]->setMinimumWidth(160);
        ui->sb1->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[2]->setText(QStringLiteral("提示：为了加快操作员录入速度，直接回车光标自动往下移动,"
                                        "在下拉文本框中输入拼音助记符或名称回车！"));
    FormCreate();
}

TFormmain::~TFormmain()
{
    if (g_main == this)
        g_main = nullptr;
}

QTabWidget *TFormmain::PageControl1() const { return ui->PageControl1; }
QWidget *TFormmain::Tabst() const { return ui->Tabst; }
QWidget *TFormmain::Tabcx() const { return ui->Tabcx; }
QWidget *TFormmain::tabsz() const { return ui->tabsz; }
QLabel *TFormmain::statusPanel(int index) const { return m_panels[index]; }

void TFormmain::FormCreate()
{
    // One instance at a time: ask a running one to restore its window, then end.
    m_instance = new core::SingleInstance(QStringLiteral("Tesmark"), this);
    connect(m_instance, &core::SingleInstance::restoreRequested, this, [this] {
        if (isMinimized())
            showMaximized();
        show();
        raise();
        activateWindow();
    });
    if (m_instance->anotherRunning())
        requestTerminate();
    // Dates and times read and write in the program's own formats
    // ("yyyy-MM-dd", "H:mm:ss"); the desktop's settings are left alone.
}

void TFormmain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    ui::runGuarded([this] { FormShow(); });
    emit startupFinished();
}

void TFormmain::LoadLookupData()
{
    Tdbhouse *d = dbhouse();
    setSql(d->qsr, {QStringLiteral("select * from tb_fhrxxb order by iid ")});
    d->qsr.open();
    setSql(d->qrr, {QStringLiteral("select * from tb_shrxxb order by iid ")});
    d->qrr.open();
    for (db::Query *q : {&d->qdms, &d->qdmss}) {
        setSql(*q, {QStringLiteral("select * from tb_csmcb where  bz like :bz  order by iid ")});
        q->paramByName(QStringLiteral("bz")).setAsString(QStringLiteral("%0"));
        q->open();
    }
}

void TFormmain::FormShow()
{
    Tdbhouse *d = dbhouse();
    ProgramState &st = state();
    // 1. The connection.
    d->adoacccon.close();
    d->adoacccon.setDatabase(core::databasePath(), core::databaseKey());
    try {
        d->adoacccon.open();
    } catch (const std::exception &) {
        ui::showMessage(QStringLiteral("data error"));
        requestTerminate();
    }
    // 2. The login.
    st.LoginOk = false;
    // A pending end closes the login dialog at once: it is not shown.
    if (TFormlogin *login = loginDialog(); login && !terminateRequested())
        ui::execDialog(login);
    if (!st.LoginOk)
        return;
    // 3. Status bar.
    m_panels[0]->setText(QStringLiteral("当前操作员：") + st.CurrentOperatorName);
    m_panels[1]->setText(QStringLiteral("日期：") + core::dateToStr(QDate::currentDate()));
    // 4. Settings.
    if (TGlobal *g = global())
        g->str_updy = QStringLiteral("打印快递单之后");
    // 5. Look-up data.
    LoadLookupData();
    // 6. The list's date range: the last 30 days.
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("Edit22")))
        e->setText(core::dateToStr(QDate::currentDate().addDays(-30)));
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("Edit23")))
        e->setText(core::dateToStr(QDate::currentDate()));
    // 7. Focus flags.
    ClearEntryFocusFlags();
    // 8. The general page: cleared and listed.
    if (ui->PageControl1->currentWidget() == ui->Tabst && hooks.enterGeneralPage)
        hooks.enterGeneralPage();
}

void TFormmain::PageControl1Change()
{
    LoadLookupData();
    ClearEntryFocusFlags();
    QWidget *page = ui->PageControl1->currentWidget();
    if (page == ui->Tabst && hooks.enterGeneralPage)
        hooks.enterGeneralPage();
    else if (page == ui->Tabcx && hooks.enterQueryPage)
        hooks.enterQueryPage();
    else if (page == ui->tabsz && hooks.enterSettingsPage)
        hooks.enterSettingsPage();
}

} // namespace app
