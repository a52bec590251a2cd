/*
 * Builds the help and support dialog and the paths it opens, each formed by appending a fixed
 * relative name to the program folder. Two labels act as links through an event filter that reacts
 * to a left-button release. The buttons open the driver folder or close the dialog. Every action
 * goes either to the desktop shell or to a message box.
 */
#include "app/zxbz.h"

#include "ui_TFormzxbz.h"

#include "core/AppConfig.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"

#include <QDir>
#include <QMouseEvent>

namespace app {

QString helpFilePath()
{
    // The main window's F1 viewer shows this same file.
    return core::programDir() + QStringLiteral("Varndel快递单打印软件专业版.mht");
}

// Two levels up from the program folder; the ".." parts are resolved by cleanPath only when the
// link is opened.
QString readmePath() { return core::programDir() + QStringLiteral("../../README.md"); }

QString xvidDriverDir() { return core::programDir() + QStringLiteral("vfw/bin"); }

TFormzxbz::TFormzxbz(QWidget *parent) : QDialog(parent), ui(new Ui::TFormzxbz)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formzxbz"));
    // A fixed dialog frame with a close box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    ui->Label17->installEventFilter(this);
    ui->Label10->installEventFilter(this);
    ui::connectGuarded(ui->BitBtn4, &QPushButton::clicked, this, &TFormzxbz::BitBtn4Click);
    ui::connectGuarded(ui->BitBtn3, &QPushButton::clicked, this, &TFormzxbz::BitBtn3Click);
}

TFormzxbz::~TFormzxbz() = default;

void TFormzxbz::OpenUrl(const QString &target) { ui::openWithShell(target); }

void TFormzxbz::Label17Click() { OpenUrl(helpFilePath()); }

void TFormzxbz::Label10Click() { OpenUrl(QDir::cleanPath(readmePath())); }

void TFormzxbz::BitBtn4Click()
{
    const QString dir = xvidDriverDir();
    // A missing folder gets a message instead of a shell call.
    if (QDir(dir).exists())
        ui::openWithShell(dir);
    else
        ui::showMessage(QStringLiteral("驱动所在的路径没有找到,请您和开发商联系！"), this);
}

void TFormzxbz::BitBtn3Click() { close(); }

bool TFormzxbz::eventFilter(QObject *o, QEvent *e)
{
    // The link labels open on a click.
    if (e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        // Only the two watched labels react; any other release passes on unchanged.
        if (o == ui->Label17)
            ui::runGuarded([this] { Label17Click(); });
        else if (o == ui->Label10)
            ui::runGuarded([this] { Label10Click(); });
    }
    return QDialog::eventFilter(o, e);
}

} // namespace app
