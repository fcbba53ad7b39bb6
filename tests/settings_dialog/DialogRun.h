/*
 * Puts a shown settings form at a test's disposal and works its controls with simulated mouse and
 * key events instead of setters. The helpers first fetch the Qt widget behind a platform control
 * with widgetOf, and QTest then sends the input to that widget. The helpers that click a list
 * entry return false when they cannot reach it, so a test has to check their result.
 */
#pragma once

// One settings run for a test, and the ways a user reaches its controls.

#include "platform/ComboBox.h"
#include "platform/CommandButton.h"
#include "platform/Control.h"
#include "platform/FileListBox.h"
#include "platform/Program.h"
#include "platform/TextBox.h"
#include "settings_dialog/Form5.h"
#include "startup/Globals.h"
#include "support/RowNamed.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <memory>

// The order of the members matters: the program is built from the clock and the form from the
// globals, so each must stand below what it uses.
struct DialogRun {
    support::TestClock clock;
    platform::Program program{"/c", false, clock};
    vortisk::Globals globals;
    vortisk::Form5 form{globals};

    DialogRun() { form.Show(); }
};

inline QPushButton* buttonOf(platform::CommandButton& button)
{
    return qobject_cast<QPushButton*>(widgetOf(button));
}

inline QLineEdit* editOf(platform::TextBox& box)
{
    return qobject_cast<QLineEdit*>(widgetOf(box));
}

inline QLineEdit* editOf(platform::ComboBox& box)
{
    // Some combo boxes are a QComboBox and own their edit; for other widgets the edit is looked up
    // among the children.
    if (auto* combo = qobject_cast<QComboBox*>(widgetOf(box)))
        return combo->lineEdit();
    return widgetOf(box)->findChild<QLineEdit*>();
}

inline void press(platform::CommandButton& button)
{
    QTest::mouseClick(buttonOf(button), Qt::LeftButton);
}

// Replaces the whole text as a user would: select all, then type.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string would send no key and leave the selected text in place, so Delete
    // clears it.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

inline QListView* viewOf(platform::FileListBox& list)
{
    return qobject_cast<QListView*>(widgetOf(list));
}

inline bool clickEntry(QAbstractItemView* view, const QString& name)
{
    const QModelIndex index = rowNamed(view, name);
    if (!index.isValid())
        return false;
    // An entry outside the viewport has a rectangle outside it too, and the click would miss.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return true;
}

inline bool doubleClickEntry(QAbstractItemView* view, const QString& name)
{
    const QModelIndex index = rowNamed(view, name);
    if (!index.isValid())
        return false;
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Opens the combo box's list and clicks an entry.
inline bool chooseEntry(QComboBox* combo, int row)
{
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list opens in a window of its own, which must be on screen before it can be clicked.
    if (!QTest::qWaitForWindowExposed(list->window()))
        return false;
    const QModelIndex index = list->model()->index(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    return true;
}
