#include "report/MixedSpinBox.h"

#include <QLineEdit>

namespace report {

MixedSpinBox::MixedSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    // Typing a value ends "mixed", also a value equal to the one kept
    // underneath.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_mixed = false; });
}

void MixedSpinBox::showValue(double value, bool mixed)
{
    m_mixed = mixed;
    setValue(value);
    setSuffix(suffix()); // shows the text anew when the value stayed
}

void MixedSpinBox::stepBy(int steps)
{
    const bool wasMixed = m_mixed;
    m_mixed = false;
    QDoubleSpinBox::stepBy(steps);
    if (wasMixed)
        setSuffix(suffix());
}

QString MixedSpinBox::textFromValue(double value) const
{
    return m_mixed ? QString() : QDoubleSpinBox::textFromValue(value);
}

} // namespace report
