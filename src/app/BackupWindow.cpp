#include "app/BackupWindow.h"

#include "ui_TFormxtbf.h"

#include "app/BackupFolderDialog.h"
#include "app/DataModule.h"
#include "controls/FocusWatcher.h"
#include "core/AppConfig.h"
#include "core/FileAccess.h"
#include "core/InstanceLock.h"
#include "core/SafeFile.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QShowEvent>

#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <unistd.h>

namespace app {

namespace {

const QString kBackupName = QStringLiteral("wgmry.mdb");

void processPending() { QCoreApplication::processEvents(); }

// Makes a finished rename survive a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void reopenConnectionAndList()
{
    if (!state().BackupFromMainMenu)
        return;
    dbhouse()->adoacccon.open();
    reopenWaybillList();
}

bool g_backupRunning = false;

// The compacted database before it takes the database's place; only a
// backup writes it.
QString compactionTarget(const QString &dbPath)
{
    return QFileInfo(dbPath).absolutePath() + QStringLiteral("/tmpDB.mdb");
}

// What the engine found walking a file.
struct Verdict {
    bool ok = false;
    bool damaged = false;
    QString why;
};

// A damaged database replaces no copy: the message says so and where the
// earlier copies are.
QString damagedText(const QString &dbPath, const QString &why, const QStringList &copies)
{
    QStringList kept;
    for (const QString &copy : copies)
        if (QFileInfo::exists(copy) && !kept.contains(copy))
            kept << QDir::toNativeSeparators(copy);
    // The engine's first line is enough to tell a technician where.
    const QString detail = why.section(QLatin1Char('\n'), 0, 0).left(120);
    QString text =
        QStringLiteral("数据库 %1 已损坏，没有进行备份压缩").arg(QDir::toNativeSeparators(dbPath));
    if (!detail.isEmpty())
        text += QStringLiteral("（%1）").arg(detail);
    text += QStringLiteral("。");
    text += kept.isEmpty()
                ? QStringLiteral("没有原有的备份。")
                : QStringLiteral("原有的备份都已保留：%1。").arg(kept.join(QStringLiteral("、")));
    return text;
}

// Copies of the database are as private as the database itself.
constexpr mode_t kPrivateFile = 0600;

} // namespace

std::function<void()> &backupBeforeReplaceHook()
{
    static std::function<void()> h;
    return h;
}

bool IsFileLocked(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // Another copy of the program holds its lock for its whole run, also
    // while it does nothing with the file; any other program that has the
    // file open would lose what it writes once the file is replaced.
    if (core::InstanceLock::heldElsewhere(path) || core::openedByOtherProcess(path))
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Database engines hold record locks while they read or write.
    const bool locked = core::recordLockedElsewhere(fd);
    ::close(fd);
    return locked;
}

bool copyDatabaseFile(const QString &from, const QString &to, const QByteArray &key, QString *error,
                      const std::function<bool()> &beforeReplace)
{
    // The copy takes the old copy's place only once it is on the disk
    // whole: synced, as long as the database, and opening with the key with
    // as many pages as its size holds. A second full read of it would
    // double the time of a big backup for what the sync has told already.
    return core::copyFileSafely(from, to, error, kPrivateFile,
                                [&key, &beforeReplace](const QString &written, QString *why) {
                                    return db::Connection::checkFile(written, key, why,
                                                                     db::Connection::Check::Header)
                                           && (!beforeReplace || beforeReplace());
                                });
}

QString backupFileIn(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + kBackupName
                                             : folder + QLatin1Char('/') + kBackupName;
}

bool CompactAndCopy(const QString &dbPath, const QByteArray &key, const QString &backupFolder,
                    QWidget *parent, const std::function<bool()> &earlierStepsGood)
{
    const QString datDir = QFileInfo(dbPath).absolutePath();
    const QString compacted = compactionTarget(dbPath);
    QFile::remove(compacted);
    processPending();
    bool exported = true;
    try {
        db::Connection source;
        source.setDatabase(dbPath, key);
        source.open();
        source.exportTo(compacted);
    } catch (const std::exception &) {
        exported = false;
    }
    if (earlierStepsGood && !earlierStepsGood()) {
        QFile::remove(compacted);
        return false;
    }
    if (!exported) {
        QFile::remove(compacted);
        ui::showMessage(QStringLiteral("数据库备份失败"), parent);
        return false;
    }
    processPending();

    // The engine walks every page of the compacted file while it is being
    // copied into the backup folder. The database is replaced only by a
    // file that passed that walk, and the backup copy takes the old copy's
    // place only after the database was replaced.
    auto structure = std::async(std::launch::async, [compacted, key] {
        Verdict v;
        v.ok = db::Connection::checkFile(compacted, key, &v.why);
        return v;
    });
    bool replaceTried = false;
    bool replaced = false;
    const auto replaceDatabase = [&] {
        replaceTried = true;
        try {
            const Verdict v = structure.get();
            if (!v.ok)
                throw db::DbError(QStringLiteral("compacted file: ") + v.why);
            if (!QFile::setPermissions(compacted, QFile::ReadOwner | QFile::WriteOwner))
                throw db::DbError(QStringLiteral("compacted file: cannot make it private"));
            if (auto &hook = backupBeforeReplaceHook())
                hook();
            // The program's lock goes with the name: the new file is locked
            // before it takes the name, so that no start finds it free.
            core::InstanceLock *lock = core::InstanceLock::heldFor(dbPath);
            if (lock && !lock->lockReplacement(compacted))
                throw db::DbError(QStringLiteral("cannot lock the compacted file"));
            // One atomic step: the database is the old file until the new
            // one stands under its name.
            const bool renamed = std::rename(QFile::encodeName(compacted).constData(),
                                             QFile::encodeName(dbPath).constData())
                                 == 0;
            if (lock)
                lock->replacementDone(renamed);
            if (!renamed)
                throw db::DbError(QStringLiteral("cannot replace the database"));
            syncFolder(datDir);
            replaced = true;
        } catch (const std::exception &) {}
        return replaced;
    };
    const bool copied =
        copyDatabaseFile(compacted, backupFileIn(backupFolder), key, nullptr, replaceDatabase);
    if (!replaceTried)
        replaceDatabase(); // the copy failed before it was checked
    if (!replaced) {
        QFile::remove(compacted);
        ui::showMessage(QStringLiteral("数据库备份失败"), parent);
        return false;
    }
    processPending();
    if (!copied) {
        ui::showMessage(QStringLiteral("数据库备份没有成功！"), parent);
        return false;
    }
    return true;
}

namespace {

QString inUseText(const QString &dbPath)
{
    return QStringLiteral("其他程序可能正在使用文件 ") + dbPath
           + QStringLiteral("，请关闭后再执行！");
}

// The program's lock is on the file at the path; a file put there by
// another hand while the program ran is locked now, unless another holds it.
bool lockOnTheFileAtThePath(const QString &dbPath)
{
    core::InstanceLock *own = core::InstanceLock::heldFor(dbPath);
    if (!own || own->stillAtPath())
        return true;
    const bool locked = own->lockReplacement(dbPath);
    own->replacementDone(locked);
    return locked;
}

// Why the backup cannot start, found without closing anything: the files
// it writes are read-only, or another program has the database open.
QString refusalBeforeClosing(const QString &dbPath)
{
    QString cause = core::readOnlyCause(dbPath);
    if (cause.isEmpty()) {
        const QString tmp = core::programDir() + QStringLiteral("tmp");
        cause = core::readOnlyCause(QFileInfo::exists(tmp) ? tmp : core::programDir());
    }
    if (!cause.isEmpty())
        return QStringLiteral("无法备份压缩数据库：%1。").arg(cause);
    if (core::openedByOtherProcess(dbPath) || !lockOnTheFileAtThePath(dbPath))
        return inUseText(dbPath);
    return QString();
}

// Steps 2 to 8 of the backup, with the connection closed.
bool backupSteps(const QString &backupFolder, QWidget *parent)
{
    const QString dir = core::programDir();
    const QString dbPath = core::databasePath();
    for (const char *folder : {"backup", "tmp"}) {
        const QString path = dir + QLatin1String(folder);
        if (!QFileInfo::exists(path) && QDir().mkpath(path))
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Copies that a crash of an earlier backup left in the folders it writes.
    for (const QString &folder :
         {backupFolder, dir + QStringLiteral("tmp"), dir + QStringLiteral("dat")})
        core::removeStaleTemporaries(folder);
    if (QFileInfo::exists(dbPath)) {
        if (IsFileLocked(dbPath)) {
            ui::showMessage(inUseText(dbPath), parent);
            return false;
        }
        // The check of the database, the copy into tmp and the compaction
        // only read the database, so they run side by side; no copy takes
        // the place of an earlier one before the check found the database
        // whole, and nothing is replaced unless the copy is good.
        const QByteArray key = core::databaseKey();
        const QString tmpCopy = dir + QStringLiteral("tmp/") + kBackupName;
        const std::shared_future<Verdict> whole =
            std::async(std::launch::async, [dbPath, key] {
                Verdict v;
                v.ok = db::Connection::checkFile(dbPath, key, &v.why,
                                                 db::Connection::Check::Structure, &v.damaged);
                return v;
            }).share();
        auto copied = std::async(std::launch::async, [dbPath, tmpCopy, key, whole] {
            return copyDatabaseFile(dbPath, tmpCopy, key, nullptr,
                                    [whole] { return whole.get().ok; });
        });
        const auto copyGood = [&] {
            const bool copyOk = copied.get();
            const Verdict &v = whole.get();
            if (v.damaged) {
                ui::showMessage(damagedText(dbPath, v.why, {tmpCopy, backupFileIn(backupFolder)}),
                                parent);
                return false;
            }
            if (copyOk)
                return true;
            ui::showMessage(QStringLiteral("数据库备份没有成功！"), parent);
            return false;
        };
        if (!CompactAndCopy(dbPath, key, backupFolder, parent, copyGood))
            return false;
    }
    // Reaches the database through the data module's connection, which
    // opens itself again; a missing database fails here.
    db::Query &qup = dbhouse()->qup;
    setSql(qup, {QStringLiteral("update tb_rqb set rq= :rq ")});
    qup.paramByName(QStringLiteral("rq")) = QDate::currentDate();
    qup.execSQL();
    ui::showMessage(QStringLiteral("备份成功！"), parent);
    return true;
}

} // namespace

bool runBackup(const QString &backupFolder, QWidget *parent)
{
    // The steps let events through: a second start would work on the
    // files of the running one.
    if (g_backupRunning)
        return false;
    g_backupRunning = true;
    struct Running {
        ~Running() { g_backupRunning = false; }
    } running;

    // A refusal that needs nothing closed leaves the connection and the list
    // as they are.
    if (const QString dbPath = core::databasePath(); QFileInfo::exists(dbPath)) {
        const QString refusal = refusalBeforeClosing(dbPath);
        if (!refusal.isEmpty()) {
            ui::showMessage(refusal, parent);
            return false;
        }
    }

    // Closing is done when close() returns: nothing to wait for.
    Tdbhouse *d = dbhouse();
    d->adoacccon.close();
    for (db::Query *q : {&d->qalldd, &d->qcpxx, &d->qy})
        q->close();
    processPending();

    bool ok = false;
    try {
        ok = backupSteps(backupFolder, parent);
    } catch (...) {
        // The step's own error is the one to show.
        try {
            reopenConnectionAndList();
        } catch (const std::exception &) {}
        throw;
    }
    reopenConnectionAndList();
    return ok;
}

void removeLeftoversOfEarlierRuns()
{
    const QString dir = core::programDir();
    core::removeStaleTemporaries(dir + QStringLiteral("tmp"));
    core::removeStaleTemporaries(dir + QStringLiteral("dat"));
    QFile::remove(compactionTarget(core::databasePath()));
}

// ---- The window -------------------------------------------------------------

TFormxtbf::TFormxtbf(QWidget *owner) : QDialog(owner), ui(new Ui::TFormxtbf)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Formxtbf"));
    ui::setFrame(this, ui::Frame::DialogNoClose);
    ui->Edit1->setEnabled(false);
    ui->BitBtn4->setVisible(false);
    ui->BitBtn4->setEnabled(false);
    controls::showButtonWhileFocused(ui->Edit1, ui->BitBtn4);
    ui::connectGuarded(ui->RadioButton1, &QRadioButton::clicked, this,
                       &TFormxtbf::RadioButton1Click);
    ui::connectGuarded(ui->RadioButton2, &QRadioButton::clicked, this,
                       &TFormxtbf::RadioButton2Click);
    ui::connectGuarded(ui->BitBtn4, &QPushButton::clicked, this, &TFormxtbf::BitBtn4Click);
    ui::connectGuarded(ui->spSkinButton12, &QPushButton::clicked, this,
                       &TFormxtbf::spSkinButton12Click);
    ui::connectGuarded(ui->spSkinButton1, &QPushButton::clicked, this,
                       &TFormxtbf::spSkinButton1Click);
}

TFormxtbf::~TFormxtbf() = default;

QString TFormxtbf::defaultFolder() const { return core::programDir() + QStringLiteral("backup"); }

void TFormxtbf::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TFormxtbf::FormShow() { ui->Edit1->setText(defaultFolder()); }

void TFormxtbf::RadioButton1Click()
{
    ui->Edit1->setText(defaultFolder());
    ui->Edit1->setEnabled(false);
    ui->BitBtn4->setVisible(false);
    ui->BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click()
{
    ui->Edit1->setEnabled(true);
    ui->BitBtn4->setVisible(true);
    ui->BitBtn4->setEnabled(true);
    ui->Edit1->setFocus();
}

void TFormxtbf::BitBtn4Click()
{
    std::unique_ptr<Tqdljfm> chooser(new Tqdljfm(ui->Edit1, this));
    ui::execDialog(chooser.get());
}

void TFormxtbf::spSkinButton12Click()
{
    const QString folder = ui->RadioButton1->isChecked() ? defaultFolder() : ui->Edit1->text();
    if (runBackup(folder, this))
        accept();
}

void TFormxtbf::spSkinButton1Click() { reject(); }

} // namespace app
