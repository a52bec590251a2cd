/*
 * Installs hooks that answer message boxes and modal dialogs for as long as each object lives, and
 * records what was shown. The destructor removes the hook again.
 */
#include "support/Hooks.h"

#include <QDialog>

namespace testsupport {

MsgRecorder::MsgRecorder()
{
    ui::setMsgHook([this](const ui::MsgCall &c) {
        calls.append(c);
        // Only boxes offering Yes take an answer from the queue, and get Yes when the queue is
        // empty. All other boxes get Ok.
        if (c.buttons & QMessageBox::Yes) {
            if (answers.empty())
                return QMessageBox::Yes;
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return QMessageBox::Ok;
    });
}

MsgRecorder::~MsgRecorder() { ui::setMsgHook(nullptr); }

QStringList MsgRecorder::texts() const
{
    QStringList t;
    for (const auto &c : calls)
        t << c.text;
    return t;
}

DialogAnswers::DialogAnswers()
{
    ui::setDialogHook([this](QDialog *d) {
        seen << d->objectName();
        auto it = handlers.constFind(d->objectName());
        // A dialog with no handler for its object name is rejected.
        if (it == handlers.constEnd())
            return int(QDialog::Rejected);
        return (*it)(d);
    });
}

DialogAnswers::~DialogAnswers() { ui::setDialogHook(nullptr); }

} // namespace testsupport
