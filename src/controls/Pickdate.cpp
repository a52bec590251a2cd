/*
 * A modal calendar dialog that opens on today's date, copies the selected year, month and day into
 * three fields, and steps by month or year from its buttons; pickDateInto runs it and writes the
 * pick into a line edit. The constructor selects today and fills the fields before any signal is
 * connected. Every button and calendar signal is connected through ui::connectGuarded, except OK,
 * which is wired straight to accept. A double-click or Enter on a day clicks OK, so both ways end
 * in accept. The show and activate events run the centring and the field refresh under
 * ui::runGuarded.
 */
#include "controls/Pickdate.h"

#include "ui_TBrDateForm.h"

#include "core/Convert.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/WindowFrame.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

TBrDateForm::TBrDateForm(QWidget *owner) : QDialog(owner), ui(new Ui::TBrDateForm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("BrDateForm"));
    ui::setFrame(this, ui::Frame::DialogNoClose);
    ui->Calendar->setSelectedDate(QDate::currentDate());
    // Called by hand because selectionChanged is not yet connected when today is selected, so
    // nothing else would fill nf, yf and rq.
    CalendarChange();

    ui::connectGuarded(ui->PrevMonthBtn, &QToolButton::clicked, this,
                       &TBrDateForm::PrevMonthBtnClick);
    ui::connectGuarded(ui->NextMonthBtn, &QToolButton::clicked, this,
                       &TBrDateForm::NextMonthBtnClick);
    ui::connectGuarded(ui->prioryear, &QToolButton::clicked, this, &TBrDateForm::prioryearClick);
    ui::connectGuarded(ui->nextyear, &QToolButton::clicked, this, &TBrDateForm::nextyearClick);
    ui::connectGuarded(ui->Calendar, &QCalendarWidget::selectionChanged, this,
                       &TBrDateForm::CalendarChange);
    // A double-click (or Enter) on a day.
    ui::connectGuarded(ui->Calendar, &QCalendarWidget::activated, this,
                       &TBrDateForm::CalendarDblClick);
    ui::connectGuarded(ui->cancelBtn, &QPushButton::clicked, this, &TBrDateForm::cancelBtnClick);
    // OK ends the dialog with Accepted, which is the only result pickDateInto acts on.
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

TBrDateForm::~TBrDateForm() = default;

QDate TBrDateForm::GetDate() const { return ui->Calendar->selectedDate(); }

void TBrDateForm::stepMonths(int months)
{
    // addMonths keeps the day, or takes the new month's last day.
    const QDate d = GetDate().addMonths(months);
    // Example: a selection on the 31st of January plus one month becomes the last day of February;
    // the page is moved as well so the shown month follows the new selection.
    ui->Calendar->setSelectedDate(d);
    ui->Calendar->setCurrentPage(d.year(), d.month());
}

void TBrDateForm::stepYears(int years)
{
    const QDate cur = GetDate();
    // The date is built from its parts rather than with addYears, so a day missing in the target
    // year is not moved: the 29th of February plus one year is invalid, the error is thrown, and
    // the selection stays where it was.
    const QDate d(cur.year() + years, cur.month(), cur.day());
    if (!d.isValid())
        throw core::AppError(QStringLiteral("'%1-%2-%3' is not a valid date")
                                 .arg(cur.year() + years)
                                 .arg(cur.month())
                                 .arg(cur.day()));
    ui->Calendar->setSelectedDate(d);
    ui->Calendar->setCurrentPage(d.year(), d.month());
}

void TBrDateForm::PrevMonthBtnClick() { stepMonths(-1); }
void TBrDateForm::NextMonthBtnClick() { stepMonths(1); }
void TBrDateForm::prioryearClick() { stepYears(-1); }
void TBrDateForm::nextyearClick() { stepYears(1); }

void TBrDateForm::CalendarChange()
{
    const QDate d = GetDate();
    ui->nf->setText(QString::number(d.year()));
    ui->yf->setText(QString::number(d.month()));
    ui->rq->setText(QString::number(d.day()));
}

// Runs on each activation of the window, so the three fields match the calendar whenever the
// dialog comes to the front.
void TBrDateForm::FormActivate() { CalendarChange(); }

void TBrDateForm::FormShow()
{
    // Centred on the screen, the focus in the calendar.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    ui->Calendar->setFocus();
}

void TBrDateForm::cancelBtnClick() { reject(); }

void TBrDateForm::CalendarDblClick() { ui->OKBtn->click(); }

void TBrDateForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only a show that the program asks for centres the dialog; a show that the window system
    // sends on its own leaves the position alone.
    if (!e->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

bool TBrDateForm::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        ui::runGuarded([this] { FormActivate(); });
    // The event is always passed on, so QDialog's own handling of activation still runs.
    return QDialog::event(e);
}

bool pickDateInto(QLineEdit *edit, QWidget *owner)
{
    // The picker lives on the stack only for this call.
    TBrDateForm picker(owner);
    if (ui::execDialog(&picker) != QDialog::Accepted)
        return false;
    // A cancelled dialog returns above, so the edit keeps its text.
    edit->setText(core::dateToStr(picker.GetDate()));
    return true;
}
