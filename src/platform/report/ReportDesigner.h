#pragma once
// The modal designer: moves and sizes the objects of the report's
// template on the page, edits their text and font, and saves the file.
#include "report/PageView.h"
#include "report/ReportTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QPlainTextEdit;

namespace report {

class Report;

// The topmost object under a point of the paper (millimetres), -1 if none.
int objectAt(const ReportTemplate &t, const QPointF &mm);
// The sizing handle of an object (its end point for a line), in mm.
QPointF handleMm(const PageSetup &page, const ReportObject &ob);

class DesignCanvas : public PageView {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget *parent = nullptr);
    void setSelected(int index) { m_selected = index; update(); }

signals:
    void pressedAt(QPointF mm, bool onHandle);
    void draggedBy(QPointF deltaMm, bool resizing);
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
};

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Report *report, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    void select(int index);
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
    void preview();
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);

    void done(int result) override;

private:
    ReportTemplate &model();
    ReportObject *current();
    void changed();
    void showProperties();
    void applyProperties();
    void updateTitle();
    void canvasPressed(QPointF mm, bool onHandle);

    Report *m_report;
    int m_selected = -1;
    bool m_modified = false;
    bool m_loading = false;
    DesignCanvas *m_canvas;
    QListWidget *m_fields;
    QPlainTextEdit *m_text;
    QComboBox *m_align, *m_valign;
    QCheckBox *m_wrap, *m_printForm;
    QDoubleSpinBox *m_geometry[4];
    QDoubleSpinBox *m_lineWidth;
};

} // namespace report
