#pragma once
// Lays a text object's value out in its box: lines broken between Chinese
// characters and at spaces, the font shrunk step by step when the text
// does not fit, and only whole lines shown. renderPage draws exactly these
// lines; the designer asks the same function whether a sample fits.
#include "report/ReportTemplate.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;
class QTextLayout;

namespace report {

// Device units, from the top-left corner of the object's box.
struct FitLine {
    QString text;     // the characters shown; a line cut short ends in "…"
    QPointF pos;      // left end of the baseline
    QRectF rect;      // the text's width, ascent + descent high
    bool cut = false; // text of the line is left out, "…" added
};

struct TextFit {
    QVector<FitLine> lines; // empty for an empty text
    double pointSize = 0;   // the size chosen, template points (set size or smaller)
    // The text does not fit even at the minimum size: lines were dropped
    // or cut short with "…", or a box lower than one line shows its first
    // line overhanging it.
    bool clipped = false;
    QFont font; // the font to draw the lines with on that device

    bool shrunk(const ReportObject &ob) const { return pointSize < ob.font.pointSize; }

    // The shaped lines, so that drawing does not shape them again.
    std::shared_ptr<const QTextLayout> layout;
};

// Shrinking goes in steps of this many points.
constexpr double fitStep = 0.5;

// The smallest size the object's text may shrink to: its minFontSize, or
// 70 % of its set size; never above the set size.
double minPointSize(const ReportObject &ob);

// Lays text out in ob's box (its size, font, alignment and wrap flag) for
// a device of dotsPerMm device units per millimetre whose fonts resolve
// at deviceDpi (its logical resolution). Needs no painter.
TextFit fitText(const QString &text, const ReportObject &ob, double dotsPerMm, double deviceDpi);

// Draws the lines of fit with the box's top-left corner at boxTopLeft
// (device units), in the painter's pen.
void drawTextFit(QPainter &p, const QPointF &boxTopLeft, const TextFit &fit);

} // namespace report
