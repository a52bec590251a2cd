#pragma once
// The modal designer: the report's template on a zoomable page with rulers,
// where objects are selected (click, Shift/Ctrl+click, rubber band,
// Ctrl+A), moved and sized with the mouse and the keys, aligned,
// distributed, copied and pasted, and edited together in the property
// panel; the picture of the paper form is placed under them. The editing
// itself is DesignDocument's; this window turns input into its calls.
#include "report/PageView.h"
#include "report/Report.h"
#include "reportmodel/DesignDocument.h"
#include "reportmodel/ReportTemplate.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QStaticText>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QStatusBar;

namespace Ui {
class ReportDesignerPanel;
}

namespace report {

class DesignRuler;
class MixedSpinBox;
class PageZoom;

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

class DesignCanvas : public PageView {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget *parent = nullptr);
    void setDocument(DesignDocument *document) { m_doc = document; }
    // Captions for the tags and the columns the data has.
    void setFieldInfo(const QMap<QString, QString> &captions, const QStringList &known);
    // Objects whose sample text does not fit their box, by index.
    void setOverflowing(const QVector<bool> &overflowing);
    void setGridShown(bool shown);
    bool gridShown() const { return m_gridShown; }

signals:
    // The mouse over the paper (mm), or gone from it.
    void cursorMoved(QPointF mm);
    void cursorLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintOverlay(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintForm(QPainter &p, const QRect &exposed);
    void paintGrid(QPainter &p, const QRect &exposed);
    // The selected object whose sizing handle is under a point (mm), -1.
    int handleAt(const QPointF &mm) const;
    // A text's tag (its columns' captions, or the unknown ones), laid out
    // once.
    struct Tag {
        QStaticText label;
        QSizeF size;
        bool unknown = false;
    };
    const Tag &tagFor(const QString &text, const QFontMetrics &fm);
    // The width of a text object's first line at the zoom.
    double firstLineWidth(const ReportObject &ob);

    DesignDocument *m_doc = nullptr;
    enum class Mode { None, Move, Resize, Band };
    Mode m_mode = Mode::None;
    QPoint m_pressPos;
    QPointF m_pressMm;
    bool m_moved = false;
    bool m_bandAdds = false;
    QRectF m_band;       // mm
    int m_narrowTo = -1; // a click without a drag on one of several selected keeps only it
    bool m_gridShown = false;
    QMap<QString, QString> m_captions;
    QStringList m_known;
    QVector<bool> m_overflowing;
    QRectF m_exposed; // the part of the canvas being painted
    QHash<QString, Tag> m_tags;
    QHash<QString, double> m_widths;
    double m_widthsAt = 0;
    // The form picture scaled to the zoom once, not at every paint.
    qint64 m_formKey = 0;
    QPixmap m_formPixmap;
};

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Report *report, QWidget *parent = nullptr, const DesignAids &aids = {});
    ~ReportDesigner() override;

    DesignDocument &document() { return *m_doc; }
    PageZoom *zoom() const { return m_zoom; }

    // The first selected object, -1 for none.
    int selected() const { return m_doc->primary(); }
    const QVector<int> &selection() const { return m_doc->selection(); }
    void select(int index);
    // The template differs from the one last saved (or loaded).
    bool isModified() const { return m_doc->isModified(); }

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
    // A family typed or picked in the panel, for every selected text; says
    // which face is drawn when the family is not installed.
    void chooseFontFamily(const QString &family);

    // The clipboard (Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+D).
    void copy();
    void cut();
    void paste();
    void duplicate();

    void pageSetup();
    void loadFormPicture();
    bool loadFormPictureFile(const QString &path);
    void clearFormPicture();
    // The form picture's size and place (dialog "底图位置").
    void placeFormPicture();
    // Previews the data set's rows, or the sample rows while it has none.
    void preview();
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);

    void undo();
    void redo();
    bool canUndo() const { return m_doc->canUndo(); }
    bool canRedo() const { return m_doc->canRedo(); }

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
    QAction *action(const char *name, const QString &text, const QString &tip = {},
                    const QKeySequence &keys = {});
    void buildActions();
    void buildMenus();
    void templateChanged();
    void selectionChanged();
    void setUpPanel();
    void listFields();
    void showProperties();
    void setProperty(DesignDocument::Property p, const QVariant &value, const char *control);
    void updateTitle();
    void updateActions();
    void updateRulers();
    void updateStatus();
    void updateSnap();
    void updateFitMarks();
    void showCursor(const QPointF &mm);

    Report *m_report;
    DesignAids m_aids;
    QStringList m_known;
    std::unique_ptr<DesignDocument> m_doc;
    // The last fit check of each object: its box at the origin and its
    // sample texts, so that moving an object lays nothing out again.
    struct FitCheck {
        ReportObject shape;
        QStringList texts;
        bool overflows = false;
    };
    QVector<FitCheck> m_fitChecks;
    bool m_modified = false;
    bool m_loading = false;
    // The page as last shown: a new one is fitted to the window again.
    PageSetup m_lastPage;
    DesignCanvas *m_canvas;
    QScrollArea *m_scroll;
    PageZoom *m_zoom;
    QComboBox *m_zoomBox;
    DesignRuler *m_rulerTop, *m_rulerLeft;
    QStatusBar *m_status;
    QLabel *m_cursorLabel, *m_selectionLabel;
    MixedSpinBox *m_gridStep;
    QMap<QString, QAction *> m_actions;
    // The fields and the selected objects' properties (forms/ReportDesignerPanel.ui).
    std::unique_ptr<Ui::ReportDesignerPanel> m_panel;
    // Its left, top, width and height boxes.
    std::array<MixedSpinBox *, 4> m_geometry{};
};

} // namespace report
