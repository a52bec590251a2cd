#pragma once
// Modal dialogs go through execDialog so that tests can answer them.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

// The hook is called with the dialog shown (not modal); it may fill in
// and click its controls and returns the dialog's result code, or -1 to
// take the result the dialog itself set (accept()/reject()).
using DialogHook = std::function<int(QDialog *)>;
void setDialogHook(DialogHook hook);

// Shows the dialog modally and returns its result code.
int execDialog(QDialog *dialog);

// A file name for saving, through QFileDialog or the test hook.
// filter uses Qt's syntax ("Excel文件(*.xls)"). Empty when cancelled.
struct SaveFileCall {
    QString caption, directory, defaultName, filter;
    QString *selectedFilter = nullptr;
};
using SaveFileHook = std::function<QString(const SaveFileCall &)>;
void setSaveFileHook(SaveFileHook hook);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &defaultName, const QString &filter,
                        QString *selectedFilter = nullptr);

// A line of text (input box). ok is false when cancelled.
using InputHook = std::function<QString(const QString &caption, const QString &prompt, bool *ok)>;
void setInputHook(InputHook hook);
QString getText(QWidget *parent, const QString &caption, const QString &prompt,
                const QString &defaultText, bool *ok);

} // namespace ui
