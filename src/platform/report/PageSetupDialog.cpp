/*
 * Edits a PageSetup: paper name, width and height, orientation and four margins. The constructor
 * fills the widgets from start. paperChanged fills the size from a named paper and enables the
 * size boxes only for Custom. pageSetup() builds a fresh PageSetup from the widgets, and accept
 * refuses to close while that setup's margins do not fit.
 */
#include "report/PageSetupDialog.h"

#include "ui/MsgBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace report {

namespace {
// The value is set after the range, so QDoubleSpinBox clamps an out-of-range start value into
// lo..hi.
QDoubleSpinBox *mmBox(QWidget *parent, const char *name, double lo, double hi, double value)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(1);
    box->setRange(lo, hi);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}
} // namespace

PageSetupDialog::PageSetupDialog(const PageSetup &start, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));

    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("cbPaper"));
    for (const QString &name : paperNames())
        m_paper->addItem(name == QLatin1String("Custom") ? QStringLiteral("自定义") : name, name);
    // An unknown paper name gives findData −1, and qMax turns that into the first entry.
    m_paper->setCurrentIndex(qMax(0, m_paper->findData(start.paper)));
    // The start sizes matter only for Custom, because paperChanged overwrites them for a named
    // paper.
    m_width = mmBox(this, "spPaperW", limits::minPaper, limits::maxPaper, start.paperWidth);
    m_height = mmBox(this, "spPaperH", limits::minPaper, limits::maxPaper, start.paperHeight);
    m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
    m_portrait->setObjectName(QStringLiteral("rbPortrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("rbLandscape"));
    (start.orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);

    auto *paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto *pf = new QFormLayout(paperBox);
    pf->addRow(QStringLiteral("大小："), m_paper);
    pf->addRow(QStringLiteral("宽度："), m_width);
    pf->addRow(QStringLiteral("高度："), m_height);
    auto *orient = new QHBoxLayout;
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    pf->addRow(QStringLiteral("方向："), orient);

    const double values[4] = {start.marginLeft, start.marginTop, start.marginRight,
                              start.marginBottom};
    const char *names[4] = {"spLeft", "spTop", "spRight", "spBottom"};
    const char *labels[4] = {"左：", "上：", "右：", "下："};
    auto *marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto *mf = new QFormLayout(marginBox);
    for (int i = 0; i < 4; ++i) {
        // Each margin ranges from 0 to maxPaper. Whether the four together fit the paper is
        // checked only in accept.
        m_margins[i] = mmBox(this, names[i], 0, limits::maxPaper, values[i]);
        mf->addRow(QString::fromUtf8(labels[i]), m_margins[i]);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PageSetupDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(paperBox);
    row->addWidget(marginBox);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // The connection is made after setCurrentIndex so the call above does not reach paperChanged.
    // The explicit call that follows sets the sizes and the enabled state once.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChanged);
    paperChanged();
}

void PageSetupDialog::paperChanged()
{
    PageSetup p;
    // Sizes are copied only when setPaper accepts the name and it is not Custom, so a custom size
    // typed by the user is kept.
    if (p.setPaper(m_paper->currentData().toString()) && p.paper != QLatin1String("Custom")) {
        m_width->setValue(p.paperWidth);
        m_height->setValue(p.paperHeight);
    }
    // The size boxes can be edited only for Custom.
    const bool custom = m_paper->currentData().toString() == QLatin1String("Custom");
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
}

PageSetup PageSetupDialog::pageSetup() const
{
    // The setup starts from defaults. For a named paper, width and height are those setPaper
    // gives, the same values paperChanged showed, not what the boxes hold.
    PageSetup p;
    p.setPaper(m_paper->currentData().toString());
    if (p.paper == QLatin1String("Custom")) {
        p.paperWidth = m_width->value();
        p.paperHeight = m_height->value();
    }
    p.orientation = m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    p.marginLeft = m_margins[0]->value();
    p.marginTop = m_margins[1]->value();
    p.marginRight = m_margins[2]->value();
    p.marginBottom = m_margins[3]->value();
    return p;
}

void PageSetupDialog::accept()
{
    // This checks exactly the setup pageSetup() will return. The dialog stays open until the
    // margins fit.
    if (!pageSetup().marginsFit()) {
        ui::showMessage(QStringLiteral("页边距太大。"), this);
        return;
    }
    QDialog::accept();
}

} // namespace report
