#pragma once

#include "dialogs/wait_window.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace test {

// How long a helper below looks for the window it waits for.
constexpr int kWindowWaitMs = 5000;

// Calls `found` once `find` returns a window, looking every few milliseconds;
// after a few seconds `missing` is called instead. Looking again rather than
// once matters: a statement that takes a moment runs the program's event loop
// (the waiting helper) before the code under test opens its window.
template <class W>
void whenFound(std::function<W*()> find, std::function<void(W*)> found, std::function<void()> missing)
{
    auto* timer = new QTimer(qApp);
    auto* started = new QElapsedTimer;
    started->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        W* window = find();
        if (!window && started->elapsed() < kWindowWaitMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete started;
        if (window)
            found(window);
        else
            missing();
    });
    timer->start();
}

// Runs `answer` on the first visible top-level window of class W once the
// code under test shows it: how a test answers a dialog shown modally.
template <class W> void whenShown(std::function<void(W*)> answer)
{
    whenFound<W>(
        [] () -> W* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<W*>(widget); window && window->isVisible())
                    return window;
            }
            return nullptr;
        },
        answer, [] { ADD_FAILURE() << "no " << W::staticMetaObject.className() << " was shown"; });
}

// Runs `action` on the modal dialog that the next exec() opens, once it is the
// active window (keys sent to an inactive window can get lost). The program's
// waiting window is not that dialog. A dialog still open after a few seconds
// is a failure and is closed so the test ends.
inline void onModal(std::function<void(QDialog*)> action)
{
    whenFound<QDialog>(
        [] () -> QDialog* {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog && !qobject_cast<dialogs::WaitWindow*>(dialog) ? dialog : nullptr;
        },
        [action = std::move(action)](QDialog* dialog) {
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                ADD_FAILURE() << "the dialog never became the active window";
            QTimer::singleShot(5000, dialog, [dialog] {
                ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString() << "\" left open";
                dialog->reject();
            });
            action(dialog);
        },
        [] { ADD_FAILURE() << "no modal dialog is showing"; });
}

} // namespace test
