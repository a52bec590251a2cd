/*
 * Sends modal dialogs, save-file prompts and text prompts either to Qt's own dialogs or, when a
 * hook is set, to that hook, so that tests can answer them without a modal loop. Each hook is a
 * function-local static that its setter replaces and every call reads. An empty std::function
 * means the real dialog runs.
 */
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace ui {

namespace {
DialogHook &dialogHook()
{
    static DialogHook h;
    return h;
}
SaveFileHook &saveHook()
{
    static SaveFileHook h;
    return h;
}
InputHook &inputHook()
{
    static InputHook h;
    return h;
}
} // namespace

void setDialogHook(DialogHook h) { dialogHook() = std::move(h); }

int execDialog(QDialog *dialog)
{
    if (!dialogHook())
        return dialog->exec();
    // Under test: show it without a modal loop and let the hook answer.
    dialog->setResult(0);
    dialog->show();
    // Pending events, among them those that show() posted, are handled before the hook acts on the
    // dialog.
    QCoreApplication::processEvents();
    int r = dialogHook()(dialog);
    if (r < 0)
        r = dialog->result();
    // The dialog may still be open when the hook returns without closing it, so it is hidden here.
    if (dialog->isVisible())
        dialog->hide();
    return r;
}

void setSaveFileHook(SaveFileHook h) { saveHook() = std::move(h); }

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &defaultName, const QString &filter, QString *selectedFilter)
{
    if (saveHook())
        return saveHook()({caption, directory, defaultName, filter, selectedFilter});
    QFileDialog dlg(parent, caption, directory, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The program asks about overwriting where it has to.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!defaultName.isEmpty())
        dlg.selectFile(defaultName);
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg.selectNameFilter(*selectedFilter);
    // Cancelling or choosing no file gives an empty string, and selectedFilter then keeps its
    // value.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dlg.selectedNameFilter();
    return dlg.selectedFiles().constFirst();
}

void setInputHook(InputHook h) { inputHook() = std::move(h); }

QString getText(QWidget *parent, const QString &caption, const QString &prompt,
                const QString &defaultText, bool *ok)
{
    // The hook gets neither the parent nor the default text, and it sets ok itself.
    if (inputHook())
        return inputHook()(caption, prompt, ok);
    return QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, ok);
}

} // namespace ui
