#pragma once
// Lays a text object's value out in its box: lines broken between Chinese
// characters and at spaces, the font shrunk step by step when the text
// does not fit, and only whole lines shown. The layout is made once, at
// one resolution, whatever device shows it: renderPage draws exactly
// these lines on the screen at any zoom, on the printer and in a PDF, and
// the designer asks the same function whether a sample fits.
#include "reportmodel/ReportTemplate.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;

namespace report {

// Text is laid out at the resolution of the printer (QPrinter's high
// resolution), so that printing draws the layout as it is and the other
// devices scale it. Fonts come in whole pixels: at 1200 dpi that rounds a
// size by less than 0.4 %, the same on every device.
constexpr double layoutDpi = 1200;
constexpr double layoutDotsPerMm = layoutDpi / 25.4;

// Millimetres, from the top-left corner of the object's box.
struct FitLine {
    QString text;     // the characters shown; a line cut short ends in "…"
    QPointF pos;      // left end of the baseline
    QRectF rect;      // the text's width, ascent + descent high
    bool cut = false; // text of the line is left out, "…" added
};

// The lines as shaped at the layout resolution (TextFit.cpp).
struct ShapedLines;

struct TextFit {
    QVector<FitLine> lines; // empty for an empty text
    double pointSize = 0;   // the size chosen, template points (set size or smaller)
    // The text does not fit even at the minimum size: lines were dropped
    // or cut short with "…", or a box lower than one line shows its first
    // line overhanging it.
    bool clipped = false;

    bool shrunk(const ReportObject &ob) const { return pointSize < ob.font.pointSize; }

    // What drawTextFit draws, so that no device shapes the text again.
    std::shared_ptr<const ShapedLines> shaped;
};

// Shrinking goes in steps of this many points.
constexpr double fitStep = 0.5;

// The smallest size the object's text may shrink to: its minFontSize, or
// 70 % of its set size; never above the set size.
double minPointSize(const ReportObject &ob);

// Lays text out in ob's box (its size, font, alignment and wrap flag).
// Needs no device; the same text in the same box gives the same fit.
TextFit fitText(const QString &text, const ReportObject &ob);

// Draws the lines of fit with the box's top-left corner at boxTopLeftMm,
// on a painter of dotsPerMm device units per millimetre, in its pen.
void drawTextFit(QPainter &p, const QPointF &boxTopLeftMm, double dotsPerMm, const TextFit &fit);

} // namespace report
