#pragma once
// Entering and leaving a field by the focus, with the one rule of what
// counts: focus that goes to a popup, comes back from one, or comes and
// goes with the window's activation neither enters nor leaves a field.
#include <QObject>

class QWidget;

namespace controls {

// Whether a focus change of this reason moves from one field to another.
bool isFieldFocusChange(Qt::FocusReason reason);

class FocusWatcher : public QObject {
    Q_OBJECT
public:
    // Watches field for as long as the field exists.
    explicit FocusWatcher(QWidget *field);

signals:
    // The field got the focus from another field, or lost it to one.
    void entered();
    void left();
    // The focus came back to the field with its window or from a popup.
    void returned();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Shows button whenever field gets the focus and hides it when the focus
// moves on to another field, unless to the button itself (the "..." and
// ">>>" buttons beside a field).
void showButtonWhileFocused(QWidget *field, QWidget *button);

} // namespace controls
