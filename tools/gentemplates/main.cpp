// Writes the default print template of each courier form into a folder:
//   gentemplates data/report
// One layout routine places the staged columns of the form's column set;
// the table below gives each form its paper and where its blocks sit.
#include "report/ReportTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

using report::ReportObject;
using report::ReportTemplate;

namespace {

// The staging columns a courier's single print fills (batch prints fill
// all of them): each set adds to the one before.
enum class FieldSet { Basic, SenderCity, Postcode };

// Sender and recipient side by side, or the recipient below the sender
// with the shipment column on the right.
enum class Style { SideBySide, Stacked };

struct CourierForm {
    const char *file;
    const char *caption;
    FieldSet set;
    double width, height; // the form as it lies in the printer (landscape)
    Style style;
    double dx, dy;        // where this form's printed area starts
};

const CourierForm kForms[] = {
    {"st", "申通", FieldSet::Basic, 230, 127, Style::SideBySide, 0, 0},
    {"sf", "顺丰", FieldSet::SenderCity, 241, 140, Style::SideBySide, 2, 4},
    {"ytkd", "一统快递", FieldSet::SenderCity, 230, 127, Style::SideBySide, 1, 2},
    {"ttkd", "天天快递", FieldSet::SenderCity, 230, 127, Style::SideBySide, 3, 1},
    {"yzbgkd", "邮政包裹快递", FieldSet::Postcode, 241, 140, Style::Stacked, 0, 2},
    {"ydkd", "韵达快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 2, 0},
    {"ups", "UPS快递", FieldSet::Postcode, 241, 140, Style::Stacked, 3, 3},
    {"sttbb", "申通淘宝版快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 1, 3},
    {"htkd09", "汇通09快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 0, 1},
    {"ytkd1003", "圆通快递1003", FieldSet::Postcode, 230, 127, Style::SideBySide, 2, 2},
    {"sfds", "顺丰代收货款", FieldSet::Postcode, 241, 140, Style::SideBySide, 2, 5},
    {"ydkd10", "韵达10快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 3, 0},
    {"yt10", "圆通物流10快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 2, 3},
    {"zt09", "中通快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 1, 1},
    {"zjs10", "宅急送快递", FieldSet::Postcode, 241, 140, Style::Stacked, 1, 0},
    {"zjsds10", "宅急送代收货款快递", FieldSet::Postcode, 241, 140, Style::Stacked, 1, 4},
    {"tt10", "天天10快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 4, 2},
    {"ems", "EMS快递", FieldSet::Postcode, 241, 140, Style::Stacked, 2, 1},
    {"cces", "CCES快递", FieldSet::Postcode, 230, 127, Style::Stacked, 0, 0},
    {"qf", "全峰快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 2, 1},
    {"lb", "龙邦快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 1, 4},
    {"ys", "优速快递", FieldSet::Postcode, 230, 127, Style::SideBySide, 3, 2},
    {"wl", "联昊通速递", FieldSet::Postcode, 230, 127, Style::Stacked, 2, 2},
};

constexpr double kRow = 7.5; // line pitch of a block

struct Builder {
    ReportTemplate t;

    void text(const char *name, const QString &text, double x, double y, double w, double h,
              double size = 10.5, bool wrap = false)
    {
        ReportObject ob;
        ob.kind = ReportObject::Text;
        ob.name = QString::fromLatin1(name);
        ob.rect = QRectF(x, y, w, h);
        ob.text = text;
        ob.font.pointSize = size;
        ob.wordWrap = wrap;
        ob.align = Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter);
        t.objects.append(ob);
    }
};

// Sender or recipient block: name and company, address over two lines,
// phones, and the set's extra line (city, postcode).
struct Block {
    const char *name, *company, *address, *mobile, *phone;
};
const Block kSender{"fhrxm", "fhrdw", "fhrdz", "fhrsjhm", "fhrdhhm"};
const Block kRecipient{"tbyhm", "sfrdwmc", "sfrdz", "sjh", "dhhm"};

QString ref(const char *column)
{
    return QLatin1Char('[') + QLatin1String(column) + QLatin1Char(']');
}

void addBlock(Builder &b, const Block &k, double x, double y, double w)
{
    b.text(k.name, ref(k.name), x + 12, y, w * 0.45, 6.5, 12);
    b.text(k.company, ref(k.company), x + 12, y + kRow, w - 12, 6.5);
    b.text(k.address, ref(k.address), x, y + 2 * kRow, w, 11, 10, true);
    b.text(k.mobile, ref(k.mobile) + QLatin1Char(' ') + ref(k.phone), x + 12, y + 3.6 * kRow,
           w - 12, 6.5);
}

ReportTemplate buildTemplate(const CourierForm &f)
{
    Builder b;
    b.t.page.paper = QStringLiteral("Custom");
    b.t.page.paperWidth = f.height;
    b.t.page.paperHeight = f.width;
    b.t.page.orientation = QPageLayout::Landscape;

    const bool wide = f.width > 235;
    const double x0 = 16 + f.dx, y0 = 20 + f.dy;
    const double blockW = wide ? 92 : 86;
    double rx, ry, cx, cy; // recipient block and shipment area
    if (f.style == Style::SideBySide) {
        rx = x0 + blockW + 16;
        ry = y0;
        cx = x0;
        cy = y0 + 5.6 * kRow + 4;
    } else {
        rx = x0;
        ry = y0 + 5.6 * kRow + 2;
        cx = x0 + blockW + 18;
        cy = y0;
    }
    addBlock(b, kSender, x0, y0, blockW);
    addBlock(b, kRecipient, rx, ry, blockW);
    const double extraY = y0 + 4.6 * kRow;
    if (f.set != FieldSet::Basic)
        b.text("fhrsq", ref("fhrsq"), x0 + 12, extraY, 40, 6.5);
    if (f.set == FieldSet::Postcode) {
        b.text("fhryzbm", ref("fhryzbm"), x0 + blockW - 30, extraY, 30, 6.5);
        b.text("yzbm", ref("yzbm"), rx + blockW - 30, ry + 4.6 * kRow, 30, 6.5);
    }

    // Shipment: contents, quantity, weight, fee, date (and the sender's
    // remark where the set has it).
    if (f.style == Style::SideBySide) {
        b.text("fhnr", ref("fhnr"), cx, cy, 60, 6.5);
        b.text("zsl", ref("zsl"), cx + 64, cy, 16, 6.5);
        b.text("weight", ref("weight"), cx + 84, cy, 20, 6.5);
        b.text("strkdfy", ref("strkdfy"), cx + 108, cy, 24, 6.5);
        b.text("fhrq", ref("fhrq"), cx + 136, cy, 28, 6.5);
        if (f.set != FieldSet::Basic)
            b.text("brqm", ref("brqm"), cx, cy + kRow + 2, 60, 6.5);
    } else {
        const double w = f.width - cx - 12;
        b.text("fhnr", ref("fhnr"), cx, cy, w, 13, 10, true);
        b.text("zsl", ref("zsl"), cx, cy + 2 * kRow + 2, w / 2 - 2, 6.5);
        b.text("weight", ref("weight"), cx + w / 2, cy + 2 * kRow + 2, w / 2, 6.5);
        b.text("strkdfy", ref("strkdfy"), cx, cy + 3 * kRow + 2, w, 6.5);
        b.text("fhrq", ref("fhrq"), cx, cy + 4 * kRow + 2, w, 6.5);
        if (f.set != FieldSet::Basic)
            b.text("brqm", ref("brqm"), cx, cy + 6 * kRow, w, 6.5);
    }
    return b.t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: gentemplates <folder>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "cannot make " << dir.path() << "\n";
        return 1;
    }
    for (const CourierForm &f : kForms) {
        const QString path = dir.filePath(QLatin1String(f.file) + QStringLiteral(".rmf"));
        QString error;
        if (!report::saveTemplateFile(buildTemplate(f), path, &error)) {
            err << path << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}
