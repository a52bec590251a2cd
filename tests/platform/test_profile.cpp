// The ini file keeps the Windows profile-file rules.
#include "core/AppConfig.h"
#include "core/Gbk.h"
#include "core/ProfileFile.h"
#include "ui/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

// Returns the file's raw bytes, so comparisons cover the exact encoding and line endings.
QByteArray readAll(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Writes raw bytes, letting each test build a GBK file with CRLF or bare LF endings.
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
    // The file is GBK-encoded; readString must return the decoded text.
    writeAll(p, core::toGbk("; note\r\n[JUDGE]\r\nSTR_ZDKD = 顺丰 \r\nq=\"  x \"\r\nr='y'\r\n"
                            "half=\"z\r\n[Other]\r\nk=v\r\n"));
    core::ProfileFile ini(p);
    EXPECT_EQ(ini.readString("judge", "str_zdkd", "d"), "顺丰");
    // Matching quotes are stripped and the spaces inside them kept, while unquoted values are
    // trimmed; a lone opening quote stays part of the value.
    EXPECT_EQ(ini.readString("Judge", "q", "d"), "  x ");
    EXPECT_EQ(ini.readString("judge", "r", "d"), "y");
    EXPECT_EQ(ini.readString("judge", "half", "d"), "\"z");
    EXPECT_EQ(ini.readString("judge", "k", "d"), "d"); // k lives in another section
    EXPECT_EQ(ini.readString("none", "k", "d"), "d");
    // Long values are cut to 2047 bytes.
    writeAll(p, "[s]\nlong=" + QByteArray(3000, 'a') + "\n");
    // load rereads the file; without it the object would still answer from the earlier content.
    ini.load();
    EXPECT_EQ(ini.readString("s", "long", "").size(), 2047);
}

TEST(ProfileFile, WritesInPlaceAndKeepsOtherLines)
{
    QTemporaryDir tmp;
    const QString p = tmp.path() + "/a.ini";
    writeAll(p, "[Other]\r\nk=v\r\n; comment\r\n[judge]\r\nSTR_JC=5\r\n\r\n[Last]\r\nz=1\r\n");
    core::ProfileFile ini(p);
    // The key is written in the case it is given and lands in the existing "[judge]" section,
    // whatever the section name's case. A new key follows the section's last key, before its blank
    // line, and a new section is appended after a blank line.
    ini.writeString("Judge", "str_jc", "7");
    ini.writeString("Judge", "str_exepath", "");
    ini.writeString("New", "a", "中文");
    ini.save();
    const QByteArray out = readAll(p);
    EXPECT_EQ(out, core::toGbk("[Other]\r\nk=v\r\n; comment\r\n[judge]\r\nstr_jc=7\r\nstr_exepath=\r\n"
                               "\r\n[Last]\r\nz=1\r\n\r\n[New]\r\na=中文\r\n"));
}

TEST(ProfileFile, FailedWriteIsReportedAndLeavesTheFile)
{
    QTemporaryDir tmp;
    // A directory where the file should be: not writable even for root.
    const QString p = tmp.path() + "/dir.ini";
    // A directory stands where the file should be, so the save must fail and leave it as it is.
    QDir().mkdir(p);
    core::ProfileFile ini(p);
    ini.writeString("Judge", "k", "v");
    try {
        ini.save();
        FAIL() << "no error";
    } catch (const ui::AppError &e) {
        EXPECT_EQ(e.message(), "Unable to write to " + p);
    }
    EXPECT_TRUE(QFileInfo(p).isDir());
}

TEST(ProfileFile, IniPathDropsOnlyAnExeExtension)
{
    // Only an ".exe" extension is replaced; any other name just gets ".ini" appended.
    EXPECT_EQ(core::iniPathFor("/opt/t/tesmark"), "/opt/t/tesmark.ini");
    EXPECT_EQ(core::iniPathFor("/opt/t/快递单打印.exe"), "/opt/t/快递单打印.ini");
    EXPECT_EQ(core::iniPathFor("/opt/t/prog.bin"), "/opt/t/prog.bin.ini");
}
