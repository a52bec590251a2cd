/*
 * Edits one row of the sender book (tb_fhrxxb) in eleven line edits. LoadCurrentSender fills them
 * from the current row of the shared qmjxx query, and spSkinButton12Click checks them and passes
 * them to WriteSender, which inserts or updates through the shared qins query. Whether a save adds
 * or modifies is read from app::state().SenderEditMode at save time, so the caller sets it before
 * the dialog is used. When modifying, LoadCurrentSender must have run first, so that the hidden
 * Edit12 holds the row's iid and m_formerName holds its name. After each save qmjxx is reopened.
 */
#include "entry/bjmjxx.h"

#include "ui_TFormbjmjxx.h"

#include "app/dbware.h"
#include "controls/HzSpell.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace entry {

// Sets qins to an insert or an update and binds every field by name. The pinyin initials of tbyhm
// are computed and stored only when adding or when the name differs from formerName. For example,
// an update that keeps the same tbyhm leaves ",tbyhmpy= :tbyhmpy" out of the statement and the
// stored initials untouched.
void WriteSender(const SenderFields &f, bool adding, qint64 iid, const QString &formerName)
{
    db::Query &qins = app::dbhouse()->qins;
    const bool initials = adding || f.tbyhm != formerName;
    if (adding) {
        app::setSql(qins,
                    {QStringLiteral("insert into tb_fhrxxb(jjr,jjrdz,dh,jbr,sjhm,yzbm,dwmc,csmc,"
                                    "strwz,tbyhm,bzsm,brqm,fhrsq,tbyhmpy)"),
                     QStringLiteral(" values(:jjr,:jjrdz,:dh,:jbr,:sjhm,:yzbm,:dwmc,:csmc,:strwz,"
                                    ":tbyhm,:bzsm,:brqm,:fhrsq,:tbyhmpy )")});
    } else {
        // The tbyhmpy assignment is added only together with the binding at the initials check, so
        // the statement's parameters and the bound ones always match.
        app::setSql(qins, {QStringLiteral("update tb_fhrxxb set jjr= :jjr,jjrdz= :jjrdz,dh= :dh,"
                                          "sjhm= :sjhm,jbr= :jbr,yzbm= :yzbm,dwmc= :dwmc,"
                                          "csmc= :csmc,strwz= :strwz,tbyhm= :tbyhm,bzsm= :bzsm,"
                                          "brqm= :brqm,fhrsq= :fhrsq")
                               + (initials ? QStringLiteral(",tbyhmpy= :tbyhmpy") : QString())
                               + QStringLiteral("  where iid= :iid ")});
    }
    const std::pair<const char *, const QString &> params[] = {
        {"jjr", f.jjr},     {"jjrdz", f.jjrdz}, {"dh", f.dh},       {"sjhm", f.sjhm},
        {"jbr", f.jbr},     {"yzbm", f.yzbm},   {"dwmc", f.dwmc},   {"csmc", f.csmc},
        {"strwz", f.strwz}, {"tbyhm", f.tbyhm}, {"bzsm", f.bzsm},   {"fhrsq", f.csmc},
        {"brqm", f.bzsm},
    };
    // Every name bound here must appear in both statements above, because paramByName looks each
    // one up in the statement just set.
    for (const auto &[name, value] : params)
        qins.paramByName(QLatin1String(name)).setAsString(value);
    if (initials)
        qins.paramByName(QStringLiteral("tbyhmpy")).setAsString(hzspell::PinyinInitials(f.tbyhm));
    // Only the update has an iid parameter.
    if (!adding)
        qins.paramByName(QStringLiteral("iid")).setAsInteger(iid);
    qins.execSQL();
}

// Falls back to the primary screen while the widget has none, and leaves the window where it is
// when neither exists. The frame geometry is used so that the caption counts in the centring.
void centreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = w->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w->move(r.topLeft());
}

TFormbjmjxx::TFormbjmjxx(QWidget *parent) : QDialog(parent), ui(new Ui::TFormbjmjxx)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formbjmjxx"));
    // No buttons in the caption: the window closes through 取消 or a saved
    // modification.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    ui::connectGuarded(ui->spSkinButton12, &QPushButton::clicked, this,
                       &TFormbjmjxx::spSkinButton12Click);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormbjmjxx::spSkinButton1Click);
    // Enter walks edit1 -> edit11; Enter in edit11 does nothing and never saves.
    for (int n = 1; n < 11; ++n)
        connect(field(n), &QLineEdit::returnPressed, field(n + 1),
                qOverload<>(&QWidget::setFocus));
}

TFormbjmjxx::~TFormbjmjxx() = default;

// n counts from 1 and must lie in 1..11; any other value indexes outside the array.
QLineEdit *TFormbjmjxx::field(int n) const
{
    QLineEdit *const all[] = {ui->edit1, ui->edit2, ui->edit3, ui->edit4,  ui->edit5, ui->edit6,
                              ui->edit7, ui->edit8, ui->edit9, ui->edit10, ui->edit11};
    return all[n - 1];
}

SenderFields TFormbjmjxx::fields() const
{
    SenderFields f;
    f.jjr = ui->edit1->text();
    f.jjrdz = ui->edit2->text();
    f.dh = ui->edit3->text();
    f.sjhm = ui->edit4->text();
    f.jbr = ui->edit5->text();
    f.yzbm = ui->edit6->text();
    f.dwmc = ui->edit7->text();
    f.csmc = ui->edit8->text();
    f.strwz = ui->edit9->text();
    f.tbyhm = ui->edit10->text();
    f.bzsm = ui->edit11->text();
    return f;
}

// Reads the current row of qmjxx. The columns are in the same order as field(1)..field(11) and as
// fields() reads them back.
void TFormbjmjxx::LoadCurrentSender()
{
    const db::Query &q = app::dbhouse()->qmjxx;
    const char *const columns[] = {"jjr",  "jjrdz", "dh",   "sjhm",  "jbr", "yzbm",
                                   "dwmc", "csmc",  "strwz", "tbyhm", "bzsm"};
    for (int n = 1; n <= 11; ++n)
        field(n)->setText(q.fieldByName(QLatin1String(columns[n - 1])).asString());
    // The iid is kept as text and parsed back with toLongLong when a modification is saved.
    ui->Edit12->setText(QString::number(q.fieldByName(QStringLiteral("iid")).asInteger()));
    // Kept so that WriteSender recomputes the initials only when the name is edited.
    m_formerName = ui->edit10->text();
}

void TFormbjmjxx::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centres only on shows the program asks for, not on ones the window system sends, such as a
    // restore.
    if (!e->spontaneous())
        centreOnScreen(this);
}

void TFormbjmjxx::keyPressEvent(QKeyEvent *e)
{
    // Escape does not close the window either; Enter is left to the fields.
    if (e->key() == Qt::Key_Escape) {
        // Accepting Escape here keeps QDialog's default handling from rejecting and closing the
        // dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormbjmjxx::spSkinButton12Click()
{
    // The checks run in field order, so focus lands on the first empty required field, and nothing
    // is written until both pass.
    if (ui->edit7->text().isEmpty()) {
        ui::showMessage(QStringLiteral("单位名称不能为空！"), this);
        ui->edit7->setFocus();
        return;
    }
    if (ui->edit10->text().isEmpty()) {
        ui::showMessage(QStringLiteral("淘宝用户名不能为空！"), this);
        ui->edit10->setFocus();
        return;
    }
    // The mode is read at save time, not when the dialog opens.
    const bool adding = app::state().SenderEditMode;
    // Edit12 is hidden and holds the iid that LoadCurrentSender wrote.
    WriteSender(fields(), adding, adding ? 0 : ui->Edit12->text().toLongLong(), m_formerName);
    ui::showMessage(adding ? QStringLiteral("数据保存成功！") : QStringLiteral("数据修改成功！"),
                    this);
    // The list shows the book as it now stands, its first sender current.
    db::Query &qmjxx = app::dbhouse()->qmjxx;
    // Closing and opening again reruns the list's query, so it includes the row just written.
    qmjxx.close();
    qmjxx.open();
    if (adding) {
        // Stays open for the next sender.
        for (int n = 1; n <= 11; ++n)
            field(n)->clear();
        ui->edit1->setFocus();
    } else {
        close();
    }
}

// Closes without writing anything.
void TFormbjmjxx::spSkinButton1Click() { close(); }

} // namespace entry
