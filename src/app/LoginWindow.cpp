#include "app/LoginWindow.h"

#include "ui_TFormlogin.h"

#include "app/DataModule.h"
#include "app/Terminate.h"
#include "core/AppConfig.h"
#include "core/Password.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace app {

namespace {

// A password an older database kept as plain text is replaced by its hash
// at its first login. One statement, so the row holds either the old value
// or the hash; a failure leaves the plain value, which still logs in and is
// replaced at a later login, and does not undo the login that succeeded.
void replacePlainPassword(qint64 iid, const QString &plain)
{
    try {
        db::Query &qins = dbhouse()->qins;
        setSql(qins, {QStringLiteral("update userb set mm= :mm where iid= :iid ")});
        qins.paramByName(QStringLiteral("mm")).setAsString(core::hashPassword(plain));
        qins.paramByName(QStringLiteral("iid")).setAsInteger(iid);
        qins.execSQL();
    } catch (const std::exception &e) {
        qWarning("Tesmark: the password of operator row %lld stays plain text: %s", iid, e.what());
    }
}

} // namespace

TFormlogin::TFormlogin(QWidget *parent) : QDialog(parent), ui(new Ui::TFormlogin)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formlogin"));
    ui::setFrame(this, ui::Frame::DialogNoClose);
    ui->ComboBox1->setCompleter(nullptr);
    ui->Label3->setText(
        QStringLiteral("提示：系统默认密码为“%1”").arg(core::defaultOperatorPassword()));
    ui->ComboBox1->installEventFilter(this);
    ui->ComboBox1->lineEdit()->installEventFilter(this);
    ui->Edit1->installEventFilter(this);
    ui::connectGuarded(ui->spSkinButton3, &QPushButton::clicked, this,
                       &TFormlogin::spSkinButton3Click);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormlogin::spSkinButton1Click);
}

TFormlogin::~TFormlogin() = default;

int TFormlogin::exec()
{
    // An end requested before the dialog shows closes it at once.
    if (terminateRequested())
        return QDialog::Rejected;
    m_done = false;
    return QDialog::exec();
}

void TFormlogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ui::runGuarded([this] { FormShow(); });
}

void TFormlogin::FormShow()
{
    db::Query &qcx = dbhouse()->qcx;
    setSql(qcx, {QStringLiteral("select * from userb order by iid ")});
    qcx.open();
    ui->ComboBox1->clear();
    ui->ComboBox1->setEditText(QString());
    for (qcx.first(); !qcx.eof(); qcx.next())
        ui->ComboBox1->addItem(qcx.fieldByName(QStringLiteral("yhbh")).asString());
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());
    qcx.close();
    ui->Edit1->clear();
    ui->ComboBox1->setFocus();
}

bool TFormlogin::Login()
{
    ProgramState &st = state();
    db::Query &qcx = dbhouse()->qcx;
    // Passwords are hashes: select the rows of the code and verify each,
    // first match in the table's order wins.
    setSql(qcx, {QStringLiteral("select * from userb where yhbh= :yhbh order by iid ")});
    qcx.paramByName(QStringLiteral("yhbh")).setAsString(ui->ComboBox1->currentText());
    qcx.open();
    const QString typed = ui->Edit1->text();
    QString name;
    bool found = false;
    qint64 plainRow = -1;
    QString plain;
    for (qcx.first(); !qcx.eof(); qcx.next()) {
        const db::Field mm = qcx.fieldByName(QStringLiteral("mm"));
        // No stored password at all equals nothing, not even an empty one.
        if (mm.isNull())
            continue;
        const QString stored = mm.asString();
        if (core::passwordMatches(typed, stored)) {
            name = qcx.fieldByName(QStringLiteral("yhxm")).asString();
            found = true;
            if (!core::isPasswordHash(stored)) {
                plainRow = qcx.fieldByName(QStringLiteral("iid")).asInteger();
                plain = stored;
            }
            break;
        }
    }
    if (!found) {
        st.LoginOk = false;
        ui::showMessage(QStringLiteral("密码不对！"), this);
        qcx.close();
        return false;
    }
    st.CurrentOperatorName = name;
    st.LoginOk = true;
    qcx.close();
    if (plainRow >= 0)
        replacePlainPassword(plainRow, plain);
    // The dialog lives for the whole run: the password does not stay in it.
    ui->Edit1->clear();
    m_done = true;
    accept();
    return true;
}

void TFormlogin::spSkinButton1Click()
{
    ProgramState &st = state();
    st.LoginOk = false;
    st.CurrentOperatorName.clear();
    m_done = true;
    QDialog::reject();
    requestTerminate();
}

// The login is the gate: leaving the dialog any other way ends the program.
void TFormlogin::reject()
{
    if (m_done) {
        QDialog::reject();
        return;
    }
    spSkinButton1Click();
}

void TFormlogin::closeEvent(QCloseEvent *e)
{
    if (!m_done) {
        e->ignore();
        spSkinButton1Click();
        return;
    }
    QDialog::closeEvent(e);
}

bool TFormlogin::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == ui->ComboBox1 || o == ui->ComboBox1->lineEdit()) {
                ui->Edit1->setFocus();
                return true;
            }
            if (o == ui->Edit1) {
                ui::runGuarded([this] { Login(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace app
