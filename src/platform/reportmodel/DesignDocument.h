#pragma once
// The designer's document: the template being edited, the selected
// objects, undo, and every editing operation (moving, sizing, aligning,
// the grid and snapping, the clipboard, properties of several objects at
// once, the form picture's place). It knows no widget: the designer's
// window only turns mouse and keys into these calls, and the tests drive
// it without a window.
//
// Places (hit tests, rubber bands, snapping, guides) are millimetres on
// the paper, as the canvas and its rulers show them; an object's stored
// box counts from the margins. Stored positions and sizes are kept to a
// tenth of a millimetre.
#include "reportmodel/ReportTemplate.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

namespace report {

// The topmost object under a point of the paper (millimetres), -1 if none.
int objectAt(const ReportTemplate &t, const QPointF &mm);
// The sizing handle of an object (its end point for a line), in mm.
QPointF handleMm(const PageSetup &page, const ReportObject &ob);

// A length as stored: to a tenth of a millimetre.
double roundMm(double mm);

// Undo by snapshots of the template: one after every change. A change
// recorded with the same merge key as the one before replaces that
// snapshot, so a drag or a run of arrow-key nudges is one step.
class DesignHistory {
public:
    void reset(const ReportTemplate &t);
    // Records the template after a change; nothing when it is unchanged.
    void record(const ReportTemplate &t, const QString &mergeKey = {});
    // The next change starts a new step.
    void endMerge() { m_key.clear(); }
    bool canUndo() const { return m_pos > 0; }
    bool canRedo() const { return m_pos + 1 < m_states.size(); }
    int steps() const { return int(m_states.size()) - 1; }
    const ReportTemplate &undo();
    const ReportTemplate &redo();

private:
    QVector<ReportTemplate> m_states;
    int m_pos = 0;
    QString m_key;
};

// Templates compared as the designer needs: the form picture's bytes by
// identity first (snapshots share them).
bool sameTemplate(const ReportTemplate &a, const ReportTemplate &b);

// ---- snapping -------------------------------------------------------------

struct SnapOptions {
    double gridMm = 5.0; // grid lines every gridMm from the paper's corner
    bool toGrid = false;
    bool toObjects = false;
    double toleranceMm = 1.0; // how near an edge pulls
};

struct Snap {
    QPointF offset; // to add to the proposed box
    // The other objects' edges the box now lies on, for guide lines.
    std::optional<double> guideX, guideY;
};

// Where a box being moved comes to rest: each of its edges (left or right,
// top or bottom) within the tolerance of another box's edge moves onto the
// nearest such edge; failing that, its top-left corner goes to the nearest
// grid point. A box of no size is a point (a sizing handle).
Snap snapRect(const QRectF &proposed, const QVector<QRectF> &others, const SnapOptions &options);

// ---- the form picture's place ---------------------------------------------

// The picture's rectangle on the paper (mm) from two of its points (pixels)
// and the places on the paper (mm) they belong to. Each direction is
// scaled by the two points' distance in it; a direction in which they lie
// too close together takes the other's scale (scans have square pixels).
// Empty, with a reason, when the points cannot place it.
QRectF formRectFromPoints(const QSize &picture, const QPointF &px1, const QPointF &px2,
                          const QPointF &mm1, const QPointF &mm2, QString *error);

// ---- the document ----------------------------------------------------------

class DesignDocument : public QObject {
    Q_OBJECT
public:
    // Edits t in place; t outlives the document.
    explicit DesignDocument(ReportTemplate &t, QObject *parent = nullptr);

    const ReportTemplate &layout() const { return m_t; }
    // The template was replaced from outside (loaded): history and
    // selection start afresh, and it counts as saved.
    void reset();

    // ---- selection
    // Indexes in ascending order.
    const QVector<int> &selection() const { return m_selection; }
    bool isSelected(int index) const { return m_selection.contains(index); }
    // The reference of 等宽/等高: the object selected first; -1 for none.
    int primary() const { return m_primary; }
    // Only that object (-1: none).
    void select(int index);
    void setSelection(const QVector<int> &indexes);
    // Adds an object or takes it out.
    void toggle(int index);
    void selectAll();
    // The objects lying wholly inside a box of the paper (mm); add keeps
    // the selection there is.
    void selectInRect(const QRectF &mm, bool add);
    // The selected objects' extent on the paper (mm); null when none.
    QRectF selectionRect() const;

    // ---- moving and sizing: each run of one kind on one selection is one step
    void nudge(double dx, double dy);
    void resizeBy(double dw, double dh);
    // A drag of the selection (moving, or sizing by a handle): every
    // dragTo of one drag, with the way from where it began, makes one step.
    void beginDrag(bool resizing, const QPointF &handleMm = {});
    void dragTo(const QPointF &deltaMm);
    void endDrag();
    bool dragging() const { return m_drag.active; }
    // The edges a drag snapped to, for guide lines.
    std::optional<double> guideX() const { return m_drag.active ? m_drag.guideX : std::nullopt; }
    std::optional<double> guideY() const { return m_drag.active ? m_drag.guideY : std::nullopt; }

    // ---- arranging
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
    void align(Align how);
    void sameWidth();
    void sameHeight();
    void distribute(Qt::Orientation direction);

    // ---- grid and snapping (settings of the designer, not of the file)
    const SnapOptions &snapOptions() const { return m_snap; }
    void setSnapOptions(const SnapOptions &options) { m_snap = options; }

    // ---- objects and the clipboard
    // Appends an object and selects it; false when the template is full.
    bool add(const ReportObject &ob);
    void deleteSelection();
    // The selected objects as a clipboard payload; empty when none.
    QByteArray copy();
    QByteArray cut();
    // Adds the payload's objects, shifted by a step more at every paste of
    // the same copy (pasted after a cut, they come back where they were
    // first), and selects them.
    enum class Pasted { Done, NotObjects, NoRoom };
    Pasted paste(const QByteArray &payload);
    Pasted duplicate();
    static constexpr double pasteOffsetMm = 5.0;

    // ---- properties of every selected object that has them
    enum class Property {
        Text, // of a single text object
        FontFamily,
        FontSize,
        Bold,
        Italic,
        Underline,
        HAlign,
        VAlign,
        Wrap,
        LineWidth,
        X,
        Y,
        Width,
        Height,
    };
    // Some selected object has it.
    bool applies(Property p) const;
    // The value every selected object that has it shares; invalid when
    // they differ or none has it.
    QVariant shared(Property p) const;
    // The value of the first selected object that has it.
    QVariant first(Property p) const;
    // Sets it on each selected object that has it: one step.
    void set(Property p, const QVariant &value, const QString &mergeKey = {});
    // Changes each selected object by f: one step.
    void edit(const std::function<void(ReportObject &)> &f, const QString &mergeKey = {});

    // ---- page and form picture
    void setPage(const PageSetup &page);
    void setForm(const FormPicture &form);
    // Null: stretched over the page.
    void setFormRect(const QRectF &mm);

    // ---- undo and saving
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void undo();
    void redo();
    // The next change starts a step of its own.
    void endMerge() { m_history.endMerge(); }
    void markSaved();
    bool isModified() const;

signals:
    // The template changed (any edit, undo or redo).
    void changed();
    void selectionChanged();

private:
    void commit(const QString &mergeKey = {});
    void setSelectionQuietly(const QVector<int> &indexes, int primary);
    QString selectionKey(const QString &what) const;
    // Moves the selected objects by per-object deltas (paper mm).
    void moveObjects(const QVector<QPointF> &deltas);
    Pasted insert(QVector<ReportObject> objects, double offset);
    QVector<QRectF> selectedRects() const;
    QVector<QRectF> unselectedRects() const;

    ReportTemplate &m_t;
    DesignHistory m_history;
    ReportTemplate m_saved;
    QVector<int> m_selection;
    int m_primary = -1;
    SnapOptions m_snap;

    struct Drag {
        bool active = false;
        bool resizing = false;
        QPointF handle;
        QVector<QRectF> start; // the selected objects' stored boxes
        QString key;
        std::optional<double> guideX, guideY;
    } m_drag;
    int m_drags = 0;

    // Pastes of the same copy step further away each time.
    QByteArray m_lastCopy;
    int m_pasteStep = 1;
};

} // namespace report
