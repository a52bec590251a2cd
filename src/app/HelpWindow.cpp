/*
 * Opens the program's help pages in a non-modal viewer, which follows links into files of the
 * program folder itself and hands every other link to the desktop shell. It also runs the help
 * window, whose two link labels open those pages and whose button opens the driver folder.
 * showHelpPage reuses a viewer that is already a direct child of the owner, so repeated clicks
 * load into one window, and a new viewer deletes itself when closed. The labels become clickable
 * through the window's event filter.
 */
#include "app/HelpWindow.h"

#include "ui_TFormzxbz.h"

#include "core/AppConfig.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/Shell.h"
#include "ui/WindowFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

QString helpFilePath()
{
    return core::programDir() + QStringLiteral("Varndel快递单打印软件专业版.mht");
}

QString operatorPagePath() { return core::programDir() + QStringLiteral("程序说明.html"); }

QString xvidDriverDir() { return core::programDir() + QStringLiteral("vfw/bin"); }

namespace {
// A file inside the program folder (so it moves with a copied folder).
bool inProgramFolder(const QString &path)
{
    // Both sides are made absolute and cleaned, and the folder gets a trailing '/' before the
    // prefix test, so a sibling such as /opt/app2 does not count as inside /opt/app and the folder
    // itself is not a file inside it.
    const QString dir = QDir::cleanPath(QFileInfo(core::programDir()).absoluteFilePath());
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(dir + QLatin1Char('/'));
}
} // namespace

THelpViewer::THelpViewer(QWidget *parent) : QDialog(parent), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("软件操作帮助"));
    ui::setFrame(this, ui::Frame::Sizable);
    resize(860, 640);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links are ours to follow: the files of the program folder here, the
    // rest on the desktop.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { ui::runGuarded([&] { followLink(link); }); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("软件操作帮助") : title);
    });

    auto *back = new QPushButton(QStringLiteral("后退"), this);
    back->setObjectName(QStringLiteral("HelpBack"));
    auto *forward = new QPushButton(QStringLiteral("前进"), this);
    forward->setObjectName(QStringLiteral("HelpForward"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("HelpClose"));
    for (QPushButton *b : {back, forward, closeButton})
        b->setAutoDefault(false);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // The back and forward buttons start disabled and then follow whether the browser's history
    // has a page in that direction.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);
}

void THelpViewer::followLink(const QUrl &link)
{
    // Relative links are resolved against the page shown, so a link in a help page reaches its
    // sibling files; a local target inside the program folder that is not a regular file is
    // dropped without a message.
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile() && inProgramFolder(target.toLocalFile())) {
        if (QFileInfo(target.toLocalFile()).isFile())
            m_browser->setSource(target);
        return;
    }
    // The link's failure is the desktop's, never a message of ours.
    ui::openWithShell(target.toString());
}

bool showHelpPage(QWidget *owner, const QString &path)
{
    const QFileInfo file(path);
    // A missing path or a folder returns false and opens nothing; the labels here ignore that
    // result.
    if (!file.isFile())
        return false;
    // Only a direct child viewer of the owner is reused, so a second call for the same owner loads
    // into the viewer the first call made; with no owner, a new viewer is made each time.
    THelpViewer *viewer =
        owner ? owner->findChild<THelpViewer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer) {
        // Not modal: the operator may read and work at once. A viewer of a
        // modal window is its child, so that window does not block it.
        viewer = new THelpViewer(owner);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The absolute file URL becomes the viewer's source, which followLink then resolves relative
    // links against.
    viewer->browser()->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

TFormzxbz::TFormzxbz(QWidget *parent) : QDialog(parent), ui(new Ui::TFormzxbz)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formzxbz"));
    ui::setFrame(this, ui::Frame::Dialog);
    ui->Label17->installEventFilter(this);
    ui->Label10->installEventFilter(this);
    ui::connectGuarded(ui->BitBtn4, &QPushButton::clicked, this, &TFormzxbz::BitBtn4Click);
    ui::connectGuarded(ui->BitBtn3, &QPushButton::clicked, this, &TFormzxbz::BitBtn3Click);
}

TFormzxbz::~TFormzxbz() = default;

void TFormzxbz::Label17Click() { showHelpPage(this, helpFilePath()); }

void TFormzxbz::Label10Click() { showHelpPage(this, operatorPagePath()); }

void TFormzxbz::BitBtn4Click()
{
    const QString dir = xvidDriverDir();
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
        // Only a left-button release on one of the two labels opens a page, and the event still
        // goes on to QDialog, so the labels get it as before.
        if (o == ui->Label17)
            ui::runGuarded([this] { Label17Click(); });
        else if (o == ui->Label10)
            ui::runGuarded([this] { Label10Click(); });
    }
    return QDialog::eventFilter(o, e);
}

} // namespace app
