/*
 * Draws a template's page with a painter: the form picture stretched over the whole page, then
 * each object in list order, so later objects cover earlier ones. Coordinates are millimetres
 * times unitsPerMm, scaled to the device by dotsPerMm. Before drawing, initFonts maps Windows
 * Chinese font names onto an installed CJK family, once per process.
 */
#include "report/ReportRender.h"

#include <QFontDatabase>
#include <QPainter>

namespace report {

void initFonts()
{
    // The flag is set before the search, so a system with none of the families is not searched
    // again on later pages.
    static bool done = false;
    if (done)
        return;
    done = true;
    QString target;
    for (const char *family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            target = QLatin1String(family);
            break;
        }
    }
    if (target.isEmpty())
        return;
    const char *const windowsFonts[] = {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei",
                                        "楷体", "KaiTi", "仿宋", "FangSong", "微软雅黑",
                                        "Microsoft YaHei"};
    for (const char *name : windowsFonts) {
        const QString family = QString::fromUtf8(name);
        // Only names that neither exist nor already have a substitute are mapped, so installed
        // fonts and earlier mappings win.
        if (!QFontDatabase::hasFamily(family) && QFont::substitutes(family).isEmpty())
            QFont::insertSubstitution(family, target);
    }
}

QRectF objectRectMm(const PageSetup &page, const ReportObject &ob)
{
    return ob.rect.translated(page.marginLeft, page.marginTop);
}

QFont objectFont(const ReportFont &f)
{
    QFont font(f.family);
    // Sizes in a fixed unit keep line breaks the same on screen and paper.
    font.setPixelSize(qMax(1, qRound(f.pointSize * 25.4 / 72.0 * unitsPerMm)));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

int textFlags(const ReportObject &ob)
{
    return int(ob.align) | (ob.wordWrap ? Qt::TextWordWrap : 0);
}

void renderPage(QPainter &p, const ReportTemplate &layout, const QStringList *texts,
                double dotsPerMm, const RenderOptions &options)
{
    initFonts();
    p.save();
    // Drawing is done in units, and this maps one unit to dotsPerMm/unitsPerMm device dots; save
    // and restore keep the caller's painter state.
    p.scale(dotsPerMm / unitsPerMm, dotsPerMm / unitsPerMm);
    const QSizeF size = layout.page.pageSize();
    if (options.drawForm && !layout.form.image.isNull()) {
        p.drawImage(QRectF(0, 0, size.width() * unitsPerMm, size.height() * unitsPerMm),
                    layout.form.image);
    }
    QPen pen(Qt::black);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < layout.objects.size(); ++k) {
        const ReportObject &ob = layout.objects.at(k);
        const QRectF mm = objectRectMm(layout.page, ob);
        const QRectF r(mm.x() * unitsPerMm, mm.y() * unitsPerMm, mm.width() * unitsPerMm,
                       mm.height() * unitsPerMm);
        switch (ob.kind) {
        case ReportObject::Text: {
            // A null list, or one shorter than the objects, falls back to the template's own text.
            const QString &text = texts && k < texts->size() ? texts->at(k) : ob.text;
            if (text.isEmpty())
                break;
            // Width 0 is a cosmetic pen, one device pixel wide at any scale.
            pen.setWidthF(0);
            p.setPen(pen);
            p.setFont(objectFont(ob.font));
            // Plain text: values are never read as markup or mnemonics.
            p.drawText(r, textFlags(ob), text);
            break;
        }
        case ReportObject::Line:
            pen.setWidthF(ob.lineWidth * unitsPerMm);
            p.setPen(pen);
            // Runs corner to corner of the unnormalized rect, so a negative width or height sets
            // the line's direction.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportObject::Rect:
            pen.setWidthF(ob.lineWidth * unitsPerMm);
            p.setPen(pen);
            p.drawRect(r);
            break;
        }
    }
    p.restore();
}

} // namespace report
