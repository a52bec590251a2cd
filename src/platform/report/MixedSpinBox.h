#pragma once
// A number box of the designer's property panel that can say "these
// objects differ here": it then shows nothing until the user types or
// steps a value, which goes to all of them.
#include <QDoubleSpinBox>

namespace report {

class MixedSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit MixedSpinBox(QWidget *parent = nullptr);

    bool isMixed() const { return m_mixed; }
    // Shows the value, or nothing when mixed.
    void showValue(double value, bool mixed);

    void stepBy(int steps) override;

protected:
    QString textFromValue(double value) const override;

private:
    bool m_mixed = false;
};

} // namespace report
