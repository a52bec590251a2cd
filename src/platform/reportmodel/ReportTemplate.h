#pragma once
// A report template: the page, an optional picture of the paper form and
// the objects drawn on every page. Lengths are millimetres; object
// positions count from the top-left corner inside the margins, so the
// margins shift the whole print against the paper.
#include "reportmodel/LoadResult.h"

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVector>

class QJsonObject;

namespace report {

struct PageSetup {
    // "A4", "A5", "B5", "Letter" or "Custom". Width and height are the
    // paper as the printer takes it in portrait; a landscape page swaps
    // them for drawing.
    QString paper = QStringLiteral("A4");
    double paperWidth = 210.0;
    double paperHeight = 297.0;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 0.0, marginTop = 0.0, marginRight = 0.0, marginBottom = 0.0;

    // The page as drawn (orientation applied).
    QSizeF pageSize() const;
    QPageLayout pageLayout() const;
    // Sets paper, width and height from a named size; false for an
    // unknown name.
    bool setPaper(const QString &name);
    // The margins leave room on the page.
    bool marginsFit() const;

    bool operator==(const PageSetup &o) const;
    bool operator!=(const PageSetup &o) const { return !(*this == o); }
};

// Known paper names in the order the page setup offers them.
QStringList paperNames();

struct ReportFont {
    QString family = QStringLiteral("宋体");
    double pointSize = 10.0;
    bool bold = false, italic = false, underline = false;

    bool operator==(const ReportFont &o) const;
    bool operator!=(const ReportFont &o) const { return !(*this == o); }
};

struct ReportObject {
    enum Kind { Text, Line, Rect };
    Kind kind = Text;
    QString name;
    // Text and Rect: the box. Line: from (x, y) to (x + width, y + height).
    QRectF rect;
    // Text: literal text with field references such as "[tbyhm]".
    QString text;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    // Text: the size the font may shrink to when the text does not fit
    // its box; 0 for the default (70 % of the set size).
    double minFontSize = 0.0;
    // Line and Rect: stroke width.
    double lineWidth = 0.3;

    bool operator==(const ReportObject &o) const;
    bool operator!=(const ReportObject &o) const { return !(*this == o); }
};

// The picture of the courier's paper form: PNG or JPEG bytes as loaded.
struct FormPicture {
    QByteArray format; // "png" or "jpeg"; empty when there is none
    QByteArray data;
    QImage image; // decoded from data
    bool print = false;
    // Where the picture lies on the paper, in millimetres from the paper's
    // top-left corner (margins play no part); null: stretched over the
    // whole page.
    QRectF rect;

    bool isNull() const { return data.isEmpty(); }
    // The picture's place on a page of that setup.
    QRectF placement(const PageSetup &page) const
    {
        return rect.isNull() ? QRectF(QPointF(), page.pageSize()) : rect;
    }
    bool operator==(const FormPicture &o) const
    {
        return format == o.format && data == o.data && print == o.print && rect == o.rect;
    }
};

struct ReportTemplate {
    PageSetup page;
    FormPicture form;
    QVector<ReportObject> objects;

    bool operator==(const ReportTemplate &o) const
    {
        return page == o.page && form == o.form && objects == o.objects;
    }
    bool operator!=(const ReportTemplate &o) const { return !(*this == o); }
};

// Limits for a template read from a file (outside input).
namespace limits {
constexpr qint64 maxFileBytes = qint64(16) * 1024 * 1024;
constexpr qint64 maxPreparedBytes = qint64(64) * 1024 * 1024; // saved prepared reports
constexpr qint64 maxPictureBytes = qint64(10) * 1024 * 1024;
constexpr int maxPicturePixels = 12000; // per side
constexpr int maxObjects = 1000;
constexpr int maxTextLength = 4000;
constexpr double minPaper = 10.0, maxPaper = 2000.0;
constexpr double maxCoordinate = 4000.0;
constexpr double minFontSize = 1.0, maxFontSize = 300.0;
constexpr double maxLineWidth = 20.0;
constexpr double minFormSize = 1.0; // a placed form picture's width and height
constexpr int maxPages = 100000;
} // namespace limits

// Checks a picture's bytes: PNG or JPEG by content, within the limits.
// Fills picture.format/data/image and returns true, or sets error.
bool setFormPicture(FormPicture &picture, const QByteArray &bytes, QString *error);

// The template file format (see data/report/FORMAT.md). Version 2 adds
// the objects' minFontSize, version 3 the form picture's placement; a
// template is written in the lowest version that holds it, so older
// programs still read what they can show rightly.
extern const char *const templateFormatName;
constexpr int templateFormatVersion = 3;
int templateVersionFor(const ReportTemplate &t);

QByteArray writeTemplate(const ReportTemplate &t);
// out is set only when the bytes are a template of ours.
LoadResult readTemplate(const QByteArray &bytes, ReportTemplate *out);

// Objects on their own (the designer's clipboard), with the checks of a
// template file: out is set only when all of them are sound.
QByteArray writeObjects(const QVector<ReportObject> &objects);
LoadResult readObjects(const QByteArray &bytes, QVector<ReportObject> *out);

// Writes through core::SafeFile so that a failed write leaves the old file.
bool saveTemplateFile(const ReportTemplate &t, const QString &path, QString *error);

// Shared by the template and the prepared-report formats.
QJsonObject layoutToJson(const ReportTemplate &t);
LoadResult layoutFromJson(const QJsonObject &o, ReportTemplate *out);
// Writes bytes through core::SafeFile (templates, prepared reports).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
} // namespace report
