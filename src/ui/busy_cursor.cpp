/*
 * Sets the wait cursor as override in the constructor and restores it in the destructor, only when
 * busy and a GUI application runs.
 */
#include "ui/busy_cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::BusyCursor(bool busy)
    : on_(busy && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (on_)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (on_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ui
