/*
 * Runs the initialisation window: each time the program shows it, Edit1 gets today's date, and the
 * >>> button picks another date into it. The start button asks for confirmation, then initialise
 * runs its statements on the shared query qcsh inside one transaction on the data module's
 * connection, raising the progress bar between steps. After the commit it reports success, reopens
 * the waybill list and accepts the dialog; an error thrown by any step skips the commit and
 * everything after it.
 */
#include "app/InitWindow.h"

#include "ui_TFormxtcsh.h"

#include "app/DataModule.h"
#include "controls/FocusWatcher.h"
#include "controls/Pickdate.h"
#include "core/Convert.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QDate>
#include <QShowEvent>

namespace app {

namespace {

// Runs one statement without parameters on the shared query qcsh, replacing whatever SQL that
// query held before.
void execOnQcsh(const QString &line)
{
    db::Query &q = dbhouse()->qcsh;
    setSql(q, {line});
    q.execSQL();
}

} // namespace

TFormxtcsh::TFormxtcsh(QWidget *owner) : QDialog(owner), ui(new Ui::TFormxtcsh)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formxtcsh"));
    ui::setFrame(this, ui::Frame::DialogNoClose);
    controls::showButtonWhileFocused(ui->Edit1, ui->BitBtn1);
    ui::connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &TFormxtcsh::BitBtn1Click);
    ui::connectGuarded(ui->spSkinButton12, &QPushButton::clicked, this,
                       &TFormxtcsh::spSkinButton12Click);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormxtcsh::spSkinButton1Click);
}

TFormxtcsh::~TFormxtcsh() = default;

void TFormxtcsh::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for refills the date; one the window system sends, such as a
    // restore from minimised, keeps a date already picked.
    if (!e->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TFormxtcsh::FormShow() { ui->Edit1->setText(core::dateToStr(QDate::currentDate())); }

void TFormxtcsh::BitBtn1Click()
{
    // Hides the >>> button when the picker returns or throws, because the button is meant to show
    // only while Edit1 has the focus.
    struct HideButton {
        QWidget *b;
        ~HideButton() { b->setVisible(false); }
    } hide{ui->BitBtn1};
    pickDateInto(ui->Edit1, this);
}

void TFormxtcsh::setProgress(int value)
{
    ui->pg1->setValue(value);
    // Lets the bar repaint during the long statements while keys and clicks stay queued, so no
    // second click can start another run meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormxtcsh::spSkinButton12Click()
{
    if (!ui::askYesNo(QStringLiteral("您确定要进行初始化吗？"), this))
        return;
    initialise(ui->cbb1->isChecked());
    ui::showMessage(QStringLiteral("初始化成功！"), this);
    reopenWaybillList();
    accept();
}

void TFormxtcsh::initialise(bool withWaybills)
{
    db::Query &q = dbhouse()->qcsh;
    ui->pg1->setValue(1);
    ui->pg1->setVisible(true);
    // A failed step (a date that does not convert, a database error) leaves
    // every table as it was.
    db::Connection::Transaction t(dbhouse()->adoacccon);
    // Sets qsxh to 0 in every row of tb_qsxhb; this step runs whether or not the waybill box is
    // ticked.
    setSql(q, {QStringLiteral("update  tb_qsxhb set qsxh= :qsxh ")});
    q.paramByName(QStringLiteral("qsxh")).setAsInteger(0);
    q.execSQL();
    setProgress(20);
    if (withWaybills) {
        setSql(q, {QStringLiteral("delete from  tb_ddb where sjcjrq<= :rq0  ")});
        // Edit1 is converted here, inside the transaction, so a date that does not convert stops
        // the run before anything is committed.
        q.paramByName(QStringLiteral("rq0")).setAsDateTime(core::strToDateTime(ui->Edit1->text()));
        q.execSQL();
        setProgress(30);
    }
    execOnQcsh(QStringLiteral("delete from  tb_fhrxxb  "));
    execOnQcsh(QStringLiteral("delete from  tb_shrxxb  "));
    setProgress(50);
    execOnQcsh(QStringLiteral("delete from  tb_cpmcb  "));
    setProgress(60);
    execOnQcsh(QStringLiteral("delete from  tb_ddexcelb  "));
    setProgress(60);
    // Nothing before this line is stored; the bar is hidden only after a commit, so a failed run
    // leaves it showing.
    t.commit();
    setProgress(100);
    ui->pg1->setVisible(false);
}

void TFormxtcsh::spSkinButton1Click() { reject(); }

} // namespace app
