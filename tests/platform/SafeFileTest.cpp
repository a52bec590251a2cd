// Files replace their old version only when written whole: on a full disk the
// old file stays byte for byte and no temporary is left beside it.
#include "core/SafeFile.h"

#include "platform/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using testdisk::readFile;
using testdisk::writeFile;

// Keeps only the permission bits, setuid, setgid and sticky included, and drops the file-type
// bits; if stat fails the zeroed struct gives 0.
mode_t modeOf(const QString &p)
{
    struct stat s {};
    ::stat(QFile::encodeName(p).constData(), &s);
    return s.st_mode & 07777;
}

// The umask can only be read by setting it, so it is set to 0 and put back at once, before
// anything else creates a file; with umask 022 this gives 0644, the mode a plain new file gets.
mode_t usualMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The fixed seed makes every call of a given size return the same bytes on every run; the buffer
// is left uninitialized because each byte is overwritten.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// Hidden entries are listed too, so a leftover temporary is seen whatever its name, and the list
// is sorted by name so it can be compared with a fixed list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(SafeFile, WritesWholeFilesWithTheirPermissions)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.txt");
    QString error;
    ASSERT_TRUE(core::writeFileSafely(fresh, "新的\n", &error)) << error.toStdString();
    EXPECT_EQ(readFile(fresh), QByteArray("新的\n"));
    // With no permissions asked for, a new file gets 0666 less the umask.
    EXPECT_EQ(modeOf(fresh), usualMode());

    // Permissions asked for a new file, never forced on an existing one.
    const QString secret = dir.filePath("secret.ini");
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(core::writeFileSafely(secret, "k=v\n", &error, owner));
    EXPECT_EQ(modeOf(secret), mode_t(0600));
    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
    // The file exists with mode 0640, so the owner-only permissions asked for are not applied and
    // 0640 survives the rewrite.
    ASSERT_TRUE(core::writeFileSafely(fresh, "again", &error, owner));
    EXPECT_EQ(readFile(fresh), QByteArray("again"));
    EXPECT_EQ(modeOf(fresh), mode_t(0640));

    // A writer through the device.
    core::SafeFile file(dir.filePath("device.bin"));
    // Bytes written through device() and through write() go to the same pending file in order;
    // device().write reports a count, write() only success.
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.device().write("abc"), 3);
    EXPECT_TRUE(file.write("def"));
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(readFile(dir.filePath("device.bin")), QByteArray("abcdef"));
    // Only the three targets are left, so the committed writer's temporary is gone.
    EXPECT_EQ(entries(dir.path()), QStringList({"device.bin", "fresh.txt", "secret.ini"}));
}

TEST(SafeFile, NoFolderOrAFolderInTheWayIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // A path whose folder does not exist and a path that is itself a folder must both fail with a
    // message, leaving the folder as it was and creating nothing.
    for (const QString &path : {dir.filePath("missing/a.txt"), dir.filePath("folder")}) {
        QString error;
        EXPECT_FALSE(core::writeFileSafely(path, "x", &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
    EXPECT_EQ(entries(dir.path()), QStringList({"folder"}));
}

// Two ways to run out of space: nothing left, so that only the final flush
// fails (Qt 6.4 would commit the empty file), and a little left, so that a
// write fails part way.
TEST(SafeFile, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    // leave is the free space fill() keeps, size the number of bytes written, throughDevice picks
    // the unchecked writes through device().
    struct Case {
        const char *name;
        qint64 leave;
        qsizetype size;
        bool throughDevice;
    };
    // With 0 left even 100 bytes cannot land; with 16 KiB (16384) left, 300 KiB (307200) runs out
    // part way on a 256 KiB disk.
    const Case cases[] = {
        {"flush fails", 0, 100, false},
        {"write fails part way", 16 << 10, 300 << 10, false},
        {"device write fails part way", 16 << 10, 300 << 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testdisk::SmallDisk disk(256);
        SMALL_DISK_OR_SKIP(disk);
        const QString path = disk.filePath("old.txt");
        const QByteArray old = "旧的内容\r\n" + QByteArray(5000, 'o');
        ASSERT_TRUE(writeFile(path, old));
        ASSERT_TRUE(disk.fill(c.leave));

        core::SafeFile file(path);
        ASSERT_TRUE(file.open());
        const QByteArray bytes = randomBytes(c.size);
        bool written = true;
        if (c.throughDevice) {
            // A writer that does not look at what its writes return.
            for (qsizetype at = 0; at < bytes.size(); at += 1000)
                file.device().write(bytes.mid(at, 1000));
        } else {
            written = file.write(bytes);
        }
        // Either failure passes: commit runs only if write() succeeded, and with the device writer
        // written stays true, so commit itself must notice the earlier failed writes.
        EXPECT_FALSE(written && file.commit());
        EXPECT_FALSE(file.errorString().isEmpty());
        EXPECT_EQ(readFile(path), old);
        // disk.entries() leaves out the filler, so only the old file may remain.
        EXPECT_EQ(disk.entries(), QStringList({"old.txt"}));
    }
}

TEST(CopyFileSafely, CopiesInChunksAndSetsTheMode)
{
    QTemporaryDir dir;
    // Not a whole number of chunks, and more than one.
    const QByteArray bytes = randomBytes((9 << 20) + 123);
    const QString source = dir.filePath("dzxcb.mdb");
    ASSERT_TRUE(writeFile(source, bytes));
    const QString target = dir.filePath("backup.mdb");
    ASSERT_TRUE(writeFile(target, "an older copy"));
    // copyFileSafely applies the mode it is given even to an existing target, unlike
    // writeFileSafely: 0644 becomes 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    QString error;
    ASSERT_TRUE(core::copyFileSafely(source, target, &error, 0600)) << error.toStdString();
    EXPECT_TRUE(readFile(target) == bytes);
    EXPECT_EQ(modeOf(target), mode_t(0600));

    const QString empty = dir.filePath("empty");
    // An empty source still gives an empty copy with the mode asked for.
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    ASSERT_TRUE(core::copyFileSafely(empty, dir.filePath("empty.copy"), &error, 0640));
    EXPECT_EQ(readFile(dir.filePath("empty.copy")), QByteArray());
    EXPECT_EQ(modeOf(dir.filePath("empty.copy")), mode_t(0640));
    EXPECT_EQ(entries(dir.path()), QStringList({"backup.mdb", "dzxcb.mdb", "empty", "empty.copy"}));
}

TEST(CopyFileSafely, FailureLeavesTheOldTarget)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("src.mdb");
    ASSERT_TRUE(writeFile(source, randomBytes(1000)));
    QString error;
    // A missing source and a missing target folder both fail before any file appears in the
    // folder.
    EXPECT_FALSE(core::copyFileSafely(dir.filePath("none"), dir.filePath("t"), &error, 0600));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(core::copyFileSafely(source, dir.filePath("no/folder/t"), &error, 0600));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList({"src.mdb"}));

    // A copy its check refuses does not take the old target's place.
    const QString kept = dir.filePath("kept.mdb");
    ASSERT_TRUE(writeFile(kept, "old copy"));
    QByteArray seen;
    // The check gets the temporary's path and an out-pointer for the reason; returning false stops
    // the copy, and its reason becomes the error.
    const auto refuse = [&](const QString &temporary, QString *why) {
        seen = readFile(temporary);
        *why = QStringLiteral("not a database");
        return false;
    };
    EXPECT_FALSE(core::copyFileSafely(source, kept, &error, 0600, refuse));
    EXPECT_EQ(error, "not a database");
    // The temporary already holds the whole copy when the check runs.
    EXPECT_EQ(seen, readFile(source));
    EXPECT_EQ(readFile(kept), QByteArray("old copy"));
    EXPECT_EQ(entries(dir.path()), QStringList({"kept.mdb", "src.mdb"}));

    testdisk::SmallDisk disk(512);
    SMALL_DISK_OR_SKIP(disk);
    const QString target = disk.filePath("backup.mdb");
    const QByteArray old = "备份" + randomBytes(10000);
    ASSERT_TRUE(writeFile(target, old));
    // The 512 KiB disk keeps 64 KiB (65536) free, so a copy of 1 MiB (1048576) cannot fit.
    ASSERT_TRUE(disk.fill(64 << 10));
    const QString big = dir.filePath("big.mdb");
    ASSERT_TRUE(writeFile(big, randomBytes(1 << 20)));
    error.clear();
    EXPECT_FALSE(core::copyFileSafely(big, target, &error, 0600));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(disk.entries(), QStringList({"backup.mdb"}));
}

TEST(PendingFile, ReplacesTheTargetOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.pdf");
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    {
        // The temporary is created in the target's own folder, and the caller writes it by path.
        core::PendingFile pending(target);
        ASSERT_TRUE(pending.create());
        EXPECT_EQ(QFileInfo(pending.temporaryPath()).absolutePath(), dir.path());
        ASSERT_TRUE(writeFile(pending.temporaryPath(), "given up"));
    }
    // The pending file was destroyed without replaceTarget, so its temporary is removed and the
    // old target is untouched.
    EXPECT_EQ(readFile(target), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList({"out.pdf"}));

    core::PendingFile pending(target);
    ASSERT_TRUE(pending.create());
    ASSERT_TRUE(writeFile(pending.temporaryPath(), "new"));
    ASSERT_TRUE(pending.replaceTarget()) << pending.errorString().toStdString();
    EXPECT_EQ(readFile(target), QByteArray("new"));
    // The replaced target keeps the old file's mode 0640.
    EXPECT_EQ(modeOf(target), mode_t(0640));
    EXPECT_EQ(entries(dir.path()), QStringList({"out.pdf"}));
}

// Each writer's temporary carries the program's name for temporaries and is
// held while it is written: a clean-up beside it removes a stale one and
// leaves it alone, and it is gone once the writer has finished.
TEST(Temporaries, WritersHoldTheirTemporariesUntilDone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.bin");
    const QString source = dir.filePath("source.bin");
    ASSERT_TRUE(writeFile(source, "copied"));
    QStringList seen;
    const auto whileWriting = [&] {
        // The planted file matches the pattern of a real temporary, so the clean-up has to tell it
        // from the live one by whether it is held, not by its name.
        ASSERT_TRUE(writeFile(dir.filePath("out.bin.tesmark-Q7x2Lp.tmp"), "left by a crash"));
        core::removeStaleTemporaries(dir.path());
        seen = entries(dir.path());
    };
    struct Writer {
        const char *name;
        std::function<bool()> write;
    };
    const Writer writers[] = {
        {"SafeFile",
         [&] {
             core::SafeFile file(target);
             const bool written = file.open() && file.write("x");
             whileWriting();
             return written && file.commit();
         }},
        {"PendingFile",
         [&] {
             core::PendingFile pending(target);
             const bool written = pending.create() && writeFile(pending.temporaryPath(), "x");
             whileWriting();
             return written && pending.replaceTarget();
         }},
        {"copyFileSafely",
         [&] {
             // A null error pointer is passed; the check is the moment the temporary exists, so
             // whileWriting runs inside it.
             return core::copyFileSafely(source, target, nullptr, 0600,
                                         [&](const QString &, QString *) {
                                             whileWriting();
                                             return true;
                                         });
         }},
    };
    // The target's name, then ".tesmark-", six letters or digits and ".tmp".
    const QRegularExpression own("^out\\.bin\\.tesmark-[A-Za-z0-9]{6}\\.tmp$");
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        // Removing the target first means the only out.bin entry seen while writing is the
        // writer's temporary.
        QFile::remove(target);
        seen.clear();
        ASSERT_TRUE(w.write());
        // Exactly two entries: the planted stale file was removed, and the writer's own temporary
        // sorts before source.bin.
        ASSERT_EQ(seen.size(), 2) << seen.join(' ').toStdString();
        EXPECT_TRUE(own.match(seen[0]).hasMatch()) << seen[0].toStdString();
        EXPECT_NE(seen[0], "out.bin.tesmark-Q7x2Lp.tmp");
        EXPECT_EQ(seen[1], "source.bin");
        // After a writer finishes, its temporary is gone and only the target and the source
        // remain.
        EXPECT_EQ(entries(dir.path()), QStringList({"out.bin", "source.bin"}));
    }
}
