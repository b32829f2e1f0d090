#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace tree {
class TreeNode;
}

namespace app {

// What child windows tell the main window when they close, and what a click
// on a Window-menu entry runs. The main window binds them at start-up; an
// entry that is not bound does nothing, so callers go through the call*()
// helpers.
struct ChildWindowNotifications
{
    std::function<void(tree::TreeNode*)> OnTableWindowClose;
    std::function<void(tree::TreeNode*)> OnSqlWindowClose;
    std::function<void(tree::TreeNode*)> OnReportWindowClose;
    std::function<void(const QString& caption)> OnDesignWindowClose;
    std::function<void(QAction* entry)> OnWindowMenuClick;

    template <class F, class... Args> static void call(const F& entry, Args&&... args)
    {
        if (entry)
            entry(std::forward<Args>(args)...);
    }
};

// The "Window" menu: one entry per open table, saved-SQL, report and designer
// window, kept sorted by caption, followed by "Close all", "Cascade", "Load
// layout" and "Save layout" (carried out by LayoutFiles). An entry belongs to
// its window, not to its caption (two windows may share one): a click shows
// that window, and the entry goes when the window is closed or destroyed.
class WindowMenu : public QObject
{
    Q_OBJECT
public:
    // Fills `menu` with the fixed items; `area` holds the child windows.
    WindowMenu(QMenu* menu, QMdiArea* area, QObject* parent = nullptr);

    QMenu* menu() const { return menu_; }
    QAction* acCloseAllWindows() const { return acCloseAllWindows_; }
    QAction* acCascadeWindows() const { return acCascadeWindows_; }
    QAction* acLayoutLoad() const { return acLayoutLoad_; }
    QAction* acLayoutSave() const { return acLayoutSave_; }

    // Inserts an entry for `window` before the first one whose caption sorts
    // after `caption` (case-insensitive, in the user's locale); an equal
    // caption goes after the existing one.
    QAction* AddWindowMenuEntry(QMdiSubWindow* window, const QString& caption, int image);
    // Removes the entry of `window`; false when it has none.
    bool removeEntry(const QMdiSubWindow* window);
    // Removes the first entry whose caption equals `caption` exactly, for
    // windows known by their caption (a designer window shows a file); false
    // when there is none.
    bool removeEntry(const QString& caption);
    QList<QAction*> entries() const;
    // The window caption an entry stands for (its menu text escapes '&').
    static QString captionOf(const QAction* entry);
    // The window an entry stands for; nullptr once it is gone.
    QMdiSubWindow* windowOf(const QAction* entry) const;

    // Restores the entry's window when it is minimised, otherwise brings it
    // to the front; nothing when the window is gone.
    void showWindow(const QAction* entry);
    // Closes every child window whose caption begins with `prefix`.
    void closeWindowsWithCaptionPrefix(const QString& prefix);

    void acCloseAllWindowsExecute();
    void acCascadeWindowsExecute();

signals:
    // An entry was clicked.
    void entryClicked(QAction* entry);

private:
    void removeAction(QAction* entry);

    QMenu* menu_;
    QMdiArea* area_;
    // The separator above "Close all": window entries go before it.
    QAction* fixedSeparator_;
    QAction* acCloseAllWindows_;
    QAction* acCascadeWindows_;
    QAction* acLayoutLoad_;
    QAction* acLayoutSave_;
    QHash<const QAction*, QPointer<QMdiSubWindow>> windows_;
};

} // namespace app
