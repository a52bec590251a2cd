#pragma once
// TFormbjmjxx, the window "卖出店铺(发货信息编辑)".
// The sender edit window: adds senders to the sender book tb_fhrxxb, or
// rewrites the one chosen in the list window, as app::state().SenderEditMode
// says (true: adding).
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TFormbjmjxx;
}

namespace entry {

// The columns of a sender row that the edit window writes.
struct SenderFields {
    QString jjr, jjrdz, dh, sjhm, jbr, yzbm, dwmc, csmc, strwz, tbyhm, bzsm;
};

// Inserts a sender row, or (adding false) rewrites the row iid. The city is
// written also into fhrsq and the remark into brqm. The name's pinyin
// initials go into tbyhmpy on an insert, and on a rewrite whose name differs
// from formerName (the name the row had), so that the look-ups find the
// sender by them; a rewrite that keeps the name keeps the row's initials.
// Database errors are not caught.
void writeSender(const SenderFields &f, bool adding, qint64 iid,
                 const QString &formerName = QString());

// Moves a window to the middle of its screen's free area.
void centreOnScreen(QWidget *w);

class TFormbjmjxx : public QDialog {
    Q_OBJECT
public:
    explicit TFormbjmjxx(QWidget *parent = nullptr);
    ~TFormbjmjxx() override;

    // Fills the fields from the current row of qmjxx, for a modification.
    void loadCurrentSender();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // Handlers.
    void spSkinButton12Click(); // 保存
    void spSkinButton1Click();  // 取消

    SenderFields fields() const;
    void setFields(const SenderFields &f);

    std::unique_ptr<Ui::TFormbjmjxx> ui;
    QString m_formerName; // the loaded sender's name
};

} // namespace entry
