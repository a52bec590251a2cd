#pragma once
// "底图位置": the form picture's size and place on the paper, either by
// its size in millimetres and its top-left corner, or by two points picked
// on the picture and the places on the paper they belong to.
#include <QDialog>
#include <QImage>
#include <QRectF>

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QTabWidget;

namespace report {

class FormPicker;

class FormPlacementDialog : public QDialog {
    Q_OBJECT
public:
    // current: where the picture lies now (mm on the paper).
    FormPlacementDialog(const QImage &picture, const QRectF &current, QWidget *parent = nullptr);

    // Where the picture goes (mm); null: stretched over the whole page.
    QRectF placement() const { return m_result; }

    void accept() override;

private:
    void sizeEdited(int which);
    void pointsEdited();

    QImage m_picture;
    QRectF m_result;
    QTabWidget *m_tabs;
    std::array<QDoubleSpinBox *, 4> m_rect{}; // left, top, width, height
    QCheckBox *m_keepAspect;
    FormPicker *m_picker;
    // Per point: picture x, y (pixels), paper x, y (mm).
    std::array<std::array<QDoubleSpinBox *, 4>, 2> m_points{};
    bool m_stretch = false;
    bool m_updating = false;
};

} // namespace report
