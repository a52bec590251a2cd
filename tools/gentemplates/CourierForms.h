#pragma once
// The layout of the 23 courier forms and the one routine that places the
// staged columns on them. Header only: gentemplates writes the templates
// with it, and the tests check the committed files against the same table.
//
// A form is a pre-printed sheet: captions, lines and boxes are on the
// paper, so a template prints values only. Each block leaves a caption
// column on its left for the form's own "姓名", "地址", "电话" captions.
#include "print/CourierTable.h"
#include "print/Staging.h"
#include "reportmodel/PreparedReport.h"
#include "reportmodel/ReportTemplate.h"

#include <QRectF>
#include <QStringList>

#include <cstring>

namespace gentemplates {

// Sender and recipient side by side with the shipment strip below them,
// or sender above recipient on the left with the shipment column on the
// right.
enum class Style { SideBySide, Stacked };

struct CourierForm {
    const char *file;     // base name of report/<file>.rmf
    double width, height; // the form as it lies in the printer (landscape), mm
    Style style;
    QRectF logo;   // pre-printed logo and barcode, mm from the paper's top-left corner
    double dx, dy; // where this form's printed area starts against the common grid
};

// Logo and barcode areas: most forms carry them top-right; the postal,
// EMS and CCES forms run a band across the whole top.
inline const CourierForm kForms[] = {
    {"st", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 0, 0},
    {"sf", 241, 140, Style::SideBySide, {161, 0, 80, 28}, 2, 4},
    {"ytkd", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 1, 2},
    {"ttkd", 230, 127, Style::SideBySide, {146, 0, 84, 26}, 3, 1},
    {"yzbgkd", 241, 140, Style::Stacked, {0, 0, 241, 22}, 0, 2},
    {"ydkd", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 2, 0},
    {"ups", 241, 140, Style::Stacked, {161, 0, 80, 30}, 3, 3},
    {"sttbb", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 1, 3},
    {"htkd09", 230, 127, Style::SideBySide, {150, 0, 80, 24}, 0, 1},
    {"ytkd1003", 230, 127, Style::SideBySide, {152, 0, 78, 26}, 2, 2},
    {"sfds", 241, 140, Style::SideBySide, {161, 0, 80, 28}, 2, 5},
    {"ydkd10", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 3, 0},
    {"yt10", 230, 127, Style::SideBySide, {152, 0, 78, 26}, 2, 3},
    {"zt09", 230, 127, Style::SideBySide, {150, 0, 80, 25}, 1, 1},
    {"zjs10", 241, 140, Style::Stacked, {161, 0, 80, 30}, 1, 0},
    {"zjsds10", 241, 140, Style::Stacked, {161, 0, 80, 30}, 1, 4},
    {"tt10", 230, 127, Style::SideBySide, {146, 0, 84, 26}, 4, 2},
    {"ems", 241, 140, Style::Stacked, {0, 0, 241, 22}, 2, 1},
    {"cces", 230, 127, Style::Stacked, {0, 0, 230, 20}, 0, 0},
    {"qf", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 2, 1},
    {"lb", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 1, 4},
    {"ys", 230, 127, Style::SideBySide, {150, 0, 80, 26}, 3, 2},
    {"wl", 230, 127, Style::Stacked, {150, 0, 80, 28}, 2, 2},
};

// The form of a courier row (matched by its template file), or null.
inline const CourierForm *formOf(const print::CourierProfile &courier)
{
    const QString path = courier.templatePath();
    for (const CourierForm &f : kForms) {
        if (path == QStringLiteral("report/") + QLatin1String(f.file) + QStringLiteral(".rmf"))
            return &f;
    }
    return nullptr;
}

// Font sizes (points) and box heights (mm). A box holds its typical value
// at the set size and a long one shrunk to about 70 %: a one-line box two
// shrunk lines, the company box two lines (three shrunk), the address
// three (four shrunk).
constexpr double kNameSize = 12, kTextSize = 10.5;
constexpr double kNameH = 7.5, kLineH = 7, kTwoLinesH = 9.5, kAddressH = 14;
constexpr double kCaption = 12; // the form's caption column left of a value
constexpr double kMargin = 8, kGutter = 6, kBelowLogo = 3;
constexpr double kBlockH = 41; // name, company, address, phones
// The page's left and top margins: the whole print can be moved this far
// up or left against the form, and any distance down or right, by changing
// the margins alone.
constexpr double kShift = 5;

struct Builder {
    report::ReportTemplate t;
    QStringList staged; // the columns this courier's prints fill

    // Adds a text object at (x, y) on the paper unless it names a column
    // the prints do not stage.
    void text(const char *name, const QString &text, double x, double y, double w, double h,
              double size = kTextSize, bool wrap = true)
    {
        for (const QString &c : report::fieldNames(text)) {
            if (!staged.contains(c))
                return;
        }
        report::ReportObject ob;
        ob.kind = report::ReportObject::Text;
        ob.name = QString::fromLatin1(name);
        ob.rect = QRectF(x - kShift, y - kShift, w, h);
        ob.text = text;
        ob.font.pointSize = size;
        ob.wordWrap = wrap;
        // Several lines start at the top of their box; one line sits on
        // the middle of its row.
        ob.align = Qt::AlignLeft | (h > kLineH ? Qt::AlignTop : Qt::AlignVCenter);
        t.objects.append(ob);
    }
};

inline QString ref(const char *column)
{
    return QLatin1Char('[') + QLatin1String(column) + QLatin1Char(']');
}

// A sender or recipient block: name and city (origin or destination),
// company, address, both phones and the postcode.
struct Party {
    const char *name, *city, *company, *address, *mobile, *phone, *postcode;
};
inline const Party kSender{"fhrxm", "fhrsq", "fhrdw", "fhrdz", "fhrsjhm", "fhrdhhm", "fhryzbm"};
inline const Party kRecipient{"tbyhm", "sfsq", "sfrdwmc", "sfrdz", "sjh", "dhhm", "yzbm"};

inline void addParty(Builder &b, const Party &p, double x, double y, double w)
{
    const double v = x + kCaption, vw = w - kCaption;
    b.text(p.name, ref(p.name), v, y, 44, kNameH, kNameSize);
    b.text(p.city, ref(p.city), x + w - 34, y, 34, kNameH);
    b.text(p.company, ref(p.company), v, y + 8.5, vw, kTwoLinesH);
    b.text(p.address, ref(p.address), v, y + 19, vw, kAddressH);
    // Mobile and telephone in one box, so that either alone sits at its start.
    const bool postcode = b.staged.contains(QLatin1String(p.postcode));
    b.text(p.mobile, ref(p.mobile) + QLatin1Char(' ') + ref(p.phone), v, y + 34,
           postcode ? vw - 32 : vw, kLineH);
    b.text(p.postcode, ref(p.postcode), x + w - 20, y + 34, 20, kLineH);
}

// Contents and the quantity, weight and fee row.
inline void addGoods(Builder &b, double x, double y, double w)
{
    const double v = x + kCaption;
    b.text("fhnr", ref("fhnr"), v, y, w - kCaption, kTwoLinesH);
    b.text("zsl", ref("zsl"), v, y + 10.5, 14, kLineH);
    b.text("weight", ref("weight"), v + 26, y + 10.5, 18, kLineH);
    b.text("strkdfy", ref("strkdfy"), v + 56, y + 10.5, 22, kLineH);
}

// The sender's remark, and the order number (batch prints; a single print
// stages it empty) beside the date.
inline void addNotes(Builder &b, double x, double y, double w)
{
    const double v = x + kCaption;
    b.text("brqm", ref("brqm"), v, y, w - kCaption, kTwoLinesH);
    b.text("ddh", ref("ddh"), v, y + 10.5, 50, kLineH);
    b.text("fhrq", ref("fhrq"), v + 62, y + 10.5, 26, kLineH);
}

// The template of a form for the columns its courier's prints stage. A
// template serves the courier's single print and its batch print; the
// batch print stages every column of the single print's set, so the single
// print's set is what both fill.
inline report::ReportTemplate buildTemplate(const CourierForm &f, print::FieldSet singleSet)
{
    Builder b;
    b.staged = print::fieldSetColumns(singleSet);
    b.t.page.paper = QStringLiteral("Custom");
    b.t.page.paperWidth = f.height;
    b.t.page.paperHeight = f.width;
    b.t.page.orientation = QPageLayout::Landscape;
    b.t.page.marginLeft = b.t.page.marginTop = kShift;

    // Two columns; a column under the logo starts below it.
    const double colW = (f.width - 2 * kMargin - kGutter) / 2;
    const double leftX = kMargin + f.dx, rightX = leftX + colW + kGutter;
    const auto top = [&](double x) {
        const bool under = x < f.logo.right() && x + colW > f.logo.left();
        return qMax(kMargin, under ? f.logo.bottom() + kBelowLogo : 0.0) + f.dy;
    };
    if (f.style == Style::SideBySide) {
        const double y = qMax(top(leftX), top(rightX));
        addParty(b, kSender, leftX, y, colW);
        addParty(b, kRecipient, rightX, y, colW);
        const double strip = y + kBlockH + 5;
        addGoods(b, leftX, strip, colW);
        addNotes(b, rightX, strip, colW);
    } else {
        const double y = top(leftX);
        addParty(b, kSender, leftX, y, colW);
        addParty(b, kRecipient, leftX, y + kBlockH + 6, colW);
        const double c = top(rightX);
        addGoods(b, rightX, c, colW);
        addNotes(b, rightX, c + 21, colW);
    }
    return b.t;
}

} // namespace gentemplates
