#pragma once
// TFormxtbf, the window "系统备份".
// The backup window: copies the database away, compacts it in place and
// puts a copy of the compacted file into a backup folder.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TFormxtbf;
}

namespace app {

// True when the file exists and cannot be opened for reading and writing,
// another copy of the program works on it, or another holder has it locked
// (flock or record locks).
bool IsFileLocked(const QString &path);

// Copies a database file so that the copy takes the place of an older one
// only when all of it is on the disk, is as long as the file it copies, opens
// with the key and beforeReplace, if given, returns true; the copy is private
// to its owner.
bool copyDatabaseFile(const QString &from, const QString &to, const QByteArray &key,
                      QString *error = nullptr, const std::function<bool()> &beforeReplace = {});

// The backup file inside a folder; a root folder keeps its single '/'.
QString backupFileIn(const QString &folder);

// Compacts the database into dat/tmpDB.mdb, checks the result, puts it in
// place of the database and copies it into the backup folder. Shows its
// own failure message and returns false on failure. earlierStepsGood, if
// given, is asked once the compacted file is written and before anything is
// replaced; when it returns false (it has said why), nothing is replaced.
bool CompactAndCopy(const QString &dbPath, const QByteArray &key, const QString &backupFolder,
                    QWidget *parent, const std::function<bool()> &earlierStepsGood = {});

// The whole backup in its order, into the given folder; shows its messages
// and reopens the connection and the list at the end. True on success;
// false on failure and when a backup is running already.
bool runBackup(const QString &backupFolder, QWidget *parent);

// What a crash of an earlier run left in the program folder: the program's
// own temporaries in tmp/ and dat/ and the compaction target. Only for the
// start that holds the database's lock: a running program's files are its
// own.
void removeLeftoversOfEarlierRuns();

// Lets tests break in between compaction and replacement; an error thrown
// there counts as a failure of the replacement.
std::function<void()> &backupBeforeReplaceHook();

class TFormxtbf : public QDialog {
    Q_OBJECT
public:
    explicit TFormxtbf(QWidget *owner = nullptr);
    ~TFormxtbf() override;

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn4Click();        // "...": the folder chooser
    void spSkinButton12Click(); // "备份"
    void spSkinButton1Click();  // "返回"

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString defaultFolder() const;

    std::unique_ptr<Ui::TFormxtbf> ui;
};

} // namespace app
