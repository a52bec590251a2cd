/*
 * Starts the whole program with a message recorder, activates its main window so focus changes
 * take effect, and keeps its entry page. Helpers find the page's child widgets by object name,
 * read or set line edits and combo boxes, move focus, click buttons and find an open drop-down
 * list. msgs is declared before run, so its hook is installed before the program starts.
 */
#pragma once
// The program on its general entry page, its window active so that the
// focus moves, with helpers to reach the page's fields by name.
#include "support/Hooks.h"
#include "support/ProgramFolder.h"

#include "app/ProgramMain.h"
#include "app/TFormmain.h"
#include "controls/VeltoExComboBox.h"
#include "entry/EntryPage.h"
#include "grid/DBGridEh.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

struct EntryRun {
    MsgRecorder msgs;
    RunningProgram run;
    entry::EntryPage *page = nullptr;

    EntryRun()
    {
        app::TFormmain *main = run.program().mainWindow();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        page = main->entryPage();
    }
    template <typename T = QWidget>
    T *w(const char *name) const
    {
        // A missing widget fails the test with its name, yet null is still returned to the caller.
        T *found = page->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    TVeltoExComboBox *box(const char *name) const { return w<TVeltoExComboBox>(name); }
    QLineEdit *edit(const char *name) const { return w<QLineEdit>(name); }
    QString text(const char *name) const
    {
        // A line edit is tried first; any other widget of that name is treated as a combo box.
        if (auto *e = qobject_cast<QLineEdit *>(w(name)))
            return e->text();
        return w<QComboBox>(name)->currentText();
    }
    void set(const char *name, const QString &t) const
    {
        if (auto *e = qobject_cast<QLineEdit *>(w(name)))
            e->setText(t);
        else
            w<QComboBox>(name)->setEditText(t);
    }
    void focus(const char *name) const { w(name)->setFocus(Qt::OtherFocusReason); }
    void click(const char *button) const
    {
        QTest::mouseClick(w<QAbstractButton>(button), Qt::LeftButton);
    }
    TVeltoExComboBox *droppedBox() const
    {
        // Returns the first combo box on the page whose list is open, or null if none is.
        for (TVeltoExComboBox *b : page->findChildren<TVeltoExComboBox *>())
            if (b->isDroppedDown())
                return b;
        return nullptr;
    }
    grid::DBGridEh *grid() const { return page->DBGridEh1(); }
};

} // namespace testsupport
