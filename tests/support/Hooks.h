#pragma once
#include "support/TestApp.h"
// Answers for message boxes and modal dialogs, in place of a user.
#include "ui/Dialogs.h"
#include "ui/MsgBox.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <deque>
#include <functional>

namespace testsupport {

// Records every message box; questions are answered from a queue (Yes
// when it is empty).
class MsgRecorder {
public:
    MsgRecorder();
    ~MsgRecorder();

    QList<ui::MsgCall> calls;
    std::deque<QMessageBox::StandardButton> answers;

    QStringList texts() const;
    QString lastText() const { return calls.isEmpty() ? QString() : calls.last().text; }
    void clear() { calls.clear(); }
};

// Answers modal dialogs by their object name. A handler gets the shown
// dialog and returns its result code (or -1 to take what the dialog set).
class DialogAnswers {
public:
    DialogAnswers();
    ~DialogAnswers();

    QMap<QString, std::function<int(QDialog *)>> handlers;
    QStringList seen; // object names, in order
};

} // namespace testsupport
