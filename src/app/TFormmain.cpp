#include "app/TFormmain.h"

#include "ui_TFormmain.h"

#include "app/BackupWindow.h"
#include "app/DataModule.h"
#include "app/Global.h"
#include "app/HelpWindow.h"
#include "app/LoginWindow.h"
#include "app/OperatorsWindow.h"
#include "app/ProgramMain.h"
#include "core/AppConfig.h"
#include "core/Convert.h"
#include "core/SingleInstance.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QWheelEvent>

namespace app {

namespace {
TFormmain *g_main = nullptr;

// The tab bar of the page control: clicks and its own keys are the
// operator's page changes.
class PageTabBar : public QTabBar {
public:
    explicit PageTabBar(TPageControl *owner) : QTabBar(owner), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        m_owner->runAsOperator([&] { QTabBar::mousePressEvent(e); });
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        m_owner->runAsOperator([&] { QTabBar::mouseReleaseEvent(e); });
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        m_owner->runAsOperator([&] { QTabBar::keyPressEvent(e); });
    }
#if QT_CONFIG(wheelevent)
    // The wheel turns no page: a page change clears the entry fields and
    // re-ticks the list, too much for a hand resting on the wheel.
    void wheelEvent(QWheelEvent *e) override { e->ignore(); }
#endif

private:
    TPageControl *m_owner;
};
} // namespace

TFormmain *Formmain() { return g_main; }

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new PageTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!m_byOperator)
            return;
        // Only the change itself: whatever the set-up does to the page is
        // the program's.
        m_byOperator = false;
        emit changedByOperator();
    });
}

void TPageControl::runAsOperator(const std::function<void()> &f)
{
    struct Restore {
        bool &flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{m_byOperator, m_byOperator};
    m_byOperator = true;
    f();
}

void TPageControl::keyPressEvent(QKeyEvent *e)
{
    // Ctrl+Tab and Ctrl+Shift+Tab that a control on the pages left to us.
    runAsOperator([&] { QTabWidget::keyPressEvent(e); });
}

TFormmain::TFormmain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFormmain)
{
    g_main = this;
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formmain"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    ui::setFrame(this, ui::Frame::Sizable);
    setWindowState(Qt::WindowMaximized);
    // Three panels of 160 pixels, the last reaching to the right edge.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("sb1_panel%1").arg(i));
        m_panels[i]->setTextFormat(Qt::PlainText);
        if (i < 2)
            m_panels[i]->setFixedWidth(160);
        else
            m_panels[i]->setMinimumWidth(160);
        ui->sb1->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);
    m_panels[2]->setText(QStringLiteral("提示：为了加快操作员录入速度，直接回车光标自动往下移动,"
                                        "在下拉文本框中输入拼音助记符或名称回车！"));

    ui::connectGuarded(ui->PageControl1, &TPageControl::changedByOperator, this,
                       &TFormmain::PageControl1Change);
    const std::pair<QAction *, void (TFormmain::*)()> commands[] = {
        {ui->s_sfxmsz, &TFormmain::s_sfxmszClick},
        {ui->N5, &TFormmain::N5Click},
        {ui->s_ktgl, &TFormmain::s_ktglClick},
        {ui->N2, &TFormmain::N2Click},
        {ui->Excel1, &TFormmain::Excel1Click},
        {ui->s_czygl, &TFormmain::s_czyglClick},
        {ui->s_csh, &TFormmain::s_cshClick},
        {ui->N9, &TFormmain::N9Click},
        {ui->N4, &TFormmain::N4Click},
        {ui->N19, &TFormmain::N19Click},
        {ui->ifmessageboxhandlembiconquestionormbyesnoidyesthen1,
         &TFormmain::ifmessageboxhandlembiconquestionormbyesnoidyesthen1Click},
    };
    for (const auto &[action, handler] : commands)
        ui::connectGuarded(action, &QAction::triggered, this, handler);
    // F1 anywhere in the program's windows.
    addAction(ui->N9);
    FormCreate();
}

TFormmain::~TFormmain()
{
    if (g_main == this)
        g_main = nullptr;
}

void TFormmain::install(Wiring wiring)
{
    m_wiring = std::move(wiring);
    if (m_wiring.installEntryPage)
        m_entryPage = m_wiring.installEntryPage(*this);
    if (m_wiring.installQueryPage)
        m_queryPage = m_wiring.installQueryPage(*this);
    if (m_wiring.installPrintPart)
        m_printPart = m_wiring.installPrintPart(*this);
}

void TFormmain::run(Wiring::Command Wiring::*command)
{
    if (const Wiring::Command &c = m_wiring.*command)
        c(*this);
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
        requestTerminate(m_instance->accessRefused());
    // Only while this program holds the database's lock: then no other
    // program of this folder is writing anything.
    if (m_instance->lock().isHeld())
        removeLeftoversOfEarlierRuns();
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
}

void TFormmain::loadLookupData()
{
    Tdbhouse *d = dbhouse();
    // The books are read when a name box first drops them down: a look-up
    // by name reads its own rows, and a leave-fill reads its one row.
    d->setSqlOnDemand(d->qsr, QStringLiteral("select * from tb_fhrxxb order by iid "));
    d->setSqlOnDemand(d->qrr, QStringLiteral("select * from tb_shrxxb order by iid "));
    for (db::Query *q : {&d->qdms, &d->qdmss}) {
        setSql(*q, {QStringLiteral("select * from tb_csmcb where  bz like :bz  order by iid ")});
        q->paramByName(QStringLiteral("bz")).setAsString(QStringLiteral("%0"));
        q->open();
    }
}

namespace {

// A file that another program holds or that cannot be written is neither
// missing nor damaged: the message says which.
QString openFailureText(const db::DbError &e)
{
    switch (e.kind()) {
    case db::DbError::Kind::Busy:
        return QStringLiteral("另一个程序正在使用数据库 %1，本程序无法打开它。"
                              "请先关闭那个程序，再启动本程序。")
            .arg(QDir::toNativeSeparators(core::databasePath()));
    case db::DbError::Kind::ReadOnly: return e.message() + QStringLiteral("。");
    default: return QStringLiteral("data error");
    }
}

} // namespace

void TFormmain::FormShow()
{
    Tdbhouse *d = dbhouse();
    ProgramState &st = state();
    // 1. The connection.
    d->adoacccon.close();
    d->adoacccon.setDatabase(core::databasePath(), core::databaseKey());
    // A start that is ending already (another program runs, or the folder
    // may not be used) has said so and does not open the database.
    if (!terminateRequested()) {
        try {
            d->adoacccon.open();
        } catch (const db::DbError &e) {
            ui::showMessage(openFailureText(e));
            requestTerminate();
        } catch (const std::exception &) {
            ui::showMessage(QStringLiteral("data error"));
            requestTerminate();
        }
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
    loadLookupData();
    // 6. The list's date range.
    run(&Wiring::resetListDates);
    // 7. Focus flags.
    clearEntryFocusFlags();
    // 8. The general page: cleared and listed.
    if (ui->PageControl1->currentWidget() == ui->Tabst)
        run(&Wiring::enterGeneralPage);
}

// Runs only when the operator changed the page through the page control.
void TFormmain::PageControl1Change()
{
    loadLookupData();
    clearEntryFocusFlags();
    QWidget *page = ui->PageControl1->currentWidget();
    if (page == ui->Tabst)
        run(&Wiring::enterGeneralPage);
    else if (page == ui->Tabcx)
        run(&Wiring::enterQueryPage);
    else if (page == ui->tabsz)
        run(&Wiring::enterSettingsPage);
}

// The two page commands only bring their page to the front.
void TFormmain::s_ktglClick() { ui->PageControl1->setCurrentWidget(ui->Tabst); }

void TFormmain::N2Click() { ui->PageControl1->setCurrentWidget(ui->Tabcx); }

void TFormmain::s_sfxmszClick() { run(&Wiring::openSenderBook); }

void TFormmain::Excel1Click() { run(&Wiring::exportGrid); }

void TFormmain::N5Click()
{
    TFormusergl users(this);
    ui::execDialog(&users);
}

void TFormmain::N9Click()
{
    // Our own viewer, so help shows on a desktop without a launcher for
    // the file. A missing file gives no message of ours.
    showHelpPage(this, helpFilePath());
}

void TFormmain::N4Click()
{
    TFormzxbz support(this);
    ui::execDialog(&support);
}

void TFormmain::N19Click() { ui::showMessage(QStringLiteral("您已经是最新版了！")); }

void TFormmain::ifmessageboxhandlembiconquestionormbyesnoidyesthen1Click() { close(); }

} // namespace app
