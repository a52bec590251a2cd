#include "ui/MsgBox.h"

#include <QApplication>
#include <QScreen>

namespace ui {

namespace {
MsgHook &hook()
{
    static MsgHook h;
    return h;
}

QMessageBox::StandardButton run(MsgCall call, QWidget *parent)
{
    if (hook())
        return hook()(call);
    QMessageBox box(call.icon, call.caption, call.text, call.buttons, parent);
    // Stored and typed texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (call.buttons & QMessageBox::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    if (!parent) {
        box.adjustSize();
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect r = box.frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            box.move(r.topLeft());
        }
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void setMsgHook(MsgHook h) { hook() = std::move(h); }
bool hasMsgHook() { return bool(hook()); }

void showMessage(const QString &text, QWidget *parent)
{
    run({MsgKind::Plain, QString::fromLatin1(appTitle()), text, QMessageBox::NoIcon, QMessageBox::Ok},
        parent);
}

bool askYesNo(const QString &text, QWidget *parent)
{
    return run({MsgKind::Question, QStringLiteral("询问"), text, QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No},
               parent)
        == QMessageBox::Yes;
}

QMessageBox::StandardButton messageBox(const QString &text, const QString &caption,
                                       QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons, QWidget *parent)
{
    MsgKind kind = MsgKind::Custom;
    if (icon == QMessageBox::Critical && caption == QLatin1String(appTitle()))
        kind = MsgKind::Error;
    return run({kind, caption, text, icon, buttons}, parent);
}

} // namespace ui
