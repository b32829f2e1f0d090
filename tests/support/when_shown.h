#pragma once

#include <QApplication>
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

} // namespace test
