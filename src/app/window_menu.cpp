/*
 * Keeps the Window menu's window entries above a fixed separator, with the fixed actions below it.
 * Each entry keeps its unescaped caption in its data and maps to its window through windows_,
 * whose QPointer reads null once the window is gone. entries() rebuilds the list on every call by
 * reading the menu's actions up to the separator. Removal always goes through removeAction, which
 * takes the entry out of the menu and the map and deletes it later.
 */
#include "app/window_menu.h"

#include "ui/icons.h"
#include "ui/mdi_placement.h"

#include <QAction>
#include <QCollator>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace app {

namespace {

// A menu text shows '&' as a mnemonic marker; "&&" shows one '&'.
QString menuText(const QString& caption)
{
    QString text = caption;
    // Example: the caption "R&D" becomes "R&&D", which shows as R&D with no mnemonic.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

WindowMenu::WindowMenu(QMenu* menu, QMdiArea* area, QObject* parent)
    : QObject(parent), menu_(menu), area_(area)
{
    fixedSeparator_ = menu_->addSeparator();

    acCloseAllWindows_ = menu_->addAction(ui::imageIcon(38), QStringLiteral("Close all"));
    acCloseAllWindows_->setObjectName(QStringLiteral("acCloseAllWindows"));
    connect(acCloseAllWindows_, &QAction::triggered, this, &WindowMenu::acCloseAllWindowsExecute);

    acCascadeWindows_ = menu_->addAction(ui::imageIcon(37), QStringLiteral("Cascade"));
    acCascadeWindows_->setObjectName(QStringLiteral("acCascadeWindows"));
    connect(acCascadeWindows_, &QAction::triggered, this, &WindowMenu::acCascadeWindowsExecute);

    menu_->addSeparator();
    acLayoutLoad_ = menu_->addAction(ui::imageIcon(36), QStringLiteral("Load layout"));
    acLayoutLoad_->setObjectName(QStringLiteral("acLayoutLoad"));
    acLayoutSave_ = menu_->addAction(ui::imageIcon(35), QStringLiteral("Save layout"));
    acLayoutSave_->setObjectName(QStringLiteral("acLayoutSave"));
}

QAction* WindowMenu::AddWindowMenuEntry(QMdiSubWindow* window, const QString& caption, int image)
{
    // A default-built collator compares in the default locale.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    QAction* before = fixedSeparator_;
    for (QAction* entry : entries()) {
        // Only a strictly greater caption ends the search. Example: with entries Apple and Cherry,
        // a new "banana" passes Apple and goes before Cherry; with no greater caption it goes
        // before the separator, at the end of the list.
        if (collator.compare(captionOf(entry), caption) > 0) {
            before = entry;
            break;
        }
    }

    auto* entry = new QAction(ui::imageIcon(image), menuText(caption), menu_);
    // The data holds the caption as given, since the menu text has every '&' doubled.
    entry->setData(caption);
    windows_.insert(entry, window);
    connect(entry, &QAction::triggered, this, [this, entry] { emit entryClicked(entry); });
    if (window)
        connect(window, &QObject::destroyed, entry, [this, entry] { removeAction(entry); });
    menu_->insertAction(before, entry);
    return entry;
}

void WindowMenu::removeAction(QAction* entry)
{
    menu_->removeAction(entry);
    windows_.remove(entry);
    // It may be the entry whose click is running right now.
    entry->deleteLater();
}

bool WindowMenu::removeEntry(const QMdiSubWindow* window)
{
    for (QAction* entry : entries()) {
        // A null window matches nothing, not even entries added without a window.
        if (window && windowOf(entry) == window) {
            removeAction(entry);
            return true;
        }
    }
    return false;
}

bool WindowMenu::removeEntry(const QString& caption)
{
    for (QAction* entry : entries()) {
        if (captionOf(entry) == caption) {
            removeAction(entry);
            return true;
        }
    }
    return false;
}

QList<QAction*> WindowMenu::entries() const
{
    QList<QAction*> out;
    for (QAction* action : menu_->actions()) {
        // Every action from the separator on is fixed; window entries are what sits above it.
        if (action == fixedSeparator_)
            break;
        out << action;
    }
    return out;
}

QString WindowMenu::captionOf(const QAction* entry)
{
    return entry ? entry->data().toString() : QString();
}

QMdiSubWindow* WindowMenu::windowOf(const QAction* entry) const
{
    return windows_.value(entry);
}

void WindowMenu::showWindow(const QAction* entry)
{
    QMdiSubWindow* window = windowOf(entry);
    if (!window)
        return;
    ui::bringToFront(area_, window);
}

void WindowMenu::closeWindowsWithCaptionPrefix(const QString& prefix)
{
    // A window's close handler may close or delete other windows.
    const QList<QMdiSubWindow*> windows = area_->subWindowList();
    // Each window is held by QPointer: if closing one deletes a later one in the list, that one
    // reads null and is skipped.
    for (QPointer<QMdiSubWindow> window : windows) {
        if (window && window->windowTitle().startsWith(prefix))
            window->close();
    }
}

void WindowMenu::acCloseAllWindowsExecute()
{
    const QList<QMdiSubWindow*> windows = area_->subWindowList();
    // Same guard as above, because a close handler may close or delete other windows in the list.
    for (QPointer<QMdiSubWindow> window : windows) {
        if (window)
            window->close();
    }
}

void WindowMenu::acCascadeWindowsExecute()
{
    area_->cascadeSubWindows();
}

} // namespace app
