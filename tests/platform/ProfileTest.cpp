// The ini file keeps the Windows profile-file rules.
#include "core/AppConfig.h"
#include "core/AppError.h"
#include "core/Gbk.h"
#include "core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SmallDisk.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString &p, const QByteArray &b)
{
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

} // namespace

TEST(ProfileFile, ReadsCaseBlindTrimmedAndUnquoted)
{
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/a.ini";
    writeAll(p, core::toGbk("; note\r\n[JUDGE]\r\nSTR_ZDKD = 顺丰 \r\nq=\"  x \"\r\nr='y'\r\n"
                            "half=\"z\r\n[Other]\r\nk=v\r\n"));
    core::ProfileFile ini(p);
    EXPECT_EQ(ini.readString("judge", "str_zdkd", "d"), "顺丰");
    EXPECT_EQ(ini.readString("Judge", "q", "d"), "  x ");
    EXPECT_EQ(ini.readString("judge", "r", "d"), "y");
    EXPECT_EQ(ini.readString("judge", "half", "d"), "\"z");
    EXPECT_EQ(ini.readString("judge", "k", "d"), "d"); // k lives in another section
    EXPECT_EQ(ini.readString("none", "k", "d"), "d");
    // Long values are cut to 2047 bytes.
    writeAll(p, "[s]\nlong=" + QByteArray(3000, 'a') + "\n");
    ini.load();
    EXPECT_EQ(ini.readString("s", "long", "").size(), 2047);
}

TEST(ProfileFile, WritesInPlaceAndKeepsOtherLines)
{
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/a.ini";
    writeAll(p, "[Other]\r\nk=v\r\n; comment\r\n[judge]\r\nSTR_JC=5\r\n\r\n[Last]\r\nz=1\r\n");
    core::ProfileFile ini(p);
    ini.writeString("Judge", "str_jc", "7");
    ini.writeString("Judge", "str_exepath", "");
    ini.writeString("New", "a", "中文");
    ini.save();
    const QByteArray out = readAll(p);
    EXPECT_EQ(out,
              core::toGbk("[Other]\r\nk=v\r\n; comment\r\n[judge]\r\nstr_jc=7\r\nstr_exepath=\r\n"
                          "\r\n[Last]\r\nz=1\r\n\r\n[New]\r\na=中文\r\n"));
}

TEST(ProfileFile, FailedWriteIsReportedAndLeavesTheFile)
{
    QTemporaryDir tmp;
    // A directory where the file should be: not writable even for root.
    const QString p = tmp.path() + "/dir.ini";
    QDir().mkdir(p);
    core::ProfileFile ini(p);
    ini.writeString("Judge", "k", "v");
    try {
        ini.save();
        FAIL() << "no error";
    } catch (const core::AppError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + p);
    }
    EXPECT_TRUE(QFileInfo(p).isDir());
}

TEST(ProfileFile, IniPathDropsOnlyAnExeExtension)
{
    EXPECT_EQ(core::iniPathFor("/opt/t/tesmark"), "/opt/t/tesmark.ini");
    EXPECT_EQ(core::iniPathFor("/opt/t/快递单打印.exe"), "/opt/t/快递单打印.ini");
    EXPECT_EQ(core::iniPathFor("/opt/t/prog.bin"), "/opt/t/prog.bin.ini");
}

namespace {

// The eleven keys of the program's own section, in the order they are written.
const char *const kJudgeKeys[] = {"str_dcwl", "str_dcdp",    "str_updy", "str_jc",
                                  "str_cjys", "cbdpxz",      "str_mykd", "str_myfhd",
                                  "str_dylx", "str_exepath", "str_zdkd"};

// The start-up's load and the end's save: every key read, str_updy changed,
// all eleven written back.
void saveSettings(core::ProfileFile &ini)
{
    for (const char *key : kJudgeKeys) {
        const QString name = QString::fromLatin1(key);
        const QString value = name == "str_updy" ? QStringLiteral("打印快递单之后")
                                                 : ini.readString("judge", name, "缺省");
        ini.writeString("Judge", name, value);
    }
    ini.save();
}

// A hand-kept file: the database key, a carried value with a byte that is
// not GBK, quotes, mixed line ends and no line end at the very end.
QByteArray handKeptIni()
{
    return core::toGbk("[Database]\r\nPassword=s3cret\r\n\n[Judge]\r\n") + "str_dcwl=\xff\xfe"
           + core::toGbk("申通09\r\nstr_updy=打印发货单之后\nstr_myfhd = \"A4 简明\" \r\n"
                         "str_zdkd=顺丰\n; note\r\n[Other]\nk=v");
}

} // namespace

TEST(ProfileFile, SaveKeepsEveryByteItDoesNotChange)
{
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/tesmark.ini";
    const QByteArray before = handKeptIni();
    writeAll(p, before);
    core::ProfileFile ini(p);
    saveSettings(ini);
    QByteArray expected = before;
    expected.replace(core::toGbk("str_updy=打印发货单之后\n"),
                     core::toGbk("str_updy=打印快递单之后\n"));
    // The keys the file lacked follow the section's last line, with its line end.
    expected.replace("; note\r\n", core::toGbk("; note\r\nstr_dcdp=缺省\r\nstr_jc=缺省\r\n"
                                               "str_cjys=缺省\r\ncbdpxz=缺省\r\nstr_mykd=缺省\r\n"
                                               "str_dylx=缺省\r\nstr_exepath=缺省\r\n"));
    EXPECT_EQ(readAll(p), expected);
    // Saved again unchanged, not a byte moves.
    core::ProfileFile again(p);
    saveSettings(again);
    EXPECT_EQ(readAll(p), expected);
}

TEST(ProfileFile, FullDiskKeepsTheOldFileByteForByte)
{
    testdisk::SmallDisk disk(256);
    SMALL_DISK_OR_SKIP(disk);
    const QString p = disk.filePath("tesmark.ini");
    const QByteArray before = handKeptIni();
    writeAll(p, before);
    core::ProfileFile ini(p);
    ASSERT_TRUE(disk.fill(0));
    try {
        saveSettings(ini);
        FAIL() << "no error";
    } catch (const core::AppError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + p);
    }
    EXPECT_EQ(readAll(p), before);
    EXPECT_EQ(disk.entries(), QStringList({"tesmark.ini"}));
}

TEST(ProfileFile, NewFileIsTheOwnersAloneAnOldOneKeepsItsMode)
{
    QTemporaryDir tmp;
    const auto mode = [](const QString &p) {
        struct stat s {};
        ::stat(QFile::encodeName(p).constData(), &s);
        return s.st_mode & 07777;
    };
    const QString fresh = tmp.path() + "/new.ini";
    core::ProfileFile ini(fresh);
    saveSettings(ini);
    EXPECT_EQ(mode(fresh), 0600u);

    const QString old = tmp.path() + "/old.ini";
    writeAll(old, "[Judge]\nstr_jc=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0644), 0);
    core::ProfileFile kept(old);
    saveSettings(kept);
    EXPECT_EQ(mode(old), 0644u);
}

// The file's own mode decides: without a write bit it is read-only for every
// user, root included, and stays as it was; a file that is written keeps its
// mode, and a new one is the owner's alone.
TEST(ProfileFile, ReadOnlyMarkHoldsForEveryUserAndTheModeIsKept)
{
    struct Case {
        const char *name;
        int mode; // -1: no file yet
        bool written;
        mode_t modeAfter;
        bool rootOnly; // others may not write a file whose owner bits deny it
    };
    // clang-format off
    const Case cases[] = {
        {"read-only",                 0444, false, 0444, false},
        {"group may read",            0640, true,  0640, false},
        {"owner reads, group writes", 0460, true,  0460, true},
        {"missing",                   -1,   true,  0600, false},
    };
    // clang-format on
    const auto stated = [](const QString &p) {
        struct stat s {};
        ::stat(QFile::encodeName(p).constData(), &s);
        return s;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        QTemporaryDir tmp;
        const QString p = tmp.path() + "/tesmark.ini";
        const QByteArray before = c.mode < 0 ? QByteArray() : handKeptIni();
        if (c.mode >= 0) {
            writeAll(p, before);
            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode_t(c.mode)), 0);
        }
        const ino_t inode = stated(p).st_ino;
        core::ProfileFile ini(p);
        QString error;
        try {
            saveSettings(ini);
        } catch (const core::AppError &e) {
            error = e.message();
        }
        EXPECT_EQ(stated(p).st_mode & 07777, c.modeAfter);
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"tesmark.ini"}));
        if (!c.written) {
            EXPECT_EQ(error, "Unable to write to " + p);
            EXPECT_EQ(readAll(p), before);
            EXPECT_EQ(stated(p).st_ino, inode);
            continue;
        }
        EXPECT_EQ(error, "");
        core::ProfileFile after(p);
        EXPECT_EQ(after.readString("judge", "str_updy", ""), "打印快递单之后");
        EXPECT_EQ(after.readString("judge", "str_zdkd", ""), c.mode < 0 ? "缺省" : "顺丰");
    }
}
