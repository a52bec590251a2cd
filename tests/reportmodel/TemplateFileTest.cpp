// The template file: what its version says, paper sizes, refusal of
// files that are not sound templates, a save that fails.
#include "reportmodel/ReportTemplate.h"
#include "support/ReportUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace report;

namespace {

// This helper looks only at the first entry of the "objects" array in the written JSON.
bool firstObjectHas(const QJsonObject &o, const char *key)
{
    return o[QLatin1String("objects")].toArray()[0].toObject().contains(QLatin1String(key));
}

} // namespace

TEST(TemplateFile, MinimumFontSizeIsOptionalAndRaisesTheVersionOnlyWhenSet)
{
    // Without the key the file stays version 1 and older programs read it.
    ReportTemplate t = rt::richTemplate();
    // A minimum font size of 0 counts as unset, so the key is not written.
    t.objects[0].minFontSize = 0;
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 1);
    EXPECT_FALSE(firstObjectHas(o, "minFontSize"));
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    // A file without the key reads back as 0.
    EXPECT_EQ(back.objects[0].minFontSize, 0.0);

    // A real value such as 8.5 is written, raises the version to 2, and reads back unchanged.
    t.objects[0].minFontSize = 8.5;
    o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 2);
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    EXPECT_EQ(back.objects[0].minFontSize, 8.5);
}

TEST(TemplateFile, FormPicturePlaceIsOptionalAndRaisesTheVersionOnlyWhenSet)
{
    // Stretched over the page: no key, and the version the rest needs.
    ReportTemplate t = rt::richTemplate();
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(t)).object();
    // The rich template already needs version 2 for its other contents, and an unset picture rect
    // adds nothing to that.
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 2);
    EXPECT_FALSE(o[QLatin1String("form")].toObject().contains(QLatin1String("rect")));

    // Placed: version 3, which an older program refuses instead of
    // stretching the picture.
    t.form.rect = QRectF(-2.5, 3, 230.1, 127.4);
    o = QJsonDocument::fromJson(writeTemplate(t)).object();
    EXPECT_EQ(o[QLatin1String("version")].toInt(), 3);
    // The rect is stored as [x, y, width, height] and keeps the negative and fractional values as
    // given.
    EXPECT_EQ(o[QLatin1String("form")].toObject()[QLatin1String("rect")].toArray(),
              (QJsonArray{-2.5, 3, 230.1, 127.4}));
    ReportTemplate back;
    ASSERT_TRUE(readTemplate(QJsonDocument(o).toJson(), &back).ok());
    // The whole template must compare equal after the round trip. placement() must then return the
    // stored rect instead of a page-filling one.
    EXPECT_EQ(back, t);
    EXPECT_EQ(back.form.placement(back.page), t.form.rect);
}

TEST(TemplateFile, NamedPaperSizesAndLandscapePages)
{
    PageSetup p;
    // setPaper accepts a known name and sets its portrait size in millimetres.
    ASSERT_TRUE(p.setPaper(QStringLiteral("A5")));
    EXPECT_EQ(p.pageSize(), QSizeF(148, 210));
    p.orientation = QPageLayout::Landscape;
    // Landscape swaps width and height in both pageSize() and the page layout.
    EXPECT_EQ(p.pageSize(), QSizeF(210, 148));
    EXPECT_EQ(p.pageLayout().fullRect(QPageLayout::Millimeter).size(), QSizeF(210, 148));
    // An unknown name is refused.
    EXPECT_FALSE(p.setPaper(QStringLiteral("A9")));
}

// Each row changes one thing of a sound file; the file must be refused,
// naming the value at fault (none when the file as a whole is).
struct BadFile {
    const char *what;
    // The function edits the JSON of a sound written template in place.
    std::function<void(QJsonObject &)> change;
    LoadResult::Status status;
    // This is the path of the faulty value, written as readTemplate reports it, with objects
    // counted from 1. It is empty when the fault is in the file as a whole.
    const char *where;
};

class TemplateRefused : public ::testing::TestWithParam<BadFile> {};

TEST_P(TemplateRefused, WithReason)
{
    // The file starts sound, so any refusal comes from the row's single change.
    QJsonObject o = QJsonDocument::fromJson(writeTemplate(rt::richTemplate())).object();
    GetParam().change(o);
    // The target is filled with a rich template and then has its objects cleared, so it differs
    // from a default one. A failed read that wrote anything into it would then show up when
    // compared with before.
    ReportTemplate out = rt::richTemplate();
    out.objects.clear();
    const ReportTemplate before = out;
    const LoadResult r = readTemplate(QJsonDocument(o).toJson(), &out);
    EXPECT_EQ(r.status, GetParam().status) << r.reason().toStdString();
    EXPECT_EQ(r.where, QString::fromUtf8(GetParam().where));
    // Every refusal must explain what is wrong, even when where is empty.
    EXPECT_FALSE(r.what.isEmpty());
    EXPECT_EQ(out, before); // untouched
}

namespace {
// The first object is returned as a copy, so changes to it do not reach the file.
QJsonObject firstObject(const QJsonObject &o)
{
    return o[QLatin1String("objects")].toArray()[0].toObject();
}
// Qt JSON containers hold values, not references. The nested object and the array must therefore
// each be written back, or the change is lost.
void setFirstObject(QJsonObject &o, const char *key, const QJsonValue &v)
{
    QJsonArray a = o[QLatin1String("objects")].toArray();
    QJsonObject first = a[0].toObject();
    first[QLatin1String(key)] = v;
    a[0] = first;
    o[QLatin1String("objects")] = a;
}
// The page object is read, changed and written back for the same reason.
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

// Each row names its case, its change, the status expected and the path expected. The Chinese path
// texts must match readTemplate's wording exactly.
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
         // These margins leave the page no room, so the margins array as a whole is named at
         // fault.
         setPage(o, "margins", QJsonArray{200, 0, 40, 0});
     },
     LoadResult::Invalid, "页面 的 margins"},
    {"font size 0",
     [](QJsonObject &o) {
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
         // One character over the text limit is enough for a refusal.
         setFirstObject(o, "text", QString(limits::maxTextLength + 1, QLatin1Char('x')));
     },
     LoadResult::Invalid, "对象 1 的 text"},
    {"object not an object",
     [](QJsonObject &o) {
         QJsonArray a = o[QLatin1String("objects")].toArray();
         // Replacing the object with a string names only the object's position, with no field.
         a[0] = QLatin1String("text");
         o[QLatin1String("objects")] = a;
     },
     LoadResult::Invalid, "对象 1"},
    {"too many objects",
     [](QJsonObject &o) {
         QJsonArray a;
         // The loop runs maxObjects + 1 times, one more than allowed. The count is a fault of the
         // file, so where is empty.
         for (int i = 0; i <= limits::maxObjects; ++i)
             a.append(firstObject(o));
         o[QLatin1String("objects")] = a;
     },
     LoadResult::Invalid, ""},
    {"picture not PNG or JPEG",
     [](QJsonObject &o) {
         // The data is well-formed Base64 but does not hold a PNG or JPEG picture, so it is
         // refused by content.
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
         // The rect needs exactly four numbers.
         setForm(o, "rect", QJsonArray{1, 2, 3});
     },
     LoadResult::Invalid, "底图 的 rect"},
    {"picture placed with no width",
     [](QJsonObject &o) {
         // A zero width is refused even when the other numbers are valid.
         setForm(o, "rect", QJsonArray{1, 2, 0, 40});
     },
     LoadResult::Invalid, "底图 的 rect"},
    {"picture placed as text",
     [](QJsonObject &o) { setForm(o, "rect", QLatin1String("0 0 230 127")); }, LoadResult::Invalid,
     "底图 的 rect"},
};

// Test names may hold only letters, digits and underscores, so every other character becomes "_".
// For example, "font size 0" gives "font_size_0".
INSTANTIATE_TEST_SUITE_P(Cases, TemplateRefused, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

TEST(TemplateFile, OversizedFileIsNotRead)
{
    ReportTemplate out;
    QByteArray big = writeTemplate(ReportTemplate());
    // The trailing spaces keep the JSON valid, so only the size limit can cause the refusal.
    big.append(QByteArray(limits::maxFileBytes, ' '));
    EXPECT_EQ(readTemplate(big, &out).status, LoadResult::NotOurFormat);
}

TEST(SaveTemplate, FailedSaveReportsAndLeavesNoFile)
{
    QTemporaryDir dir;
    // The missing folders make the save fail. The temporary directory is removed when the test
    // ends.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/st.rmf"));
    QString error;
    EXPECT_FALSE(saveTemplateFile(rt::richTemplate(), path, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed save must leave no file, not even a partial one, at the target path.
    EXPECT_FALSE(QFile::exists(path));
}
