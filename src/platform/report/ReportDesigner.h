#pragma once
// The modal designer: moves and sizes the objects of the report's
// template on the page, edits their text and font, sets the picture of
// the paper form and saves the file. Every change can be undone.
#include "report/PageView.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"

#include <QDialog>
#include <QMap>

#include <array>
#include <memory>

class QDoubleSpinBox;
class QPushButton;

namespace Ui {
class ReportDesignerPanel;
}

namespace report {

// The topmost object under a point of the paper (millimetres), -1 if none.
int objectAt(const ReportTemplate &t, const QPointF &mm);
// The sizing handle of an object (its end point for a line), in mm.
QPointF handleMm(const PageSetup &page, const ReportObject &ob);

// The installed family a template's font name is drawn with (宋体 and kin
// are mapped to the installed CJK font).
QString installedFamily(const QString &family);
// A font's name for the user: the template's family, with the installed
// family beside it when that differs, e.g. "宋体（WenQuanYi Micro Hei）".
QString fontFamilyText(const QString &family);

// The columns a text refers to that known does not hold (case-blind),
// each once, in order. An empty known list judges nothing.
QStringList unknownFields(const QString &text, const QStringList &known);
// The tag a text object shows on the canvas: the caption (or, lacking
// one, the name) of each column it refers to.
QString fieldTag(const QString &text, const QMap<QString, QString> &captions);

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
    int steps() const { return m_states.size() - 1; }
    const ReportTemplate &undo();
    const ReportTemplate &redo();

private:
    QVector<ReportTemplate> m_states;
    int m_pos = 0;
    QString m_key;
};

class DesignCanvas : public PageView {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget *parent = nullptr);
    void setSelected(int index)
    {
        m_selected = index;
        update();
    }
    // Captions for the tags and the columns the data has.
    void setFieldInfo(const QMap<QString, QString> &captions, const QStringList &known);
    // Objects whose sample text does not fit their box, by index.
    void setOverflowing(const QVector<bool> &overflowing);

signals:
    void pressedAt(QPointF mm, bool onHandle);
    void draggedBy(QPointF deltaMm, bool resizing);
    void released();
    void keyMove(double dx, double dy, bool resizing);
    void deletePressed();

protected:
    void paintOverlay(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_selected = -1;
    bool m_dragging = false, m_resizing = false;
    QPointF m_lastMm;
    QMap<QString, QString> m_captions;
    QStringList m_known;
    QVector<bool> m_overflowing;
};

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Report *report, QWidget *parent = nullptr, const DesignAids &aids = {});
    ~ReportDesigner() override;

    int selected() const { return m_selected; }
    void select(int index);
    // The template differs from the one last saved (or loaded).
    bool isModified() const { return m_modified; }

    void addObject(ReportObject::Kind kind);
    void deleteSelected();
    void moveSelected(double dx, double dy);
    void resizeSelected(double dw, double dh);
    // Puts "[column]" into the selected text at the cursor, or into a new
    // text object when none is selected.
    void insertField(const QString &column);
    void setSelectedText(const QString &text);
    void setSelectedFont(const ReportFont &font);
    void chooseFont();
    void pageSetup();
    void loadFormPicture();
    bool loadFormPictureFile(const QString &path);
    void clearFormPicture();
    // Previews the data set's rows, or the sample rows while it has none.
    void preview();
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);

    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    // "[name]" of every reference to a column the data does not have.
    QStringList unknownReferences() const;
    // The text objects whose text filled from a sample row does not fit
    // their box even at the smallest size they may shrink to.
    QVector<int> overflowingObjects() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportTemplate &model();
    ReportObject *current();
    void changed(const QString &mergeKey = {});
    void refresh();
    void restored(const ReportTemplate &t);
    void addObjectAs(const ReportObject &ob);
    void moveBy(double dx, double dy, const QString &mergeKey);
    void resizeBy(double dw, double dh, const QString &mergeKey);
    void editText(const QString &text, const QString &mergeKey);
    void setUpPanel();
    void listFields();
    void showProperties();
    void applyProperties();
    void updateTitle();
    void canvasPressed(QPointF mm, bool onHandle);
    QString objectKey(const char *what) const;
    void updateFitMarks();

    Report *m_report;
    DesignAids m_aids;
    QStringList m_known;
    DesignHistory m_history;
    // The last fit check of each object: its box at the origin and its
    // sample texts, so that moving an object lays nothing out again.
    struct FitCheck {
        ReportObject shape;
        QStringList texts;
        bool overflows = false;
    };
    QVector<FitCheck> m_fitChecks;
    ReportTemplate m_saved;
    int m_selected = -1;
    int m_drags = 0;
    QString m_dragKey;
    bool m_modified = false;
    bool m_loading = false;
    DesignCanvas *m_canvas;
    QPushButton *m_undoButton, *m_redoButton;
    // The fields and the selected object's properties (forms/ReportDesignerPanel.ui).
    std::unique_ptr<Ui::ReportDesignerPanel> m_panel;
    // Its left, top, width and height boxes.
    std::array<QDoubleSpinBox *, 4> m_geometry{};
};

} // namespace report
