/*
 * Implements the template designer: a DesignCanvas that draws the page, its form picture, a grid
 * and an overlay of field tags, overflow marks, selection handles and snap guides, and that turns
 * the mouse and arrow keys into calls on a DesignDocument; and the ReportDesigner dialog, which
 * builds actions, menus, toolbars and a property panel around that canvas. Every edit goes through
 * the DesignDocument, and its changed and selectionChanged signals drive the refresh of fit marks,
 * canvas, actions, panel and rulers. The panel writes back through setProperty, which is silenced
 * by m_loading while showProperties fills the controls, so that displaying values never turns into
 * edits. Closing asks to save while the document is modified.
 */
#include "report/ReportDesigner.h"

#include "report/DesignRuler.h"
#include "report/FormPlacementDialog.h"
#include "report/MixedSpinBox.h"
#include "report/PageSetupDialog.h"
#include "report/PageZoom.h"
#include "report/Report.h"
#include "report/ReportFiles.h"
#include "reportmodel/ReportDataSet.h"
#include "reportmodel/ReportRender.h"
#include "reportmodel/TextFit.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui_ReportDesignerPanel.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStaticText>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {
// Grab distance for a selection handle; handleAt uses the larger of this and kGrabPx converted to
// millimetres.
constexpr double kGrabMm = 1.5;    // how near a handle counts as on it
constexpr double kGrabPx = 5.0;    // ... at least this many pixels on the screen
constexpr double kStepMm = 0.5;    // one arrow key
constexpr double kBigStepMm = 5.0; // Shift and an arrow key
constexpr int kDragStartPx = 3;    // a press that moves less is a click
constexpr double kSnapPx = 6.0;    // how near an edge pulls, on the screen
// paintGrid doubles the step until lines are at least this far apart on the screen.
constexpr double kMinGridPx = 6.0; // grid lines closer than this are thinned
// A form picture scaled larger than this many pixels is drawn from the
// picture at each paint instead of being kept scaled.
constexpr qint64 kMaxScaledFormPixels = 40LL * 1000 * 1000;

// The clipboard format that copy and cut write the document's payload under; paste reads only this
// format, so other clipboard content counts as nothing to paste.
const char kObjectsMime[] = "application/x-tesmark-report-objects";

// Overlay colours: selection, caption tags, unknown field references, sample overflow, snap
// guides, and a translucent grid.
const QColor kSelectColor(0, 90, 220);
const QColor kTagColor(40, 110, 60);
const QColor kUnknownColor(210, 0, 0);
const QColor kOverflowColor(235, 120, 0);
const QColor kGuideColor(220, 0, 180);
const QColor kGridColor(120, 150, 200, 90);

// Binary megabytes: 1048576 bytes gives 1.0.
double megabytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Why a picture is too large to take, or empty: the file's size, the
// pixels a side, and the memory its decoded image needs (the image
// reader's own allocation limit, which it would otherwise fail on with
// no reason given).
QString pictureSizeError(const QByteArray &bytes)
{
    // The file size is checked first, so an oversized file is refused before any header is read.
    if (bytes.size() > limits::maxPictureBytes) {
        return QStringLiteral("图片文件太大，底图文件最大 %1 MB。")
            .arg(megabytes(limits::maxPictureBytes), 0, 'f', 0);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return QString(); // not a picture: the format check says so
    const QImage::Format format = reader.imageFormat();
    // Bits per pixel of the decoded image; an unknown format is assumed to need 32.
    const qint64 bits =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // Each row is rounded up to whole 32-bit words: width 1001 at 24 bits is 24024 bits, which
    // becomes 751 words or 3004 bytes, then multiplied by the height.
    const qint64 need = (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
    // The reader's limit is in megabytes, and zero means no limit, which is why tooBig also
    // requires limitMb > 0.
    const qint64 limitMb = QImageReader::allocationLimit();
    const bool tooWide =
        size.width() > limits::maxPicturePixels || size.height() > limits::maxPicturePixels;
    // need is floored to whole megabytes before the comparison: 300 MB needed against a 256 MB
    // limit is too big.
    const bool tooBig = limitMb > 0 && (need >> 20) >= limitMb;
    if (!tooWide && !tooBig)
        return QString();
    return QStringLiteral("图片太大，内存容纳不下：%1 × %2 像素需要约 %3 MB 内存；"
                          "底图最多占 %4 MB 内存，每边最多 %5 像素。请缩小图片后再载入。")
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes(need), 0, 'f', 0)
        .arg(limitMb)
        .arg(limits::maxPicturePixels);
}

// The dialog knows only installed families, whole sizes and the styles
// a family has: only what the user changed in it is taken, the rest stays
// as the template has it.
ReportFont fontFromDialog(const ReportFont &own, const QFont &start, const QFont &chosen)
{
    // Starts from the template's font, so unchanged properties keep their template values even
    // where the dialog could not show them.
    ReportFont f = own;
    // When the template's family is not installed, start holds the substitute; choosing only bold
    // leaves the chosen family equal to start, so the template's family is kept.
    if (chosen.family() != start.family())
        f.family = chosen.family();
    // A non-positive point size (a font set by pixels) never replaces the template's size.
    if (chosen.pointSizeF() > 0 && chosen.pointSizeF() != start.pointSizeF())
        f.pointSize = chosen.pointSizeF();
    if (chosen.bold() != start.bold())
        f.bold = chosen.bold();
    if (chosen.italic() != start.italic())
        f.italic = chosen.italic();
    if (chosen.underline() != start.underline())
        f.underline = chosen.underline();
    return f;
}

enum class HistoryKey { None, Undo, Redo };

HistoryKey historyKey(const QKeyEvent *k)
{
    // Only Ctrl, Shift and Alt count, so Ctrl+Alt+Z is neither undo nor redo, while keypad or meta
    // modifiers are ignored.
    const Qt::KeyboardModifiers mods =
        k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (k->key() == Qt::Key_Z && mods == Qt::ControlModifier)
        return HistoryKey::Undo;
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
    if ((k->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (k->key() == Qt::Key_Y && mods == Qt::ControlModifier))
        return HistoryKey::Redo;
    return HistoryKey::None;
}
} // namespace

QString installedFamily(const QString &family)
{
    // initFonts runs before the lookup, as it does in the Report constructor and in setUpPanel.
    initFonts();
    // QFontInfo reports the family actually matched, which is the substitute when the named family
    // is missing.
    return QFontInfo(QFont(family)).family();
}

QString fontFamilyText(const QString &family)
{
    const QString installed = installedFamily(family);
    // An installed family, matched without regard to case, is shown as it was typed; otherwise the
    // face drawn is added in brackets, for example "X（Y）".
    if (installed.compare(family, Qt::CaseInsensitive) == 0)
        return family;
    return QStringLiteral("%1（%2）").arg(family, installed);
}

QStringList unknownFields(const QString &text, const QStringList &known)
{
    QStringList unknown;
    // With no known columns nothing is reported, so a designer without data or sample rows flags
    // no reference.
    if (known.isEmpty())
        return unknown;
    for (const QString &name : fieldNames(text)) {
        // The comparison ignores case and each name is reported once, in the spelling it first has
        // in the text.
        if (!known.contains(name, Qt::CaseInsensitive)
            && !unknown.contains(name, Qt::CaseInsensitive))
            unknown << name;
    }
    return unknown;
}

QString fieldTag(const QString &text, const QMap<QString, QString> &captions)
{
    QStringList parts;
    for (const QString &name : fieldNames(text)) {
        // Caption keys are lowercase (setFieldInfo and the designer lower them), so a lowered name
        // finds its caption; a name without one shows as itself.
        const QString caption = captions.value(name.toLower(), name);
        // Two names sharing a caption appear only once in the tag.
        if (!parts.contains(caption))
            parts << caption;
    }
    return parts.join(QStringLiteral("、"));
}

// ---- canvas --------------------------------------------------------------

DesignCanvas::DesignCanvas(QWidget *parent) : PageView(parent)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true); // the cursor's place for the rulers and the status line
}

void DesignCanvas::setFieldInfo(const QMap<QString, QString> &captions, const QStringList &known)
{
    // Keys are lowered to match fieldTag's lookup.
    m_captions.clear();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        m_captions.insert(it.key().toLower(), it.value());
    m_known = known;
    // Cached tags depend on captions and known columns, so they are dropped here.
    m_tags.clear();
    update();
}

void DesignCanvas::setOverflowing(const QVector<bool> &overflowing)
{
    // Repaints only on a real change, since updateFitMarks calls this after every template change.
    if (overflowing != m_overflowing) {
        m_overflowing = overflowing;
        update();
    }
}

void DesignCanvas::setGridShown(bool shown)
{
    if (shown != m_gridShown) {
        m_gridShown = shown;
        update();
    }
}

void DesignCanvas::paintEvent(QPaintEvent *event)
{
    if (!shown())
        return;
    QPainter p(this);
    // Kept so that paintOverlay can skip objects far from the painted area.
    m_exposed = event->rect();
    p.fillRect(event->rect(), Qt::white);
    // Layer order: white paper, then form picture, grid, the template's objects, and the overlay
    // last, on top.
    paintForm(p, event->rect());
    if (m_gridShown)
        paintGrid(p, event->rect());
    p.setRenderHint(QPainter::Antialiasing);
    // The picture is a guide of the designer's own, under the objects.
    renderPage(p, *shown(), nullptr, dotsPerMm(), RenderOptions{false});
    paintOverlay(p);
}

void DesignCanvas::paintForm(QPainter &p, const QRect &)
{
    const FormPicture &form = shown()->form;
    if (form.image.isNull())
        return;
    // The placement in page millimetres, mapped to widget pixels.
    const QRectF target = toWidget(form.placement(shown()->page));
    const QSize size = target.size().toSize();
    if (size.isEmpty())
        return;
    // An A4 page at 25 dots per mm is 5250 × 7425, about 39 million pixels, and is cached; at 30
    // dots per mm it is about 56 million and is drawn straight from the image.
    if (qint64(size.width()) * size.height() > kMaxScaledFormPixels) {
        p.drawImage(target, form.image);
        return;
    }
    // Scaled once per zoom and picture: scaling megapixels at each paint
    // would make dragging stutter.
    if (m_formKey != form.image.cacheKey() || m_formPixmap.size() != size) {
        m_formPixmap = QPixmap::fromImage(
            form.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_formKey = form.image.cacheKey();
    }
    p.drawPixmap(target.topLeft().toPoint(), m_formPixmap);
}

void DesignCanvas::paintGrid(QPainter &p, const QRect &exposed)
{
    const DesignDocument *doc = m_doc;
    // Without a document the grid step is 5 mm.
    double step = doc ? doc->snapOptions().gridMm : 5.0;
    // A non-positive step draws no grid; the doubling loop below needs a positive step to end.
    if (step <= 0)
        return;
    const double dpmm = dotsPerMm();
    // A 0.5 mm step at 4 dots per mm is 2 px, doubled to 1 mm (4 px) and then to 2 mm (8 px),
    // which is drawn.
    while (step * dpmm < kMinGridPx)
        step *= 2;
    p.save();
    p.setPen(QPen(kGridColor, 0));
    const QSizeF page = shown()->page.pageSize();
    // Lines stop at the page's edge or at the exposed area's edge, whichever comes first.
    const double right = qMin<double>(exposed.right() + 1, page.width() * dpmm);
    const double bottom = qMin<double>(exposed.bottom() + 1, page.height() * dpmm);
    // Starts at the first grid multiple inside the exposed area: left 103 px at 4 dots per mm with
    // a 2 mm step gives ceil(12.875) × 2 = 26 mm, that is 104 px.
    for (double x = std::ceil(exposed.left() / dpmm / step) * step; x * dpmm <= right; x += step)
        p.drawLine(QPointF(x * dpmm, exposed.top()), QPointF(x * dpmm, bottom));
    for (double y = std::ceil(exposed.top() / dpmm / step) * step; y * dpmm <= bottom; y += step)
        p.drawLine(QPointF(exposed.left(), y * dpmm), QPointF(right, y * dpmm));
    p.restore();
}

const DesignCanvas::Tag &DesignCanvas::tagFor(const QString &text, const QFontMetrics &fm)
{
    // Tags are cached by text alone, as the metrics always come from the same 11-pixel overlay
    // font; setFieldInfo clears the cache.
    auto it = m_tags.constFind(text);
    if (it != m_tags.cend())
        return *it;
    Tag tag;
    const QStringList unknown = unknownFields(text, m_known);
    tag.unknown = !unknown.isEmpty();
    QString label = fieldTag(text, m_captions);
    // Unknown references replace the caption label, so a box naming a missing column shows only
    // what is missing.
    if (tag.unknown) {
        QStringList refs;
        for (const QString &name : unknown)
            refs << QLatin1Char('[') + name + QLatin1Char(']');
        label = QStringLiteral("无此字段：") + refs.join(QStringLiteral("、"));
    }
    if (!label.isEmpty()) {
        tag.label.setText(label);
        tag.label.setTextFormat(Qt::PlainText);
        // Four extra pixels leave 2 px on each side, matching the offset paintOverlay draws the
        // text at.
        tag.size = QSizeF(fm.horizontalAdvance(label) + 4, fm.height());
    }
    return *m_tags.insert(text, tag);
}

double DesignCanvas::firstLineWidth(const ReportObject &ob)
{
    // Per zoom: the texts' widths are asked at every paint.
    if (m_widthsAt != dotsPerMm()) {
        m_widths.clear();
        m_widthsAt = dotsPerMm();
    }
    // Only the first line counts, since the tag sits beside the top of the box.
    const QString line = ob.text.section(QLatin1Char('\n'), 0, 0);
    // The key holds line, family, size and three digits for bold, italic and underline, for
    // example "…|12|100" for bold alone.
    const QString key = QStringLiteral("%1|%2|%3|%4%5%6")
                            .arg(line, ob.font.family)
                            .arg(ob.font.pointSize)
                            .arg(int(ob.font.bold))
                            .arg(int(ob.font.italic))
                            .arg(int(ob.font.underline));
    auto it = m_widths.constFind(key);
    if (it != m_widths.cend())
        return *it;
    const QFontMetricsF own(objectFont(ob.font, dotsPerMm(), logicalDpiY()));
    return *m_widths.insert(key, own.horizontalAdvance(line));
}

void DesignCanvas::paintOverlay(QPainter &p)
{
    if (!shown())
        return;
    p.save();
    // Tags use an 11-pixel font at every zoom, so they stay readable when zoomed out.
    QFont tagFont = font();
    tagFont.setPixelSize(11);
    p.setFont(tagFont);
    const QFontMetrics fm(tagFont);
    for (int i = 0; i < shown()->objects.size(); ++i) {
        const ReportObject &ob = shown()->objects.at(i);
        // Normalized because a line may have a negative width or height.
        const QRectF r = toWidget(objectRectMm(shown()->page, ob)).normalized();
        const bool text = ob.kind == ReportObject::Text;
        const Tag *tag = text ? &tagFor(ob.text, fm) : nullptr;
        // What lies outside the part being painted is left out.
        const double reach = tag ? tag->size.width() : 0.0;
        // The margin covers a tag that reaches left of the box by its own width and above it by
        // one line height, plus 4 px.
        if (!r.adjusted(-reach - 4, -fm.height() - 4, 4, 4).intersects(m_exposed))
            continue;
        // m_overflowing can be shorter than the object list, for example before any sample check
        // has run; missing entries count as fitting.
        const bool overflows = i < m_overflowing.size() && m_overflowing.at(i);
        // An unknown reference is marked before overflow, and overflow before the dotted outline;
        // selected texts get the selection outline instead of the dotted one.
        if (tag && tag->unknown) {
            p.setPen(QPen(kUnknownColor, 2));
            p.drawRect(r);
        } else if (overflows) {
            p.setPen(QPen(kOverflowColor, 2));
            p.drawRect(r);
        } else if (text && !(m_doc && m_doc->isSelected(i))) {
            // Text boxes are invisible on paper; outline them for the eye.
            p.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            p.drawRect(r);
        }
        if (text) {
            // The columns by their captions, in the box's top-right corner
            // where left-aligned values leave room, or above a box too
            // narrow for it.
            if (!tag->label.text().isEmpty()) {
                const QSizeF size = tag->size;
                // For left-aligned text only the first line's width is taken as used; centred or
                // right-aligned text takes the whole width, so its tag always goes above the box.
                double textWidth = r.width();
                if ((ob.align & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
                    textWidth = firstLineWidth(ob);
                // A 160 px box holding 60 px of text has 100 px free, which fits a 70 px tag plus
                // 6, so the tag sits inside at the top right.
                const bool inside = r.width() - textWidth >= size.width() + 6;
                const QRectF box(
                    QPointF(r.right() - size.width(), inside ? r.top() : r.top() - size.height()),
                    size);
                p.fillRect(box, QColor(255, 255, 255, 210));
                p.setPen(tag->unknown ? kUnknownColor : kTagColor);
                p.drawStaticText(box.topLeft() + QPointF(2, 0), tag->label);
            }
            if (overflows) {
                const QString note = QStringLiteral("示例放不下");
                const QSizeF size(fm.horizontalAdvance(note) + 4, fm.height());
                const QRectF box(QPointF(r.right() - size.width(), r.bottom() - size.height()),
                                 size);
                p.fillRect(box, QColor(255, 255, 255, 210));
                p.setPen(kOverflowColor);
                p.drawText(box, Qt::AlignCenter, note);
            }
        }
        if (m_doc && m_doc->isSelected(i)) {
            // The first selected object, the measure of 等宽 and 等高, is
            // outlined solid.
            const bool primary = i == m_doc->primary();
            // The primary object is drawn solid at 1.5 px, the others dashed at 1 px.
            p.setPen(QPen(kSelectColor, primary ? 1.5 : 1, primary ? Qt::SolidLine : Qt::DashLine));
            // A line gets only its handle, since a rectangle around it would hide the line.
            if (ob.kind != ReportObject::Line)
                p.drawRect(r);
            // The handle point is mapped through a zero-size rectangle to reuse toWidget.
            const QPointF h = toWidget(QRectF(handleMm(shown()->page, ob), QSizeF())).topLeft();
            p.fillRect(QRectF(h - QPointF(3, 3), QSizeF(6, 6)), kSelectColor);
        }
    }
    if (m_doc) {
        // The edges a drag snapped to, across the whole page.
        p.setPen(QPen(kGuideColor, 0));
        if (const auto x = m_doc->guideX()) {
            // Guides are in page millimetres and are scaled by dots per mm alone, as paintGrid
            // does.
            const double at = (*x) * dotsPerMm();
            p.drawLine(QPointF(at, 0), QPointF(at, height()));
        }
        if (const auto y = m_doc->guideY()) {
            const double at = (*y) * dotsPerMm();
            p.drawLine(QPointF(0, at), QPointF(width(), at));
        }
    }
    // The band shows only once the press has moved past the drag threshold.
    if (m_mode == Mode::Band && m_moved) {
        const QRectF band = toWidget(m_band);
        p.setPen(QPen(kSelectColor, 0, Qt::DashLine));
        p.setBrush(QColor(0, 90, 220, 30));
        p.drawRect(band);
    }
    p.restore();
}

int DesignCanvas::handleAt(const QPointF &mm) const
{
    if (!m_doc || !shown())
        return -1;
    // At 2 dots per mm the radius is 5 / 2 = 2.5 mm; at 10 dots per mm, 0.5 mm is raised to 1.5
    // mm.
    const double grab = qMax(kGrabMm, kGrabPx / dotsPerMm());
    const QVector<int> &selection = m_doc->selection();
    // Searched from the end of the selection, so where handles overlap the object selected last
    // wins.
    for (auto it = selection.crbegin(); it != selection.crend(); ++it) {
        if (QLineF(handleMm(shown()->page, shown()->objects.at(*it)), mm).length() <= grab)
            return *it;
    }
    return -1;
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !shown() || !m_doc)
        return;
    // Takes the focus so that arrow keys and the canvas's shortcuts act here afterwards.
    setFocus();
    const QPointF mm = toMm(event->position());
    m_pressPos = event->position().toPoint();
    m_pressMm = mm;
    m_moved = false;
    m_narrowTo = -1;
    // Shift or Ctrl adds to the selection: handles are not grabbed then, and a hit toggles the
    // object.
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int handle = adding ? -1 : handleAt(mm);
    if (handle >= 0) {
        m_mode = Mode::Resize;
        // Resizing drags from the handle's own point, which beginDrag receives.
        m_doc->beginDrag(true, handleMm(shown()->page, shown()->objects.at(handle)));
        return;
    }
    const int hit = objectAt(*shown(), mm);
    if (hit >= 0 && adding) {
        // Mode None makes later moves of this press do nothing, so a toggle never drags.
        m_mode = Mode::None;
        m_doc->toggle(hit);
        return;
    }
    if (hit >= 0) {
        // Pressing on one of several selected objects drags them all; a
        // click without a drag keeps only it.
        if (!m_doc->isSelected(hit))
            m_doc->select(hit);
        else if (m_doc->selection().size() > 1)
            m_narrowTo = hit;
        m_mode = Mode::Move;
        m_doc->beginDrag(false);
        return;
    }
    // A plain press on empty paper clears the selection; an adding one keeps it for the band to
    // extend.
    if (!adding)
        m_doc->select(-1);
    m_mode = Mode::Band;
    m_bandAdds = adding;
    m_band = QRectF(mm, mm);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF mm = toMm(event->position());
    // Sent on every move, dragging or not (mouse tracking is on), for the rulers and the status
    // line.
    emit cursorMoved(mm);
    if (m_mode == Mode::None || !m_doc)
        return;
    // A press at (100, 100) moved to (101, 101) has moved 2 px, under the 3 px threshold, and does
    // nothing.
    if (!m_moved && (event->position().toPoint() - m_pressPos).manhattanLength() < kDragStartPx)
        return;
    m_moved = true;
    if (m_mode == Mode::Band) {
        m_band = QRectF(m_pressMm, mm).normalized();
        update();
    } else {
        // dragTo receives the total offset from the press point, not the step since the last
        // event.
        m_doc->dragTo(mm - m_pressMm);
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_doc)
        return;
    const Mode mode = m_mode;
    // The mode is cleared before the document is called, so any later move does nothing.
    m_mode = Mode::None;
    if (mode == Mode::Move || mode == Mode::Resize) {
        m_doc->endDrag();
        // A click without movement on one of several selected objects narrows the selection to it.
        if (!m_moved && m_narrowTo >= 0)
            m_doc->select(m_narrowTo);
    } else if (mode == Mode::Band && m_moved) {
        // A band that never moved selects nothing; a plain press has already cleared the
        // selection.
        m_doc->selectInRect(m_band, m_bandAdds);
    }
    update();
}

void DesignCanvas::leaveEvent(QEvent *event)
{
    emit cursorLeft();
    PageView::leaveEvent(event);
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    if (!m_doc) {
        PageView::keyPressEvent(event);
        return;
    }
    // Arrows move, Ctrl and an arrow sizes; Shift takes big steps.
    const Qt::KeyboardModifiers mods = event->modifiers();
    // A step is 0.5 mm, or 5 mm with Shift.
    const double step = mods & Qt::ShiftModifier ? kBigStepMm : kStepMm;
    const bool resize = mods & Qt::ControlModifier;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left: d = QPointF(-step, 0); break;
    case Qt::Key_Right: d = QPointF(step, 0); break;
    case Qt::Key_Up: d = QPointF(0, -step); break;
    case Qt::Key_Down: d = QPointF(0, step); break;
    default: break;
    }
    if (!d.isNull()) {
        // With Ctrl the arrow resizes, otherwise it moves the selection.
        resize ? m_doc->resizeBy(d.x(), d.y()) : m_doc->nudge(d.x(), d.y());
        event->accept();
        return;
    }
    // The editing commands whose keys belong to the canvas (Ctrl+C, Del,
    // ...), also where the window's shortcuts did not take the key.
    const QKeySequence keys(event->keyCombination());
    // The canvas's own actions are matched here as well; a disabled action still takes its key, so
    // the key does not reach PageView.
    for (QAction *a : actions()) {
        if (a->shortcut() == keys) {
            if (a->isEnabled())
                a->trigger();
            event->accept();
            return;
        }
    }
    PageView::keyPressEvent(event);
}

// ---- designer ------------------------------------------------------------

ReportDesigner::ReportDesigner(Report *report, QWidget *parent, const DesignAids &aids)
    : QDialog(parent), m_report(report), m_aids(aids),
      m_doc(std::make_unique<DesignDocument>(report->reportTemplate())),
      m_panel(std::make_unique<Ui::ReportDesignerPanel>())
{
    // Caption keys are lowered so that lookups by any spelling of a column find them.
    m_aids.captions.clear();
    for (auto it = aids.captions.cbegin(); it != aids.captions.cend(); ++it)
        m_aids.captions.insert(it.key().toLower(), it.value());
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 760);

    // The canvas is given the document before anything asks it for the selection or for snapping.
    m_canvas = new DesignCanvas;
    m_canvas->setDocument(m_doc.get());
    // Parented first: the zoom's keys belong to this window.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("designScroll"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_canvas);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoom = new PageZoom(m_scroll, m_canvas, m_zoomBox, this);
    // Keyboard zoom centres on the selection.
    m_zoom->setAnchor([this]() -> std::optional<QPointF> {
        if (m_doc->selection().isEmpty())
            return std::nullopt;
        // The selection's centre in page millimetres, converted to canvas pixels.
        return m_doc->selectionRect().center() * m_canvas->dotsPerMm();
    });

    m_rulerTop = new DesignRuler(Qt::Horizontal, m_canvas);
    m_rulerLeft = new DesignRuler(Qt::Vertical, m_canvas);
    auto *corner = new QWidget;
    // The corner square, sized to the left ruler, keeps the top ruler aligned with the canvas.
    corner->setFixedSize(m_rulerLeft->sizeHint());
    auto *canvasArea = new QWidget;
    auto *grid = new QGridLayout(canvasArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(m_rulerTop, 0, 1);
    grid->addWidget(m_rulerLeft, 1, 0);
    grid->addWidget(m_scroll, 1, 1);

    // The grid step runs from 0.5 mm to 50 mm in half-millimetre steps; updateSnap passes it to
    // the document.
    m_gridStep = new MixedSpinBox(this);
    m_gridStep->setObjectName(QStringLiteral("spGridStep"));
    m_gridStep->setDecimals(1);
    m_gridStep->setRange(0.5, 50);
    m_gridStep->setSingleStep(0.5);
    m_gridStep->setSuffix(QStringLiteral(" mm"));
    m_gridStep->setValue(m_doc->snapOptions().gridMm);
    m_gridStep->setToolTip(QStringLiteral("网格间距"));

    // Actions come before the menus and the panel, because buildMenus and updateActions look them
    // up by name.
    buildActions();

    auto *side = new QWidget;
    m_panel->setupUi(side);
    side->setMinimumWidth(260);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(canvasArea);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({900, 300});

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("statusBar"));
    m_status->setSizeGripEnabled(false);
    m_cursorLabel = new QLabel(m_status);
    m_cursorLabel->setObjectName(QStringLiteral("lbCursor"));
    m_cursorLabel->setMinimumWidth(190);
    m_selectionLabel = new QLabel(m_status);
    m_selectionLabel->setObjectName(QStringLiteral("lbSelection"));
    // At the right, where passing messages do not cover them.
    m_status->addPermanentWidget(m_selectionLabel);
    m_status->addPermanentWidget(m_cursorLabel);

    // The layout exists before buildMenus, which sets its menu bar and adds both toolbars, so they
    // come above the splitter.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    // The panel is set up before listFields fills its field list.
    setUpPanel();
    listFields();

    connect(m_doc.get(), &DesignDocument::changed, this, &ReportDesigner::templateChanged);
    connect(m_doc.get(), &DesignDocument::selectionChanged, this,
            &ReportDesigner::selectionChanged);
    connect(m_canvas, &DesignCanvas::cursorMoved, this, &ReportDesigner::showCursor);
    connect(m_canvas, &DesignCanvas::cursorLeft, this, [this] {
        m_cursorLabel->clear();
        m_rulerTop->setCursorMm(std::nullopt);
        m_rulerLeft->setCursorMm(std::nullopt);
    });
    // A zoom change alters the snap tolerance in millimetres, since it comes from a fixed pixel
    // distance.
    connect(m_zoom, &PageZoom::zoomChanged, this, [this] {
        updateSnap();
        updateRulers();
    });
    for (QScrollBar *bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &ReportDesigner::updateRulers);
    connect(m_gridStep, &QDoubleSpinBox::valueChanged, this, [this] {
        updateSnap();
        m_canvas->update();
    });

    // Undo and redo keys reach the designer whichever of its controls has
    // the focus; the text box's own undo is off.
    installEventFilter(this);
    // Installed on the dialog and on each child existing at this point.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Seeds the page comparison in templateChanged, so the first change does not refit.
    m_lastPage = model().page;
    m_canvas->setPage(&model(), nullptr);
    m_zoom->setFit(PageZoom::Fit::Page);
    updateSnap();
    updateTitle();
    // Running both handlers once fills title, fit marks, actions, panel, rulers and status.
    templateChanged();
    selectionChanged();
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner() = default;

QAction *ReportDesigner::action(const char *name, const QString &text, const QString &tip,
                                const QKeySequence &keys)
{
    // The tooltip is "text：tip", followed by the keys when the action has any.
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip.isEmpty() ? text : text + QStringLiteral("：") + tip);
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        // Keys of editing commands act on the canvas only: in the text box
        // and the number boxes they keep their own meaning.
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setToolTip(a->toolTip()
                      + QStringLiteral(" (%1)").arg(keys.toString(QKeySequence::NativeText)));
    }
    // Registered by object name; buildMenus and updateActions find actions by this name.
    m_actions.insert(QLatin1String(name), a);
    return a;
}

void ReportDesigner::buildActions()
{
    using ui::connectGuarded;
    using P = DesignDocument;
    // Each handler is connected through ui::connectGuarded.
    const auto on = [this](QAction *a, auto f) { connectGuarded(a, &QAction::triggered, this, f); };

    on(action("actSave", QStringLiteral("保存")), [this] { save(); });
    on(action("actSaveAs", QStringLiteral("另存为...")), [this] { saveAs(); });
    on(action("actPageSetup", QStringLiteral("页面设置..."),
              QStringLiteral("纸张大小、方向和页边距")),
       &ReportDesigner::pageSetup);
    on(action("actPreview", QStringLiteral("预览")), &ReportDesigner::preview);
    // Close goes through reject and so through done(), which asks about saving.
    connect(action("actClose", QStringLiteral("关闭")), &QAction::triggered, this,
            &ReportDesigner::reject);

    // The action's shortcut is Ctrl+Y alone; eventFilter catches both redo keys before the
    // shortcut does, and the tip names both.
    on(action("actUndo", QStringLiteral("撤销"), {}, QKeySequence(Qt::CTRL | Qt::Key_Z)),
       &ReportDesigner::undo);
    on(action("actRedo", QStringLiteral("重做"), QStringLiteral("Ctrl+Shift+Z, Ctrl+Y"),
              QKeySequence(Qt::CTRL | Qt::Key_Y)),
       &ReportDesigner::redo);
    on(action("actCut", QStringLiteral("剪切"), {}, QKeySequence(Qt::CTRL | Qt::Key_X)),
       &ReportDesigner::cut);
    on(action("actCopy", QStringLiteral("复制"), {}, QKeySequence(Qt::CTRL | Qt::Key_C)),
       &ReportDesigner::copy);
    on(action("actPaste", QStringLiteral("粘贴"), QStringLiteral("粘贴的对象稍稍错开，并被选中"),
              QKeySequence(Qt::CTRL | Qt::Key_V)),
       &ReportDesigner::paste);
    on(action("actDuplicate", QStringLiteral("创建副本"),
              QStringLiteral("复制选中的对象并错开放置"), QKeySequence(Qt::CTRL | Qt::Key_D)),
       &ReportDesigner::duplicate);
    on(action("actDelete", QStringLiteral("删除"), QStringLiteral("删除选中的对象"),
              QKeySequence(Qt::Key_Delete)),
       &ReportDesigner::deleteSelected);
    on(action("actSelectAll", QStringLiteral("全选"), {}, QKeySequence(Qt::CTRL | Qt::Key_A)),
       [this] { m_doc->selectAll(); });
    // These actions have widget shortcut context, so their keys fire only while the canvas has the
    // focus; keyPressEvent matches them as well.
    for (const char *name :
         {"actCut", "actCopy", "actPaste", "actDuplicate", "actDelete", "actSelectAll"})
        m_canvas->addAction(m_actions.value(QLatin1String(name)));

    on(action("actAddText", QStringLiteral("文本"), QStringLiteral("新建文本对象")),
       [this] { addObject(ReportObject::Text); });
    on(action("actAddLine", QStringLiteral("直线"), QStringLiteral("新建直线")),
       [this] { addObject(ReportObject::Line); });
    on(action("actAddRect", QStringLiteral("矩形"), QStringLiteral("新建矩形框")),
       [this] { addObject(ReportObject::Rect); });

    const struct {
        const char *name, *text, *tip;
        std::function<void()> run;
    } arrange[] = {
        {"actAlignLeft", "左对齐", "选中对象的左边对齐到最左的一个",
         [this] { m_doc->align(P::Align::Left); }},
        {"actAlignRight", "右对齐", "选中对象的右边对齐到最右的一个",
         [this] { m_doc->align(P::Align::Right); }},
        {"actAlignTop", "顶端对齐", "选中对象的上边对齐到最上的一个",
         [this] { m_doc->align(P::Align::Top); }},
        {"actAlignBottom", "底端对齐", "选中对象的下边对齐到最下的一个",
         [this] { m_doc->align(P::Align::Bottom); }},
        {"actAlignHCenter", "水平居中", "选中对象的左右中点对齐，排成一列",
         [this] { m_doc->align(P::Align::HCenter); }},
        {"actAlignVCenter", "垂直居中", "选中对象的上下中点对齐，排成一行",
         [this] { m_doc->align(P::Align::VCenter); }},
        {"actSameWidth", "等宽", "选中对象与第一个选中的对象一样宽",
         [this] { m_doc->sameWidth(); }},
        {"actSameHeight", "等高", "选中对象与第一个选中的对象一样高",
         [this] { m_doc->sameHeight(); }},
        {"actDistributeH", "横向等距", "最左和最右的对象不动，中间的对象左右间隔相等（至少选三个）",
         [this] { m_doc->distribute(Qt::Horizontal); }},
        {"actDistributeV", "纵向等距", "最上和最下的对象不动，中间的对象上下间隔相等（至少选三个）",
         [this] { m_doc->distribute(Qt::Vertical); }},
    };
    for (const auto &a : arrange)
        on(action(a.name, QString::fromUtf8(a.text), QString::fromUtf8(a.tip)), a.run);

    on(action("actZoomIn", QStringLiteral("放大"), {}, QKeySequence::ZoomIn),
       [this] { m_zoom->zoomIn(); });
    on(action("actZoomOut", QStringLiteral("缩小"), {}, QKeySequence::ZoomOut),
       [this] { m_zoom->zoomOut(); });
    on(action("actFitPage", QStringLiteral("整页"), QStringLiteral("显示整个页面")),
       [this] { m_zoom->setFit(PageZoom::Fit::Page); });
    on(action("actFitWidth", QStringLiteral("页宽"), QStringLiteral("页面宽度充满窗口")),
       [this] { m_zoom->setFit(PageZoom::Fit::Width); });
    // Shown in the menu only: the zoom's own keys act in the whole window.
    for (const char *name : {"actZoomIn", "actZoomOut"})
        m_actions.value(QLatin1String(name))->setShortcutVisibleInContextMenu(true);
    QAction *showGrid = action("actShowGrid", QStringLiteral("网格"), QStringLiteral("显示网格"));
    QAction *snapGrid = action("actSnapGrid", QStringLiteral("对齐网格"),
                               QStringLiteral("拖动和拉大小时贴到网格上"));
    QAction *snapObjects = action("actSnapObjects", QStringLiteral("对齐对象"),
                                  QStringLiteral("拖动和拉大小时贴到其他对象的边上"));
    // Checkable actions start unchecked: the grid is hidden and snapping is off until the user
    // turns them on.
    for (QAction *a : {showGrid, snapGrid, snapObjects})
        a->setCheckable(true);
    connect(showGrid, &QAction::toggled, m_canvas, &DesignCanvas::setGridShown);
    connect(snapGrid, &QAction::toggled, this, &ReportDesigner::updateSnap);
    connect(snapObjects, &QAction::toggled, this, &ReportDesigner::updateSnap);

    on(action("actLoadForm", QStringLiteral("载入底图..."),
              QStringLiteral("扫描的快递单图片，只在设计和预览中显示，不打印")),
       &ReportDesigner::loadFormPicture);
    on(action("actPlaceForm", QStringLiteral("底图位置..."),
              QStringLiteral("按尺寸或两个参考点把底图摆到纸上的位置")),
       &ReportDesigner::placeFormPicture);
    on(action("actClearForm", QStringLiteral("清除底图")), &ReportDesigner::clearFormPicture);
}

void ReportDesigner::buildMenus()
{
    const auto a = [this](const char *name) { return m_actions.value(QLatin1String(name)); };
    const auto fill = [&](auto *host, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            // An empty name marks a separator.
            if (!*name)
                host->addSeparator();
            else
                host->addAction(a(name));
        }
    };
    auto *menus = new QMenuBar(this);
    menus->setObjectName(QStringLiteral("designerMenu"));
    fill(menus->addMenu(QStringLiteral("文件(&F)")),
         {"actSave", "actSaveAs", "", "actPageSetup", "actPreview", "", "actClose"});
    fill(menus->addMenu(QStringLiteral("编辑(&E)")),
         {"actUndo", "actRedo", "", "actCut", "actCopy", "actPaste", "actDuplicate", "actDelete",
          "", "actSelectAll"});
    fill(menus->addMenu(QStringLiteral("插入(&I)")), {"actAddText", "actAddLine", "actAddRect"});
    fill(menus->addMenu(QStringLiteral("排列(&A)")),
         {"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "", "actAlignHCenter",
          "actAlignVCenter", "", "actSameWidth", "actSameHeight", "", "actDistributeH",
          "actDistributeV"});
    fill(menus->addMenu(QStringLiteral("视图(&V)")),
         {"actZoomIn", "actZoomOut", "actFitPage", "actFitWidth", "", "actShowGrid", "actSnapGrid",
          "actSnapObjects"});
    fill(menus->addMenu(QStringLiteral("底图(&B)")),
         {"actLoadForm", "actPlaceForm", "actClearForm"});
    // The menu bar goes on the vertical layout the constructor created.
    static_cast<QVBoxLayout *>(layout())->setMenuBar(menus);

    auto *fileBar = new QToolBar(this);
    fileBar->setObjectName(QStringLiteral("designerToolBar"));
    fileBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fill(fileBar, {"actSave", "actSaveAs", "", "actUndo", "actRedo", "", "actPageSetup",
                   "actLoadForm", "actPlaceForm", "actClearForm", "", "actAddText", "actAddLine",
                   "actAddRect", "actDelete", "", "actPreview"});
    // The expanding spacer pushes Close to the right end of the toolbar.
    auto *spacer = new QWidget(fileBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fileBar->addWidget(spacer);
    fileBar->addAction(a("actClose"));

    auto *arrangeBar = new QToolBar(this);
    arrangeBar->setObjectName(QStringLiteral("arrangeToolBar"));
    arrangeBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The zoom box created in the constructor, and after it the grid step box, sit among these
    // actions.
    arrangeBar->addWidget(m_zoomBox);
    fill(arrangeBar, {"actZoomIn", "actZoomOut", "", "actAlignLeft", "actAlignRight", "actAlignTop",
                      "actAlignBottom", "actAlignHCenter", "actAlignVCenter", "", "actSameWidth",
                      "actSameHeight", "actDistributeH", "actDistributeV", "", "actShowGrid"});
    arrangeBar->addWidget(m_gridStep);
    fill(arrangeBar, {"actSnapGrid", "actSnapObjects"});

    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(fileBar);
    box->addWidget(arrangeBar);
}

void ReportDesigner::setUpPanel()
{
    Ui::ReportDesignerPanel &p = *m_panel;
    using P = DesignDocument::Property;
    // The limits of a template file, and the arrow keys' step.
    m_geometry = {p.spX, p.spY, p.spW, p.spH};
    for (MixedSpinBox *box : m_geometry) {
        box->setSingleStep(kStepMm);
        box->setRange(-limits::maxCoordinate, limits::maxCoordinate);
    }
    p.spLineWidth->setRange(0, limits::maxLineWidth);
    p.spFontSize->setRange(limits::minFontSize, limits::maxFontSize);
    // The rulers measure the paper; objects count from the margins.
    p.spX->setToolTip(QStringLiteral("离左页边距多远；标尺上的位置再加上左页边距"));
    p.spY->setToolTip(QStringLiteral("离上页边距多远；标尺上的位置再加上上页边距"));
    // A typed number counts once it is complete (Enter or leaving the box).
    for (MixedSpinBox *box : {p.spX, p.spY, p.spW, p.spH, p.spLineWidth, p.spFontSize})
        box->setKeyboardTracking(false);
    const struct {
        QComboBox *box;
        const char *text;
        Qt::Alignment flag;
    } aligns[] = {
        {p.cbAlign, "左", Qt::AlignLeft},     {p.cbAlign, "中", Qt::AlignHCenter},
        {p.cbAlign, "右", Qt::AlignRight},    {p.cbVAlign, "上", Qt::AlignTop},
        {p.cbVAlign, "中", Qt::AlignVCenter}, {p.cbVAlign, "下", Qt::AlignBottom},
    };
    // Each item stores its alignment flag as an int, which showProperties finds again with
    // findData.
    for (const auto &a : aligns)
        a.box->addItem(QString::fromUtf8(a.text), int(a.flag));
    initFonts();
    p.cbFontFamily->addItems(QFontDatabase::families());

    ui::connectGuarded(p.btnFont, &QPushButton::clicked, this, &ReportDesigner::chooseFont);
    auto insertCurrent = [this] {
        if (QListWidgetItem *item = m_panel->lbFields->currentItem())
            insertField(item->data(Qt::UserRole).toString());
    };
    connect(p.btnInsertField, &QPushButton::clicked, this, insertCurrent);
    connect(p.lbFields, &QListWidget::itemDoubleClicked, this, insertCurrent);
    connect(p.edText, &QPlainTextEdit::textChanged, this, [this] {
        // Typing into one object is one step until something else happens.
        setProperty(P::Text, m_panel->edText->toPlainText(), "text");
    });
    // A family counts when it is picked from the list or when typing in the box is finished.
    ui::connectGuarded(p.cbFontFamily, &QComboBox::activated, this,
                       [this] { chooseFontFamily(m_panel->cbFontFamily->currentText()); });
    ui::connectGuarded(p.cbFontFamily->lineEdit(), &QLineEdit::editingFinished, this,
                       [this] { chooseFontFamily(m_panel->cbFontFamily->currentText()); });
    const struct {
        QComboBox *box;
        P property;
        const char *name;
    } combos[] = {{p.cbAlign, P::HAlign, "cbAlign"}, {p.cbVAlign, P::VAlign, "cbVAlign"}};
    for (const auto &c : combos) {
        connect(c.box, &QComboBox::currentIndexChanged, this, [this, c](int index) {
            // showProperties sets index -1 to show differing values; that index is never written
            // back.
            if (index >= 0)
                setProperty(c.property, c.box->itemData(index), c.name);
        });
    }
    connect(p.chWrap, &QCheckBox::stateChanged, this, [this](int state) {
        // The partial state only displays differing values; a click leaves tristate off, so later
        // clicks just check and uncheck.
        if (state == Qt::PartiallyChecked || m_loading)
            return;
        m_panel->chWrap->setTristate(false);
        setProperty(P::Wrap, state == Qt::Checked, "chWrap");
    });
    const struct {
        MixedSpinBox *box;
        P property;
        const char *name;
    } numbers[] = {{p.spX, P::X, "spX"},
                   {p.spY, P::Y, "spY"},
                   {p.spW, P::Width, "spW"},
                   {p.spH, P::Height, "spH"},
                   {p.spLineWidth, P::LineWidth, "spLineWidth"},
                   {p.spFontSize, P::FontSize, "spFontSize"}};
    for (const auto &n : numbers) {
        connect(n.box, &QDoubleSpinBox::valueChanged, this,
                [this, n](double v) { setProperty(n.property, v, n.name); });
        // A value typed into a box of differing values may equal the one
        // kept underneath: it is set all the same.
        connect(n.box, &QDoubleSpinBox::editingFinished, this, [this, n] {
            // With X at 10 and 20 the box is mixed and keeps 10; typing 10 emits no valueChanged,
            // but the shared value is invalid and differs from 10, so it is set here.
            if (!n.box->isMixed() && m_doc->shared(n.property) != QVariant(n.box->value()))
                setProperty(n.property, n.box->value(), n.name);
        });
    }
}

void ReportDesigner::listFields()
{
    // Without a data set, the sample rows' columns are used.
    if (ReportDataSet *data = m_report->dataSet()) {
        // The field list is a help; a data set that cannot open leaves the
        // sample rows' columns.
        try {
            // Opening may throw; the exception is swallowed and the sample columns stand in.
            data->open();
            m_known = data->columnNames();
        } catch (const std::exception &) {}
    }
    if (m_known.isEmpty())
        m_known = m_aids.sampleRows.columnNames();
    for (const QString &column : std::as_const(m_known)) {
        const QString ref = QLatin1Char('[') + column + QLatin1Char(']');
        const QString caption = m_aids.captions.value(column.toLower());
        // An item shows "caption [column]" or just "[column]", and keeps the bare column for
        // insertField.
        auto *item = new QListWidgetItem(caption.isEmpty() ? ref : caption + QLatin1Char(' ') + ref,
                                         m_panel->lbFields);
        item->setData(Qt::UserRole, column);
    }
    // The canvas gets the same lowered captions and known columns for its tags.
    m_canvas->setFieldInfo(m_aids.captions, m_known);
}

ReportTemplate &ReportDesigner::model() { return m_report->reportTemplate(); }

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is accepted so neither the text box's undo nor a window shortcut takes the
    // key; the command itself runs only on KeyPress, so it runs once.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const HistoryKey key = historyKey(static_cast<QKeyEvent *>(event));
        if (key != HistoryKey::None) {
            if (event->type() == QEvent::KeyPress)
                ui::runGuarded([&] { key == HistoryKey::Undo ? undo() : redo(); });
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReportDesigner::templateChanged()
{
    // The title is rebuilt only when the modified state flips.
    const bool modified = m_doc->isModified();
    if (modified != m_modified) {
        m_modified = modified;
        updateTitle();
    }
    updateFitMarks();
    m_canvas->setPage(&model(), nullptr);
    // Refits only after a page setup change, so editing objects keeps the zoom.
    if (model().page != m_lastPage) {
        m_lastPage = model().page;
        m_zoom->refit();
    }
    updateActions();
    showProperties();
    updateRulers();
}

void ReportDesigner::selectionChanged()
{
    m_canvas->update();
    updateActions();
    showProperties();
    updateRulers();
    updateStatus();
}

void ReportDesigner::updateActions()
{
    const qsizetype n = m_doc->selection().size();
    const bool form = !model().form.isNull();
    const auto enable = [this](std::initializer_list<const char *> names, bool on) {
        for (const char *name : names)
            m_actions.value(QLatin1String(name))->setEnabled(on);
    };
    enable({"actUndo"}, m_doc->canUndo());
    enable({"actRedo"}, m_doc->canRedo());
    // Editing needs one selected object, aligning and equal sizes two, distributing three.
    enable({"actCut", "actCopy", "actDuplicate", "actDelete"}, n > 0);
    enable({"actAlignLeft", "actAlignRight", "actAlignTop", "actAlignBottom", "actAlignHCenter",
            "actAlignVCenter", "actSameWidth", "actSameHeight"},
           n >= 2);
    enable({"actDistributeH", "actDistributeV"}, n >= 3);
    enable({"actPlaceForm", "actClearForm"}, form);
}

void ReportDesigner::updateRulers()
{
    if (m_doc->selection().isEmpty()) {
        m_rulerTop->setMarked(std::nullopt);
        m_rulerLeft->setMarked(std::nullopt);
    } else {
        // The rulers mark the selection's extent in millimetres.
        const QRectF r = m_doc->selectionRect();
        m_rulerTop->setMarked(std::make_pair(r.left(), r.right()));
        m_rulerLeft->setMarked(std::make_pair(r.top(), r.bottom()));
    }
    m_rulerTop->update();
    m_rulerLeft->update();
}

void ReportDesigner::updateStatus()
{
    const qsizetype n = m_doc->selection().size();
    m_selectionLabel->setText(n == 0
                                  ? QStringLiteral("未选对象。Shift/Ctrl+单击加选，拖动空白处框选")
                                  : QStringLiteral("已选 %1 个对象").arg(n));
}

void ReportDesigner::showCursor(const QPointF &mm)
{
    // Cursor coordinates are shown with one decimal, e.g. "X 12.5 mm".
    m_cursorLabel->setText(
        QStringLiteral("X %1 mm，Y %2 mm").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
    m_rulerTop->setCursorMm(mm.x());
    m_rulerLeft->setCursorMm(mm.y());
}

void ReportDesigner::updateSnap()
{
    SnapOptions o = m_doc->snapOptions();
    o.gridMm = m_gridStep->value();
    o.toGrid = m_actions.value(QStringLiteral("actSnapGrid"))->isChecked();
    o.toObjects = m_actions.value(QStringLiteral("actSnapObjects"))->isChecked();
    // The 6 px pull becomes 2 mm at 3 dots per mm and 0.5 mm at 12.
    o.toleranceMm = kSnapPx / m_canvas->dotsPerMm();
    m_doc->setSnapOptions(o);
}

void ReportDesigner::updateFitMarks()
{
    // With no sample rows the earlier checks and marks stay as they are.
    if (m_aids.sampleRows.rowCount() == 0)
        return;
    // Every sample row is prepared again on each change; the costly fitText calls are what the
    // cache spares.
    const PreparedReport sample = prepareReport(model(), &m_aids.sampleRows);
    const QVector<ReportObject> &objects = model().objects;
    QVector<FitCheck> checks(objects.size());
    QVector<bool> marks(objects.size(), false);
    for (int k = 0; k < objects.size(); ++k) {
        if (objects.at(k).kind != ReportObject::Text)
            continue;
        FitCheck &c = checks[k];
        c.shape = objects.at(k);
        // The position is zeroed, so moving a box does not count as a change and its cached result
        // is reused.
        c.shape.rect.moveTopLeft(QPointF());
        for (const QStringList &page : sample.pages)
            c.texts << page.value(k);
        const auto same = [&](const FitCheck &old) {
            return old.shape == c.shape && old.texts == c.texts;
        };
        // Reused only when the object at the same index has the same shape and the same sample
        // texts.
        if (k < m_fitChecks.size() && same(m_fitChecks.at(k))) {
            c.overflows = m_fitChecks.at(k).overflows;
        } else {
            for (const QString &text : std::as_const(c.texts)) {
                // Empty texts are skipped; the first clipped text marks the object and ends the
                // search.
                if (!text.isEmpty() && fitText(text, c.shape).clipped) {
                    c.overflows = true;
                    break;
                }
            }
        }
        marks[k] = c.overflows;
    }
    // Stored for the next call and for overflowingObjects.
    m_fitChecks = checks;
    m_canvas->setOverflowing(marks);
}

QVector<int> ReportDesigner::overflowingObjects() const
{
    QVector<int> found;
    for (int k = 0; k < m_fitChecks.size(); ++k) {
        if (m_fitChecks.at(k).overflows)
            found << k;
    }
    return found;
}

void ReportDesigner::undo() { m_doc->undo(); }

void ReportDesigner::redo() { m_doc->redo(); }

void ReportDesigner::updateTitle()
{
    const QString file = m_report->fileName();
    // An unbound template shows a placeholder name; a trailing " *" marks unsaved changes.
    setWindowTitle(QStringLiteral("报表设计 - %1%2")
                       .arg(file.isEmpty() ? QStringLiteral("(未命名)") : file,
                            m_modified ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::select(int index) { m_doc->select(index); }

void ReportDesigner::showProperties()
{
    using P = DesignDocument::Property;
    const DesignDocument &d = *m_doc;
    // While this is set, the signals the controls emit during filling reach setProperty and are
    // dropped there.
    m_loading = true;
    Ui::ReportDesignerPanel &p = *m_panel;
    const qsizetype n = d.selection().size();
    p.propBox->setTitle(n > 1 ? QStringLiteral("属性（%1 个对象）").arg(n)
                              : QStringLiteral("属性"));
    // Differing values show as empty, with the first object's kept under;
    // so does a value no selected object has.
    const auto showNumber = [&](MixedSpinBox *box, P property) {
        // An invalid shared value means the selected objects differ: the box is shown empty, with
        // the first object's value kept under it.
        const QVariant v = d.shared(property);
        box->setEnabled(d.applies(property));
        box->showValue((v.isValid() ? v : d.first(property)).toDouble(), !v.isValid());
    };

    const bool oneText = d.applies(P::Text);
    p.edText->setEnabled(oneText);
    const QString shownText = oneText ? d.shared(P::Text).toString() : QString();
    // Set only when the text differs, so the cursor place in the box survives while typing.
    if (p.edText->toPlainText() != shownText)
        p.edText->setPlainText(shownText);
    p.edText->setPlaceholderText(n > 1 ? QStringLiteral("选中了多个对象：文本只能逐个编辑")
                                       : QString());

    const bool texts = d.applies(P::FontFamily);
    for (QWidget *w : std::initializer_list<QWidget *>{p.cbAlign, p.cbVAlign, p.chWrap, p.btnFont,
                                                       p.cbFontFamily})
        w->setEnabled(texts);
    const QVariant family = d.shared(P::FontFamily);
    p.cbFontFamily->setEditText(family.toString());
    p.cbFontFamily->lineEdit()->setPlaceholderText(
        texts && !family.isValid() ? QStringLiteral("（多个值）") : QString());
    showNumber(p.spFontSize, P::FontSize);
    if (texts) {
        QStringList parts;
        parts << (family.isValid() ? fontFamilyText(family.toString())
                                   : QStringLiteral("（多种字体）"));
        const QVariant size = d.shared(P::FontSize);
        parts << (size.isValid() ? QStringLiteral("%1 磅").arg(size.toDouble())
                                 : QStringLiteral("（多种字号）"));
        const struct {
            P property;
            const char *name;
        } styles[] = {{P::Bold, "粗体"}, {P::Italic, "斜体"}, {P::Underline, "下划线"}};
        for (const auto &s : styles) {
            // A style is named only when every selected text shares it turned on.
            if (d.shared(s.property).toBool())
                parts << QString::fromUtf8(s.name);
        }
        p.lbFont->setText(parts.join(QLatin1Char(' ')));
    } else {
        p.lbFont->clear();
    }
    const struct {
        QComboBox *box;
        P property;
    } combos[] = {{p.cbAlign, P::HAlign}, {p.cbVAlign, P::VAlign}};
    for (const auto &c : combos) {
        const QVariant v = d.shared(c.property);
        // A value not found among the items shows the first item; differing values show no item.
        c.box->setCurrentIndex(v.isValid() ? qMax(0, c.box->findData(v)) : -1);
    }
    const QVariant wrap = d.shared(P::Wrap);
    p.chWrap->setTristate(texts && !wrap.isValid());
    p.chWrap->setCheckState(!texts            ? Qt::Unchecked
                            : !wrap.isValid() ? Qt::PartiallyChecked
                            : wrap.toBool()   ? Qt::Checked
                                              : Qt::Unchecked);

    showNumber(p.spLineWidth, P::LineWidth);
    // Lines may run either way; boxes have no negative size.
    bool lines = false;
    // Width and height may be negative only when a line is selected; a selection of boxes keeps a
    // minimum of 0.
    for (int i : d.selection())
        lines = lines || model().objects.at(i).kind == ReportObject::Line;
    const double lo = lines ? -limits::maxCoordinate : 0.0;
    m_geometry[2]->setMinimum(lo);
    m_geometry[3]->setMinimum(lo);
    const P geometry[4] = {P::X, P::Y, P::Width, P::Height};
    for (int k = 0; k < 4; ++k)
        showNumber(m_geometry[k], geometry[k]);
    m_loading = false;
}

void ReportDesigner::setProperty(DesignDocument::Property p, const QVariant &value,
                                 const char *control)
{
    // Changes made while the panel is being filled are not edits.
    if (m_loading)
        return;
    // Steps of one control in a row are one change.
    m_doc->set(p, value, QLatin1String(control));
}

void ReportDesigner::addObject(ReportObject::Kind kind)
{
    ReportObject ob;
    ob.kind = kind;
    switch (kind) {
    case ReportObject::Text:
        // New objects start 10 mm in at the top left, 40 mm wide; text 6 mm high, a line with zero
        // height, a rectangle 20 mm high.
        ob.rect = QRectF(10, 10, 40, 6);
        ob.text = QStringLiteral("文本");
        break;
    case ReportObject::Line: ob.rect = QRectF(10, 10, 40, 0); break;
    case ReportObject::Rect: ob.rect = QRectF(10, 10, 40, 20); break;
    }
    // add fails when the template holds its maximum number of objects.
    if (!m_doc->add(ob))
        ui::showMessage(QStringLiteral("对象太多，不能再添加。"), this);
}

void ReportDesigner::deleteSelected() { m_doc->deleteSelection(); }

void ReportDesigner::moveSelected(double dx, double dy)
{
    // endMerge on both sides makes the move its own undo step, apart from typing before and after.
    m_doc->endMerge();
    m_doc->nudge(dx, dy);
    m_doc->endMerge();
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    m_doc->endMerge();
    m_doc->resizeBy(dw, dh);
    m_doc->endMerge();
}

void ReportDesigner::insertField(const QString &column)
{
    const QString ref = QLatin1Char('[') + column + QLatin1Char(']');
    // With a single text selected, the reference goes in at the edit box's cursor; otherwise a new
    // text object named after the column is added.
    if (m_doc->applies(DesignDocument::Property::Text)) {
        // Its own step, apart from typing before and after.
        m_doc->endMerge();
        m_panel->edText->insertPlainText(ref); // textChanged stores it
        m_doc->endMerge();
        return;
    }
    ReportObject added;
    added.rect = QRectF(10, 10, 40, 6);
    added.name = column;
    added.text = ref;
    if (!m_doc->add(added))
        ui::showMessage(QStringLiteral("对象太多，不能再添加。"), this);
}

void ReportDesigner::setSelectedText(const QString &text)
{
    m_doc->endMerge();
    m_doc->set(DesignDocument::Property::Text, text);
}

void ReportDesigner::setSelectedFont(const ReportFont &font)
{
    m_doc->edit([&](ReportObject &ob) {
        if (ob.kind != ReportObject::Text)
            return;
        ob.font = font;
        // The size is clamped to the template's font size limits.
        ob.font.pointSize = qBound(limits::minFontSize, font.pointSize, limits::maxFontSize);
    });
}

void ReportDesigner::chooseFont()
{
    // The dialog starts on the first selected text's font and changes, in
    // every selected text, only what was changed in it.
    const ReportObject *own = nullptr;
    // The dialog starts from the first text in selection order; without a selected text nothing
    // opens.
    for (int i : m_doc->selection()) {
        if (model().objects.at(i).kind == ReportObject::Text) {
            own = &model().objects.at(i);
            break;
        }
    }
    if (!own)
        return;
    const ReportFont start = own->font;
    // The dialog lists installed families only: it starts on the family
    // the template's font is drawn with.
    QFont startFont(installedFamily(start.family));
    startFont.setPointSizeF(start.pointSize);
    startFont.setBold(start.bold);
    startFont.setItalic(start.italic);
    startFont.setUnderline(start.underline);
    QFontDialog dialog(startFont, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("字体 - %1").arg(fontFamilyText(start.family)));
    // Read before exec, because the dialog may show startFont adjusted; changes are measured from
    // what it actually showed.
    const QFont shown = dialog.currentFont();
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.currentFont();
    m_doc->edit([&](ReportObject &ob) {
        if (ob.kind != ReportObject::Text)
            return;
        ob.font = fontFromDialog(ob.font, shown, chosen);
        // Whatever the dialog returned, the size is clamped to the template's limits.
        ob.font.pointSize = qBound(limits::minFontSize, ob.font.pointSize, limits::maxFontSize);
    });
}

void ReportDesigner::chooseFontFamily(const QString &family)
{
    using P = DesignDocument::Property;
    const QString f = family.trimmed();
    // An empty name, a selection without texts, or the family already shared by all changes
    // nothing.
    if (f.isEmpty() || !m_doc->applies(P::FontFamily) || m_doc->shared(P::FontFamily) == f)
        return;
    m_doc->set(P::FontFamily, f);
    // A family this machine lacks is drawn and printed in another face:
    // said when it is chosen, not found out on paper.
    const QString drawn = installedFamily(f);
    // An installed family, or one matched without regard to case, needs no warning.
    if (QFontDatabase::hasFamily(f) || drawn.compare(f, Qt::CaseInsensitive) == 0)
        return;
    // A face without Chinese letters leaves them to another one.
    const QString chinese =
        QRawFont::fromFont(QFont(f), QFontDatabase::SimplifiedChinese).familyName();
    // The second face is named only when it differs from the face drawn.
    const QString also = chinese.isEmpty() || chinese == drawn
                             ? QString()
                             : QStringLiteral("，其中的汉字用“%1”").arg(chinese);
    ui::showMessage(
        QStringLiteral("本机没有安装字体“%1”，显示和打印时将使用“%2”%3。").arg(f, drawn, also),
        this);
}

void ReportDesigner::copy()
{
    const QByteArray payload = m_doc->copy();
    // An empty payload means nothing was selected; the clipboard keeps what it had.
    if (payload.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kObjectsMime), payload);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ReportDesigner::cut()
{
    const QByteArray payload = m_doc->cut();
    if (payload.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kObjectsMime), payload);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ReportDesigner::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // A clipboard without this format counts as empty.
    const QByteArray payload = mime ? mime->data(QLatin1String(kObjectsMime)) : QByteArray();
    if (payload.isEmpty()) {
        m_status->showMessage(QStringLiteral("剪贴板里没有报表对象。"), 4000);
        return;
    }
    if (m_doc->paste(payload) == DesignDocument::Pasted::NoRoom)
        ui::showMessage(QStringLiteral("对象太多，不能再粘贴。"), this);
}

void ReportDesigner::duplicate()
{
    if (m_doc->duplicate() == DesignDocument::Pasted::NoRoom)
        ui::showMessage(QStringLiteral("对象太多，不能再添加。"), this);
}

void ReportDesigner::pageSetup()
{
    PageSetupDialog dialog(model().page, this);
    // A cancelled or unchanged page setup adds no undo step.
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.pageSetup() == model().page)
        return;
    m_doc->setPage(dialog.pageSetup());
}

bool ReportDesigner::loadFormPictureFile(const QString &path)
{
    QByteArray bytes;
    // The read stops at the picture size limit; its error, if any, becomes the message.
    const LoadResult read = readFileCapped(path, limits::maxPictureBytes, &bytes);
    QString error = read.what;
    // A new picture is a guide only: it is never printed.
    FormPicture picture;
    if (read.ok()) {
        // Size and memory checks run before setFormPicture decodes the bytes.
        error = pictureSizeError(bytes);
        if (error.isEmpty())
            setFormPicture(picture, bytes, &error);
    }
    if (!error.isEmpty()) {
        ui::showMessage(QStringLiteral("无法载入底图“%1”：%2").arg(path, error), this);
        return false;
    }
    // The picture is placed only after it loaded without error.
    m_doc->setForm(picture);
    m_status->showMessage(QStringLiteral("底图铺满整页；用“底图位置...”按尺寸或两个参考点摆放。"),
                          8000);
    return true;
}

void ReportDesigner::loadFormPicture()
{
    const QString file = askOpenFileName(this, QStringLiteral("载入底图"),
                                         QStringLiteral("图片(*.png *.jpg *.jpeg)"));
    if (!file.isEmpty())
        loadFormPictureFile(file);
}

void ReportDesigner::clearFormPicture()
{
    if (!model().form.isNull())
        m_doc->setForm(FormPicture());
}

void ReportDesigner::placeFormPicture()
{
    const FormPicture &form = model().form;
    if (form.isNull()) {
        ui::showMessage(QStringLiteral("请先载入底图。"), this);
        return;
    }
    // The dialog starts from the current placement on the page; accepting replaces it.
    FormPlacementDialog dialog(form.image, form.placement(model().page), this);
    if (ui::execDialog(&dialog) == QDialog::Accepted) {
        m_status->clearMessage();
        m_doc->setFormRect(dialog.placement());
    }
}

void ReportDesigner::preview()
{
    ReportDataSet *data = m_report->dataSet();
    // Opened first, so that rowCount means something.
    if (data)
        data->open();
    // Sample rows stand in only when there is no data set or it has no rows; otherwise the real
    // rows are streamed.
    if ((!data || data->rowCount() == 0) && m_aids.sampleRows.rowCount() > 0) {
        m_report->showPreview(prepareReport(model(), &m_aids.sampleRows), this,
                              QStringLiteral("示例数据"));
        return;
    }
    m_report->ShowReportPreview(this);
}

QStringList ReportDesigner::unknownReferences() const
{
    QStringList refs;
    for (const ReportObject &ob : m_report->reportTemplate().objects) {
        if (ob.kind != ReportObject::Text)
            continue;
        for (const QString &name : unknownFields(ob.text, m_known)) {
            const QString ref = QLatin1Char('[') + name + QLatin1Char(']');
            // Each reference is listed once, in the first spelling met, without regard to case.
            if (!refs.contains(ref, Qt::CaseInsensitive))
                refs << ref;
        }
    }
    return refs;
}

bool ReportDesigner::saveTo(const QString &path)
{
    QString error;
    if (!m_report->saveReportFile(path, &error)) {
        ui::showMessage(QStringLiteral("无法保存“%1”：%2").arg(path, error), this);
        return false;
    }
    // Only a successful save clears the modified mark.
    m_doc->markSaved();
    m_modified = false;
    updateTitle();
    const QStringList unknown = unknownReferences();
    // The warning follows the save and does not undo it.
    if (!unknown.isEmpty()) {
        ui::messageBox(QStringLiteral("模板已保存，但数据中没有下列字段，打印时会原样印出：\n%1")
                           .arg(unknown.join(QStringLiteral("、"))),
                       QString::fromLatin1(ui::appTitle()), QMessageBox::Warning, QMessageBox::Ok,
                       this);
    }
    return true;
}

bool ReportDesigner::save()
{
    // An unbound template asks for a name first.
    if (m_report->fileName().isEmpty())
        return saveAs();
    return saveTo(m_report->fileName());
}

bool ReportDesigner::saveAs()
{
    const QString file =
        askSaveFileName(this, QStringLiteral("另存为"), QFileInfo(m_report->fileName()).fileName(),
                        QStringLiteral("报表模板(*.rmf)"), "rmf");
    // An empty name means the dialog was cancelled; nothing is saved.
    return !file.isEmpty() && saveTo(file);
}

void ReportDesigner::done(int result)
{
    // Accept, reject and closing the window all pass through here, so every close asks about
    // unsaved changes.
    if (isModified()) {
        const auto answer = ui::messageBox(
            QStringLiteral("报表已修改，是否保存？"), QStringLiteral("询问"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        // Cancel, or Yes followed by a failed save, keeps the designer open.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
        // Answering No ends the question, and the dialog closes with the changes left in the
        // report's template.
        m_doc->markSaved();
        m_modified = false;
    }
    QDialog::done(result);
}

} // namespace report
