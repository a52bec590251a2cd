/*
 * Converts report templates, meaning their page setup, form picture and objects, to and from JSON,
 * and checks everything it reads against the limits. Writing runs objectToJson, then layoutToJson,
 * then writeTemplate, which adds the format name and the lowest version that holds the template,
 * then writeFileAtomically. Reading runs readTemplate (size, format name, version), then
 * layoutFromJson, which calls readPage, setFormPicture, readFormRect and readObject. These readers
 * share one LoadResult through Reader, which keeps only the first failure, and each public reader
 * fills its out parameter only after every part has succeeded. kPapers and the alignment tables
 * serve both directions, so every name written is a name read.
 */
#include "reportmodel/ReportTemplate.h"

#include "core/SafeFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>

#include <cmath>

namespace report {

// readTemplate rejects any document whose "format" is not exactly this string, returning
// NotOurFormat.
const char *const templateFormatName = "tesmark-report-template";

namespace {

struct NamedPaper {
    const char *name;
    QPageSize::PageSizeId id;
};
// This order is the order paperNames offers; setPaper and pageLayout recognize only these names.
const NamedPaper kPapers[] = {
    {"A4", QPageSize::A4},
    {"A5", QPageSize::A5},
    {"B5", QPageSize::B5},
    {"Letter", QPageSize::Letter},
};
const char kCustom[] = "Custom";

} // namespace

// "Custom" always comes last, after the named sizes.
QStringList paperNames()
{
    QStringList names;
    for (const NamedPaper &p : kPapers)
        names << QLatin1String(p.name);
    names << QLatin1String(kCustom);
    return names;
}

// A4 in landscape gives 297 × 210; the stored width and height stay the portrait ones.
QSizeF PageSetup::pageSize() const
{
    if (orientation == QPageLayout::Landscape)
        return QSizeF(paperHeight, paperWidth);
    return QSizeF(paperWidth, paperHeight);
}

// Starts from the exact stored size. A known name replaces it with the standard page size, so the
// device gets the named paper. Orientation is passed separately, which is why the portrait size is
// used here.
QPageLayout PageSetup::pageLayout() const
{
    QPageSize size(QSizeF(paperWidth, paperHeight), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    for (const NamedPaper &p : kPapers) {
        if (paper == QLatin1String(p.name))
            size = QPageSize(p.id);
    }
    // Margins are ours (they shift the objects); the device prints the
    // full sheet.
    return QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
}

// "Custom" keeps the current width and height. A named size overwrites them, for example "A5"
// gives 148 × 210. An unknown name changes nothing and returns false.
bool PageSetup::setPaper(const QString &name)
{
    if (name == QLatin1String(kCustom)) {
        paper = name;
        return true;
    }
    for (const NamedPaper &p : kPapers) {
        if (name == QLatin1String(p.name)) {
            const QSizeF mm = QPageSize(p.id).size(QPageSize::Millimeter);
            paper = name;
            paperWidth = mm.width();
            paperHeight = mm.height();
            return true;
        }
    }
    return false;
}

// The test is strict and uses the oriented size: on a landscape A4, left plus right must stay
// below 297, and margins that sum exactly to the width fail.
bool PageSetup::marginsFit() const
{
    const QSizeF size = pageSize();
    return marginLeft >= 0 && marginTop >= 0 && marginRight >= 0 && marginBottom >= 0
           && marginLeft + marginRight < size.width() && marginTop + marginBottom < size.height();
}

bool PageSetup::operator==(const PageSetup &o) const
{
    return paper == o.paper && paperWidth == o.paperWidth && paperHeight == o.paperHeight
           && orientation == o.orientation && marginLeft == o.marginLeft && marginTop == o.marginTop
           && marginRight == o.marginRight && marginBottom == o.marginBottom;
}

bool ReportFont::operator==(const ReportFont &o) const
{
    return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic
           && underline == o.underline;
}

bool ReportObject::operator==(const ReportObject &o) const
{
    return kind == o.kind && name == o.name && rect == o.rect && text == o.text && font == o.font
           && align == o.align && wordWrap == o.wordWrap && minFontSize == o.minFontSize
           && lineWidth == o.lineWidth;
}

// The format is chosen by the leading bytes, not by any name. The byte limit and the header-only
// size from reader.size() are checked before the full decode, so an oversized picture is never
// decoded. picture changes only on success. error is written without a null check, so callers must
// pass one.
bool setFormPicture(FormPicture &picture, const QByteArray &bytes, QString *error)
{
    QByteArray format;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (bytes.startsWith("\xff\xd8\xff"))
        format = "jpeg";
    if (format.isEmpty()) {
        *error = QStringLiteral("底图只能是 PNG 或 JPEG 图片。");
        return false;
    }
    if (bytes.size() > limits::maxPictureBytes) {
        *error = QStringLiteral("底图文件太大。");
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > limits::maxPicturePixels
        || size.height() > limits::maxPicturePixels) {
        *error = QStringLiteral("底图的尺寸无效。");
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("底图无法读取。");
        return false;
    }
    picture.format = format;
    picture.data = bytes;
    picture.image = image;
    return true;
}

// ---- writing -------------------------------------------------------------

namespace {

// Both tables are used for writing and, through alignFromName, for reading, so the names stay in
// step.
const struct {
    Qt::Alignment flag;
    const char *name;
} kHAlign[] = {{Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}},
  kVAlign[] = {{Qt::AlignTop, "top"}, {Qt::AlignVCenter, "center"}, {Qt::AlignBottom, "bottom"}};

// Text, and any value the switch does not name, is written as "text".
const char *kindName(ReportObject::Kind k)
{
    switch (k) {
    case ReportObject::Line: return "line";
    case ReportObject::Rect: return "rect";
    case ReportObject::Text: break;
    }
    return "text";
}

// Only a Text object writes text, font, alignment and wrap; other kinds write only lineWidth. An
// empty name and a minFontSize of 0 are omitted, and the reader restores them as the same
// defaults.
QJsonObject objectToJson(const ReportObject &ob)
{
    QJsonObject o;
    o[QLatin1String("type")] = QLatin1String(kindName(ob.kind));
    if (!ob.name.isEmpty())
        o[QLatin1String("name")] = ob.name;
    o[QLatin1String("x")] = ob.rect.x();
    o[QLatin1String("y")] = ob.rect.y();
    o[QLatin1String("width")] = ob.rect.width();
    o[QLatin1String("height")] = ob.rect.height();
    if (ob.kind == ReportObject::Text) {
        o[QLatin1String("text")] = ob.text;
        QJsonObject f;
        f[QLatin1String("family")] = ob.font.family;
        f[QLatin1String("size")] = ob.font.pointSize;
        f[QLatin1String("bold")] = ob.font.bold;
        f[QLatin1String("italic")] = ob.font.italic;
        f[QLatin1String("underline")] = ob.font.underline;
        o[QLatin1String("font")] = f;
        // If no horizontal flag is set, "align" is left out and reading defaults to left. If
        // several are set, the last one in the table wins.
        for (const auto &a : kHAlign) {
            if (ob.align & a.flag)
                o[QLatin1String("align")] = QLatin1String(a.name);
        }
        for (const auto &a : kVAlign) {
            if (ob.align & a.flag)
                o[QLatin1String("valign")] = QLatin1String(a.name);
        }
        o[QLatin1String("wrap")] = ob.wordWrap;
        if (ob.minFontSize > 0)
            o[QLatin1String("minFontSize")] = ob.minFontSize;
    } else {
        o[QLatin1String("lineWidth")] = ob.lineWidth;
    }
    return o;
}

} // namespace

// Writes neither the format name nor the version; writeTemplate and the prepared-report format add
// their own. The decoded image is not stored and is rebuilt from the base64 data when read. A null
// rect is omitted, which means the picture is stretched over the page.
QJsonObject layoutToJson(const ReportTemplate &t)
{
    QJsonObject page;
    page[QLatin1String("paper")] = t.page.paper;
    page[QLatin1String("width")] = t.page.paperWidth;
    page[QLatin1String("height")] = t.page.paperHeight;
    page[QLatin1String("orientation")] = t.page.orientation == QPageLayout::Landscape
                                             ? QLatin1String("landscape")
                                             : QLatin1String("portrait");
    page[QLatin1String("margins")] =
        QJsonArray{t.page.marginLeft, t.page.marginTop, t.page.marginRight, t.page.marginBottom};
    QJsonObject o;
    o[QLatin1String("page")] = page;
    if (!t.form.isNull()) {
        QJsonObject form;
        form[QLatin1String("type")] = QString::fromLatin1(t.form.format);
        form[QLatin1String("print")] = t.form.print;
        form[QLatin1String("data")] = QString::fromLatin1(t.form.data.toBase64());
        if (!t.form.rect.isNull()) {
            const QRectF &r = t.form.rect;
            form[QLatin1String("rect")] = QJsonArray{r.x(), r.y(), r.width(), r.height()};
        }
        o[QLatin1String("form")] = form;
    }
    QJsonArray objects;
    for (const ReportObject &ob : t.objects)
        objects.append(objectToJson(ob));
    o[QLatin1String("objects")] = objects;
    return o;
}

// The newest feature in use decides the version. A placed form gives 3 even with no minFontSize; a
// text object with minFontSize 6 and no placed form gives 2.
int templateVersionFor(const ReportTemplate &t)
{
    // An older program would stretch a placed picture over the page: it
    // must refuse the file instead.
    if (!t.form.isNull() && !t.form.rect.isNull())
        return 3;
    for (const ReportObject &ob : t.objects) {
        if (ob.kind == ReportObject::Text && ob.minFontSize > 0)
            return 2;
    }
    return 1;
}

QByteArray writeTemplate(const ReportTemplate &t)
{
    QJsonObject o = layoutToJson(t);
    o[QLatin1String("format")] = QLatin1String(templateFormatName);
    o[QLatin1String("version")] = templateVersionFor(t);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Every file write in this module goes through this one call.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return core::writeFileSafely(path, bytes, error);
}

bool saveTemplateFile(const ReportTemplate &t, const QString &path, QString *error)
{
    return writeFileAtomically(path, writeTemplate(t), error);
}

// ---- reading -------------------------------------------------------------

namespace {

// Every structural failure here is reported as Invalid. "where" names the part of the file that
// failed.
LoadResult invalid(const QString &what, const QString &where = {})
{
    return LoadResult::failed(LoadResult::Invalid, what, where);
}

// Reads fields of one JSON object with range checks; the first failure
// is kept in result, with the key at fault.
class Reader {
public:
    Reader(const QJsonObject &o, QString where, LoadResult *result)
        : m_o(o), m_where(std::move(where)), m_result(result)
    {}

    // A missing key gives def without error. A string such as "210", NaN or infinity, or a value
    // outside [lo, hi] such as a width of 5000, records a failure and also returns def, so reading
    // can go on.
    double number(const char *key, double def, double lo, double hi)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !std::isfinite(d) || d < lo || d > hi) {
            fail(key);
            return def;
        }
        return d;
    }
    // The length counts UTF-16 code units, as QString::size does.
    QString text(const char *key, const QString &def, int maxLength)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isString() || v.toString().size() > maxLength) {
            fail(key);
            return def;
        }
        return v.toString();
    }
    bool flag(const char *key, bool def)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isBool()) {
            fail(key);
            return def;
        }
        return v.toBool();
    }
    // Only the first failure is kept, so later bad keys cannot hide the first one. The message
    // names the part, then the key.
    void fail(const char *key)
    {
        if (m_result->ok())
            *m_result = invalid(QStringLiteral("无效"),
                                QStringLiteral("%1 的 %2").arg(m_where, QLatin1String(key)));
    }

private:
    QJsonObject m_o;
    QString m_where;
    LoadResult *m_result;
};

// Works with either table, since both have flag and name members.
template <typename Table>
bool alignFromName(const Table &table, const QString &name, Qt::Alignment *out)
{
    for (const auto &a : table) {
        if (name == QLatin1String(a.name)) {
            *out = a.flag;
            return true;
        }
    }
    return false;
}

// A missing paper counts as "Custom" and an unknown name fails. Width and height are read only for
// "Custom"; a named paper takes the standard size from setPaper and ignores any stored width and
// height. Orientation is set before the margins because marginsFit checks them against the
// oriented size.
bool readPage(const QJsonObject &o, PageSetup *page, LoadResult *result)
{
    Reader r(o, QStringLiteral("页面"), result);
    const QString paper = r.text("paper", QLatin1String(kCustom), 20);
    if (!page->setPaper(paper))
        r.fail("paper");
    if (paper == QLatin1String(kCustom)) {
        page->paperWidth = r.number("width", 210, limits::minPaper, limits::maxPaper);
        page->paperHeight = r.number("height", 297, limits::minPaper, limits::maxPaper);
    }
    const QString orient = r.text("orientation", QStringLiteral("portrait"), 20);
    if (orient == QLatin1String("landscape"))
        page->orientation = QPageLayout::Landscape;
    else if (orient == QLatin1String("portrait"))
        page->orientation = QPageLayout::Portrait;
    else
        r.fail("orientation");
    // Missing margins keep the zeros. Bad values are still stored before the failure is recorded;
    // that is harmless, since result is no longer ok and layoutFromJson never copies this page
    // out.
    const QJsonValue mv = o.value(QLatin1String("margins"));
    if (!mv.isUndefined()) {
        const QJsonArray m = mv.toArray();
        double v[4] = {0, 0, 0, 0};
        bool ok = mv.isArray() && m.size() == 4;
        // The loop stops at the first entry that is not a number or lies outside 0..maxPaper.
        for (int i = 0; ok && i < 4; ++i) {
            v[i] = m.at(i).toDouble(-1);
            ok = m.at(i).isDouble() && v[i] >= 0 && v[i] <= limits::maxPaper;
        }
        page->marginLeft = v[0];
        page->marginTop = v[1];
        page->marginRight = v[2];
        page->marginBottom = v[3];
        if (!ok || !page->marginsFit())
            r.fail("margins");
    }
    return result->ok();
}

// A missing or unknown type records a failure and leaves the kind at Text. Only a Line may have a
// negative width or height, because they give its direction. Inside "font", missing keys keep the
// defaults of ob->font, and failures go into the same result.
bool readObject(const QJsonValue &value, int index, ReportObject *ob, LoadResult *result)
{
    const QString where = QStringLiteral("对象 %1").arg(index + 1);
    if (!value.isObject()) {
        *result = invalid(QStringLiteral("无效"), where);
        return false;
    }
    const QJsonObject o = value.toObject();
    Reader r(o, where, result);
    const QString type = r.text("type", QString(), 10);
    if (type == QLatin1String("text"))
        ob->kind = ReportObject::Text;
    else if (type == QLatin1String("line"))
        ob->kind = ReportObject::Line;
    else if (type == QLatin1String("rect"))
        ob->kind = ReportObject::Rect;
    else
        r.fail("type");
    ob->name = r.text("name", QString(), 100);
    const double lo = ob->kind == ReportObject::Line ? -limits::maxCoordinate : 0.0;
    const double x = r.number("x", 0, -limits::maxCoordinate, limits::maxCoordinate);
    const double y = r.number("y", 0, -limits::maxCoordinate, limits::maxCoordinate);
    const double w = r.number("width", 0, lo, limits::maxCoordinate);
    const double h = r.number("height", 0, lo, limits::maxCoordinate);
    ob->rect = QRectF(x, y, w, h);
    if (ob->kind == ReportObject::Text) {
        ob->text = r.text("text", QString(), limits::maxTextLength);
        const QJsonValue fv = o.value(QLatin1String("font"));
        if (fv.isObject()) {
            Reader f(fv.toObject(), where + QStringLiteral(" 字体"), result);
            ob->font.family = f.text("family", ob->font.family, 100);
            ob->font.pointSize =
                f.number("size", ob->font.pointSize, limits::minFontSize, limits::maxFontSize);
            ob->font.bold = f.flag("bold", false);
            ob->font.italic = f.flag("italic", false);
            ob->font.underline = f.flag("underline", false);
        } else if (!fv.isUndefined()) {
            r.fail("font");
        }
        // These are the defaults when "align" or "valign" is missing: left and vertically centred.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        if (!alignFromName(kHAlign, r.text("align", QStringLiteral("left"), 10), &h))
            r.fail("align");
        if (!alignFromName(kVAlign, r.text("valign", QStringLiteral("center"), 10), &v))
            r.fail("valign");
        ob->align = h | v;
        ob->wordWrap = r.flag("wrap", false);
        // A missing key gives 0, the default shrink. An explicit 0 fails, because the lower bound
        // is limits::minFontSize.
        ob->minFontSize = r.number("minFontSize", 0.0, limits::minFontSize, limits::maxFontSize);
    } else {
        ob->lineWidth = r.number("lineWidth", ob->lineWidth, 0.0, limits::maxLineWidth);
    }
    return result->ok();
}

// [x, y, width, height] in millimetres: a place near the paper and a size
// of more than nothing.
bool readFormRect(const QJsonValue &value, QRectF *out)
{
    const QJsonArray a = value.toArray();
    if (!value.isArray() || a.size() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        if (!a.at(i).isDouble())
            return false;
        v[i] = a.at(i).toDouble();
        const double lo = i < 2 ? -limits::maxCoordinate : limits::minFormSize;
        if (!std::isfinite(v[i]) || v[i] < lo || v[i] > limits::maxCoordinate)
            return false;
    }
    *out = QRectF(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace

// Everything is built in the local t, so out stays untouched on any failure. "page" is required;
// "form" and "objects" are optional.
LoadResult layoutFromJson(const QJsonObject &o, ReportTemplate *out)
{
    ReportTemplate t;
    LoadResult result;
    if (!o.value(QLatin1String("page")).isObject())
        return invalid(QStringLiteral("缺少页面设置"));
    if (!readPage(o.value(QLatin1String("page")).toObject(), &t.page, &result))
        return result;

    const QJsonValue fv = o.value(QLatin1String("form"));
    if (!fv.isUndefined()) {
        const QJsonObject form = fv.toObject();
        const QJsonValue data = form.value(QLatin1String("data"));
        if (!fv.isObject() || !data.isString())
            return invalid(QStringLiteral("底图无效"));
        // Strict base64 decoding; setFormPicture then checks the bytes it yields.
        const QByteArray bytes = QByteArray::fromBase64(data.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        QString error;
        if (!setFormPicture(t.form, bytes, &error))
            return invalid(error);
        // The type is optional, but when present it must match the detected content: "png" over
        // JPEG bytes is rejected.
        const QString type = form.value(QLatin1String("type")).toString();
        if (!type.isEmpty() && type.toLatin1() != t.form.format)
            return invalid(QStringLiteral("底图的类型与内容不符"));
        Reader r(form, QStringLiteral("底图"), &result);
        t.form.print = r.flag("print", false);
        const QJsonValue rv = form.value(QLatin1String("rect"));
        // The rect is read only while no failure has been recorded, so an earlier bad "print"
        // stays the reported fault.
        if (!rv.isUndefined() && result.ok()) {
            if (!readFormRect(rv, &t.form.rect))
                r.fail("rect");
        }
        if (!result.ok())
            return result;
    }

    const QJsonValue ov = o.value(QLatin1String("objects"));
    if (!ov.isUndefined() && !ov.isArray())
        return invalid(QStringLiteral("对象列表无效"));
    // A missing list becomes an empty array, which gives a template with no objects.
    const QJsonArray objects = ov.toArray();
    if (objects.size() > limits::maxObjects)
        return invalid(QStringLiteral("对象太多"));
    t.objects.reserve(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        ReportObject ob;
        if (!readObject(objects.at(i), i, &ob, &result))
            return result;
        t.objects.append(ob);
    }
    *out = t;
    return {};
}

namespace {
// The clipboard format; readObjects checks this name just as readTemplate checks
// templateFormatName.
const char kObjectsFormatName[] = "tesmark-report-objects";
}

QByteArray writeObjects(const QVector<ReportObject> &objects)
{
    QJsonArray list;
    for (const ReportObject &ob : objects)
        list.append(objectToJson(ob));
    QJsonObject o;
    o[QLatin1String("format")] = QLatin1String(kObjectsFormatName);
    // Always the current version, not the lowest one that holds the objects.
    o[QLatin1String("version")] = templateFormatVersion;
    o[QLatin1String("objects")] = list;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An oversized or foreign payload gives NotOurFormat. A missing or non-numeric version reads as 0
// and passes, and a missing object list gives an empty, successful result.
LoadResult readObjects(const QByteArray &bytes, QVector<ReportObject> *out)
{
    if (bytes.size() > limits::maxFileBytes)
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("太大"));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonObject o = doc.object();
    if (!doc.isObject()
        || o.value(QLatin1String("format")).toString() != QLatin1String(kObjectsFormatName))
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("不是报表对象"));
    if (o.value(QLatin1String("version")).toDouble(0) > templateFormatVersion)
        return LoadResult::failed(LoadResult::NewerVersion, QStringLiteral("版本比本程序新"));
    const QJsonArray list = o.value(QLatin1String("objects")).toArray();
    if (list.size() > limits::maxObjects)
        return invalid(QStringLiteral("对象太多"));
    QVector<ReportObject> objects;
    LoadResult result;
    for (int i = 0; i < list.size(); ++i) {
        ReportObject ob;
        if (!readObject(list.at(i), i, &ob, &result))
            return result;
        objects.append(ob);
    }
    *out = objects;
    return {};
}

// The size is checked before parsing. The version must be a whole number of at least 1: 2.5, 0 and
// the string "3" are Invalid, while 4 gives NewerVersion.
LoadResult readTemplate(const QByteArray &bytes, ReportTemplate *out)
{
    if (bytes.size() > limits::maxFileBytes)
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("文件太大"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    const QJsonObject o = doc.object();
    if (doc.isNull() || !doc.isObject()
        || o.value(QLatin1String("format")).toString() != QLatin1String(templateFormatName))
        return LoadResult::failed(LoadResult::NotOurFormat, QStringLiteral("不是报表模板"));
    const QJsonValue version = o.value(QLatin1String("version"));
    const double v = version.toDouble(0);
    if (!version.isDouble() || v < 1 || v != std::floor(v))
        return invalid(QStringLiteral("版本号无效"));
    if (v > templateFormatVersion)
        return LoadResult::failed(LoadResult::NewerVersion, QStringLiteral("模板的版本比本程序新"));
    return layoutFromJson(o, out);
}

} // namespace report
