#include "ui/MsgBox.h"

#include "ui/WindowFrame.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>

namespace ui {

namespace {
MsgHook &hook()
{
    static MsgHook h;
    return h;
}

// The caption bar holds the caption in a bold face and the caption buttons.
// A box sized to its text alone cuts a caption longer than the text
// ("Te… rk"): a spacer across the box's grid keeps it wide enough.
constexpr int kCaptionBarAllowance = 150;

void fitCaption(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kCaptionBarAllowance;
    if (QScreen *screen = box.screen())
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::StandardButton run(const MsgCall &call, QWidget *parent)
{
    if (hook())
        return hook()(call);
    QMessageBox box(call.icon, call.caption, call.text, call.buttons, parent);
    // Stored and typed texts are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // A close box where the box can be left without an answer (OK, Cancel);
    // a Yes/No question has none.
    setFrame(&box, call.buttons & (QMessageBox::Ok | QMessageBox::Cancel) ? Frame::Dialog
                                                                          : Frame::DialogNoClose);
    if (call.buttons & QMessageBox::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    // Last: setting the icon or texts lays the box out anew.
    fitCaption(box);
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
    run({MsgKind::Plain, QString::fromLatin1(appTitle()), text, QMessageBox::NoIcon,
         QMessageBox::Ok},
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
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                       QWidget *parent)
{
    MsgKind kind = MsgKind::Custom;
    if (icon == QMessageBox::Critical && caption == QLatin1String(appTitle()))
        kind = MsgKind::Error;
    return run({kind, caption, text, icon, buttons}, parent);
}

} // namespace ui
