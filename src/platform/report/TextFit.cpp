#include "report/TextFit.h"

#include "report/ReportRender.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>

#include <memory>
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
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    int m_dpi;
};

// Float noise in the sums of line heights must not drop a line.
constexpr double kSlack = 1e-3;

// The text laid out at one size.
struct Attempt {
    QFont font;       // the object's font at this size, unresolved
    QFont deviceFont; // resolved at the device
    std::unique_ptr<QTextLayout> layout;
    bool fits = false;
};

std::unique_ptr<Attempt> layOut(const QString &text, const ReportObject &ob, double size,
                                double dotsPerMm, double deviceDpi, const QPaintDevice &device,
                                const QSizeF &box)
{
    auto a = std::make_unique<Attempt>();
    ReportFont f = ob.font;
    f.pointSize = size;
    a->font = objectFont(f, dotsPerMm, deviceDpi);
    a->deviceFont = QFont(a->font, &device);
    a->layout = std::make_unique<QTextLayout>(text, a->deviceFont);
    QTextOption option;
    option.setWrapMode(ob.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
    a->layout->setTextOption(option);
    const double leading = QFontMetricsF(a->deviceFont).leading();
    double y = 0, widest = 0;
    a->layout->beginLayout();
    for (QTextLine line = a->layout->createLine(); line.isValid();
         line = a->layout->createLine()) {
        line.setLineWidth(box.width());
        if (line.lineNumber() > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    a->layout->endLayout();
    a->fits = y <= box.height() + kSlack && widest <= box.width() + kSlack;
    return a;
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
    // Line ends in the value are forced breaks, as in any text box.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);

    // The set size, then steps down to the minimum.
    QVector<double> sizes{ob.font.pointSize};
    const double minimum = minPointSize(ob);
    for (int k = 1; ob.font.pointSize - k * fitStep > minimum + 1e-9; ++k)
        sizes << ob.font.pointSize - k * fitStep;
    if (minimum < ob.font.pointSize)
        sizes << minimum;

    const ResolutionDevice device(qRound(deviceDpi));
    std::vector<std::unique_ptr<Attempt>> attempts(sizes.size());
    auto at = [&](int i) -> Attempt & {
        if (!attempts[i])
            attempts[i] = layOut(text, ob, sizes[i], dotsPerMm, deviceDpi, device, box);
        return *attempts[i];
    };
    // The largest size that fits: a smaller font never needs more room.
    int chosen = 0;
    if (!at(0).fits) {
        const int last = sizes.size() - 1;
        int lo = 1, hi = last;
        if (last > 0 && at(last).fits) {
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (at(mid).fits)
                    hi = mid;
                else
                    lo = mid + 1;
            }
        }
        chosen = qMax(0, hi);
    }
    Attempt &a = at(chosen);
    fit.pointSize = sizes[chosen];
    fit.font = a.font;
    fit.clipped = !a.fits;
    const QFontMetricsF fm(a.deviceFont);

    // Whole lines only; a box lower than one line still shows the first.
    const QTextLayout &layout = *a.layout;
    const int count = layout.lineCount();
    int shown = count;
    if (!a.fits) {
        shown = 0;
        while (shown < count
               && layout.lineAt(shown).y() + layout.lineAt(shown).height()
                   <= box.height() + kSlack)
            ++shown;
        shown = qMax(1, shown);
    }
    const QString ellipsis(QChar(0x2026));
    const double ellipsisWidth = fm.horizontalAdvance(ellipsis);
    const QTextLine lastShown = layout.lineAt(shown - 1);
    const double textHeight = lastShown.y() + lastShown.height();
    double top = 0;
    if (ob.align & Qt::AlignVCenter)
        top = (box.height() - textHeight) / 2;
    else if (ob.align & Qt::AlignBottom)
        top = box.height() - textHeight;

    fit.lines.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        FitLine out;
        double width = line.naturalTextWidth();
        const bool cut = (i == shown - 1 && shown < count) || width > box.width() + kSlack;
        int end = line.textStart() + line.textLength();
        if (cut && width + ellipsisWidth > box.width())
            end = line.xToCursor(box.width() - ellipsisWidth, QTextLine::CursorOnCharacter);
        out.text = text.mid(line.textStart(), end - line.textStart());
        chopTrailingSpace(out.text);
        if (cut) {
            out.text += ellipsis;
            width = fm.horizontalAdvance(out.text);
        }
        double x = 0;
        if (ob.align & Qt::AlignHCenter)
            x = (box.width() - width) / 2;
        else if (ob.align & Qt::AlignRight)
            x = box.width() - width;
        out.pos = QPointF(x, top + line.y() + line.ascent());
        out.rect = QRectF(x, top + line.y(), width, line.height());
        fit.lines.append(out);
    }
    return fit;
}

} // namespace report
