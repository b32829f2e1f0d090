#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace test {

// Runs `answer` on the first visible top-level window of class W once the
// next modal loop runs: how a test answers a dialog the code shows modally.
template <class W> void whenShown(std::function<void(W*)> answer)
{
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<W*>(widget); window && window->isVisible()) {
                answer(window);
                return;
            }
        }
        ADD_FAILURE() << "no " << W::staticMetaObject.className() << " was shown";
    });
}

// Runs `action` on the modal dialog that the next exec() opens, once it is the
// active window (keys sent to an inactive window can get lost). A dialog still
// open after a few seconds is a failure and is closed so the test ends.
inline void onModal(std::function<void(QDialog*)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is showing";
            return;
        }
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            ADD_FAILURE() << "the dialog never became the active window";
        QTimer::singleShot(5000, dialog, [dialog] {
            ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString() << "\" left open";
            dialog->reject();
        });
        action(dialog);
    });
}

} // namespace test
