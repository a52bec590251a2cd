#pragma once
// Tqdljfm, the window "确定路径".
// The folder chooser of the backup: mounted file systems in place of
// drives, the folders of the current folder, and its database files.
#include <QDialog>
#include <QString>

#include <memory>

class QFileSystemModel;
class QLineEdit;
class QModelIndex;
class QStorageInfo;

namespace Ui {
class Tqdljfm;
}

namespace app {

// Why a file system cannot take a backup, as the chooser tells it; empty
// when it can. A read-only optical file system and any other read-only
// medium get their own texts.
QString driveRefusal(bool ready, bool readOnly, const QString &fileSystemType);

class Tqdljfm : public QDialog {
    Q_OBJECT
public:
    // The chosen folder is written into target.
    explicit Tqdljfm(QLineEdit *target, QWidget *owner = nullptr);
    ~Tqdljfm() override;

    // The folder the folder list shows.
    QString currentFolder() const { return m_folder; }
    // Shows a folder in the lists (a double-click in the folder list).
    void openFolder(const QString &path);

    void DriveComboBox1Change();
    void BitBtn1Click(); // "新建文件夹"
    void BitBtn2Click(); // "确定&Y"

private:
    void fillDrives();
    void selectDriveOf(const QString &path);
    void switchToProgramDrive();
    void DirectoryListBox1DblClick(const QModelIndex &index);

    std::unique_ptr<Ui::Tqdljfm> ui;
    QLineEdit *m_target;
    QFileSystemModel *m_dirs;
    QFileSystemModel *m_files;
    QString m_folder;
};

} // namespace app
