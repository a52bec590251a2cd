// How the report component loads and saves template files.
#include "ReportTestUtil.h"
#include "report/Report.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace report;

// The template is compared whole, so any field that is not written or not read back fails the
// test, whether the trip is in memory, through a file and a Report, or with a JPEG picture.
TEST(TemplateFile, SavedAndLoadedAgainIsEqual)
{
    const ReportTemplate t = rt::richTemplate();
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(writeTemplate(t), &back).ok());
    EXPECT_EQ(back, t);
    // Equality alone would also hold if both pictures were empty; this shows the PNG set by
    // richTemplate came back.
    EXPECT_FALSE(back.form.image.isNull());

    // The same through a file and the report component.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("st.rmf"));
    QString error;
    ASSERT_TRUE(saveTemplateFile(t, path, &error)) << error.toStdString();
    Report r;
    // LoadReportFile returns a LoadResult that tests true only when the file was loaded, so it can
    // go straight into ASSERT_TRUE.
    ASSERT_TRUE(r.LoadReportFile(path));
    EXPECT_EQ(r.reportTemplate(), t);
    EXPECT_EQ(r.fileName(), path);

    // JPEG pictures are kept as they are too.
    ReportTemplate j;
    ASSERT_TRUE(setFormPicture(j.form, rt::pictureBytes("JPEG"), &error));
    ASSERT_TRUE(readTemplate(writeTemplate(j), &back).ok());
    // The format is recorded in lower case, "jpeg", whatever case was given to save().
    EXPECT_EQ(back.form.format, QByteArray("jpeg"));
    EXPECT_EQ(back, j);
}

TEST(LoadReportFile, MissingFileLeavesTheLastReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sf.rmf"));
    QString error;
    ASSERT_TRUE(saveTemplateFile(rt::richTemplate(), path, &error));
    Report r;
    // ".rmf" is added to a name without extension.
    ASSERT_TRUE(r.LoadReportFile(dir.filePath(QStringLiteral("sf"))));
    // The file name kept is the full path with ".rmf" added, not the name that was passed in.
    EXPECT_EQ(r.fileName(), path);

    rt::MessageLog log;
    // Three misses: a new name, the same name without extension (it becomes "st.rmf"), and the
    // temporary folder itself. Each must be Missing, which does not count as refused.
    for (const QString &missing :
         {dir.filePath(QStringLiteral("st.rmf")), dir.filePath(QStringLiteral("st")),
          dir.path()}) { // a folder is no file
        const LoadResult load = r.LoadReportFile(missing);
        EXPECT_EQ(load.status, LoadResult::Missing) << missing.toStdString();
        EXPECT_FALSE(load.refused());
    }
    EXPECT_EQ(r.reportTemplate(), rt::richTemplate());
    EXPECT_EQ(r.fileName(), path);
    // The log set up above would have caught any message box, so a missing file must fail
    // silently.
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST(LoadReportFile, NewReportIsEmptyAndBoundToTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.rmf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes are not JSON, so the file is NotOurFormat rather than Invalid.
    f.write("RMF binary\x01\x02");
    f.close();

    Report r;
    r.setReportTemplate(rt::richTemplate());
    const LoadResult load = r.LoadReportFile(path);
    ASSERT_EQ(load.status, LoadResult::NotOurFormat);
    EXPECT_EQ(r.reportTemplate(), rt::richTemplate());
    // The path comes from the refused load, so the new, empty report is bound to that file and a
    // save overwrites it.
    r.startNewReport(load.file);
    EXPECT_EQ(r.reportTemplate(), ReportTemplate());
    EXPECT_EQ(r.fileName(), path);
    // Saving writes a template of ours over the refused file.
    QString error;
    ASSERT_TRUE(r.saveReportFile(r.fileName(), &error)) << error.toStdString();
    // A fresh Report shows that the overwritten file now loads.
    EXPECT_TRUE(Report().LoadReportFile(path));
}
