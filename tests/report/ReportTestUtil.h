#pragma once
// Helpers of the report engine's widget tests: those of the model
// (support/ReportUtil.h) and hooks that answer message boxes and dialogs.
#include "report/ReportPrint.h"
#include "support/ReportUtil.h"
#include "ui/Dialogs.h"
#include "ui/MsgBox.h"

namespace rt {

// Every message box while it lives: recorded and answered with answer.
struct MessageLog {
    explicit MessageLog(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageLog();
    QVector<ui::MsgCall> calls;
    QMessageBox::StandardButton answer;
};

// The print dialog answered by f while it lives.
struct PrintDialogAnswer {
    explicit PrintDialogAnswer(report::PrintDialogHook f)
    {
        report::setPrintDialogHook(std::move(f));
    }
    ~PrintDialogAnswer() { report::setPrintDialogHook(nullptr); }
};

// Every modal dialog answered by f while it lives.
struct DialogAnswer {
    explicit DialogAnswer(ui::DialogHook f) { ui::setDialogHook(std::move(f)); }
    ~DialogAnswer() { ui::setDialogHook(nullptr); }
};

} // namespace rt
