/*
 * Edits a template held by reference, in place: selection, moving and sizing with snapping,
 * aligning and spacing, clipboard payloads, per-property edits, and the form picture's placement.
 * Every change ends in commit, which records the template in DesignHistory and emits changed;
 * selection changes emit selectionChanged. Steps that share a merge key collapse into one undo
 * step, and keys built by selectionKey stop merging once the selection changes. A drag runs
 * beginDrag, then dragTo any number of times, then endDrag. Each dragTo measures from the rects
 * saved at the start, so its delta is the whole movement since the drag began. isModified compares
 * against the snapshot taken by reset or markSaved.
 */
#include "reportmodel/DesignDocument.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace report {

namespace {

// Used by objectAt as the largest distance from a line's segment that still hits it.
constexpr double kGrabMm = 1.5;    // how near a line counts as on it
// The narrowest a box other than a line can be made by sizing; heights of such boxes may still
// reach 0.
constexpr double kMinSizeMm = 1.0; // the narrowest box sizing leaves
// Two reference points closer than this in a direction do not measure it.
constexpr double kMinReferencePx = 20.0;

// Clamps to ±maxCoordinate by default; callers pass lo to also enforce a minimum size.
double bounded(double v, double lo = -limits::maxCoordinate, double hi = limits::maxCoordinate)
{
    return qBound(lo, v, hi);
}

// A box on the paper in mm, of positive size (lines run either way).
QRectF paperRect(const ReportTemplate &t, const ReportObject &ob)
{
    // Normalized by hand, since a line's rect may have a negative width or height.
    const QRectF r = ob.rect.translated(t.page.marginLeft, t.page.marginTop);
    return QRectF(QPointF(qMin(r.left(), r.right()), qMin(r.top(), r.bottom())),
                  QPointF(qMax(r.left(), r.right()), qMax(r.top(), r.bottom())));
}

QRectF unite(const QVector<QRectF> &rects)
{
    if (rects.isEmpty())
        return QRectF();
    // Starts from the first rect rather than a null one, so the edges of zero-width or zero-height
    // rects still count; an empty list gives a null rect.
    double l = rects[0].left(), t = rects[0].top(), r = rects[0].right(), b = rects[0].bottom();
    for (const QRectF &x : rects) {
        l = qMin(l, x.left());
        t = qMin(t, x.top());
        r = qMax(r, x.right());
        b = qMax(b, x.bottom());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// The smallest width and height sizing leaves an object: lines may run
// either way.
double minWidth(const ReportObject &ob)
{
    // Lines may be sized down through zero to negative extents, which flips their direction; other
    // boxes keep at least kMinSizeMm of width and any height from 0.
    return ob.kind == ReportObject::Line ? -limits::maxCoordinate : kMinSizeMm;
}
double minHeight(const ReportObject &ob)
{
    return ob.kind == ReportObject::Line ? -limits::maxCoordinate : 0.0;
}

// The form picture by its bytes' identity first: snapshots share them, and
// a full compare of megabytes per mouse move is waste.
bool sameForm(const FormPicture &a, const FormPicture &b)
{
    // The cheap fields are compared first; shared byte arrays then match on pointer and size, and
    // only different buffers are compared byte by byte.
    if (a.print != b.print || a.format != b.format || a.rect != b.rect)
        return false;
    return (a.data.constData() == b.data.constData() && a.data.size() == b.data.size())
           || a.data == b.data;
}

// The nearest edge of others to one of edges within tolerance: the shift
// onto it and the edge.
std::optional<std::pair<double, double>>
nearestEdge(std::initializer_list<double> edges, const QVector<double> &others, double tolerance)
{
    // For example, edges {10, 30}, others {11.2, 29.5} and tolerance 1 give d = 1.2 (too far) and
    // d = -0.5, so the result is (-0.5, 29.5). On a tie, the pair found first stays.
    std::optional<std::pair<double, double>> best;
    for (double e : edges) {
        for (double o : others) {
            const double d = o - e;
            if (std::abs(d) <= tolerance && (!best || std::abs(d) < std::abs(best->first)))
                best = std::make_pair(d, o);
        }
    }
    return best;
}

} // namespace

int objectAt(const ReportTemplate &t, const QPointF &mm)
{
    // Searches from the end, so the object drawn on top is found first.
    for (int i = int(t.objects.size()) - 1; i >= 0; --i) {
        const ReportObject &ob = t.objects.at(i);
        const QRectF r = ob.rect.translated(t.page.marginLeft, t.page.marginTop);
        if (ob.kind == ReportObject::Line) {
            const QLineF line(r.topLeft(), r.bottomRight());
            const QPointF d = line.p2() - line.p1();
            const double len2 = QPointF::dotProduct(d, d);
            // Projects the point onto the segment, clamped to its ends; a zero-length line
            // measures to its single point.
            const double u =
                len2 > 0 ? qBound(0.0, QPointF::dotProduct(mm - line.p1(), d) / len2, 1.0) : 0.0;
            if (QLineF(mm, line.p1() + u * d).length() <= kGrabMm)
                return i;
        } else if (r.normalized().adjusted(-0.5, -0.5, 0.5, 0.5).contains(mm)) {
            return i;
        }
    }
    return -1;
}

QPointF handleMm(const PageSetup &page, const ReportObject &ob)
{
    // Taken from the unnormalized rect, so for a line this is its second end.
    return ob.rect.translated(page.marginLeft, page.marginTop).bottomRight();
}

double roundMm(double mm)
{
    // Rounds to 0.1 mm: 12.345 gives 12.3, and -0.04 gives -0.0, which the added 0.0 turns into 0.
    return std::round(mm * 10.0) / 10.0 + 0.0; // + 0.0: no "-0" in the file
}

bool sameTemplate(const ReportTemplate &a, const ReportTemplate &b)
{
    return a.page == b.page && a.objects == b.objects && sameForm(a.form, b.form);
}

// ---- history -------------------------------------------------------------

void DesignHistory::reset(const ReportTemplate &t)
{
    m_states = {t};
    m_pos = 0;
    m_key.clear();
}

void DesignHistory::record(const ReportTemplate &t, const QString &mergeKey)
{
    if (m_states.isEmpty()) {
        reset(t);
        return;
    }
    if (sameTemplate(t, m_states.at(m_pos)))
        return;
    // Everything past the current state is dropped before anything is added or merged.
    m_states.resize(m_pos + 1); // a change after undo drops the redo steps
    // A repeated key replaces the newest state instead of adding one. For example, nudging right
    // and then left with the same key returns to the state before the run, so that step is removed
    // altogether.
    if (!mergeKey.isEmpty() && mergeKey == m_key && m_pos > 0) {
        // Merged into the step before; a merged run that ends where it
        // began is no step at all.
        if (sameTemplate(t, m_states.at(m_pos - 1))) {
            m_states.removeLast();
            --m_pos;
            m_key.clear();
        } else {
            m_states[m_pos] = t;
        }
        return;
    }
    m_states.append(t);
    ++m_pos;
    m_key = mergeKey;
}

const ReportTemplate &DesignHistory::undo()
{
    // Clearing the key means the next record after an undo or redo always starts a new step rather
    // than merging into a restored state.
    m_key.clear();
    if (canUndo())
        --m_pos;
    return m_states.at(m_pos);
}

const ReportTemplate &DesignHistory::redo()
{
    m_key.clear();
    if (canRedo())
        ++m_pos;
    return m_states.at(m_pos);
}

// ---- snapping ------------------------------------------------------------

Snap snapRect(const QRectF &proposed, const QVector<QRectF> &others, const SnapOptions &options)
{
    // Object snapping takes whichever of the proposed left or right edge lies nearest to any other
    // object's edge within tolerance, and the same for top and bottom. The grid then moves only
    // the left or top edge, and only on an axis that found no object edge. For example, with a
    // grid of 5 and a left edge at 12.3, round(2.46) = 2 gives an offset of 10 - 12.3 = -2.3.
    Snap snap;
    const QRectF p = proposed.normalized();
    if (options.toObjects) {
        QVector<double> xs, ys;
        for (const QRectF &o : others) {
            const QRectF r = o.normalized();
            xs << r.left() << r.right();
            ys << r.top() << r.bottom();
        }
        if (const auto x = nearestEdge({p.left(), p.right()}, xs, options.toleranceMm)) {
            snap.offset.setX(x->first);
            snap.guideX = x->second;
        }
        if (const auto y = nearestEdge({p.top(), p.bottom()}, ys, options.toleranceMm)) {
            snap.offset.setY(y->first);
            snap.guideY = y->second;
        }
    }
    if (options.toGrid && options.gridMm > 0) {
        const auto onGrid = [&](double v) {
            return std::round(v / options.gridMm) * options.gridMm - v;
        };
        if (!snap.guideX)
            snap.offset.setX(onGrid(p.left()));
        if (!snap.guideY)
            snap.offset.setY(onGrid(p.top()));
    }
    return snap;
}

// ---- the form picture's place ---------------------------------------------

QRectF formRectFromPoints(const QSize &picture, const QPointF &px1, const QPointF &px2,
                          const QPointF &mm1, const QPointF &mm2, QString *error)
{
    // Scale is paper millimetres per picture pixel, measured on each axis where the points lie at
    // least kMinReferencePx apart. A short axis borrows the other's scale. For example, px
    // (100,100) to (600,100) and mm (10,10) to (60,40) give sx = 50/500 = 0.1 and sy = 0.1, with
    // the y millimetres unused, so the picture is placed at (0,0) at a tenth of its pixel size.
    const QPointF dpx = px2 - px1, dmm = mm2 - mm1;
    const bool byX = std::abs(dpx.x()) >= kMinReferencePx;
    const bool byY = std::abs(dpx.y()) >= kMinReferencePx;
    if (picture.isEmpty() || (!byX && !byY)) {
        *error = QStringLiteral("两个参考点在底图上离得太近，请选相距较远的两点。");
        return QRectF();
    }
    double sx = byX ? dmm.x() / dpx.x() : 0.0;
    double sy = byY ? dmm.y() / dpx.y() : 0.0;
    if (!byX)
        sx = sy;
    if (!byY)
        sy = sx;
    // A scale of zero or below means the two points lie the other way round on paper than on the
    // picture, or at the same paper spot.
    if (!(sx > 0) || !(sy > 0)) {
        *error = QStringLiteral("两个参考点在底图上的先后与纸上的位置不符（左右或上下颠倒）。");
        return QRectF();
    }
    const QRectF r(mm1.x() - px1.x() * sx, mm1.y() - px1.y() * sy, picture.width() * sx,
                   picture.height() * sy);
    const double lim = limits::maxCoordinate;
    if (r.width() < limits::minFormSize || r.height() < limits::minFormSize || r.width() > lim
        || r.height() > lim || std::abs(r.x()) > lim || std::abs(r.y()) > lim) {
        *error = QStringLiteral("按这两个参考点，底图的大小或位置超出范围。");
        return QRectF();
    }
    return r;
}

// ---- the document ----------------------------------------------------------

DesignDocument::DesignDocument(ReportTemplate &t, QObject *parent) : QObject(parent), m_t(t)
{
    // Takes the template as it is now as the saved state and the first history entry.
    reset();
}

void DesignDocument::reset()
{
    m_history.reset(m_t);
    m_saved = m_t;
    m_drag = Drag();
    setSelectionQuietly({}, -1);
    emit changed();
    emit selectionChanged();
}

void DesignDocument::commit(const QString &mergeKey)
{
    m_history.record(m_t, mergeKey);
    emit changed();
}

QString DesignDocument::selectionKey(const QString &what) const
{
    // Yields keys such as "nudge:2,5", which merge only while the same objects stay selected.
    QStringList indexes;
    for (int i : m_selection)
        indexes << QString::number(i);
    return what + QLatin1Char(':') + indexes.join(QLatin1Char(','));
}

// ---- selection

void DesignDocument::setSelectionQuietly(const QVector<int> &indexes, int primary)
{
    // Drops indexes out of range and repeats, and sorts the rest ascending. The primary is kept
    // only if it is still selected, else it falls to the lowest index. No signal is emitted.
    QVector<int> valid;
    for (int i : indexes) {
        if (i >= 0 && i < m_t.objects.size() && !valid.contains(i))
            valid << i;
    }
    std::sort(valid.begin(), valid.end());
    m_selection = valid;
    m_primary = valid.contains(primary) ? primary : (valid.isEmpty() ? -1 : valid.first());
}

void DesignDocument::setSelection(const QVector<int> &indexes)
{
    m_history.endMerge();
    setSelectionQuietly(indexes, indexes.value(0, -1));
    emit selectionChanged();
}

void DesignDocument::select(int index) { setSelection({index}); }

void DesignDocument::toggle(int index)
{
    if (index < 0 || index >= m_t.objects.size())
        return;
    QVector<int> s = m_selection;
    // Deselects the index if present, else adds it. The primary stays, unless it was just removed,
    // in which case it falls to the lowest index.
    if (!s.removeOne(index))
        s << index;
    m_history.endMerge();
    setSelectionQuietly(s, m_primary >= 0 ? m_primary : index);
    emit selectionChanged();
}

void DesignDocument::selectAll()
{
    QVector<int> all(m_t.objects.size());
    std::iota(all.begin(), all.end(), 0);
    m_history.endMerge();
    setSelectionQuietly(all, m_primary);
    emit selectionChanged();
}

void DesignDocument::selectInRect(const QRectF &mm, bool add)
{
    const QRectF band = mm.normalized();
    QVector<int> s = add ? m_selection : QVector<int>();
    for (int i = 0; i < m_t.objects.size(); ++i) {
        const QRectF r = paperRect(m_t, m_t.objects.at(i));
        // Only objects lying wholly inside the band are picked; with add, the earlier selection is
        // kept and any repeats are removed by setSelectionQuietly.
        if (r.left() >= band.left() && r.right() <= band.right() && r.top() >= band.top()
            && r.bottom() <= band.bottom())
            s << i;
    }
    m_history.endMerge();
    setSelectionQuietly(s, add ? m_primary : -1);
    emit selectionChanged();
}

QVector<QRectF> DesignDocument::selectedRects() const
{
    QVector<QRectF> rects;
    for (int i : m_selection)
        rects << paperRect(m_t, m_t.objects.at(i));
    return rects;
}

QVector<QRectF> DesignDocument::unselectedRects() const
{
    QVector<QRectF> rects;
    for (int i = 0; i < m_t.objects.size(); ++i) {
        if (!isSelected(i))
            rects << paperRect(m_t, m_t.objects.at(i));
    }
    return rects;
}

QRectF DesignDocument::selectionRect() const { return unite(selectedRects()); }

// ---- moving and sizing

void DesignDocument::moveObjects(const QVector<QPointF> &deltas)
{
    // deltas are paired with m_selection by position and need at least as many entries. Callers
    // commit afterwards.
    for (int k = 0; k < m_selection.size(); ++k) {
        QRectF &r = m_t.objects[m_selection[k]].rect;
        r.moveTopLeft(QPointF(roundMm(bounded(r.x() + deltas[k].x())),
                              roundMm(bounded(r.y() + deltas[k].y()))));
    }
}

void DesignDocument::nudge(double dx, double dy)
{
    if (m_selection.isEmpty() || (dx == 0 && dy == 0))
        return;
    moveObjects(QVector<QPointF>(m_selection.size(), QPointF(dx, dy)));
    // The key lets a run of arrow-key nudges on the same objects undo as one step.
    commit(selectionKey(QStringLiteral("nudge")));
}

void DesignDocument::resizeBy(double dw, double dh)
{
    if (m_selection.isEmpty() || (dw == 0 && dh == 0))
        return;
    for (int i : m_selection) {
        ReportObject &ob = m_t.objects[i];
        ob.rect.setWidth(roundMm(bounded(ob.rect.width() + dw, minWidth(ob))));
        ob.rect.setHeight(roundMm(bounded(ob.rect.height() + dh, minHeight(ob))));
    }
    commit(selectionKey(QStringLiteral("size")));
}

void DesignDocument::beginDrag(bool resizing, const QPointF &handleMm)
{
    m_drag = Drag();
    if (m_selection.isEmpty())
        return;
    m_drag.active = true;
    m_drag.resizing = resizing;
    m_drag.handle = handleMm;
    // Start rects are stored in selection order; dragTo pairs them by position with m_selection.
    for (int i : m_selection)
        m_drag.start << m_t.objects.at(i).rect;
    // The counter makes each drag's key unique, so two separate drags never merge into one undo
    // step.
    m_drag.key = QStringLiteral("drag:%1").arg(++m_drags);
    m_history.endMerge();
}

void DesignDocument::dragTo(const QPointF &deltaMm)
{
    if (!m_drag.active)
        return;
    const QVector<QRectF> others = unselectedRects();
    QPointF d = deltaMm;
    if (m_drag.resizing) {
        // The handle point is snapped as a zero-size rect, and every selected object grows by the
        // same snapped delta from its start size.
        const Snap snap = snapRect(QRectF(m_drag.handle + d, QSizeF()), others, m_snap);
        d += snap.offset;
        m_drag.guideX = snap.guideX;
        m_drag.guideY = snap.guideY;
        for (int k = 0; k < m_selection.size(); ++k) {
            ReportObject &ob = m_t.objects[m_selection[k]];
            const QRectF &s = m_drag.start[k];
            ob.rect = QRectF(s.x(), s.y(), roundMm(bounded(s.width() + d.x(), minWidth(ob))),
                             roundMm(bounded(s.height() + d.y(), minHeight(ob))));
        }
    } else {
        QVector<QRectF> start;
        for (const QRectF &s : std::as_const(m_drag.start))
            start << s.translated(m_t.page.marginLeft, m_t.page.marginTop).normalized();
        // The selection is snapped as one box, the union of its start rects on paper, so the whole
        // group lines up and no single member does on its own.
        const Snap snap = snapRect(unite(start).translated(d), others, m_snap);
        d += snap.offset;
        m_drag.guideX = snap.guideX;
        m_drag.guideY = snap.guideY;
        for (int k = 0; k < m_selection.size(); ++k) {
            const QRectF &s = m_drag.start[k];
            m_t.objects[m_selection[k]].rect.moveTopLeft(
                QPointF(roundMm(bounded(s.x() + d.x())), roundMm(bounded(s.y() + d.y()))));
        }
    }
    // Each move commits under the drag's key, so the whole drag collapses into one undo step.
    commit(m_drag.key);
}

void DesignDocument::endDrag()
{
    m_drag = Drag();
    m_history.endMerge();
}

// ---- arranging

void DesignDocument::align(Align how)
{
    if (m_selection.size() < 2)
        return;
    // selectedRects follows m_selection's order, so the deltas pair up with moveObjects. For
    // example, Left with left edges at 10 and 25 gives deltas of 0 and -15.
    const QVector<QRectF> rects = selectedRects();
    const QRectF all = unite(rects);
    QVector<QPointF> deltas;
    for (const QRectF &r : rects) {
        QPointF d;
        switch (how) {
        case Align::Left: d.setX(all.left() - r.left()); break;
        case Align::Right: d.setX(all.right() - r.right()); break;
        case Align::Top: d.setY(all.top() - r.top()); break;
        case Align::Bottom: d.setY(all.bottom() - r.bottom()); break;
        case Align::HCenter: d.setX(all.center().x() - r.center().x()); break;
        case Align::VCenter: d.setY(all.center().y() - r.center().y()); break;
        }
        deltas << d;
    }
    moveObjects(deltas);
    commit();
}

void DesignDocument::sameWidth()
{
    if (m_selection.size() < 2)
        return;
    // Uses the primary object's absolute width. A line with a negative width gets -w, so it keeps
    // pointing the same way.
    const double w = std::abs(m_t.objects.at(m_primary).rect.width());
    for (int i : m_selection) {
        ReportObject &ob = m_t.objects[i];
        // A line keeps its direction: one running up and down stays so.
        if (ob.kind == ReportObject::Line && ob.rect.width() == 0)
            continue;
        ob.rect.setWidth(roundMm(bounded(ob.rect.width() < 0 ? -w : w, minWidth(ob))));
    }
    commit();
}

void DesignDocument::sameHeight()
{
    if (m_selection.size() < 2)
        return;
    const double h = std::abs(m_t.objects.at(m_primary).rect.height());
    for (int i : m_selection) {
        ReportObject &ob = m_t.objects[i];
        if (ob.kind == ReportObject::Line && ob.rect.height() == 0)
            continue;
        ob.rect.setHeight(roundMm(bounded(ob.rect.height() < 0 ? -h : h, minHeight(ob))));
    }
    commit();
}

void DesignDocument::distribute(Qt::Orientation direction)
{
    const int n = int(m_selection.size());
    if (n < 3)
        return;
    const bool across = direction == Qt::Horizontal;
    const QVector<QRectF> rects = selectedRects();
    const auto start = [&](const QRectF &r) { return across ? r.left() : r.top(); };
    const auto size = [&](const QRectF &r) { return across ? r.width() : r.height(); };
    // The first and the last stay; the gaps between neighbours become equal.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps the selection order among objects that start at the same place.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return start(rects[a]) < start(rects[b]); });
    double inner = 0;
    for (int k = 0; k + 1 < n; ++k)
        inner += size(rects[order[k]]);
    const double gap = (start(rects[order[n - 1]]) - start(rects[order[0]]) - inner) / (n - 1);
    QVector<QPointF> deltas(n);
    double at = start(rects[order[0]]);
    for (int k = 0; k < n; ++k) {
        const int j = order[k];
        const double d = k == 0 || k == n - 1 ? 0.0 : at - start(rects[j]);
        deltas[j] = across ? QPointF(d, 0) : QPointF(0, d);
        at += size(rects[j]) + gap;
    }
    moveObjects(deltas);
    commit();
}

// ---- objects and the clipboard

bool DesignDocument::add(const ReportObject &ob)
{
    if (m_t.objects.size() >= limits::maxObjects)
        return false;
    m_t.objects.append(ob);
    // The new object becomes the only selection.
    setSelectionQuietly({int(m_t.objects.size()) - 1}, -1);
    commit();
    emit selectionChanged();
    return true;
}

void DesignDocument::deleteSelection()
{
    if (m_selection.isEmpty())
        return;
    // Removing in reverse keeps the earlier indexes valid, since the selection is sorted
    // ascending.
    for (auto it = m_selection.crbegin(); it != m_selection.crend(); ++it)
        m_t.objects.removeAt(*it);
    setSelectionQuietly({}, -1);
    commit();
    emit selectionChanged();
}

QByteArray DesignDocument::copy()
{
    if (m_selection.isEmpty())
        return QByteArray();
    QVector<ReportObject> objects;
    for (int i : m_selection)
        objects << m_t.objects.at(i);
    m_lastCopy = writeObjects(objects);
    // With step 1, the first paste lands one offset away from the originals, which remain in
    // place.
    m_pasteStep = 1;
    return m_lastCopy;
}

QByteArray DesignDocument::cut()
{
    QByteArray payload = copy();
    // With step 0, the first paste after a cut lands where the cut objects were.
    m_pasteStep = 0;
    deleteSelection();
    return payload;
}

DesignDocument::Pasted DesignDocument::insert(QVector<ReportObject> objects, double offset)
{
    if (objects.isEmpty())
        return Pasted::NotObjects;
    // Either all of the objects fit under the limit or none are added.
    if (m_t.objects.size() + objects.size() > limits::maxObjects)
        return Pasted::NoRoom;
    QVector<int> added;
    for (ReportObject &ob : objects) {
        ob.rect.moveTopLeft(QPointF(roundMm(bounded(ob.rect.x() + offset)),
                                    roundMm(bounded(ob.rect.y() + offset))));
        added << int(m_t.objects.size());
        m_t.objects.append(ob);
    }
    setSelectionQuietly(added, added.first());
    commit();
    emit selectionChanged();
    return Pasted::Done;
}

DesignDocument::Pasted DesignDocument::paste(const QByteArray &payload)
{
    QVector<ReportObject> objects;
    if (!readObjects(payload, &objects).ok())
        return Pasted::NotObjects;
    // A different payload restarts the count. Repeated pastes of one payload go one offset further
    // each time, for example 1, 2 and then 3 times pasteOffsetMm, so the copies do not stack on
    // top of each other.
    if (payload != m_lastCopy) {
        m_lastCopy = payload;
        m_pasteStep = 1;
    }
    const Pasted result = insert(objects, m_pasteStep * pasteOffsetMm);
    if (result == Pasted::Done)
        ++m_pasteStep;
    return result;
}

DesignDocument::Pasted DesignDocument::duplicate()
{
    QVector<ReportObject> objects;
    for (int i : m_selection)
        objects << m_t.objects.at(i);
    // An empty selection returns NotObjects, via insert.
    return insert(objects, pasteOffsetMm);
}

// ---- properties

namespace {

using Property = DesignDocument::Property;

bool has(const ReportObject &ob, Property p)
{
    switch (p) {
    case Property::Text:
    case Property::FontFamily:
    case Property::FontSize:
    case Property::Bold:
    case Property::Italic:
    case Property::Underline:
    case Property::HAlign:
    case Property::VAlign:
    // Font, text and layout properties belong to text objects only; LineWidth belongs to all other
    // kinds; geometry belongs to all kinds.
    case Property::Wrap: return ob.kind == ReportObject::Text;
    case Property::LineWidth: return ob.kind != ReportObject::Text;
    case Property::X:
    case Property::Y:
    case Property::Width:
    case Property::Height: return true;
    }
    return false;
}

QVariant valueOf(const ReportObject &ob, Property p)
{
    switch (p) {
    case Property::Text: return ob.text;
    case Property::FontFamily: return ob.font.family;
    case Property::FontSize: return ob.font.pointSize;
    case Property::Bold: return ob.font.bold;
    case Property::Italic: return ob.font.italic;
    case Property::Underline: return ob.font.underline;
    case Property::HAlign: return int(ob.align & Qt::AlignHorizontal_Mask);
    case Property::VAlign: return int(ob.align & Qt::AlignVertical_Mask);
    case Property::Wrap: return ob.wordWrap;
    case Property::LineWidth: return ob.lineWidth;
    case Property::X: return ob.rect.x();
    case Property::Y: return ob.rect.y();
    case Property::Width: return ob.rect.width();
    case Property::Height: return ob.rect.height();
    }
    return QVariant();
}

void setValue(ReportObject &ob, Property p, const QVariant &v)
{
    const double lim = limits::maxCoordinate;
    switch (p) {
    // Text is cut to maxTextLength, and the family name is trimmed and cut to 100 characters.
    case Property::Text: ob.text = v.toString().left(limits::maxTextLength); break;
    case Property::FontFamily: ob.font.family = v.toString().trimmed().left(100); break;
    case Property::FontSize:
        ob.font.pointSize = qBound(limits::minFontSize, v.toDouble(), limits::maxFontSize);
        break;
    case Property::Bold: ob.font.bold = v.toBool(); break;
    case Property::Italic: ob.font.italic = v.toBool(); break;
    case Property::Underline: ob.font.underline = v.toBool(); break;
    case Property::HAlign:
        // Only the horizontal alignment bits are replaced; the vertical ones stay as they were.
        ob.align = (ob.align & ~Qt::AlignHorizontal_Mask)
                   | (Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask);
        break;
    case Property::VAlign:
        ob.align = (ob.align & ~Qt::AlignVertical_Mask)
                   | (Qt::Alignment(v.toInt()) & Qt::AlignVertical_Mask);
        break;
    case Property::Wrap: ob.wordWrap = v.toBool(); break;
    case Property::LineWidth: ob.lineWidth = qBound(0.0, v.toDouble(), limits::maxLineWidth); break;
    case Property::X: ob.rect.moveLeft(roundMm(bounded(v.toDouble()))); break;
    case Property::Y: ob.rect.moveTop(roundMm(bounded(v.toDouble()))); break;
    case Property::Width:
        // A line may take any width down to -maxCoordinate; other objects take any width from 0.
        ob.rect.setWidth(roundMm(bounded(v.toDouble(), minWidth(ob) < 0 ? -lim : 0.0)));
        break;
    case Property::Height: ob.rect.setHeight(roundMm(bounded(v.toDouble(), minHeight(ob)))); break;
    }
}

} // namespace

bool DesignDocument::applies(Property p) const
{
    // Text is edited for a single object only; other properties apply when any selected object has
    // them.
    if (p == Property::Text)
        return m_selection.size() == 1 && has(m_t.objects.at(m_selection[0]), p);
    for (int i : m_selection) {
        if (has(m_t.objects.at(i), p))
            return true;
    }
    return false;
}

QVariant DesignDocument::shared(Property p) const
{
    if (!applies(p))
        return QVariant();
    QVariant value;
    for (int i : m_selection) {
        const ReportObject &ob = m_t.objects.at(i);
        if (!has(ob, p))
            continue;
        const QVariant v = valueOf(ob, p);
        // An invalid value is returned both when nothing applies and when the selected objects
        // disagree.
        if (!value.isValid())
            value = v;
        else if (v != value)
            return QVariant();
    }
    return value;
}

QVariant DesignDocument::first(Property p) const
{
    for (int i : m_selection) {
        if (has(m_t.objects.at(i), p))
            return valueOf(m_t.objects.at(i), p);
    }
    return QVariant();
}

void DesignDocument::set(Property p, const QVariant &value, const QString &mergeKey)
{
    if (!applies(p))
        return;
    edit(
        [&](ReportObject &ob) {
            // Objects of the selection that lack the property are left unchanged.
            if (has(ob, p))
                setValue(ob, p, value);
        },
        mergeKey);
}

void DesignDocument::edit(const std::function<void(ReportObject &)> &f, const QString &mergeKey)
{
    if (m_selection.isEmpty())
        return;
    for (int i : m_selection)
        f(m_t.objects[i]);
    // An empty merge key gives a step that never merges; any other key is scoped to the current
    // selection.
    commit(mergeKey.isEmpty() ? QString() : selectionKey(mergeKey));
}

// ---- page and form picture

void DesignDocument::setPage(const PageSetup &page)
{
    m_t.page = page;
    commit();
}

void DesignDocument::setForm(const FormPicture &form)
{
    m_t.form = form;
    commit();
}

void DesignDocument::setFormRect(const QRectF &mm)
{
    if (m_t.form.isNull())
        return;
    // A null rect stays null; any other rect has each field rounded to 0.1 mm.
    m_t.form.rect = mm.isNull() ? QRectF()
                                : QRectF(roundMm(mm.x()), roundMm(mm.y()), roundMm(mm.width()),
                                         roundMm(mm.height()));
    commit();
}

// ---- undo and saving

void DesignDocument::undo()
{
    if (!m_history.canUndo())
        return;
    m_t = m_history.undo();
    // Indexes that no longer exist in the restored template are dropped from the selection.
    setSelectionQuietly(m_selection, m_primary); // kept where the objects still are
    emit changed();
    emit selectionChanged();
}

void DesignDocument::redo()
{
    if (!m_history.canRedo())
        return;
    m_t = m_history.redo();
    setSelectionQuietly(m_selection, m_primary);
    emit changed();
    emit selectionChanged();
}

void DesignDocument::markSaved() { m_saved = m_t; }

// Compared by content, so undoing back to the saved state reads as unmodified.
bool DesignDocument::isModified() const { return !sameTemplate(m_t, m_saved); }

} // namespace report
