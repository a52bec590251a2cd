/*
 * A MessageLog hooks message boxes while it lives: each is recorded and answered, then unhooked.
 */
#include "ReportTestUtil.h"

namespace rt {

MessageLog::MessageLog(QMessageBox::StandardButton a) : answer(a)
{
    ui::setMsgHook([this](const ui::MsgCall &call) {
        calls.append(call);
        return answer;
    });
}

MessageLog::~MessageLog() { ui::setMsgHook(nullptr); }

} // namespace rt
