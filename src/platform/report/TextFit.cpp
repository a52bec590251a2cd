#include "report/TextFit.h"

#include "report/ReportRender.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace report {

namespace {

// Lets fonts resolve at the target device's resolution without a painter.
class ResolutionDevice : public QPaintDevice {
public:
    explicit ResolutionDevice(int dpi) : m_dpi(dpi) {}
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int m_dpi;
};

// One font of a template at one size on one device, with the metrics the
// layout needs. Kept, since a print asks for the same few sizes on every
// page.
struct SizedFont {
    QFont font;            // for the painter
    QFont deviceFont;      // resolved at the device, for the layout
    double lineHeight = 0; // ascent + descent
    double leading = 0;
    double spaceWidth = 0;
    double ellipsisWidth = 0;
};

struct FontKey {
    QString family;
    double size, dotsPerMm;
    int dpi;
    bool bold, italic, underline;
    bool operator==(const FontKey &o) const
    {
        return family == o.family && size == o.size && dotsPerMm == o.dotsPerMm && dpi == o.dpi
               && bold == o.bold && italic == o.italic && underline == o.underline;
    }
};

size_t qHash(const FontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.size, k.dotsPerMm, k.dpi, k.bold, k.italic, k.underline);
}

const QString &ellipsis()
{
    static const QString e(QChar(0x2026));
    return e;
}

std::shared_ptr<const SizedFont> sizedFont(const ReportFont &f, double size, double dotsPerMm,
                                           int dpi)
{
    // Never destroyed: fonts must not outlive the application's font cache.
    thread_local auto *cache = new QHash<FontKey, std::shared_ptr<const SizedFont>>;
    const FontKey key{f.family, size, dotsPerMm, dpi, f.bold, f.italic, f.underline};
    const auto it = cache->constFind(key);
    if (it != cache->constEnd())
        return *it;
    if (cache->size() >= 512) // zooming through the preview
        cache->clear();
    auto s = std::make_shared<SizedFont>();
    ReportFont sized = f;
    sized.pointSize = size;
    s->font = objectFont(sized, dotsPerMm, dpi);
    const ResolutionDevice device(dpi);
    s->deviceFont = QFont(s->font, &device);
    const QFontMetricsF fm(s->deviceFont);
    s->lineHeight = fm.ascent() + fm.descent();
    s->leading = fm.leading();
    s->spaceWidth = fm.horizontalAdvance(QLatin1Char(' '));
    s->ellipsisWidth = fm.horizontalAdvance(ellipsis());
    cache->insert(key, s);
    return s;
}

// Float noise in the sums of line heights must not drop a line.
constexpr double kSlack = 1e-3;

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
    a.layout = std::make_shared<QTextLayout>(text, a.font->deviceFont);
    QTextOption option;
    option.setWrapMode(ob.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
    a.layout->setTextOption(option);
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
    int lines = d.paragraphs.size();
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

TextFit fitText(const QString &value, const ReportObject &ob, double dotsPerMm, double deviceDpi)
{
    TextFit fit;
    fit.pointSize = ob.font.pointSize;
    if (value.isEmpty())
        return fit;
    const QSizeF box(ob.rect.width() * dotsPerMm, ob.rect.height() * dotsPerMm);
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

    const int dpi = qRound(deviceDpi);
    std::vector<Attempt> attempts(sizes.size());
    std::vector<bool> tried(sizes.size(), false);
    auto at = [&](int i) -> const Attempt & {
        if (!tried[i]) {
            attempts[i] = layOut(text, ob, sizedFont(ob.font, sizes[i], dotsPerMm, dpi), box);
            tried[i] = true;
        }
        return attempts[i];
    };
    // Step down to the largest size that fits; the minimum is laid out in
    // any case, the sizes between only when they might fit.
    int chosen = 0;
    if (!at(0).fits && sizes.size() > 1) {
        const int last = sizes.size() - 1;
        const Demand demand = demandOf(*at(0).layout, text);
        for (chosen = 1; chosen < last; ++chosen) {
            const auto font = sizedFont(ob.font, sizes[chosen], dotsPerMm, dpi);
            const double pixelSize = sizes[chosen] * dotsPerMm * 25.4 / 72.0;
            if (!surelyTooBig(demand, sizes[chosen] / sizes[0], *font, pixelSize, ob.wordWrap, box)
                && at(chosen).fits)
                break;
        }
    }
    const Attempt &a = at(chosen);
    fit.pointSize = sizes[chosen];
    fit.font = a.font->font;
    fit.clipped = !a.fits;
    fit.layout = a.layout;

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
        if (out.cut) {
            out.text += ellipsis();
            width = QFontMetricsF(a.font->deviceFont).horizontalAdvance(out.text);
        }
        double x = 0;
        if (ob.align & Qt::AlignHCenter)
            x = (box.width() - width) / 2;
        else if (ob.align & Qt::AlignRight)
            x = box.width() - width;
        out.rect = QRectF(x, top + line.y(), width, line.height());
        out.pos = QPointF(x, out.rect.top() + line.ascent());
        // The shaped line sits where it is drawn.
        line.setPosition(out.rect.topLeft());
        fit.lines.append(out);
    }
    return fit;
}

void drawTextFit(QPainter &p, const QPointF &boxTopLeft, const TextFit &fit)
{
    bool fontSet = false;
    for (int i = 0; i < fit.lines.size(); ++i) {
        const FitLine &line = fit.lines.at(i);
        if (!line.cut && fit.layout) {
            fit.layout->lineAt(i).draw(&p, boxTopLeft);
            continue;
        }
        if (!fontSet) {
            p.setFont(fit.font);
            fontSet = true;
        }
        p.drawText(boxTopLeft + line.pos, line.text);
    }
}

} // namespace report
