#pragma once
// The one page renderer: the preview, the designer, the printer and the
// PDF export all draw pages through renderPage.
#include "reportmodel/ReportTemplate.h"

#include <QFont>
#include <QStringList>

class QPainter;

namespace report {

// Maps the Windows form fonts (宋体/SimSun and kin) to the installed CJK
// font unless they exist here or someone mapped them already.
void initFonts();

// An object's box on the paper in millimetres (margins added). For a line
// the rectangle runs from its start to its end point.
QRectF objectRectMm(const PageSetup &page, const ReportObject &ob);

// The object's font for a device of dotsPerMm whose fonts resolve at
// deviceDpi (the device's logical resolution).
QFont objectFont(const ReportFont &f, double dotsPerMm, double deviceDpi);

struct RenderOptions {
    // Draw the picture of the paper form (the preview and the designer
    // do; printing follows the template's own print flag).
    bool drawForm = false;
};

// Draws one page with the painter's origin at the paper's top-left corner
// and dotsPerMm device units per millimetre. texts holds the text of each
// object (a prepared page); without it the objects' own texts are drawn.
// Text shows the lines of its one layout (fitText) on every device, only
// scaled: the screen at any zoom shows what the printer prints.
void renderPage(QPainter &p, const ReportTemplate &layout, const QStringList *texts,
                double dotsPerMm, const RenderOptions &options = {});

} // namespace report
