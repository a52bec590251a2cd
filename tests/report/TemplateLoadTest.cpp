// Reading a template without showing anything: what the print commands
// stop on, with the report left as it was.
#include "ReportTestUtil.h"

#include "report/Report.h"

#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

TEST(ReadReportFile, TellsLoadedMissingAndRefusedAndChangesOnlyOnLoad)
{
    QTemporaryDir dir;
    ReportTemplate good;
    good.objects << rt::textObject(QStringLiteral("[tbyhm]"), 10, 10);
    QString error;
    const QString goodPath = dir.filePath(QStringLiteral("good.rmf"));
    ASSERT_TRUE(saveTemplateFile(good, goodPath, &error)) << error.toStdString();

    QByteArray tooLarge = writeTemplate(good);
    tooLarge.append(QByteArray(limits::maxFileBytes, ' '));
    struct Case {
        const char *name;
        QByteArray content; // null: no file
        bool socket;        // a file that cannot be opened
        TemplateLoad::Status status;
        const char *message; // part of it
    } cases[] = {
        {"missing", QByteArray(), false, TemplateLoad::Missing, ""},
        {"empty", QByteArray(""), false, TemplateLoad::Refused, "不是有效的报表模板文件"},
        {"garbage", QByteArray("RMF binary\x01\x02"), false, TemplateLoad::Refused, "不是报表模板"},
        {"too large", tooLarge, false, TemplateLoad::Refused, "文件太大"},
        {"newer", QByteArray(R"({"format":"tesmark-report-template","version":3})"), false,
         TemplateLoad::Refused, "更新版本"},
        {"invalid", QByteArray(R"({"format":"tesmark-report-template","version":1})"), false,
         TemplateLoad::Refused, "缺少页面设置"},
        {"cannot be opened", QByteArray(), true, TemplateLoad::Unreadable, "无法打开文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("bad.rmf"));
        QFile::remove(path);
        QLocalServer socket;
        if (c.socket) {
            ASSERT_TRUE(socket.listen(path));
        } else if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.content), c.content.size());
        }
        Report r;
        ASSERT_EQ(r.ReadReportFile(goodPath).status, TemplateLoad::Loaded);
        rt::MessageLog log;
        // Without extension: ".rmf" is added.
        const TemplateLoad load = r.ReadReportFile(dir.filePath(QStringLiteral("bad")));
        EXPECT_EQ(load.status, c.status);
        EXPECT_EQ(load.file, path);
        EXPECT_EQ(load.refused(), c.status != TemplateLoad::Missing);
        EXPECT_TRUE(load.message.contains(QString::fromUtf8(c.message)))
            << load.message.toStdString();
        EXPECT_TRUE(log.calls.isEmpty());
        EXPECT_EQ(r.reportTemplate(), good);
        EXPECT_EQ(r.fileName(), goodPath);
    }
}
