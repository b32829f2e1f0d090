#pragma once

#include "db/waiting.h"
#include "dialogs/wait_window.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

namespace test {

// While it lives, clicks Cancel in the program's waiting window as soon as
// that window shows, as a user would: the click reaches the window first, as
// one from the window system does. Remembers what the window named.
class CancelWhenWaiting
{
public:
    CancelWhenWaiting()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* ui = dynamic_cast<dialogs::GuiWaitUi*>(db::waitUi());
            dialogs::WaitWindow* window = ui ? ui->visibleWindow() : nullptr;
            if (!window || !window->cancelButton()->isEnabled())
                return;
            shown = window->statementText();
            ++clicks;
            QPushButton* cancel = window->cancelButton();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                              cancel->mapTo(window, cancel->rect().center()));
        });
        timer_.start();
    }

    int clicks = 0;
    QString shown;

private:
    QTimer timer_;
};

} // namespace test
