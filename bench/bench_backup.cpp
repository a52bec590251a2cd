// The backup with compaction on a generated database: the menu item
// "数据备份压缩" with its window's "备份" clicked through the dialog hook (copy
// to tmp, compaction into dat/tmpDB.mdb, the check, the replacement, the
// copy into backup, the date written, the connection and the list opened
// again), beside the chain done bare in the same folders layout:
// - bare: copy (synced), sqlcipher_export into a new file, rename, copy
//   (synced), as the program has to keep the same durability;
// - cli: cp, the sqlcipher tool's sqlcipher_export, mv, cp, as a shell runs
//   them (nothing synced).
#include "BenchSupport.h"

#include "support/Hooks.h"

#include "app/TFormmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace benchsupport;

namespace {

// A folder laid out as the program's: dat/dzxcb.mdb, tmp/, backup/.
struct ChainFolder {
    QString dir;
    QString db() const { return dir + QStringLiteral("dat/dzxcb.mdb"); }
    QString compacted() const { return dir + QStringLiteral("dat/tmpDB.mdb"); }
    QString before() const { return dir + QStringLiteral("tmp/wgmry.mdb"); }
    QString backup() const { return dir + QStringLiteral("backup/wgmry.mdb"); }
};

struct Fixture {
    BenchProgram prog;
    ChainFolder chain;
    QStringList pragmas;

    explicit Fixture(int size) : prog(generatedDatabase({size}))
    {
        prog.start();
        pragmas = connectionPragmas(prog.connection());
        // The chains work on a copy of their own, never on the program's file.
        chain.dir = prog.folder() + QStringLiteral("chain/");
        for (const char *sub : {"dat", "tmp", "backup"})
            QDir().mkpath(chain.dir + QLatin1String(sub));
        if (!QFile::copy(prog.databasePath(), chain.db()))
            throw std::runtime_error("cannot copy the database");
    }

    void backUp()
    {
        // The window's "备份", clicked as it shows.
        testsupport::DialogAnswers answers;
        answers.handlers[QStringLiteral("Formxtbf")] = [](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("spSkinButton12"))->click();
            return -1;
        };
        prog.mainWindow()->findChild<QAction *>(QStringLiteral("s_czygl"))->trigger();
        QCoreApplication::processEvents();
        prog.checkMessages({QStringLiteral("备份成功！")});
    }
};

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    check(fd >= 0, "cannot open for sync");
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    check(ok, "fsync failed");
}

// A whole-file copy in the kernel, synced.
void copySynced(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    check(in >= 0, "cannot open the source");
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        ::close(in);
        throw std::runtime_error("cannot open the target");
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    ok = ::close(out) == 0 && ok;
    check(ok, "copy failed");
}

void backupProgram(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    timeRounds(state, [&] { f.backUp(); });
    state.counters["file_MB"] = double(QFileInfo(f.prog.databasePath()).size()) / 1e6;
}

void backupBare(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    const ChainFolder &c = f.chain;
    timeRounds(state, [&] {
        copySynced(c.db(), c.before());
        QFile::remove(c.compacted());
        {
            // Attaching creates the new file; an attached file takes the
            // main one's open flags. The export's commit syncs it.
            const BareConnection conn(c.db(), f.pragmas, SQLITE_OPEN_CREATE);
            const QByteArray attach = "ATTACH DATABASE '" + c.compacted().toUtf8()
                                      + "' AS compacted KEY '" + databaseKey() + "'";
            bareExec(conn.handle(), attach.constData());
            bareExec(conn.handle(), "SELECT sqlcipher_export('compacted')");
            bareExec(conn.handle(), "DETACH DATABASE compacted");
        }
        check(std::rename(QFile::encodeName(c.compacted()).constData(),
                          QFile::encodeName(c.db()).constData())
                  == 0,
              "rename failed");
        syncFolder(c.dir + QStringLiteral("dat"));
        copySynced(c.db(), c.backup());
    });
    state.counters["file_MB"] = double(QFileInfo(c.db()).size()) / 1e6;
}

QString shellQuoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void backupCli(benchmark::State &state, int size)
{
    Fixture &f = fixtureFor<Fixture>(size);
    if (!haveSqlcipherCli()) {
        skip(state, QStringLiteral("no sqlcipher command (apt-get install sqlcipher)"));
        return;
    }
    const ChainFolder &c = f.chain;
    const QString key = QString::fromLatin1(databaseKey());
    const QString export_ =
        QStringLiteral("PRAGMA key='%1';\\nATTACH DATABASE '%2' AS compacted KEY '%1';\\n"
                       "SELECT sqlcipher_export('compacted');\\nDETACH DATABASE compacted;\\n")
            .arg(key, c.compacted());
    const QString script =
        QStringLiteral("set -e; cp %1 %2; rm -f %3; printf %4 | sqlcipher -batch -bail %1 "
                       ">/dev/null; mv %3 %1; cp %1 %5")
            .arg(shellQuoted(c.db()), shellQuoted(c.before()), shellQuoted(c.compacted()),
                 shellQuoted(export_), shellQuoted(c.backup()));
    double peak = 0;
    if (const ChildRun warm = runChild(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        !warm.ok) {
        skip(state, warm.error);
        return;
    }
    for (auto _ : state) {
        const ChildRun r = runChild(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        if (!r.ok) {
            skip(state, r.error);
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.maxResidentMB);
    }
    state.counters["peak_MB"] = peak;
    state.counters["grow_MB"] = peak;
    state.counters["file_MB"] = double(QFileInfo(c.db()).size()) / 1e6;
}

void registerAll()
{
    for (int n : waybillSizes()) {
        add("Backup", "program", n, backupProgram);
        add("Backup", "bare", n, backupBare);
        add("Backup", "cli", n, backupCli);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    return benchMain(argc, argv);
}
