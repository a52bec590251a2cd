// The template file: round trip, refusal of files that are not sound
// templates, and how the report component loads them.
#include "ReportTestUtil.h"
#include "report/Report.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Encodes a 40 x 20 yellow image in the given format into memory and returns the encoded bytes,
// ready for setFormPicture.
QByteArray pictureBytes(const char *format)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Almost every field is set away from its default: page, form picture, and a text, a line and a
// rectangle. A round trip that drops or changes any of them then shows up as inequality. The
// minimum font size of 8.5 alone makes this template a version 2 file.
ReportTemplate richTemplate()
{
    ReportTemplate t;
    t.page.paper = QStringLiteral("Custom");
    // Custom paper with fractional sizes in millimetres; landscape and left and top margins are
    // set as well.
    t.page.paperWidth = 127.3;
    t.page.paperHeight = 230.1;
    t.page.orientation = QPageLayout::Landscape;
    t.page.marginLeft = 3.7;
    t.page.marginTop = 1.1;
    QString error;
    // A failure here is reported inside the helper, and the template is still returned, only
    // without its picture.
    EXPECT_TRUE(setFormPicture(t.form, pictureBytes("PNG"), &error)) << error.toStdString();
    t.form.print = true;
    ReportObject text =
        rt::textObject(QStringLiteral("收件人：[tbyhm] <b>[[x]"), 10.1, 20.2, 55.5, 6.6);
    text.name = QStringLiteral("tbyhm");
    text.font = {QStringLiteral("黑体"), 11.5, true, true, true};
    text.align = Qt::AlignRight | Qt::AlignBottom;
    text.wordWrap = true;
    text.minFontSize = 8.5;
    ReportObject line;
    line.kind = ReportObject::Line;
    // A negative height is a line drawn upwards; the round trip must keep the sign.
    line.rect = QRectF(5, 60, 100.3, -2.2);
    line.lineWidth = 0.45;
    ReportObject rect;
    rect.kind = ReportObject::Rect;
    rect.rect = QRectF(1, 2, 3, 4);
    t.objects = {text, line, rect};
    return t;
}

// Reads objects[0] of the written JSON, so it needs at least one object in the file.
bool firstObjectHas(const QJsonObject &o, const char *key)
{
    return o[QLatin1String("objects")].toArray()[0].toObject().contains(QLatin1String(key));
}

} // namespace

TEST(TemplateFile, SavedAndLoadedAgainIsEqual)
{
    const ReportTemplate t = richTemplate();
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(writeTemplate(t), &back).ok());
    EXPECT_EQ(back, t);
    // Equality alone would also hold if both pictures were empty; this shows the PNG came back.
    EXPECT_FALSE(back.form.image.isNull());

    // The same through a file and the report component.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("st.rmf"));
    QString error;
    ASSERT_TRUE(saveTemplateFile(t, path, &error)) << error.toStdString();
    Report r;
    // The returned LoadResult tests true only when the file was loaded.
    ASSERT_TRUE(r.LoadReportFile(path));
    EXPECT_EQ(r.reportTemplate(), t);
    EXPECT_EQ(r.fileName(), path);

    // JPEG pictures are kept as they are too.
    ReportTemplate j;
    ASSERT_TRUE(setFormPicture(j.form, pictureBytes("JPEG"), &error));
    ASSERT_TRUE(readTemplate(writeTemplate(j), &back).ok());
    // The format is stored in lower case, "jpeg".
    EXPECT_EQ(back.form.format, QByteArray("jpeg"));
    EXPECT_EQ(back, j);
}

// A version above 1 is written only when a feature needs it, so files without the feature stay
// readable by older programs.
TEST(TemplateFile, MinimumFontSizeIsOptionalAndRaisesTheVersionOnlyWhenSet)
{
    // Without the key the file stays version 1 and older programs read it.
    ReportTemplate t = richTemplate();
    // Zero means unset; the writer then leaves the key out.
    t.objects[0].minFontSize = 0;
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 1);
    EXPECT_FALSE(firstObjectHas(o, "minFontSize"));
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    // A missing key reads back as 0, the unset value.
    EXPECT_EQ(back.objects[0].minFontSize, 0.0);

    t.objects[0].minFontSize = 8.5;
    o = QJsonDocument::fromJson(writeTemplate(t)).object();
    // Any set minimum font size, 8.5 here, raises the version to 2.
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 2);
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    EXPECT_EQ(back.objects[0].minFontSize, 8.5);
}

TEST(TemplateFile, FormPicturePlaceIsOptionalAndRaisesTheVersionOnlyWhenSet)
{
    // Stretched over the page: no key, and the version the rest needs.
    ReportTemplate t = richTemplate();
    // Version 2 comes from the text object's minimum font size of 8.5 in richTemplate; an empty
    // placement rectangle adds nothing.
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 2);
    EXPECT_FALSE(o[QLatin1String("form")].toObject().contains(QLatin1String("rect")));

    // Placed: version 3, which an older program refuses instead of
    // stretching the picture.
    t.form.rect = QRectF(-2.5, 3, 230.1, 127.4);
    // A placed picture needs version 3, and its rectangle is written as [x, y, width, height],
    // negative x included.
    o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 3);
    EXPECT_EQ(o[QLatin1String("form")].toObject()[QLatin1String("rect")].toArray(),
              (QJsonArray{-2.5, 3, 230.1, 127.4}));
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    EXPECT_EQ(back, t);
    // Once a rectangle is set, placement returns it as it is instead of the full page.
    EXPECT_EQ(back.form.placement(back.page), t.form.rect);
}

TEST(TemplateFile, NamedPaperSizesAndLandscapePages)
{
    PageSetup p;
    // A5 is 148 x 210 mm; landscape swaps this to 210 x 148 in both pageSize and the QPageLayout.
    ASSERT_TRUE(p.setPaper(QStringLiteral("A5")));
    EXPECT_EQ(p.pageSize(), QSizeF(148, 210));
    p.orientation = QPageLayout::Landscape;
    EXPECT_EQ(p.pageSize(), QSizeF(210, 148));
    EXPECT_EQ(p.pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(210, 148));
    // An unknown paper name is refused by returning false.
    EXPECT_FALSE(p.setPaper(QStringLiteral("A9")));
}

// Each row changes one thing of a sound file; the file must be refused,
// naming the value at fault (none when the file as a whole is).
struct BadFile {
    // Becomes the test name once each character that is not a letter or digit is turned into '_'.
    const char *what;
    // Changes the JSON of a sound file in place before it is read.
    std::function<void(QJsonObject &)> change;
    LoadResult::Status status;
    // The expected location text; empty when the file as a whole is at fault.
    const char *where;
};

class TemplateRefused : public ::testing::TestWithParam<BadFile> {};

// Each case starts from the JSON of richTemplate and changes one thing. The output is filled
// beforehand with richTemplate minus its objects, so a read that leaves it untouched can be told
// apart from one that reset it to defaults.
TEST_P(TemplateRefused, WithReason)
{
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(richTemplate())).object();
    GetParam().change(o);
    ReportTemplate out = richTemplate();
    out.objects.clear();
    const ReportTemplate before = out;
    const LoadResult r = readTemplate(QJsonDocument(o).toJson(), &out);
    EXPECT_EQ(r.status, GetParam().status) << r.reason().toStdString();
    EXPECT_EQ(r.where, QString::fromUtf8(GetParam().where));
    // Every refusal carries a non-empty reason, even when it names no location.
    EXPECT_FALSE(r.what.isEmpty());
    // A refused file must not change the output at all, not even in part.
    EXPECT_EQ(out, before); // untouched
}

namespace {
QJsonObject firstObject(const QJsonObject &o)
{
    return o[QLatin1String("objects")].toArray()[0].toObject();
}
// QJsonObject and QJsonArray values are copies, so the first object is taken out, changed, put
// back in the array, and the array written back into the file. setPage and setForm do the same one
// level up.
void setFirstObject(QJsonObject &o, const char *key, const QJsonValue &v)
{
    QJsonArray a = o[QLatin1String("objects")].toArray();
    QJsonObject first = a[0].toObject();
    first[QLatin1String(key)] = v;
    a[0] = first;
    o[QLatin1String("objects")] = a;
}
void setPage(QJsonObject &o, const char *key, const QJsonValue &v)
{
    QJsonObject page = o[QLatin1String("page")].toObject();
    page[QLatin1String(key)] = v;
    o[QLatin1String("page")] = page;
}
void setForm(QJsonObject &o, const char *key, const QJsonValue &v)
{
    QJsonObject form = o[QLatin1String("form")].toObject();
    form[QLatin1String(key)] = v;
    o[QLatin1String("form")] = form;
}
} // namespace

// Each entry breaks one rule. A format other than ours is NotOurFormat, one version past
// templateFormatVersion is NewerVersion, and a version of 1.5, which is no whole number, is
// Invalid.
const BadFile kBadFiles[] = {
    {"other format", [](QJsonObject &o) { o[QLatin1String("format")] = QLatin1String("x"); },
     LoadResult::NotOurFormat, ""},
    {"newer version",
     [](QJsonObject &o) { o[QLatin1String("version")] = templateFormatVersion + 1; },
     LoadResult::NewerVersion, ""},
    {"broken version", [](QJsonObject &o) { o[QLatin1String("version")] = 1.5; },
     LoadResult::Invalid, ""},
    {"huge paper", [](QJsonObject &o) { setPage(o, "width", 1e6); }, LoadResult::Invalid,
     "页面 的 width"},
    {"paper as text", [](QJsonObject &o) { setPage(o, "height", QLatin1String("9")); },
     LoadResult::Invalid, "页面 的 height"},
    {"margins past the page",
     [](QJsonObject &o) {
         // Four margins whose values reach past the page are refused as a whole, with the margins
         // named as the location.
         setPage(o, "margins", QJsonArray{200, 0, 40, 0});
     },
     LoadResult::Invalid, "页面 的 margins"},
    {"font size 0",
     [](QJsonObject &o) {
         // The font is a nested object, so it is copied out, its size set to 0, and written back
         // whole.
         QJsonObject f = firstObject(o)[QLatin1String("font")].toObject();
         f[QLatin1String("size")] = 0;
         setFirstObject(o, "font", f);
     },
     LoadResult::Invalid, "对象 1 字体 的 size"},
    {"negative box", [](QJsonObject &o) { setFirstObject(o, "width", -5); }, LoadResult::Invalid,
     "对象 1 的 width"},
    {"minimum font size 0", [](QJsonObject &o) { setFirstObject(o, "minFontSize", 0); },
     LoadResult::Invalid, "对象 1 的 minFontSize"},
    {"minimum font size as text",
     [](QJsonObject &o) { setFirstObject(o, "minFontSize", QLatin1String("8")); },
     LoadResult::Invalid, "对象 1 的 minFontSize"},
    {"unknown object", [](QJsonObject &o) { setFirstObject(o, "type", QLatin1String("script")); },
     LoadResult::Invalid, "对象 1 的 type"},
    {"text too long",
     [](QJsonObject &o) {
         // One character past limits::maxTextLength.
         setFirstObject(o, "text", QString(limits::maxTextLength + 1, QLatin1Char('x')));
     },
     LoadResult::Invalid, "对象 1 的 text"},
    {"object not an object",
     [](QJsonObject &o) {
         // The first entry of the objects array is a string instead of an object; the location
         // names the object without a field.
         QJsonArray a = o[QLatin1String("objects")].toArray();
         a[0] = QLatin1String("text");
         o[QLatin1String("objects")] = a;
     },
     LoadResult::Invalid, "对象 1"},
    {"too many objects",
     [](QJsonObject &o) {
         QJsonArray a;
         // The loop runs to maxObjects inclusive, so this is maxObjects + 1 copies, one past the
         // limit; the fault belongs to no single object, so the location is empty.
         for (int i = 0; i <= limits::maxObjects; ++i)
             a.append(firstObject(o));
         o[QLatin1String("objects")] = a;
     },
     LoadResult::Invalid, ""},
    {"picture not PNG or JPEG",
     [](QJsonObject &o) {
         // Valid base64, but of bytes that are neither PNG nor JPEG.
         setForm(o, "data", QString::fromLatin1(QByteArray("GIF89a....").toBase64()));
     },
     LoadResult::Invalid, ""},
    {"picture as a path", [](QJsonObject &o) { setForm(o, "data", QLatin1String("/etc/passwd")); },
     LoadResult::Invalid, ""},
    {"picture type disagrees", [](QJsonObject &o) { setForm(o, "type", QLatin1String("jpeg")); },
     LoadResult::Invalid, ""},
    {"picture printed as text", [](QJsonObject &o) { setForm(o, "print", QLatin1String("yes")); },
     LoadResult::Invalid, "底图 的 print"},
    {"picture placed by three numbers",
     [](QJsonObject &o) {
         // Three numbers where four are needed: x, y, width and height.
         setForm(o, "rect", QJsonArray{1, 2, 3});
     },
     LoadResult::Invalid, "底图 的 rect"},
    {"picture placed with no width",
     [](QJsonObject &o) {
         // A width of 0 is refused as well as a wrong count.
         setForm(o, "rect", QJsonArray{1, 2, 0, 40});
     },
     LoadResult::Invalid, "底图 的 rect"},
    {"picture placed as text",
     [](QJsonObject &o) { setForm(o, "rect", QLatin1String("0 0 230 127")); }, LoadResult::Invalid,
     "底图 的 rect"},
};

// gtest test names allow only letters, digits and '_', so each other character of the row's name
// becomes '_'; for example "font size 0" becomes "font_size_0".
INSTANTIATE_TEST_SUITE_P(Cases, TemplateRefused, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

// What comes before the padding is a sound empty template, so the size alone leads to the refusal.
TEST(TemplateFile, OversizedFileIsNotRead)
{
    ReportTemplate out;
    QByteArray big = writeTemplate(ReportTemplate());
    // Appending limits::maxFileBytes spaces makes the total longer than that limit, whatever the
    // template takes.
    big.append(QByteArray(limits::maxFileBytes, ' '));
    EXPECT_EQ(readTemplate(big, &out).status, LoadResult::NotOurFormat);
}

TEST(LoadReportFile, MissingFileLeavesTheLastReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sf.rmf"));
    QString error;
    ASSERT_TRUE(saveTemplateFile(richTemplate(), path, &error));
    Report r;
    // ".rmf" is added to a name without extension.
    ASSERT_TRUE(r.LoadReportFile(dir.filePath(QStringLiteral("sf"))));
    // The name kept is the full path with ".rmf" added.
    EXPECT_EQ(r.fileName(), path);

    // The log would record any message box; line-by-line checks below expect none.
    rt::MessageLog log;
    for (const QString &missing :
         {dir.filePath(QStringLiteral("st.rmf")), dir.filePath(QStringLiteral("st")),
          dir.path()}) { // a folder is no file
        const LoadResult load = r.LoadReportFile(missing);
        EXPECT_EQ(load.status, LoadResult::Missing) << missing.toStdString();
        // Missing is not counted as refused, unlike every other failing status.
        EXPECT_FALSE(load.refused());
    }
    EXPECT_EQ(r.reportTemplate(), richTemplate());
    EXPECT_EQ(r.fileName(), path);
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST(LoadReportFile, NewReportIsEmptyAndBoundToTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.rmf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not JSON at all, so the status is NotOurFormat.
    f.write("RMF binary\x01\x02");
    f.close();

    Report r;
    r.setReportTemplate(richTemplate());
    const LoadResult load = r.LoadReportFile(path);
    ASSERT_EQ(load.status, LoadResult::NotOurFormat);
    EXPECT_EQ(r.reportTemplate(), richTemplate());
    // The path comes from the refused load, so the new, empty report is bound to that file and a
    // save overwrites it.
    r.startNewReport(load.file);
    EXPECT_EQ(r.reportTemplate(), ReportTemplate());
    EXPECT_EQ(r.fileName(), path);
    // Saving writes a template of ours over the refused file.
    QString error;
    ASSERT_TRUE(r.saveReportFile(r.fileName(), &error)) << error.toStdString();
    EXPECT_TRUE(Report().LoadReportFile(path));
}

// The folder does not exist, so the save fails; it must return false, set an error, and leave no
// file behind.
TEST(SaveTemplate, FailedSaveReportsAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/st.rmf"));
    QString error;
    EXPECT_FALSE(saveTemplateFile(richTemplate(), path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}
