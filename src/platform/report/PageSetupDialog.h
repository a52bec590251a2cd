#pragma once
// Paper, orientation and margins, for the designer and the preview.
#include "reportmodel/ReportTemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace report {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &start, QWidget *parent = nullptr);
    PageSetup pageSetup() const;
    void accept() override;

private:
    void paperChanged();

    QComboBox *m_paper;
    QDoubleSpinBox *m_width, *m_height;
    QRadioButton *m_portrait, *m_landscape;
    QDoubleSpinBox *m_margins[4];
};

} // namespace report
