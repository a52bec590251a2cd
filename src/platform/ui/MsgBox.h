#pragma once
// The program's message boxes. Tests answer them through a hook instead of
// clicking real boxes.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class MsgKind { Plain, Question, Error, Custom };

struct MsgCall {
    MsgKind kind = MsgKind::Plain;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// The hook gets every box instead of the user; it returns the button
// pressed (QMessageBox::Yes, No, Ok, Cancel...).
using MsgHook = std::function<QMessageBox::StandardButton(const MsgCall &)>;
void setMsgHook(MsgHook hook);
bool hasMsgHook();

// Plain message: caption "Tesmark", no icon, one OK button, centred.
void showMessage(const QString &text, QWidget *parent = nullptr);

// Yes/No question with the question icon and the caption "询问";
// true for Yes.
bool askYesNo(const QString &text, QWidget *parent = nullptr);

// Any other box (own caption, icon and buttons).
QMessageBox::StandardButton messageBox(const QString &text, const QString &caption,
                                       QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QWidget *parent = nullptr);

// The application title, caption of plain messages and error boxes.
inline const char *appTitle() { return "Tesmark"; }

} // namespace ui
