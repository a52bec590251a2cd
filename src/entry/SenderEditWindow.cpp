/*
 * Adds rows to the sender book tb_fhrxxb or rewrites one of them, as a modal window over the list
 * window. Two tables tie the window together: kColumns pairs each written column with a
 * SenderFields member, and kEdits pairs each edit with the same member. Through them, fields,
 * setFields and loadCurrentSender copy between the edits, the struct and the current qmjxx row
 * without naming each field. Saving checks two edits and hands the struct to writeSender, with the
 * mode from app::state().SenderEditMode and the iid kept in the hidden Edit12, then reopens qmjxx.
 * A modification needs loadCurrentSender to have run first, since only it sets Edit12 and
 * m_formerName.
 */
#include "entry/SenderEditWindow.h"

#include "ui_TFormbjmjxx.h"

#include "app/DataModule.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"
#include "waybill/HzSpell.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <iterator>

namespace entry {

namespace {

// The sender row's columns that the window writes, and the fields that
// hold them.
const std::pair<const char *, QString SenderFields::*> kColumns[] = {
    {"jjr", &SenderFields::jjr},     {"jjrdz", &SenderFields::jjrdz},
    {"dh", &SenderFields::dh},       {"sjhm", &SenderFields::sjhm},
    {"jbr", &SenderFields::jbr},     {"yzbm", &SenderFields::yzbm},
    {"dwmc", &SenderFields::dwmc},   {"csmc", &SenderFields::csmc},
    {"strwz", &SenderFields::strwz}, {"tbyhm", &SenderFields::tbyhm},
    {"bzsm", &SenderFields::bzsm},
};

// The window's edits and what they hold, in the order of the Enter walk.
using Form = Ui::TFormbjmjxx;
// Both tables list the same eleven members, so a row loaded through kColumns lands in the matching
// edits, and the edits save back to the same columns.
const std::pair<QLineEdit * Form::*, QString SenderFields::*> kEdits[] = {
    {&Form::edit1, &SenderFields::jjr},   {&Form::edit2, &SenderFields::jjrdz},
    {&Form::edit3, &SenderFields::dh},    {&Form::edit4, &SenderFields::sjhm},
    {&Form::edit5, &SenderFields::jbr},   {&Form::edit6, &SenderFields::yzbm},
    {&Form::edit7, &SenderFields::dwmc},  {&Form::edit8, &SenderFields::csmc},
    {&Form::edit9, &SenderFields::strwz}, {&Form::edit10, &SenderFields::tbyhm},
    {&Form::edit11, &SenderFields::bzsm},
};

} // namespace

void writeSender(const SenderFields &f, bool adding, qint64 iid, const QString &formerName)
{
    db::Query &qins = app::dbhouse()->qins;
    // The initials are computed on every insert, and on a rewrite only when the name changed. The
    // update statement and the binding of tbyhmpy below test this same flag, so the parameter is
    // bound only when the statement names it.
    const bool initials = adding || f.tbyhm != formerName;
    if (adding) {
        app::setSql(qins,
                    {QStringLiteral("insert into tb_fhrxxb(jjr,jjrdz,dh,jbr,sjhm,yzbm,dwmc,csmc,"
                                    "strwz,tbyhm,bzsm,brqm,fhrsq,tbyhmpy)"),
                     QStringLiteral(" values(:jjr,:jjrdz,:dh,:jbr,:sjhm,:yzbm,:dwmc,:csmc,:strwz,"
                                    ":tbyhm,:bzsm,:brqm,:fhrsq,:tbyhmpy )")});
    } else {
        app::setSql(qins, {QStringLiteral("update tb_fhrxxb set jjr= :jjr,jjrdz= :jjrdz,dh= :dh,"
                                          "sjhm= :sjhm,jbr= :jbr,yzbm= :yzbm,dwmc= :dwmc,"
                                          "csmc= :csmc,strwz= :strwz,tbyhm= :tbyhm,bzsm= :bzsm,"
                                          "brqm= :brqm,fhrsq= :fhrsq")
                           + (initials ? QStringLiteral(",tbyhmpy= :tbyhmpy") : QString())
                           + QStringLiteral("  where iid= :iid ")});
    }
    // Parameters are bound by name, so the insert's column list may order the columns differently
    // from this table.
    for (const auto &[column, field] : kColumns)
        qins.paramByName(QLatin1String(column)).setAsString(f.*field);
    // The city and the remark are kept twice.
    qins.paramByName(QStringLiteral("fhrsq")).setAsString(f.csmc);
    qins.paramByName(QStringLiteral("brqm")).setAsString(f.bzsm);
    if (initials)
        qins.paramByName(QStringLiteral("tbyhmpy")).setAsString(hzspell::PinyinInitials(f.tbyhm));
    // Only the update statement has :iid; the insert leaves the key to the table.
    if (!adding)
        qins.paramByName(QStringLiteral("iid")).setAsInteger(iid);
    qins.execSQL();
}

void centreOnScreen(QWidget *w)
{
    // A window not yet placed on a screen falls back to the primary screen; with no screen at all
    // it stays where it is.
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // frameGeometry includes the caption, so the whole window is centred. For example, a 400×300
    // frame on a free area of 1920×1040 at the origin gets its top-left corner at about (760,
    // 370).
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
    ui::setFrame(this, ui::Frame::DialogNoClose);

    ui::connectGuarded(ui->spSkinButton12, &QPushButton::clicked, this,
                       &TFormbjmjxx::spSkinButton12Click);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormbjmjxx::spSkinButton1Click);
    // Enter walks edit1 -> edit11; Enter in edit11 does nothing and never saves.
    for (size_t n = 0; n + 1 < std::size(kEdits); ++n)
        connect(ui.get()->*kEdits[n].first, &QLineEdit::returnPressed,
                ui.get()->*kEdits[n + 1].first, qOverload<>(&QWidget::setFocus));
}

TFormbjmjxx::~TFormbjmjxx() = default;

// Reads each edit through kEdits, so the struct always mirrors the edits as they stand.
SenderFields TFormbjmjxx::fields() const
{
    SenderFields f;
    for (const auto &[edit, field] : kEdits)
        f.*field = (ui.get()->*edit)->text();
    return f;
}

void TFormbjmjxx::setFields(const SenderFields &f)
{
    for (const auto &[edit, field] : kEdits)
        (ui.get()->*edit)->setText(f.*field);
}

// Reads the current row of qmjxx, so the caller must have the list open on a row; the modify
// button checks this first.
void TFormbjmjxx::loadCurrentSender()
{
    const db::Query &q = app::dbhouse()->qmjxx;
    SenderFields f;
    for (const auto &[column, field] : kColumns)
        f.*field = q.fieldByName(QLatin1String(column)).asString();
    setFields(f);
    ui->Edit12->setText(QString::number(q.fieldByName(QStringLiteral("iid")).asInteger()));
    // Taken from edit10, which now holds the row's tbyhm; writeSender compares it with the saved
    // name to decide whether the initials are rewritten.
    m_formerName = ui->edit10->text();
}

void TFormbjmjxx::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show made by the program re-centres the window; a show from the window system, such
    // as restoring it, leaves it where the operator put it.
    if (!e->spontaneous())
        centreOnScreen(this);
}

void TFormbjmjxx::keyPressEvent(QKeyEvent *e)
{
    // Escape does not close the window either; Enter is left to the fields.
    if (e->key() == Qt::Key_Escape) {
        // Returning before QDialog::keyPressEvent keeps the dialog's own Escape handling, which
        // would reject it, from running.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormbjmjxx::spSkinButton12Click()
{
    // The company name (edit7) is checked before the user name (edit10), and focus goes to the
    // first empty one.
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
    // The mode is read at save time from the shared state that the list window sets before it
    // opens this window.
    const bool adding = app::state().SenderEditMode;
    // Edit12 is hidden and holds the iid that loadCurrentSender wrote.
    writeSender(fields(), adding, adding ? 0 : ui->Edit12->text().toLongLong(), m_formerName);
    ui::showMessage(adding ? QStringLiteral("数据保存成功！") : QStringLiteral("数据修改成功！"),
                    this);
    // The list shows the book as it now stands, its first sender current.
    db::Query &qmjxx = app::dbhouse()->qmjxx;
    qmjxx.close();
    qmjxx.open();
    // Only adding keeps the window open; a modification closes it, because Edit12 and m_formerName
    // describe just the one loaded row.
    if (adding) {
        // Stays open for the next sender.
        for (const auto &[edit, field] : kEdits)
            (ui.get()->*edit)->clear();
        ui->edit1->setFocus();
    } else {
        close();
    }
}

void TFormbjmjxx::spSkinButton1Click() { close(); }

} // namespace entry
