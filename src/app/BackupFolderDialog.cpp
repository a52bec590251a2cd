/*
 * A folder chooser: the drive box, the folder list and the list of *.mdb files all follow one
 * current folder, which only openFolder sets and which a static keeps between uses of the dialog.
 * Choosing a drive checks its volume through driveRefusal; a refused drive sends the lists back to
 * the program's folder and shows the reason. Double-clicking a folder opens it, BitBtn1 makes a
 * subfolder there, and BitBtn2 writes the current folder into the target line edit and accepts,
 * unless that folder is the program's "dat" folder.
 */
#include "app/BackupFolderDialog.h"

#include "ui_Tqdljfm.h"

#include "core/AppConfig.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QStorageInfo>

#include <algorithm>

namespace app {

namespace {

const QString kCaption = QStringLiteral("Quorven软件提示");

// The chooser keeps its place between uses, as a current folder would.
QString &lastFolder()
{
    // Set once, to the process's current directory; the constructor falls back to programDir when
    // this is no longer a folder.
    static QString f = QDir::currentPath();
    return f;
}

} // namespace

// Returns the message to show, or empty text when the drive may be used. A ready, writable drive
// passes whatever its type. A read-only "UDF" volume is lowercased to "udf" and gets the disc
// message, while any other read-only type gets the floppy message.
QString driveRefusal(bool ready, bool readOnly, const QString &fileSystemType)
{
    if (!ready)
        return QStringLiteral("驱动器内没有磁盘!");
    if (!readOnly)
        return QString();
    const QString type = fileSystemType.toLower();
    if (type == QLatin1String("iso9660") || type == QLatin1String("udf"))
        return QStringLiteral("光盘是只读的存储器，不能保存!");
    return QStringLiteral("软盘不可写，请检查软盘是否写保护!");
}

Tqdljfm::Tqdljfm(QLineEdit *target, QWidget *owner)
    : QDialog(owner), ui(new Ui::Tqdljfm), m_target(target), m_dirs(new QFileSystemModel(this)),
      m_files(new QFileSystemModel(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("qdljfm"));
    ui::setFrame(this, ui::Frame::DialogMinimize);

    // ".." leads up, as the folder list of a drive does.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDot);
    ui->DirectoryListBox1->setModel(m_dirs);
    m_files->setFilter(QDir::Files);
    m_files->setNameFilters({QStringLiteral("*.mdb")});
    // With false, files that don't match *.mdb are hidden rather than shown greyed out.
    m_files->setNameFilterDisables(false);
    ui->FileListBox1->setModel(m_files);

    // Must come before openFolder, whose selectDriveOf looks the folder's drive up among these
    // entries.
    fillDrives();
    const QString start = lastFolder();
    openFolder(QFileInfo(start).isDir() ? start : core::programDir());

    connect(ui->DirectoryListBox1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) {
                ui::runGuarded([&] { DirectoryListBox1DblClick(index); });
            });
    ui::connectGuarded(ui->DriveComboBox1, &QComboBox::activated, this,
                       &Tqdljfm::DriveComboBox1Change);
    ui::connectGuarded(ui->BitBtn1, &QPushButton::clicked, this, &Tqdljfm::BitBtn1Click);
    ui::connectGuarded(ui->BitBtn2, &QPushButton::clicked, this, &Tqdljfm::BitBtn2Click);
}

Tqdljfm::~Tqdljfm() = default;

void Tqdljfm::fillDrives()
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo &a, const QStorageInfo &b) {
        return a.rootPath() < b.rootPath();
    });
    ui->DriveComboBox1->clear();
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid())
            continue;
        const QString label =
            v.name().isEmpty() ? v.rootPath()
                               : v.rootPath() + QStringLiteral(" [") + v.name() + QLatin1Char(']');
        ui->DriveComboBox1->addItem(label, v.rootPath());
    }
}

void Tqdljfm::selectDriveOf(const QString &path)
{
    // The item data holds each volume's root path, so the folder's mount root finds its entry;
    // with no match the box keeps its current selection.
    const int i = ui->DriveComboBox1->findData(QStorageInfo(path).rootPath());
    if (i >= 0)
        ui->DriveComboBox1->setCurrentIndex(i);
}

void Tqdljfm::switchToProgramDrive() { openFolder(core::programDir()); }

void Tqdljfm::openFolder(const QString &path)
{
    // Cleaning turns "/a/b/../c/" into "/a/c", so m_folder compares equal to the cleaned "dat"
    // path in BitBtn2Click.
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // A folder that is gone or cannot be read leaves the lists as they are.
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return;
    m_folder = folder;
    lastFolder() = folder;
    ui->DirLabel->setText(folder);
    ui->DirectoryListBox1->setRootIndex(m_dirs->setRootPath(folder));
    ui->FileListBox1->setRootIndex(m_files->setRootPath(folder));
    selectDriveOf(folder);
}

void Tqdljfm::DirectoryListBox1DblClick(const QModelIndex &index)
{
    if (index.isValid())
        openFolder(m_dirs->filePath(index));
}

void Tqdljfm::DriveComboBox1Change()
{
    const QString root = ui->DriveComboBox1->currentData().toString();
    QStorageInfo volume(root);
    // Re-reads the volume's state, so a medium removed since fillDrives shows as not ready.
    volume.refresh();
    const QString refusal = driveRefusal(volume.isValid() && volume.isReady(), volume.isReadOnly(),
                                         QString::fromLatin1(volume.fileSystemType()));
    if (!refusal.isEmpty()) {
        // Back to the file system the program lives on.
        switchToProgramDrive();
        ui::messageBox(refusal, kCaption, QMessageBox::Critical, QMessageBox::Ok, this);
        return;
    }
    openFolder(root);
}

void Tqdljfm::BitBtn1Click()
{
    bool ok = false;
    const QString name = ui::getText(this, QStringLiteral("新建文件夹"),
                                     QStringLiteral("新文件夹名称："), QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    // One new folder inside the current one, nothing elsewhere.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return;
    // A failing mkdir, for example on an existing name, is silent; the model shows a new folder by
    // itself.
    QDir(m_folder).mkdir(name);
}

void Tqdljfm::BitBtn2Click()
{
    // Paths are clean: no trailing separator but on the root "/".
    const QString chosen = m_folder;
    if (chosen == QDir::cleanPath(core::programDir() + QStringLiteral("dat"))) {
        ui::messageBox(QStringLiteral("不能和系统在用的数据库路径相同，请重新选择!"),
                       QStringLiteral("提示"), QMessageBox::Information, QMessageBox::Ok, this);
        return;
    }
    // Without a target the dialog still accepts, and the choice stays readable only through the
    // shared last folder.
    if (m_target)
        m_target->setText(chosen);
    accept();
}

} // namespace app
