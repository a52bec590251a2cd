#include "reportmodel/TextFit.h"

#include "reportmodel/ReportRender.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace report {

struct ShapedLines {
    std::shared_ptr<QTextLayout> fitted; // the lines of the fit, placed
    // For each line shown: its own layout when it is cut short, else null.
    std::vector<std::unique_ptr<QTextLayout>> own;
};

namespace {

// The layout's device: fonts resolve at the layout resolution without a
// painter.
class LayoutDevice : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return int(layoutDpi);
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// One font of a template at one size, resolved at the layout resolution,
// with the metrics the layout needs. Kept, since a print asks for the same
// few sizes on every page.
struct SizedFont {
    QFont font;
    double lineHeight = 0; // ascent + descent
    double leading = 0;
    double spaceWidth = 0;
    double ellipsisWidth = 0;
};

struct FontKey {
    QString family;
    double size;
    bool bold, italic, underline;
    bool operator==(const FontKey &o) const
    {
        return family == o.family && size == o.size && bold == o.bold && italic == o.italic
               && underline == o.underline;
    }
};

size_t qHash(const FontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic, k.underline);
}

const QString &ellipsis()
{
    static const QString e(QChar(0x2026));
    return e;
}

std::shared_ptr<const SizedFont> sizedFont(const ReportFont &f, double size)
{
    // Never destroyed: fonts must not outlive the application's font cache.
    thread_local auto *cache = new QHash<FontKey, std::shared_ptr<const SizedFont>>;
    const FontKey key{f.family, size, f.bold, f.italic, f.underline};
    const auto it = cache->constFind(key);
    if (it != cache->constEnd())
        return *it;
    if (cache->size() >= 512)
        cache->clear();
    auto s = std::make_shared<SizedFont>();
    ReportFont sized = f;
    sized.pointSize = size;
    static const LayoutDevice device;
    s->font = QFont(objectFont(sized, layoutDotsPerMm, layoutDpi), &device);
    const QFontMetricsF fm(s->font);
    s->lineHeight = fm.ascent() + fm.descent();
    s->leading = fm.leading();
    s->spaceWidth = fm.horizontalAdvance(QLatin1Char(' '));
    s->ellipsisWidth = fm.horizontalAdvance(ellipsis());
    cache->insert(key, s);
    return s;
}

// What a fit depends on: the text, the box's size and the object's font
// and layout settings, not where the box stands.
struct FitKey {
    QString text;
    FontKey font;
    double minSize, width, height;
    int align;
    bool wrap;
    bool operator==(const FitKey &o) const
    {
        return text == o.text && font == o.font && minSize == o.minSize && width == o.width
               && height == o.height && align == o.align && wrap == o.wrap;
    }
};

size_t qHash(const FitKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.minSize, k.width, k.height, k.align, k.wrap);
}

// Float noise in the sums of line heights must not drop a line.
constexpr double kSlack = 1e-3;

QTextOption optionFor(bool wrap)
{
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// The text laid out at one size.
struct Attempt {
    std::shared_ptr<const SizedFont> font;
    std::shared_ptr<QTextLayout> layout;
    double widest = 0;
    bool fits = false;
};

Attempt layOut(const QString &text, const ReportObject &ob, std::shared_ptr<const SizedFont> font,
               const QSizeF &box)
{
    Attempt a;
    a.font = std::move(font);
    a.layout = std::make_shared<QTextLayout>(text, a.font->font);
    a.layout->setTextOption(optionFor(ob.wordWrap));
    a.layout->setCacheEnabled(true); // the glyphs are drawn as shaped here
    double y = 0;
    a.layout->beginLayout();
    for (QTextLine line = a.layout->createLine(); line.isValid(); line = a.layout->createLine()) {
        line.setLineWidth(box.width());
        if (line.lineNumber() > 0)
            y += a.font->leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        a.widest = qMax(a.widest, line.naturalTextWidth());
    }
    a.layout->endLayout();
    a.fits = y <= box.height() + kSlack && a.widest <= box.width() + kSlack;
    return a;
}

// What the layout at the set size tells of every smaller size without a
// layout: the width of each paragraph (text between line ends) and of the
// widest line, which scale with the font.
struct Demand {
    QVector<double> paragraphs;
    double widest = 0;
};

Demand demandOf(const QTextLayout &layout, const QString &text)
{
    Demand d;
    double paragraph = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        paragraph += line.naturalTextWidth();
        d.widest = qMax(d.widest, line.naturalTextWidth());
        const int end = line.textStart() + line.textLength();
        if (end >= text.size() || text.at(end - 1) == QChar::LineSeparator) {
            d.paragraphs << paragraph;
            paragraph = 0;
        }
    }
    return d;
}

// True when the text surely needs more room than the box at this size, so
// that its layout can be skipped: every paragraph takes at least its width
// over the box's width in lines (a line may end in a space it does not
// show). Widths are taken a little smaller than scaled, as fonts come in
// whole pixel sizes.
bool surelyTooBig(const Demand &d, double scale, const SizedFont &f, double pixelSize, bool wrap,
                  const QSizeF &box)
{
    scale *= 0.99 - 1.0 / pixelSize;
    int lines = int(d.paragraphs.size());
    if (wrap) {
        lines = 0;
        for (double width : d.paragraphs)
            lines += qMax(1, int(std::ceil(width * scale / (box.width() + f.spaceWidth))));
    } else if (d.widest * scale > box.width() + kSlack) {
        return true;
    }
    return lines * f.lineHeight + (lines - 1) * f.leading > box.height() + kSlack;
}

void chopTrailingSpace(QString &s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
}

} // namespace

double minPointSize(const ReportObject &ob)
{
    const double set = ob.font.pointSize;
    return ob.minFontSize > 0 ? qMin(ob.minFontSize, set) : set * 0.7;
}

namespace {

QRectF toMm(const QRectF &dots)
{
    return QRectF(dots.topLeft() / layoutDotsPerMm, dots.size() / layoutDotsPerMm);
}

TextFit layOutFit(const QString &value, const ReportObject &ob)
{
    TextFit fit;
    fit.pointSize = ob.font.pointSize;
    if (value.isEmpty())
        return fit;
    const QSizeF box(ob.rect.width() * layoutDotsPerMm, ob.rect.height() * layoutDotsPerMm);
    if (box.width() <= 0 || box.height() <= 0) {
        fit.clipped = true;
        return fit;
    }
    initFonts();
    // Line ends in the value are forced breaks, as in any text box.
    QString text = value;
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        text.replace(QLatin1Char('\r'), QChar::LineSeparator);
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }

    // The set size, then steps down to the minimum.
    QVector<double> sizes;
    sizes.reserve(16);
    sizes << ob.font.pointSize;
    const double minimum = minPointSize(ob);
    for (int k = 1; ob.font.pointSize - k * fitStep > minimum + 1e-9; ++k)
        sizes << ob.font.pointSize - k * fitStep;
    if (minimum < ob.font.pointSize)
        sizes << minimum;

    std::vector<Attempt> attempts(sizes.size());
    std::vector<bool> tried(sizes.size(), false);
    auto at = [&](int i) -> const Attempt & {
        if (!tried[i]) {
            attempts[i] = layOut(text, ob, sizedFont(ob.font, sizes[i]), box);
            tried[i] = true;
        }
        return attempts[i];
    };
    // Step down to the largest size that fits; the minimum is laid out in
    // any case, the sizes between only when they might fit.
    int chosen = 0;
    if (!at(0).fits && sizes.size() > 1) {
        const int last = int(sizes.size()) - 1;
        const Demand demand = demandOf(*at(0).layout, text);
        for (chosen = 1; chosen < last; ++chosen) {
            const auto font = sizedFont(ob.font, sizes[chosen]);
            const double pixelSize = sizes[chosen] * layoutDpi / 72.0;
            if (!surelyTooBig(demand, sizes[chosen] / sizes[0], *font, pixelSize, ob.wordWrap, box)
                && at(chosen).fits)
                break;
        }
    }
    const Attempt &a = at(chosen);
    fit.pointSize = sizes[chosen];
    fit.clipped = !a.fits;
    auto shaped = std::make_shared<ShapedLines>();
    shaped->fitted = a.layout;

    // Whole lines only; a box lower than one line still shows the first.
    QTextLayout &layout = *a.layout;
    const int count = layout.lineCount();
    int shown = count;
    if (!a.fits) {
        shown = 0;
        while (shown < count
               && layout.lineAt(shown).y() + layout.lineAt(shown).height() <= box.height() + kSlack)
            ++shown;
        shown = qMax(1, shown);
    }
    const QTextLine lastShown = layout.lineAt(shown - 1);
    const double textHeight = lastShown.y() + lastShown.height();
    double top = 0;
    if (ob.align & Qt::AlignVCenter)
        top = (box.height() - textHeight) / 2;
    else if (ob.align & Qt::AlignBottom)
        top = box.height() - textHeight;

    fit.lines.reserve(shown);
    shaped->own.resize(shown);
    for (int i = 0; i < shown; ++i) {
        QTextLine line = layout.lineAt(i);
        FitLine out;
        double width = line.naturalTextWidth();
        out.cut = (i == shown - 1 && shown < count) || width > box.width() + kSlack;
        int end = line.textStart() + line.textLength();
        if (out.cut && width + a.font->ellipsisWidth > box.width())
            end = line.xToCursor(box.width() - a.font->ellipsisWidth, QTextLine::CursorOnCharacter);
        out.text = text.mid(line.textStart(), end - line.textStart());
        chopTrailingSpace(out.text);
        // A line cut short is shaped anew with its "…", on one line.
        QTextLine own;
        if (out.cut) {
            out.text += ellipsis();
            auto ownLayout = std::make_unique<QTextLayout>(out.text, a.font->font);
            ownLayout->setTextOption(optionFor(false));
            ownLayout->setCacheEnabled(true);
            ownLayout->beginLayout();
            own = ownLayout->createLine();
            own.setLineWidth(box.width());
            ownLayout->endLayout();
            width = own.naturalTextWidth();
            shaped->own[i] = std::move(ownLayout);
        }
        double x = 0;
        if (ob.align & Qt::AlignHCenter)
            x = (box.width() - width) / 2;
        else if (ob.align & Qt::AlignRight)
            x = box.width() - width;
        const QRectF rect(x, top + line.y(), width, line.height());
        const double baseline = rect.top() + line.ascent();
        // The shaped line sits where it is drawn.
        if (own.isValid())
            own.setPosition(QPointF(x, baseline - own.ascent()));
        else
            line.setPosition(rect.topLeft());
        out.rect = toMm(rect);
        out.pos = QPointF(x, baseline) / layoutDotsPerMm;
        fit.lines.append(out);
    }
    fit.shaped = std::move(shaped);
    return fit;
}

} // namespace

TextFit fitText(const QString &text, const ReportObject &ob)
{
    // The preview paints a page again and again, and a batch prints the
    // sender's values on every page: a fit is made once for each.
    // Never destroyed, like the fonts the layouts hold.
    thread_local auto *cache = new QHash<FitKey, TextFit>;
    const FitKey key{
        text,
        {ob.font.family, ob.font.pointSize, ob.font.bold, ob.font.italic, ob.font.underline},
        minPointSize(ob),
        ob.rect.width(),
        ob.rect.height(),
        int(ob.align),
        ob.wordWrap};
    const auto it = cache->constFind(key);
    if (it != cache->constEnd())
        return *it;
    if (cache->size() >= 2048)
        cache->clear();
    TextFit fit = layOutFit(text, ob);
    cache->insert(key, fit);
    return fit;
}

void drawTextFit(QPainter &p, const QPointF &boxTopLeftMm, double dotsPerMm, const TextFit &fit)
{
    if (!fit.shaped)
        return;
    const ShapedLines &shaped = *fit.shaped;
    QPointF origin = boxTopLeftMm * dotsPerMm;
    // The printer takes the layout as it is; other devices scale it, so
    // that every glyph stands where the layout put it.
    const double scale = dotsPerMm / layoutDotsPerMm;
    const bool scaled = qAbs(scale - 1) > 1e-9;
    QTransform before;
    if (scaled) {
        before = p.worldTransform();
        p.translate(origin);
        p.scale(scale, scale);
        origin = QPointF();
    }
    for (int i = 0; i < fit.lines.size(); ++i) {
        if (const QTextLayout *own = shaped.own[i].get())
            own->lineAt(0).draw(&p, origin);
        else
            shaped.fitted->lineAt(i).draw(&p, origin);
    }
    if (scaled)
        p.setWorldTransform(before);
}

} // namespace report
