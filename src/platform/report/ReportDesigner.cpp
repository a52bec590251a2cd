#include "report/ReportDesigner.h"

#include "report/PageSetupDialog.h"
#include "report/Report.h"
#include "report/ReportDataSet.h"
#include "report/ReportFiles.h"
#include "report/ReportRender.h"
#include "ui/Dialogs.h"
#include "ui/Errors.h"
#include "ui/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace report {

namespace {
constexpr double kGrabMm = 1.5; // how near a line or handle counts as on it
constexpr double kStepMm = 0.5; // one arrow key
constexpr double kMinSizeMm = 1.0;
} // namespace

int objectAt(const ReportTemplate &t, const QPointF &mm)
{
    for (int i = t.objects.size() - 1; i >= 0; --i) {
        const QRectF r = objectRectMm(t.page, t.objects.at(i));
        if (t.objects.at(i).kind == ReportObject::Line) {
            const QLineF line(r.topLeft(), r.bottomRight());
            const QPointF d = line.p2() - line.p1();
            const double len2 = QPointF::dotProduct(d, d);
            const double u
                = len2 > 0 ? qBound(0.0, QPointF::dotProduct(mm - line.p1(), d) / len2, 1.0) : 0.0;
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

// ---- canvas --------------------------------------------------------------

DesignCanvas::DesignCanvas(QWidget *parent) : PageView(parent)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
}

void DesignCanvas::paintOverlay(QPainter &p)
{
    if (!shown())
        return;
    p.save();
    for (int i = 0; i < shown()->objects.size(); ++i) {
        const ReportObject &ob = shown()->objects.at(i);
        const QRectF r = toWidget(objectRectMm(shown()->page, ob));
        if (i == m_selected) {
            p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
            if (ob.kind != ReportObject::Line)
                p.drawRect(r);
            const QPointF h = toWidget(QRectF(handleMm(shown()->page, ob), QSizeF())).topLeft();
            p.fillRect(QRectF(h - QPointF(3, 3), QSizeF(6, 6)), QColor(0, 90, 220));
        } else if (ob.kind == ReportObject::Text) {
            // Text boxes are invisible on paper; outline them for the eye.
            p.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            p.drawRect(r);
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
    m_dragging = m_resizing = false;
}

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left: emit keyMove(-kStepMm, 0, resize); break;
    case Qt::Key_Right: emit keyMove(kStepMm, 0, resize); break;
    case Qt::Key_Up: emit keyMove(0, -kStepMm, resize); break;
    case Qt::Key_Down: emit keyMove(0, kStepMm, resize); break;
    case Qt::Key_Delete: emit deletePressed(); break;
    default: PageView::keyPressEvent(event); return;
    }
    event->accept();
}

// ---- designer ------------------------------------------------------------

namespace {
QDoubleSpinBox *mmSpin(const char *name, double lo)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setDecimals(1);
    s->setSingleStep(kStepMm);
    s->setRange(lo, limits::maxCoordinate);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

ReportDesigner::ReportDesigner(Report *report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 760);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 4, 4, 4);
    QPushButton *save = button(bar, "btnSave", QStringLiteral("保存"));
    QPushButton *saveAs = button(bar, "btnSaveAs", QStringLiteral("另存为..."));
    QPushButton *setup = button(bar, "btnPageSetup", QStringLiteral("页面设置"));
    QPushButton *loadForm = button(bar, "btnLoadForm", QStringLiteral("载入底图..."));
    QPushButton *clearForm = button(bar, "btnClearForm", QStringLiteral("清除底图"));
    m_printForm = new QCheckBox(QStringLiteral("打印底图"), bar);
    m_printForm->setObjectName(QStringLiteral("chPrintForm"));
    QPushButton *addText = button(bar, "btnAddText", QStringLiteral("文本"));
    QPushButton *addLine = button(bar, "btnAddLine", QStringLiteral("直线"));
    QPushButton *addRect = button(bar, "btnAddRect", QStringLiteral("矩形"));
    QPushButton *remove = button(bar, "btnDelete", QStringLiteral("删除"));
    QPushButton *preview = button(bar, "btnPreview", QStringLiteral("预览"));
    QPushButton *close = button(bar, "btnClose", QStringLiteral("关闭"));
    for (QWidget *w : {static_cast<QWidget *>(save), static_cast<QWidget *>(saveAs)})
        barLayout->addWidget(w);
    barLayout->addSpacing(12);
    for (QWidget *w : {static_cast<QWidget *>(setup), static_cast<QWidget *>(loadForm),
                       static_cast<QWidget *>(clearForm), static_cast<QWidget *>(m_printForm)})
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

    // Properties of the selected object and the data set's fields.
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    auto *fieldBox = new QGroupBox(QStringLiteral("字段"), side);
    auto *fieldLayout = new QVBoxLayout(fieldBox);
    m_fields = new QListWidget(fieldBox);
    m_fields->setObjectName(QStringLiteral("lbFields"));
    QPushButton *insert = button(fieldBox, "btnInsertField", QStringLiteral("插入字段"));
    fieldLayout->addWidget(m_fields);
    fieldLayout->addWidget(insert);

    auto *propBox = new QGroupBox(QStringLiteral("属性"), side);
    auto *form = new QFormLayout(propBox);
    m_text = new QPlainTextEdit(propBox);
    m_text->setObjectName(QStringLiteral("edText"));
    m_text->setMaximumHeight(90);
    QPushButton *font = button(propBox, "btnFont", QStringLiteral("字体..."));
    m_align = new QComboBox(propBox);
    m_align->setObjectName(QStringLiteral("cbAlign"));
    m_align->addItem(QStringLiteral("左"), int(Qt::AlignLeft));
    m_align->addItem(QStringLiteral("中"), int(Qt::AlignHCenter));
    m_align->addItem(QStringLiteral("右"), int(Qt::AlignRight));
    m_valign = new QComboBox(propBox);
    m_valign->setObjectName(QStringLiteral("cbVAlign"));
    m_valign->addItem(QStringLiteral("上"), int(Qt::AlignTop));
    m_valign->addItem(QStringLiteral("中"), int(Qt::AlignVCenter));
    m_valign->addItem(QStringLiteral("下"), int(Qt::AlignBottom));
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), propBox);
    m_wrap->setObjectName(QStringLiteral("chWrap"));
    const char *geoNames[4] = {"spX", "spY", "spW", "spH"};
    for (int i = 0; i < 4; ++i)
        m_geometry[i] = mmSpin(geoNames[i], -limits::maxCoordinate);
    m_lineWidth = mmSpin("spLineWidth", 0);
    m_lineWidth->setRange(0, limits::maxLineWidth);
    m_lineWidth->setSingleStep(0.1);
    form->addRow(QStringLiteral("文本："), m_text);
    form->addRow(QString(), font);
    form->addRow(QStringLiteral("水平对齐："), m_align);
    form->addRow(QStringLiteral("垂直对齐："), m_valign);
    form->addRow(QString(), m_wrap);
    form->addRow(QStringLiteral("左："), m_geometry[0]);
    form->addRow(QStringLiteral("上："), m_geometry[1]);
    form->addRow(QStringLiteral("宽："), m_geometry[2]);
    form->addRow(QStringLiteral("高："), m_geometry[3]);
    form->addRow(QStringLiteral("线宽："), m_lineWidth);
    sideLayout->addWidget(fieldBox, 1);
    sideLayout->addWidget(propBox);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(scroll);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);

    if (ReportDataSet *data = m_report->dataSet()) {
        // The field list is a help; a data set that cannot open leaves it empty.
        try {
            data->open();
            m_fields->addItems(data->columnNames());
        } catch (const std::exception &) {
        }
    }

    using ui::connectGuarded;
    connectGuarded(save, &QPushButton::clicked, this, &ReportDesigner::save);
    connectGuarded(saveAs, &QPushButton::clicked, this, &ReportDesigner::saveAs);
    connectGuarded(setup, &QPushButton::clicked, this, &ReportDesigner::pageSetup);
    connectGuarded(loadForm, &QPushButton::clicked, this, &ReportDesigner::loadFormPicture);
    connectGuarded(clearForm, &QPushButton::clicked, this, &ReportDesigner::clearFormPicture);
    connectGuarded(preview, &QPushButton::clicked, this, &ReportDesigner::preview);
    connectGuarded(font, &QPushButton::clicked, this, &ReportDesigner::chooseFont);
    connectGuarded(remove, &QPushButton::clicked, this, &ReportDesigner::deleteSelected);
    connect(addText, &QPushButton::clicked, this, [this] { addObject(ReportObject::Text); });
    connect(addLine, &QPushButton::clicked, this, [this] { addObject(ReportObject::Line); });
    connect(addRect, &QPushButton::clicked, this, [this] { addObject(ReportObject::Rect); });
    connect(close, &QPushButton::clicked, this, &ReportDesigner::reject);
    auto insertCurrent = [this] {
        if (QListWidgetItem *item = m_fields->currentItem())
            insertField(item->text());
    };
    connect(insert, &QPushButton::clicked, this, insertCurrent);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, insertCurrent);
    connect(m_printForm, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && model().form.print != on) {
            model().form.print = on;
            changed();
        }
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            setSelectedText(m_text->toPlainText());
    });
    for (QComboBox *box : {m_align, m_valign})
        connect(box, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    connect(m_wrap, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    for (QDoubleSpinBox *box : m_geometry)
        connect(box, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);

    connect(m_canvas, &DesignCanvas::pressedAt, this, &ReportDesigner::canvasPressed);
    connect(m_canvas, &DesignCanvas::draggedBy, this, [this](QPointF d, bool resizing) {
        if (resizing)
            resizeSelected(d.x(), d.y());
        else
            moveSelected(d.x(), d.y());
    });
    connect(m_canvas, &DesignCanvas::keyMove, this, [this](double dx, double dy, bool resizing) {
        if (resizing)
            resizeSelected(dx, dy);
        else
            moveSelected(dx, dy);
    });
    connect(m_canvas, &DesignCanvas::deletePressed, this, &ReportDesigner::deleteSelected);

    m_canvas->setPage(&model(), nullptr);
    m_loading = true;
    m_printForm->setChecked(model().form.print);
    m_loading = false;
    showProperties();
    updateTitle();
    m_canvas->setFocus();
}

ReportTemplate &ReportDesigner::model() { return m_report->reportTemplate(); }

ReportObject *ReportDesigner::current()
{
    if (m_selected < 0 || m_selected >= model().objects.size())
        return nullptr;
    return &model().objects[m_selected];
}

void ReportDesigner::changed()
{
    if (!m_modified) {
        m_modified = true;
        updateTitle();
    }
    m_canvas->setPage(&model(), nullptr);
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
    m_canvas->setSelected(m_selected);
    showProperties();
}

void ReportDesigner::canvasPressed(QPointF mm, bool onHandle)
{
    if (!onHandle)
        select(objectAt(model(), mm));
}

void ReportDesigner::showProperties()
{
    m_loading = true;
    const ReportObject *ob = current();
    const bool text = ob && ob->kind == ReportObject::Text;
    m_text->setEnabled(text);
    m_text->setPlainText(text ? ob->text : QString());
    for (QWidget *w : {static_cast<QWidget *>(m_align), static_cast<QWidget *>(m_valign),
                       static_cast<QWidget *>(m_wrap)})
        w->setEnabled(text);
    if (QPushButton *font = findChild<QPushButton *>(QStringLiteral("btnFont")))
        font->setEnabled(text);
    m_lineWidth->setEnabled(ob && !text);
    for (QDoubleSpinBox *box : m_geometry)
        box->setEnabled(ob);
    if (ob) {
        m_align->setCurrentIndex(
            qMax(0, m_align->findData(int(ob->align & Qt::AlignHorizontal_Mask))));
        m_valign->setCurrentIndex(
            qMax(0, m_valign->findData(int(ob->align & Qt::AlignVertical_Mask))));
        m_wrap->setChecked(ob->wordWrap);
        const double lo = ob->kind == ReportObject::Line ? -limits::maxCoordinate : 0.0;
        m_geometry[2]->setMinimum(lo);
        m_geometry[3]->setMinimum(lo);
        m_geometry[0]->setValue(ob->rect.x());
        m_geometry[1]->setValue(ob->rect.y());
        m_geometry[2]->setValue(ob->rect.width());
        m_geometry[3]->setValue(ob->rect.height());
        m_lineWidth->setValue(ob->lineWidth);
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
        edited.align
            = Qt::Alignment(m_align->currentData().toInt() | m_valign->currentData().toInt());
        edited.wordWrap = m_wrap->isChecked();
    } else {
        edited.lineWidth = m_lineWidth->value();
    }
    edited.rect = QRectF(m_geometry[0]->value(), m_geometry[1]->value(), m_geometry[2]->value(),
                         m_geometry[3]->value());
    if (edited != *ob) {
        *ob = edited;
        changed();
    }
}

void ReportDesigner::addObject(ReportObject::Kind kind)
{
    if (model().objects.size() >= limits::maxObjects) {
        ui::showMessage(QStringLiteral("对象太多，不能再添加。"), this);
        return;
    }
    ReportObject ob;
    ob.kind = kind;
    switch (kind) {
    case ReportObject::Text:
        ob.rect = QRectF(10, 10, 40, 6);
        ob.text = QStringLiteral("文本");
        break;
    case ReportObject::Line:
        ob.rect = QRectF(10, 10, 40, 0);
        break;
    case ReportObject::Rect:
        ob.rect = QRectF(10, 10, 40, 20);
        break;
    }
    model().objects.append(ob);
    changed();
    select(model().objects.size() - 1);
}

void ReportDesigner::deleteSelected()
{
    if (!current())
        return;
    model().objects.removeAt(m_selected);
    changed();
    select(-1);
}

void ReportDesigner::moveSelected(double dx, double dy)
{
    ReportObject *ob = current();
    if (!ob || (dx == 0 && dy == 0))
        return;
    const double lim = limits::maxCoordinate;
    const QPointF to(qBound(-lim, ob->rect.x() + dx, lim), qBound(-lim, ob->rect.y() + dy, lim));
    ob->rect.moveTopLeft(to);
    changed();
    showProperties();
}

void ReportDesigner::resizeSelected(double dw, double dh)
{
    ReportObject *ob = current();
    if (!ob || (dw == 0 && dh == 0))
        return;
    const double lim = limits::maxCoordinate;
    const double lo = ob->kind == ReportObject::Line ? -lim : kMinSizeMm;
    ob->rect.setWidth(qBound(lo, ob->rect.width() + dw, lim));
    ob->rect.setHeight(qBound(ob->kind == ReportObject::Line ? -lim : 0.0,
                              ob->rect.height() + dh, lim));
    changed();
    showProperties();
}

void ReportDesigner::insertField(const QString &column)
{
    const QString ref = QLatin1Char('[') + column + QLatin1Char(']');
    ReportObject *ob = current();
    if (ob && ob->kind == ReportObject::Text) {
        m_text->insertPlainText(ref); // textChanged stores it
        return;
    }
    addObject(ReportObject::Text);
    if (ReportObject *added = current()) {
        added->name = column;
        setSelectedText(ref);
        showProperties();
    }
}

void ReportDesigner::setSelectedText(const QString &text)
{
    ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text || ob->text == text)
        return;
    ob->text = text.left(limits::maxTextLength);
    changed();
}

void ReportDesigner::setSelectedFont(const ReportFont &font)
{
    ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text || ob->font == font)
        return;
    ob->font = font;
    ob->font.pointSize = qBound(limits::minFontSize, font.pointSize, limits::maxFontSize);
    changed();
}

void ReportDesigner::chooseFont()
{
    ReportObject *ob = current();
    if (!ob || ob->kind != ReportObject::Text)
        return;
    QFont start(ob->font.family);
    start.setPointSizeF(ob->font.pointSize);
    start.setBold(ob->font.bold);
    start.setItalic(ob->font.italic);
    start.setUnderline(ob->font.underline);
    QFontDialog dialog(start, this);
    if (ui::execDialog(&dialog) != QDialog::Accepted)
        return;
    const QFont f = dialog.selectedFont();
    setSelectedFont({f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : ob->font.pointSize,
                     f.bold(), f.italic(), f.underline()});
}

void ReportDesigner::pageSetup()
{
    PageSetupDialog dialog(model().page, this);
    if (ui::execDialog(&dialog) != QDialog::Accepted || dialog.pageSetup() == model().page)
        return;
    model().page = dialog.pageSetup();
    changed();
}

bool ReportDesigner::loadFormPictureFile(const QString &path)
{
    QByteArray bytes;
    QString error;
    FormPicture picture = model().form;
    if (!readFileCapped(path, limits::maxPictureBytes, &bytes, &error)
        || !setFormPicture(picture, bytes, &error)) {
        ui::showMessage(QStringLiteral("无法载入底图“%1”：%2").arg(path, error), this);
        return false;
    }
    model().form = picture;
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
    m_loading = true;
    m_printForm->setChecked(false);
    m_loading = false;
    changed();
}

void ReportDesigner::preview() { m_report->ShowReportPreview(this); }

bool ReportDesigner::saveTo(const QString &path)
{
    QString error;
    if (!m_report->SaveReportFile(path, &error)) {
        ui::showMessage(QStringLiteral("无法保存“%1”：%2").arg(path, error), this);
        return false;
    }
    m_modified = false;
    updateTitle();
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
    const QString file = askSaveFileName(this, QStringLiteral("另存为"),
                                         QFileInfo(m_report->fileName()).fileName(),
                                         QStringLiteral("报表模板(*.rmf)"), "rmf");
    return !file.isEmpty() && saveTo(file);
}

void ReportDesigner::done(int result)
{
    if (m_modified) {
        const auto answer = ui::messageBox(QStringLiteral("报表已修改，是否保存？"),
                                           QStringLiteral("询问"), QMessageBox::Question,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           this);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
        m_modified = false;
    }
    QDialog::done(result);
}

} // namespace report
