// Loading a template shows nothing and throws nothing: the result says
// what went wrong and where, and the report is left as it was.
#include "ReportTestUtil.h"

#include "report/Report.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

// For each case the report first loads a good file, then tries the bad one by its name without
// extension. Whatever the status, the report keeps the good template and file name, no message box
// appears, and the result names the full path.
TEST(LoadReportFile, TellsLoadedMissingAndRefusedAndChangesOnlyOnLoad)
{
    QTemporaryDir dir;
    ReportTemplate good;
    good.objects << rt::textObject(QStringLiteral("[tbyhm]"), 10, 10);
    QString error;
    const QString goodPath = dir.filePath(QStringLiteral("good.rmf"));
    ASSERT_TRUE(saveTemplateFile(good, goodPath, &error)) << error.toStdString();

    // Padding beyond limits::maxFileBytes with spaces makes the file too large even though its
    // start is a sound template.
    QByteArray tooLarge = writeTemplate(good);
    tooLarge.append(QByteArray(limits::maxFileBytes, ' '));
    struct Case {
        const char *name;
        QByteArray content; // null: no file
        bool socket;        // a file that cannot be opened
        LoadResult::Status status;
        const char *what; // null: the system's reason, not empty
        const char *where;
    } cases[] = {
        {"missing", QByteArray(), false, LoadResult::Missing, "", ""},
        {"empty", QByteArray(""), false, LoadResult::NotOurFormat, "不是报表模板", ""},
        {"garbage", QByteArray("RMF binary\x01\x02"), false, LoadResult::NotOurFormat,
         "不是报表模板", ""},
        {"too large", tooLarge, false, LoadResult::NotOurFormat, "文件太大", ""},
        {"newer", QByteArray(R"({"format":"tesmark-report-template","version":99})"), false,
         LoadResult::NewerVersion, "模板的版本比本程序新", ""},
        {"invalid", QByteArray(R"({"format":"tesmark-report-template","version":1})"), false,
         LoadResult::Invalid, "缺少页面设置", ""},
        {"invalid value",
         QByteArray(R"({"format":"tesmark-report-template","version":1,"page":{"paper":"A9"}})"),
         false, LoadResult::Invalid, "无效", "页面 的 paper"},
        {"cannot be opened", QByteArray(), true, LoadResult::Unreadable, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("bad.rmf"));
        // The same path serves every case, so what the previous case left there is removed first.
        QFile::remove(path);
        // Declared inside the loop, so each case gets its own server and it closes at the end of
        // that case. When listening, it puts a local socket at the path: something that exists but
        // cannot be opened as a file.
        QLocalServer socket;
        if (c.socket) {
            ASSERT_TRUE(socket.listen(path));
        } else if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // An empty but non-null content still creates an empty file; only a null content means
            // no file.
            ASSERT_EQ(f.write(c.content), c.content.size());
        }
        Report r;
        const LoadResult first = r.LoadReportFile(goodPath);
        ASSERT_EQ(first.status, LoadResult::Loaded);
        EXPECT_EQ(first.file, goodPath);
        rt::MessageLog log;
        // Without extension: ".rmf" is added.
        LoadResult load;
        // Loading must report failures through the result and never throw.
        EXPECT_NO_THROW(load = r.LoadReportFile(dir.filePath(QStringLiteral("bad"))));
        EXPECT_EQ(load.status, c.status);
        // Every status here fails, so the result tests false.
        EXPECT_FALSE(load);
        EXPECT_EQ(load.file, path);
        // Only Missing is not refused.
        EXPECT_EQ(load.refused(), c.status != LoadResult::Missing);
        // A null what means the reason comes from the system, so only its presence is checked.
        if (c.what)
            EXPECT_EQ(load.what, QString::fromUtf8(c.what));
        else
            EXPECT_FALSE(load.what.isEmpty());
        EXPECT_EQ(load.where, QString::fromUtf8(c.where));
        EXPECT_TRUE(log.calls.isEmpty());
        EXPECT_EQ(r.reportTemplate(), good);
        EXPECT_EQ(r.fileName(), goodPath);
    }
}
