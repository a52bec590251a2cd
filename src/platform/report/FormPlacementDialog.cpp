/*
 * Sets where a form picture lies on the paper, in millimetres, through one of two tabs: four boxes
 * for left, top, width and height, or two reference points picked on the picture in FormPicker
 * together with their places on the paper. Width and height edits go through sizeEdited, which
 * keeps the picture's aspect ratio while the box is checked. Every point box edit goes through
 * pointsEdited, which moves the markers. accept reads the tab that is showing, or takes a null
 * rectangle when 铺满整页 was pressed, and stores the result in m_result for placement(). On the
 * points tab the arithmetic is left to formRectFromPoints, and the dialog stays open with that
 * function's error when it returns a null rectangle.
 */
#include "report/FormPlacementDialog.h"

#include "reportmodel/DesignDocument.h"
#include "reportmodel/ReportTemplate.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace report {

// The picture fitted into the widget; a click picks a point of it (in the
// picture's pixels) and the two points are marked. A lens shows the
// picture's own pixels around the mouse, for a point picked to the pixel.
class FormPicker : public QWidget {
public:
    // The original is kept for the lens and a smoothed copy is kept for the whole view. The full
    // size is kept for mapping between the two. Mouse tracking lets moves arrive without a button
    // held, which the lens needs.
    FormPicker(const QImage &picture, QWidget *parent) : QWidget(parent), m_original(picture)
    {
        setObjectName(QStringLiteral("formPicker"));
        setMinimumSize(560, 340);
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        // This fits the copy inside 960×600 with its aspect ratio kept, enlarging small pictures
        // too. For example, a 2480×3508 scan becomes about 424×600.
        m_picture = picture.scaled(960, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // All mapping uses the original's size, so picked points are in the picture's own pixels
        // even though m_picture is smaller.
        m_full = picture.size();
    }
    // Called with a left click's place in picture pixels. While it is empty, clicks do nothing.
    std::function<void(QPointF)> picked;
    // Both points are in picture pixels, as the dialog's picture X/Y boxes hold them.
    void setPoints(const QPointF &a, const QPointF &b)
    {
        m_points = {a, b};
        update();
    }
    // The picture's place in the widget.
    QRectF shown() const
    {
        // The full size is fitted into the widget with its aspect ratio kept, then centred. For
        // example, a 2000×1000 picture in a 600×400 widget gets 600×300 at (0, 50).
        QSizeF s = QSizeF(m_full).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    }
    // In the example above, widget point (300, 200) gives ((300−0)·2000/600, (200−50)·1000/300) =
    // (1000, 500).
    QPointF toPicture(const QPointF &at) const
    {
        const QRectF r = shown();
        return QPointF((at.x() - r.x()) * m_full.width() / r.width(),
                       (at.y() - r.y()) * m_full.height() / r.height());
    }
    // The inverse of toPicture, used to place the markers over the scaled picture.
    QPointF fromPicture(const QPointF &px) const
    {
        const QRectF r = shown();
        return QPointF(r.x() + px.x() * r.width() / m_full.width(),
                       r.y() + px.y() * r.height() / m_full.height());
    }

protected:
    // Layers are drawn in order: background, picture, both markers, then the lens last so it
    // covers them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(shown(), m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Each point gets a red cross, a ring and its number, 1 or 2, matching the dialog's radio
        // buttons.
        for (int k = 0; k < 2; ++k) {
            const QPointF c = fromPicture(m_points[k]);
            p.setPen(QPen(QColor(220, 0, 0), 1.5));
            p.drawLine(c - QPointF(10, 0), c + QPointF(10, 0));
            p.drawLine(c - QPointF(0, 10), c + QPointF(0, 10));
            p.drawEllipse(c, 4, 4);
            p.drawText(c + QPointF(6, -6), QString::number(k + 1));
        }
        if (m_hover)
            paintLens(p, *m_hover);
    }
    void paintLens(QPainter &p, const QPointF &at)
    {
        // The lens is 150 screen pixels square and covers 150/2.5 = 60 picture pixels.
        constexpr double kLens = 150, kZoom = 2.5; // screen pixels, per picture pixel
        const QPointF c = toPicture(at);
        // The source square is centred on the picture point under the mouse, e.g. (400, 300) gives
        // (370, 270) with size 60×60.
        const QRectF source(c - QPointF(kLens, kLens) / (2 * kZoom), QSizeF(kLens, kLens) / kZoom);
        // Beside the mouse, inside the widget.
        QPointF corner = at + QPointF(20, 20);
        if (corner.x() + kLens > width())
            corner.setX(at.x() - 20 - kLens);
        if (corner.y() + kLens > height())
            corner.setY(at.y() - 20 - kLens);
        const QRectF lens(corner, QSizeF(kLens, kLens));
        p.fillRect(lens, palette().dark());
        // Smoothing is off so each picture pixel shows as a sharp block, letting a point be picked
        // to the pixel.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // The lens is drawn from m_original rather than the scaled copy, so it shows real pixels.
        p.drawImage(lens, m_original, source);
        // The blue cross hairs at the lens centre mark the picture point a click there would pick.
        p.setPen(QPen(QColor(0, 90, 220), 1));
        p.drawLine(QPointF(lens.center().x(), lens.top()),
                   QPointF(lens.center().x(), lens.bottom()));
        p.drawLine(QPointF(lens.left(), lens.center().y()),
                   QPointF(lens.right(), lens.center().y()));
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        p.drawRect(lens);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The lens shows only while the mouse is over the picture's area, not over the dark
        // border.
        m_hover =
            shown().contains(event->position()) ? std::optional(event->position()) : std::nullopt;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover.reset();
        update();
    }
    // Only left clicks inside the picture's area count, and only when picked is set.
    void mousePressEvent(QMouseEvent *event) override
    {
        const QRectF r = shown();
        if (event->button() == Qt::LeftButton && r.contains(event->position()) && picked)
            picked(toPicture(event->position()));
    }

private:
    QImage m_original;
    QImage m_picture; // scaled to the widget's size at most
    QSize m_full;
    std::array<QPointF, 2> m_points;
    std::optional<QPointF> m_hover;
};

namespace {
// Keyboard tracking is off, so valueChanged fires when typing ends or on a step, not at each
// keystroke. sizeEdited and pointsEdited therefore never react to half-typed numbers.
QDoubleSpinBox *numberBox(QWidget *parent, const QString &name, double lo, double hi,
                          const QString &suffix, int decimals = 1)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(decimals);
    box->setRange(lo, hi);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}
} // namespace

// m_result starts as current, so placement() gives the old place after Cancel.
FormPlacementDialog::FormPlacementDialog(const QImage &picture, const QRectF &current,
                                         QWidget *parent)
    : QDialog(parent), m_picture(picture), m_result(current)
{
    setObjectName(QStringLiteral("FormPlacementDialog"));
    setWindowTitle(QStringLiteral("底图位置"));
    const double lim = limits::maxCoordinate;
    const QString mm = QStringLiteral(" mm");

    // By size.
    auto *bySize = new QWidget;
    auto *sizeForm = new QFormLayout(bySize);
    sizeForm->addRow(new QLabel(QStringLiteral("图片 %1 × %2 像素。宽、高是它在纸上的大小，"
                                               "左、上是它的左上角离纸的左上角多远。")
                                    .arg(picture.width())
                                    .arg(picture.height())));
    const char *names[4] = {"spFormLeft", "spFormTop", "spFormWidth", "spFormHeight"};
    const char *labels[4] = {"左：", "上：", "宽：", "高："};
    const double values[4] = {current.x(), current.y(), current.width(), current.height()};
    // Left and top may be negative down to −lim, so the picture may start beyond the paper's edge.
    // Width and height are at least limits::minFormSize.
    for (int i = 0; i < 4; ++i) {
        m_rect[i] =
            numberBox(bySize, QLatin1String(names[i]), i < 2 ? -lim : limits::minFormSize, lim, mm);
        // Each box gets its value before it is connected, so filling in current never rescales the
        // other size box. m_keepAspect, made below, is not read during the loop.
        m_rect[i]->setValue(values[i]);
        sizeForm->addRow(QString::fromUtf8(labels[i]), m_rect[i]);
        // Only width (2) and height (3) are connected, and the index tells sizeEdited which one
        // changed.
        if (i >= 2)
            connect(m_rect[i], &QDoubleSpinBox::valueChanged, this, [this, i] { sizeEdited(i); });
    }
    m_keepAspect = new QCheckBox(QStringLiteral("保持图片的长宽比例"), bySize);
    m_keepAspect->setObjectName(QStringLiteral("chKeepAspect"));
    m_keepAspect->setChecked(true);
    sizeForm->addRow(QString(), m_keepAspect);

    // By two reference points.
    auto *byPoints = new QWidget;
    auto *pointsLayout = new QVBoxLayout(byPoints);
    auto *hint = new QLabel(
        QStringLiteral("在图上点出两个相距较远、在纸上容易量的位置（例如单据印好的两个角），"
                       "再填上它们在纸上的位置：从纸的左上角量起，单位毫米。"));
    hint->setWordWrap(true);
    pointsLayout->addWidget(hint);
    m_picker = new FormPicker(picture, byPoints);
    // Stretch factor 1 gives the picker all spare height.
    pointsLayout->addWidget(m_picker, 1);
    auto *pick1 = new QRadioButton(QStringLiteral("点击图片设置点 1"), byPoints);
    pick1->setObjectName(QStringLiteral("rbPick1"));
    pick1->setChecked(true);
    auto *pick2 = new QRadioButton(QStringLiteral("点击图片设置点 2"), byPoints);
    pick2->setObjectName(QStringLiteral("rbPick2"));
    auto *grid = new QGridLayout;
    const char *heads[4] = {"图上 X", "图上 Y", "纸上 X", "纸上 Y"};
    // Headings start at column 2 because column 0 holds the radio buttons and column 1 holds the
    // point labels.
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[c])), 0, c + 2);
    const QString px = QStringLiteral(" 像素");
    for (int k = 0; k < 2; ++k) {
        grid->addWidget(k == 0 ? pick1 : pick2, k + 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("点 %1：").arg(k + 1)), k + 1, 1);
        const QString n = QStringLiteral("spPoint%1").arg(k + 1);
        // Picture places have no decimals and a range of ±1e5 pixels. Paper places are in mm
        // within ±lim.
        m_points[k][0] = numberBox(byPoints, n + QStringLiteral("PictureX"), -1e5, 1e5, px, 0);
        m_points[k][1] = numberBox(byPoints, n + QStringLiteral("PictureY"), -1e5, 1e5, px, 0);
        m_points[k][2] = numberBox(byPoints, n + QStringLiteral("PaperX"), -lim, lim, mm);
        m_points[k][3] = numberBox(byPoints, n + QStringLiteral("PaperY"), -lim, lim, mm);
        // At first the two corners of the picture where it lies now.
        const QPointF at(k == 0 ? 0 : picture.width(), k == 0 ? 0 : picture.height());
        // The picture's corners (0,0) and (width,height) are paired with the current rectangle's
        // top-left and bottom-right, so the starting points describe the current placement.
        const QPointF onPaper = k == 0 ? current.topLeft() : current.bottomRight();
        const double start[4] = {at.x(), at.y(), onPaper.x(), onPaper.y()};
        for (int c = 0; c < 4; ++c) {
            m_points[k][c]->setValue(start[c]);
            grid->addWidget(m_points[k][c], k + 1, c + 2);
            // Any of the eight boxes redraws the markers.
            connect(m_points[k][c], &QDoubleSpinBox::valueChanged, this,
                    &FormPlacementDialog::pointsEdited);
        }
    }
    pointsLayout->addLayout(grid);
    // The radio button chooses which point a click sets. Values are rounded because the picture
    // boxes show whole pixels. Each setValue fires pointsEdited, which moves the marker.
    m_picker->picked = [this, pick1, pick2](QPointF at) {
        const int k = pick1->isChecked() ? 0 : 1;
        m_points[k][0]->setValue(qRound(at.x()));
        m_points[k][1]->setValue(qRound(at.y()));
        // The next click sets the other point, and the paper places are
        // typed next.
        (k == 0 ? pick2 : pick1)->setChecked(true);
        // Focus goes to the paper X box with its text selected, so typing replaces it.
        m_points[k][2]->setFocus();
        m_points[k][2]->selectAll();
    };
    // The boxes got their values before their connections, so this call places the first markers.
    pointsEdited();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabsPlacement"));
    m_tabs->addTab(bySize, QStringLiteral("按尺寸"));
    m_tabs->addTab(byPoints, QStringLiteral("按两个参考点"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // ResetRole keeps this button apart from OK and Cancel. It sets m_stretch before accept so
    // accept yields a null rectangle.
    QPushButton *stretch =
        buttons->addButton(QStringLiteral("铺满整页"), QDialogButtonBox::ResetRole);
    stretch->setObjectName(QStringLiteral("btnStretch"));
    stretch->setToolTip(QStringLiteral("把底图拉伸到整个页面（不设位置）"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FormPlacementDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FormPlacementDialog::reject);
    connect(stretch, &QPushButton::clicked, this, [this] {
        m_stretch = true;
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

// m_updating stops the echo: setting one box fires its valueChanged, which would otherwise set the
// first box back. A null picture returns early, before the ratio divides by its width. For
// example, an 800×600 picture has ratio 0.75: typing width 200 sets height 150, and typing height
// 90 sets width 120.
void FormPlacementDialog::sizeEdited(int which)
{
    if (m_updating || !m_keepAspect->isChecked() || m_picture.isNull())
        return;
    m_updating = true;
    const double ratio = double(m_picture.height()) / m_picture.width();
    if (which == 2)
        m_rect[3]->setValue(m_rect[2]->value() * ratio);
    else
        m_rect[2]->setValue(m_rect[3]->value() / ratio);
    m_updating = false;
}

void FormPlacementDialog::pointsEdited()
{
    // Only the picture columns (0 and 1) are marker places; the paper columns do not move the
    // markers.
    m_picker->setPoints(QPointF(m_points[0][0]->value(), m_points[0][1]->value()),
                        QPointF(m_points[1][0]->value(), m_points[1][1]->value()));
}

void FormPlacementDialog::accept()
{
    // The stretch button wins over whichever tab is showing.
    if (m_stretch) {
        m_result = QRectF();
    } else if (m_tabs->currentIndex() == 0) {
        // Values are taken as typed. Width and height are at least minFormSize through the boxes'
        // ranges.
        m_result =
            QRectF(m_rect[0]->value(), m_rect[1]->value(), m_rect[2]->value(), m_rect[3]->value());
    } else {
        QString error;
        // point(k, c) reads columns c and c+1 of point k: c = 0 gives the picture place and c = 2
        // gives the paper place.
        const auto point = [&](int k, int c) {
            return QPointF(m_points[k][c]->value(), m_points[k][c + 1]->value());
        };
        const QRectF r = formRectFromPoints(m_picture.size(), point(0, 0), point(1, 0), point(0, 2),
                                            point(1, 2), &error);
        // A null rectangle means failure. The message comes from formRectFromPoints, and the
        // dialog stays open with m_result unchanged.
        if (r.isNull()) {
            ui::showMessage(error, this);
            return;
        }
        m_result = r;
    }
    QDialog::accept();
}

} // namespace report
