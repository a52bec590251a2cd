#include "report/ReportDesigner.h"

#include "report/PageSetupDialog.h"
#include "report/Report.h"
#include "report/ReportDataSet.h"
#include "report/ReportFiles.h"
#include "report/ReportRender.h"
#include "report/TextFit.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"
#include "ui_ReportDesignerPanel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineF>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace report {

namespace {
constexpr double kGrabMm = 1.5;    // how near a line or handle counts as on it
constexpr double kStepMm = 0.5;    // one arrow key
constexpr double kBigStepMm = 5.0; // Shift and an arrow key
constexpr double kMinSizeMm = 1.0;

const QColor kSelectColor(0, 90, 220);
const QColor kTagColor(40, 110, 60);
const QColor kUnknownColor(210, 0, 0);
const QColor kOverflowColor(235, 120, 0);

// The form picture is compared by its bytes' identity first: snapshots
// share them, and a full compare of megabytes per mouse move is waste.
bool sameForm(const FormPicture &a, const FormPicture &b)
{
    if (a.print != b.print || a.format != b.format)
        return false;
    return (a.data.constData() == b.data.constData() && a.data.size() == b.data.size())
           || a.data == b.data;
}

bool sameTemplate(const ReportTemplate &a, const ReportTemplate &b)
{
    return a.page == b.page && a.objects == b.objects && sameForm(a.form, b.form);
}

double megabytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Why a picture is too large to take, or empty: the file's size, the
// pixels a side, and the memory its decoded image needs (the image
// reader's own allocation limit, which it would otherwise fail on with
// no reason given).
QString pictureSizeError(const QByteArray &bytes)
{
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
    const qint64 bits =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 need = (qint64(size.width()) * bits + 31) / 32 * 4 * size.height();
    const qint64 limitMb = QImageReader::allocationLimit();
    const bool tooWide =
        size.width() > limits::maxPicturePixels || size.height() > limits::maxPicturePixels;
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
    ReportFont f = own;
    if (chosen.family() != start.family())
        f.family = chosen.family();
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
    const Qt::KeyboardModifiers mods =
        k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (k->key() == Qt::Key_Z && mods == Qt::ControlModifier)
        return HistoryKey::Undo;
    if ((k->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (k->key() == Qt::Key_Y && mods == Qt::ControlModifier))
        return HistoryKey::Redo;
    return HistoryKey::None;
}
} // namespace

int objectAt(const ReportTemplate &t, const QPointF &mm)
{
    for (int i = t.objects.size() - 1; i >= 0; --i) {
        const QRectF r = objectRectMm(t.page, t.objects.at(i));
        if (t.objects.at(i).kind == ReportObject::Line) {
            const QLineF line(r.topLeft(), r.bottomRight());
            const QPointF d = line.p2() - line.p1();
            const double len2 = QPointF::dotProduct(d, d);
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
    return objectRectMm(page, ob).bottomRight();
}

QString installedFamily(const QString &family)
{
    initFonts();
    return QFontInfo(QFont(family)).family();
}

QString fontFamilyText(const QString &family)
{
    const QString installed = installedFamily(family);
    if (installed.compare(family, Qt::CaseInsensitive) == 0)
        return family;
    return QStringLiteral("%1（%2）").arg(family, installed);
}

QStringList unknownFields(const QString &text, const QStringList &known)
{
    QStringList unknown;
    if (known.isEmpty())
        return unknown;
    for (const QString &name : fieldNames(text)) {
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
        const QString caption = captions.value(name.toLower(), name);
        if (!parts.contains(caption))
            parts << caption;
    }
    return parts.join(QStringLiteral("、"));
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
    m_states.resize(m_pos + 1); // a change after undo drops the redo steps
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

// ---- canvas --------------------------------------------------------------

DesignCanvas::DesignCanvas(QWidget *parent) : PageView(parent)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
}

void DesignCanvas::setFieldInfo(const QMap<QString, QString> &captions, const QStringList &known)
{
    m_captions.clear();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        m_captions.insert(it.key().toLower(), it.value());
    m_known = known;
    update();
}

void DesignCanvas::setOverflowing(const QVector<bool> &overflowing)
{
    if (overflowing != m_overflowing) {
        m_overflowing = overflowing;
        update();
    }
}

void DesignCanvas::paintOverlay(QPainter &p)
{
    if (!shown())
        return;
    p.save();
    QFont tagFont = font();
    tagFont.setPixelSize(11);
    p.setFont(tagFont);
    const QFontMetrics fm(tagFont);
    for (int i = 0; i < shown()->objects.size(); ++i) {
        const ReportObject &ob = shown()->objects.at(i);
        const QRectF r = toWidget(objectRectMm(shown()->page, ob)).normalized();
        const bool text = ob.kind == ReportObject::Text;
        const QStringList unknown = text ? unknownFields(ob.text, m_known) : QStringList();
        const bool overflows = i < m_overflowing.size() && m_overflowing.at(i);
        if (!unknown.isEmpty()) {
            p.setPen(QPen(kUnknownColor, 2));
            p.drawRect(r);
        } else if (overflows) {
            p.setPen(QPen(kOverflowColor, 2));
            p.drawRect(r);
        } else if (text && i != m_selected) {
            // Text boxes are invisible on paper; outline them for the eye.
            p.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            p.drawRect(r);
        }
        if (text) {
            // The columns by their captions, in the box's top-right corner
            // where left-aligned values leave room, or above a box too
            // narrow for it.
            QString tag = fieldTag(ob.text, m_captions);
            if (!unknown.isEmpty()) {
                QStringList refs;
                for (const QString &name : unknown)
                    refs << QLatin1Char('[') + name + QLatin1Char(']');
                tag = QStringLiteral("无此字段：") + refs.join(QStringLiteral("、"));
            }
            if (!tag.isEmpty()) {
                const QSizeF size(fm.horizontalAdvance(tag) + 4, fm.height());
                double textWidth = r.width();
                if ((ob.align & Qt::AlignHorizontal_Mask) == Qt::AlignLeft) {
                    const QFontMetricsF own(objectFont(ob.font, dotsPerMm(), logicalDpiY()));
                    textWidth = own.horizontalAdvance(ob.text.section(QLatin1Char('\n'), 0, 0));
                }
                const bool inside = r.width() - textWidth >= size.width() + 6;
                const QRectF box(
                    QPointF(r.right() - size.width(), inside ? r.top() : r.top() - size.height()),
                    size);
                p.fillRect(box, QColor(255, 255, 255, 210));
                p.setPen(unknown.isEmpty() ? kTagColor : kUnknownColor);
                p.drawText(box, Qt::AlignCenter, tag);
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
        if (i == m_selected) {
            p.setPen(QPen(kSelectColor, 1, Qt::DashLine));
            if (ob.kind != ReportObject::Line)
                p.drawRect(r);
            const QPointF h = toWidget(QRectF(handleMm(shown()->page, ob), QSizeF())).topLeft();
            p.fillRect(QRectF(h - QPointF(3, 3), QSizeF(6, 6)), kSelectColor);
        }
    }
    p.restore();
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !shown())
        return;
    setFocus();
    const QPointF mm = toMm(event->position());
    bool onHandle = false;
    if (m_selected >= 0 && m_selected < shown()->objects.size()) {
        const QPointF h = handleMm(shown()->page, shown()->objects.at(m_selected));
        onHandle = QLineF(h, mm).length() <= kGrabMm;
    }
    emit pressedAt(mm, onHandle);
    m_dragging = m_selected >= 0;
    m_resizing = onHandle && m_dragging;
    m_lastMm = mm;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF mm = toMm(event->position());
    emit draggedBy(mm - m_lastMm, m_resizing);
    m_lastMm = mm;
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *)
{
    if (m_dragging)
        emit released();
    m_dragging = m_resizing = false;
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrows move, Ctrl and an arrow sizes; Shift takes big steps.
    const double step = event->modifiers() & Qt::ShiftModifier ? kBigStepMm : kStepMm;
    const bool resize = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left: emit keyMove(-step, 0, resize); break;
    case Qt::Key_Right: emit keyMove(step, 0, resize); break;
    case Qt::Key_Up: emit keyMove(0, -step, resize); break;
    case Qt::Key_Down: emit keyMove(0, step, resize); break;
    case Qt::Key_Delete: emit deletePressed(); break;
    default: PageView::keyPressEvent(event); return;
    }
    event->accept();
}

// ---- designer ------------------------------------------------------------

namespace {
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

ReportDesigner::ReportDesigner(Report *report, QWidget *parent, const DesignAids &aids)
    : QDialog(parent), m_report(report), m_aids(aids),
      m_panel(std::make_unique<Ui::ReportDesignerPanel>())
{
    m_aids.captions.clear();
    for (auto it = aids.captions.cbegin(); it != aids.captions.cend(); ++it)
        m_aids.captions.insert(it.key().toLower(), it.value());
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 760);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    QPushButton *save = button(bar, "btnSave", QStringLiteral("保存"));
    QPushButton *saveAs = button(bar, "btnSaveAs", QStringLiteral("另存为..."));
    m_undoButton = button(bar, "btnUndo", QStringLiteral("撤销"));
    m_undoButton->setToolTip(QStringLiteral("撤销 (Ctrl+Z)"));
    m_redoButton = button(bar, "btnRedo", QStringLiteral("重做"));
    m_redoButton->setToolTip(QStringLiteral("重做 (Ctrl+Shift+Z, Ctrl+Y)"));
    QPushButton *setup = button(bar, "btnPageSetup", QStringLiteral("页面设置"));
    QPushButton *loadForm = button(bar, "btnLoadForm", QStringLiteral("载入底图..."));
    loadForm->setToolTip(QStringLiteral("扫描的快递单图片，只在设计和预览中显示，不打印"));
    QPushButton *clearForm = button(bar, "btnClearForm", QStringLiteral("清除底图"));
    QPushButton *addText = button(bar, "btnAddText", QStringLiteral("文本"));
    QPushButton *addLine = button(bar, "btnAddLine", QStringLiteral("直线"));
    QPushButton *addRect = button(bar, "btnAddRect", QStringLiteral("矩形"));
    QPushButton *remove = button(bar, "btnDelete", QStringLiteral("删除"));
    QPushButton *preview = button(bar, "btnPreview", QStringLiteral("预览"));
    QPushButton *close = button(bar, "btnClose", QStringLiteral("关闭"));
    for (QWidget *w : {save, saveAs})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    for (QWidget *w : {m_undoButton, m_redoButton})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    for (QWidget *w : {setup, loadForm, clearForm})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    for (QWidget *w : {addText, addLine, addRect, remove})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    barLayout->addWidget(preview);
    barLayout->addStretch();
    barLayout->addWidget(close);

    m_canvas = new DesignCanvas;
    auto *scroll = new QScrollArea;
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidget(m_canvas);

    auto *side = new QWidget;
    m_panel->setupUi(side);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(scroll);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);

    setUpPanel();
    listFields();

    using ui::connectGuarded;
    connectGuarded(save, &QPushButton::clicked, this, &ReportDesigner::save);
    connectGuarded(saveAs, &QPushButton::clicked, this, &ReportDesigner::saveAs);
    connectGuarded(m_undoButton, &QPushButton::clicked, this, &ReportDesigner::undo);
    connectGuarded(m_redoButton, &QPushButton::clicked, this, &ReportDesigner::redo);
    connectGuarded(setup, &QPushButton::clicked, this, &ReportDesigner::pageSetup);
    connectGuarded(loadForm, &QPushButton::clicked, this, &ReportDesigner::loadFormPicture);
    connectGuarded(clearForm, &QPushButton::clicked, this, &ReportDesigner::clearFormPicture);
    connectGuarded(preview, &QPushButton::clicked, this, &ReportDesigner::preview);
    connectGuarded(remove, &QPushButton::clicked, this, &ReportDesigner::deleteSelected);
    connect(addText, &QPushButton::clicked, this, [this] { addObject(ReportObject::Text); });
    connect(addLine, &QPushButton::clicked, this, [this] { addObject(ReportObject::Line); });
    connect(addRect, &QPushButton::clicked, this, [this] { addObject(ReportObject::Rect); });
    connect(close, &QPushButton::clicked, this, &ReportDesigner::reject);

    connect(m_canvas, &DesignCanvas::pressedAt, this, &ReportDesigner::canvasPressed);
    connect(m_canvas, &DesignCanvas::draggedBy, this, [this](QPointF d, bool resizing) {
        if (resizing)
            resizeBy(d.x(), d.y(), m_dragKey);
        else
            moveBy(d.x(), d.y(), m_dragKey);
    });
    connect(m_canvas, &DesignCanvas::released, this, [this] { m_history.endMerge(); });
    connect(m_canvas, &DesignCanvas::keyMove, this, [this](double dx, double dy, bool resizing) {
        // A run of nudges of one object is one step.
        if (resizing)
            resizeBy(dx, dy, objectKey("size"));
        else
            moveBy(dx, dy, objectKey("nudge"));
    });
    connect(m_canvas, &DesignCanvas::deletePressed, this, &ReportDesigner::deleteSelected);

    // Undo and redo keys reach the designer whichever of its controls has
    // the focus; the text box's own undo is off.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    m_saved = model();
    m_history.reset(model());
    refresh();
    updateTitle();
    showProperties();
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setUpPanel()
{
    Ui::ReportDesignerPanel &p = *m_panel;
    // The limits of a template file, and the arrow keys' step.
    m_geometry = {p.spX, p.spY, p.spW, p.spH};
    for (QDoubleSpinBox *box : m_geometry) {
        box->setSingleStep(kStepMm);
        box->setRange(-limits::maxCoordinate, limits::maxCoordinate);
    }
    p.spLineWidth->setRange(0, limits::maxLineWidth);
    const struct {
        QComboBox *box;
        const char *text;
        Qt::Alignment flag;
    } aligns[] = {
        {p.cbAlign, "左", Qt::AlignLeft},     {p.cbAlign, "中", Qt::AlignHCenter},
        {p.cbAlign, "右", Qt::AlignRight},    {p.cbVAlign, "上", Qt::AlignTop},
        {p.cbVAlign, "中", Qt::AlignVCenter}, {p.cbVAlign, "下", Qt::AlignBottom},
    };
    for (const auto &a : aligns)
        a.box->addItem(QString::fromUtf8(a.text), int(a.flag));

    ui::connectGuarded(p.btnFont, &QPushButton::clicked, this, &ReportDesigner::chooseFont);
    auto insertCurrent = [this] {
        if (QListWidgetItem *item = m_panel->lbFields->currentItem())
            insertField(item->data(Qt::UserRole).toString());
    };
    connect(p.btnInsertField, &QPushButton::clicked, this, insertCurrent);
    connect(p.lbFields, &QListWidget::itemDoubleClicked, this, insertCurrent);
    connect(p.edText, &QPlainTextEdit::textChanged, this, [this] {
        // Typing into one object is one step until something else happens.
        if (!m_loading)
            editText(m_panel->edText->toPlainText(), objectKey("text"));
    });
    for (QComboBox *box : {p.cbAlign, p.cbVAlign})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    connect(p.chWrap, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    for (QDoubleSpinBox *box : m_geometry)
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    connect(p.spLineWidth, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
}

void ReportDesigner::listFields()
{
    if (ReportDataSet *data = m_report->dataSet()) {
        // The field list is a help; a data set that cannot open leaves the
        // sample rows' columns.
        try {
            data->open();
            m_known = data->columnNames();
        } catch (const std::exception &) {}
    }
    if (m_known.isEmpty())
        m_known = m_aids.sampleRows.columnNames();
    for (const QString &column : std::as_const(m_known)) {
        const QString ref = QLatin1Char('[') + column + QLatin1Char(']');
        const QString caption = m_aids.captions.value(column.toLower());
        auto *item = new QListWidgetItem(caption.isEmpty() ? ref : caption + QLatin1Char(' ') + ref,
                                         m_panel->lbFields);
        item->setData(Qt::UserRole, column);
    }
    m_canvas->setFieldInfo(m_aids.captions, m_known);
}

ReportTemplate &ReportDesigner::model() { return m_report->reportTemplate(); }

ReportObject *ReportDesigner::current()
{
    if (m_selected < 0 || m_selected >= model().objects.size())
        return nullptr;
    return &model().objects[m_selected];
}

QString ReportDesigner::objectKey(const char *what) const
{
    return QLatin1String(what) + QLatin1Char(':') + QString::number(m_selected);
}

bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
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

void ReportDesigner::changed(const QString &mergeKey)
{
    m_history.record(model(), mergeKey);
    refresh();
}

void ReportDesigner::refresh()
{
    const bool modified = !sameTemplate(model(), m_saved);
    if (modified != m_modified) {
        m_modified = modified;
        updateTitle();
    }
    m_undoButton->setEnabled(m_history.canUndo());
    m_redoButton->setEnabled(m_history.canRedo());
    updateFitMarks();
    m_canvas->setPage(&model(), nullptr);
}

void ReportDesigner::updateFitMarks()
{
    if (m_aids.sampleRows.rowCount() == 0)
        return;
    const PreparedReport sample = prepareReport(model(), &m_aids.sampleRows);
    const QVector<ReportObject> &objects = model().objects;
    QVector<FitCheck> checks(objects.size());
    QVector<bool> marks(objects.size(), false);
    for (int k = 0; k < objects.size(); ++k) {
        if (objects.at(k).kind != ReportObject::Text)
            continue;
        FitCheck &c = checks[k];
        c.shape = objects.at(k);
        c.shape.rect.moveTopLeft(QPointF());
        for (const QStringList &page : sample.pages)
            c.texts << page.value(k);
        const auto same = [&](const FitCheck &old) {
            return old.shape == c.shape && old.texts == c.texts;
        };
        if (k < m_fitChecks.size() && same(m_fitChecks.at(k))) {
            c.overflows = m_fitChecks.at(k).overflows;
        } else {
            for (const QString &text : std::as_const(c.texts)) {
                if (!text.isEmpty() && fitText(text, c.shape).clipped) {
                    c.overflows = true;
                    break;
                }
            }
        }
        marks[k] = c.overflows;
    }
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

void ReportDesigner::restored(const ReportTemplate &t)
{
    model() = t;
    refresh();
    select(m_selected); // kept when the object is still there
}

void ReportDesigner::undo()
{
    if (m_history.canUndo())
        restored(m_history.undo());
}

void ReportDesigner::redo()
{
    if (m_history.canRedo())
        restored(m_history.redo());
}

void ReportDesigner::updateTitle()
{
    const QString file = m_report->fileName();
    setWindowTitle(QStringLiteral("报表设计 - %1%2")
                       .arg(file.isEmpty() ? QStringLiteral("(未命名)") : file,
                            m_modified ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::select(int index)
{
    m_selected = index >= 0 && index < model().objects.size() ? index : -1;
    m_history.endMerge();
    m_canvas->setSelected(m_selected);
    showProperties();
}

void ReportDesigner::canvasPressed(QPointF mm, bool onHandle)
{
    if (!onHandle)
        select(objectAt(model(), mm));
    // Every move of one drag goes into one step.
    m_history.endMerge();
    m_dragKey = QStringLiteral("drag:%1").arg(++m_drags);
}

void ReportDesigner::showProperties()
{
    m_loading = true;
    const ReportObject *ob = current();
    const bool text = ob && ob->kind == ReportObject::Text;
    m_panel->edText->setEnabled(text);
    const QString shownText = text ? ob->text : QString();
    if (m_panel->edText->toPlainText() != shownText)
        m_panel->edText->setPlainText(shownText);
    for (QWidget *w : std::initializer_list<QWidget *>{m_panel->cbAlign, m_panel->cbVAlign,
                                                       m_panel->chWrap, m_panel->btnFont})
        w->setEnabled(text);
    if (text) {
        QStringList style;
        if (ob->font.bold)
            style << QStringLiteral("粗体");
        if (ob->font.italic)
            style << QStringLiteral("斜体");
        if (ob->font.underline)
            style << QStringLiteral("下划线");
        m_panel->lbFont->setText(QStringLiteral("%1 %2 磅 %3")
                                     .arg(fontFamilyText(ob->font.family))
                                     .arg(ob->font.pointSize)
                                     .arg(style.join(QLatin1Char(' ')))
                                     .trimmed());
    } else {
        m_panel->lbFont->clear();
    }
    m_panel->spLineWidth->setEnabled(ob && !text);
    for (QDoubleSpinBox *box : m_geometry)
        box->setEnabled(ob);
    if (ob) {
        m_panel->cbAlign->setCurrentIndex(
            qMax(0, m_panel->cbAlign->findData(int(ob->align & Qt::AlignHorizontal_Mask))));
        m_panel->cbVAlign->setCurrentIndex(
            qMax(0, m_panel->cbVAlign->findData(int(ob->align & Qt::AlignVertical_Mask))));
        m_panel->chWrap->setChecked(ob->wordWrap);
        const double lo = ob->kind == ReportObject::Line ? -limits::maxCoordinate : 0.0;
        m_geometry[2]->setMinimum(lo);
        m_geometry[3]->setMinimum(lo);
        m_geometry[0]->setValue(ob->rect.x());
        m_geometry[1]->setValue(ob->rect.y());
        m_geometry[2]->setValue(ob->rect.width());
        m_geometry[3]->setValue(ob->rect.height());
        m_panel->spLineWidth->setValue(ob->lineWidth);
    }
    m_loading = false;
}

void ReportDesigner::applyProperties()
{
    ReportObject *ob = current();
    if (m_loading || !ob)
        return;
    ReportObject edited = *ob;
    if (ob->kind == ReportObject::Text) {
        edited.align = Qt::Alignment(m_panel->cbAlign->currentData().toInt()
                                     | m_panel->cbVAlign->currentData().toInt());
        edited.wordWrap = m_panel->chWrap->isChecked();
    } else {
        edited.lineWidth = m_panel->spLineWidth->value();
    }
    edited.rect = QRectF(m_geometry[0]->value(), m_geometry[1]->value(), m_geometry[2]->value(),
                         m_geometry[3]->value());
    if (edited != *ob) {
        *ob = edited;
        // Steps of one spin box in a row are one change.
        const QString control = sender() ? sender()->objectName() : QString();
        changed(objectKey("prop") + QLatin1Char(':') + control);
    }
}

void ReportDesigner::addObjectAs(const ReportObject &ob)
{
    if (model().objects.size() >= limits::maxObjects) {
        ui::showMessage(QStringLiteral("对象太多，不能再添加。"), this);
        return;
    }
    model().objects.append(ob);
    m_history.endMerge();
    changed();
    select(model().objects.size() - 1);
}

void ReportDesigner::addObject(ReportObject::Kind kind)
{
    ReportObject ob;
    ob.kind = kind;
    switch (kind) {
    case ReportObject::Text:
        ob.rect = QRectF(10, 10, 40, 6);
        ob.text = QStringLiteral("文本");
        break;
    case ReportObject::Line: ob.rect = QRectF(10, 10, 40, 0); break;
    case ReportObject::Rect: ob.rect = QRectF(10, 10, 40, 20); break;
    }
    addObjectAs(ob);
}

void ReportDesigner::deleteSelected()
{
    if (!current())
        return;
    model().objects.removeAt(m_selected);
    m_history.endMerge();
    changed();
    select(-1);
}

void ReportDesigner::moveBy(double dx, double dy, const QString &mergeKey)
{
    ReportObject *ob = current();
    if (!ob || (dx == 0 && dy == 0))
        return;
    const double lim = limits::maxCoordinate;
    const QPointF to(qBound(-lim, ob->rect.x() + dx, lim), qBound(-lim, ob->rect.y() + dy, lim));
    ob->rect.moveTopLeft(to);
    changed(mergeKey);
    showProperties();
}

void ReportDesigner::resizeBy(double dw, double dh, const QString &mergeKey)
{
    ReportObject *ob = current();
    if (!ob || (dw == 0 && dh == 0))
        return;
    const double lim = limits::maxCoordinate;
    const double lo = ob->kind == ReportObject::Line ? -lim : kMinSizeMm;
    ob->rect.setWidth(qBound(lo, ob->rect.width() + dw, lim));
    ob->rect.setHeight(
        qBound(ob->kind == ReportObject::Line ? -lim : 0.0, ob->rect.height() + dh, lim));
    changed(mergeKey);
    showProperties();
}

void ReportDesigner::moveSelected(double dx, double dy)
{
    m_history.endMerge();
    moveBy(dx, dy, QString());
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    m_history.endMerge();
    resizeBy(dw, dh, QString());
}

void ReportDesigner::insertField(const QString &column)
{
    const QString ref = QLatin1Char('[') + column + QLatin1Char(']');
    ReportObject *ob = current();
    if (ob && ob->kind == ReportObject::Text) {
        // Its own step, apart from typing before and after.
        m_history.endMerge();
        m_panel->edText->insertPlainText(ref); // textChanged stores it
        m_history.endMerge();
        return;
    }
    ReportObject added;
    added.rect = QRectF(10, 10, 40, 6);
    added.name = column;
    added.text = ref;
    addObjectAs(added);
}

void ReportDesigner::editText(const QString &text, const QString &mergeKey)
{
    ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text || ob->text == text)
        return;
    ob->text = text.left(limits::maxTextLength);
    changed(mergeKey);
}

void ReportDesigner::setSelectedText(const QString &text)
{
    m_history.endMerge();
    editText(text, QString());
    showProperties();
}

void ReportDesigner::setSelectedFont(const ReportFont &font)
{
    ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text || ob->font == font)
        return;
    ob->font = font;
    ob->font.pointSize = qBound(limits::minFontSize, font.pointSize, limits::maxFontSize);
    m_history.endMerge();
    changed();
    showProperties();
}

void ReportDesigner::chooseFont()
{
    const ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text)
        return;
    const ReportFont own = ob->font;
    // The dialog lists installed families only: it starts on the family
    // the template's font is drawn with.
    QFont start(installedFamily(own.family));
    start.setPointSizeF(own.pointSize);
    start.setBold(own.bold);
    start.setItalic(own.italic);
    start.setUnderline(own.underline);
    QFontDialog dialog(start, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("字体 - %1").arg(fontFamilyText(own.family)));
    const QFont shown = dialog.currentFont();
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return;
    setSelectedFont(fontFromDialog(own, shown, dialog.currentFont()));
}

void ReportDesigner::pageSetup()
{
    PageSetupDialog dialog(model().page, this);
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.pageSetup() == model().page)
        return;
    model().page = dialog.pageSetup();
    m_history.endMerge();
    changed();
}

bool ReportDesigner::loadFormPictureFile(const QString &path)
{
    QByteArray bytes;
    const LoadResult read = readFileCapped(path, limits::maxPictureBytes, &bytes);
    QString error = read.what;
    // A new picture is a guide only: it is never printed.
    FormPicture picture;
    if (read.ok()) {
        error = pictureSizeError(bytes);
        if (error.isEmpty())
            setFormPicture(picture, bytes, &error);
    }
    if (!error.isEmpty()) {
        ui::showMessage(QStringLiteral("无法载入底图“%1”：%2").arg(path, error), this);
        return false;
    }
    model().form = picture;
    m_history.endMerge();
    changed();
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
    if (model().form.isNull())
        return;
    model().form = FormPicture();
    m_history.endMerge();
    changed();
}

void ReportDesigner::preview()
{
    ReportDataSet *data = m_report->dataSet();
    if (data)
        data->open();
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
    m_saved = model();
    m_modified = false;
    updateTitle();
    const QStringList unknown = unknownReferences();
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
    if (m_report->fileName().isEmpty())
        return saveAs();
    return saveTo(m_report->fileName());
}

bool ReportDesigner::saveAs()
{
    const QString file =
        askSaveFileName(this, QStringLiteral("另存为"), QFileInfo(m_report->fileName()).fileName(),
                        QStringLiteral("报表模板(*.rmf)"), "rmf");
    return !file.isEmpty() && saveTo(file);
}

void ReportDesigner::done(int result)
{
    if (m_modified) {
        const auto answer = ui::messageBox(
            QStringLiteral("报表已修改，是否保存？"), QStringLiteral("询问"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
        m_modified = false;
    }
    QDialog::done(result);
}

} // namespace report
