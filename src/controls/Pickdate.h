#pragma once
// The date picker behind every ">>>" date button: a modal calendar that
// always opens on today's date.
#include <QDate>
#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TBrDateForm;
}

class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget *owner);
    ~TBrDateForm() override;

    // The calendar's current date.
    QDate GetDate() const;

    // Handlers.
    void PrevMonthBtnClick();
    void NextMonthBtnClick();
    void prioryearClick();
    void nextyearClick();
    void CalendarChange();
    void FormActivate();
    void FormShow();
    void cancelBtnClick();
    void CalendarDblClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void stepMonths(int months);
    // Throws core::AppError when the day does not exist in that year.
    void stepYears(int years);

    std::unique_ptr<Ui::TBrDateForm> ui;
};

// The one routine of every ">>>" button: opens the picker with the owner
// and, on OK, writes the picked date ("yyyy-MM-dd") into the edit. Returns
// false when cancelled (the edit is left alone). The caller hides its
// button and moves the focus itself.
bool pickDateInto(QLineEdit *edit, QWidget *owner);
