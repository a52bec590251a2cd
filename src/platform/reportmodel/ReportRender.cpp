/*
 * Draws one report page with a QPainter and supplies the helpers that the renderer and its callers
 * share: the mapping of Windows CJK font names, an object's box in millimetres, and an object's
 * font for a device. renderPage calls initFonts first, draws the optional form picture, then walks
 * the objects in order. Each object's millimetre box is scaled by dotsPerMm. Text objects are laid
 * out by fitText and drawn by drawTextFit; lines and boxes are drawn with a black pen whose width
 * is scaled.
 */
#include "reportmodel/ReportRender.h"

#include "reportmodel/TextFit.h"

#include <QFontDatabase>
#include <QPainter>

namespace report {

void initFonts()
{
    // Only the first call does any work; every later call returns here at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    QString target;
    // The first installed family in this list becomes the target of every substitution.
    for (const char *family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            target = QLatin1String(family);
            break;
        }
    }
    // With no CJK family installed, no names are mapped.
    if (target.isEmpty())
        return;
    const char *const windowsFonts[] = {"宋体", "SimSun",   "新宋体",   "NSimSun",
                                        "黑体", "SimHei",   "楷体",     "KaiTi",
                                        "仿宋", "FangSong", "微软雅黑", "Microsoft YaHei"};
    for (const char *name : windowsFonts) {
        const QString family = QString::fromUtf8(name);
        // A name gets mapped only when it is neither installed nor already substituted, so
        // mappings that exist are left alone.
        if (!QFontDatabase::hasFamily(family) && QFont::substitutes(family).isEmpty())
            QFont::insertSubstitution(family, target);
    }
}

QRectF objectRectMm(const PageSetup &page, const ReportObject &ob)
{
    // Template positions count from inside the margins; adding the left and top margins gives
    // paper coordinates.
    return ob.rect.translated(page.marginLeft, page.marginTop);
}

QFont objectFont(const ReportFont &f, double dotsPerMm, double deviceDpi)
{
    // The size set below, worked through: 10 pt with dotsPerMm 600/25.4 on a 600 dpi printer stays
    // 10 pt, while dotsPerMm 2·96/25.4 on a 96 dpi screen gives 20 pt, twice the zoom. Results
    // below 0.1 are raised to 0.1.
    QFont font(f.family);
    // Point sizes scaled to the device's units; without hinting the glyphs
    // keep their proportions at every size.
    font.setPointSizeF(qMax(0.1, f.pointSize * dotsPerMm * 25.4 / deviceDpi));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void renderPage(QPainter &p, const ReportTemplate &layout, const QStringList *texts,
                double dotsPerMm, const RenderOptions &options)
{
    // Cheap after the first call, so every device path gets the substitutions without arranging it
    // separately.
    initFonts();
    // Paired with restore at the end, so the pen and brush changes here do not leak to the caller.
    p.save();
    // Drawn first so that every object lies above the picture. Its millimetre placement is scaled
    // by dotsPerMm like the objects.
    if (options.drawForm && !layout.form.image.isNull()) {
        const QRectF place = layout.form.placement(layout.page);
        p.drawImage(QRectF(place.topLeft() * dotsPerMm, place.size() * dotsPerMm),
                    layout.form.image);
    }
    // Lines and boxes in device units: a scaled painter costs twice as
    // much in PDF. Text is drawn from its one layout (drawTextFit).
    QPen pen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The index k pairs each object with its entry in texts.
    for (int k = 0; k < layout.objects.size(); ++k) {
        const ReportObject &ob = layout.objects.at(k);
        const QRectF mm = objectRectMm(layout.page, ob);
        const QRectF r(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm,
                       mm.height() * dotsPerMm);
        switch (ob.kind) {
        case ReportObject::Text: {
            // When texts is shorter than objects, the remaining objects fall back to their own
            // template text.
            const QString &text = texts && k < texts->size() ? texts->at(k) : ob.text;
            if (text.isEmpty())
                break;
            const TextFit fit = fitText(text, ob);
            if (fit.lines.isEmpty())
                break;
            // A width of 0 is Qt's cosmetic pen, one device pixel at any scale, for the underline
            // and any strokes drawn with the text.
            pen.setWidthF(0);
            p.setPen(pen);
            // Plain text, whole lines as laid out: values are never read as
            // markup or mnemonics, and nothing is clipped here.
            drawTextFit(p, mm.topLeft(), dotsPerMm, fit);
            break;
        }
        case ReportObject::Line:
            pen.setWidthF(ob.lineWidth * dotsPerMm);
            p.setPen(pen);
            // r is not normalized, so with a negative width or height bottomRight is still (x +
            // width, y + height), the line's end point.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportObject::Rect:
            pen.setWidthF(ob.lineWidth * dotsPerMm);
            p.setPen(pen);
            p.drawRect(r);
            break;
        }
    }
    p.restore();
}

} // namespace report
