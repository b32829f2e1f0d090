#pragma once

// Helpers shared by the tests that drive a real main window offscreen.
#include "app/main_window.h"
#include "store/options.h"
#include "store/password_store.h"
#include "store/settings_store.h"
#include "support/sandbox.h"
#include "support/when_shown.h"
#include "tree/object_tree.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace test {

// Writes a server entry ("Servers/<subkey>") as the server list keeps it.
inline void writeServer(store::SettingsStore& settings, const QString& subkey, const QString& name,
                        const QString& host, unsigned port, const QString& user)
{
    const QString group = QStringLiteral("Servers/") + subkey;
    ASSERT_TRUE(settings.writeString(group, QStringLiteral("HostName"), name));
    ASSERT_TRUE(settings.writeString(group, QStringLiteral("HostIP"), host));
    ASSERT_TRUE(settings.writeString(group, QStringLiteral("HostPort"), QString::number(port)));
    ASSERT_TRUE(settings.writeString(group, QStringLiteral("HostUser"), user));
}

// A fresh settings file whose server list holds the sandbox server as
// "Servers/<subkey>" named "Main", its password in the keyring, and no splash
// wait; the program-wide options back at their defaults.
inline void startWithSandboxServer(const QString& subkey)
{
    const SandboxServer& server = sandbox();
    QFile::remove(store::SettingsStore::defaultPath());
    store::options() = store::Options{};
    store::SettingsStore settings(store::SettingsStore::defaultPath());
    ASSERT_TRUE(settings.writeInt(QStringLiteral("Options"), QStringLiteral("SplashPeriod"), 0));
    writeServer(settings, subkey, QStringLiteral("Main"), server.host, server.port, server.user);
    ASSERT_TRUE(store::passwords().write(QStringLiteral("Servers/") + subkey, server.password))
        << "no keyring: " << store::passwords().lastError().toStdString();
}

// Double-clicks a node of the main window's tree as a user does: scrolled
// into view, one press, then the double-click.
inline void doubleClickNode(app::TfrmMain& window, const tree::TreeNode* node)
{
    QTreeView* view = window.treeView();
    const QModelIndex index = window.objectTree().indexOf(node);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The child window captioned `caption`, for tests whose windows all have
// captions of their own; the program itself finds a window by its node.
inline QMdiSubWindow* windowCaptioned(const app::TfrmMain& window, const QString& caption)
{
    for (QMdiSubWindow* frame : window.mdiArea()->subWindowList()) {
        if (frame->windowTitle() == caption)
            return frame;
    }
    return nullptr;
}

// Counts the windows of class W that show, and lets the test look at each.
template <class W> class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(std::function<void(W*)> note = {}) : note_(std::move(note))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<W*>(watched)) {
                ++count;
                if (note_)
                    note_(window);
            }
        }
        return false;
    }

private:
    std::function<void(W*)> note_;
};

// The top-level windows of class W that still exist.
template <class W> int liveTopLevels()
{
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        n += qobject_cast<W*>(widget) ? 1 : 0;
    return n;
}

} // namespace test
