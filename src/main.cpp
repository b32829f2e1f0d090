#include "app/main_window.h"
#include "dialogs/qt_prompter.h"
#include "dialogs/wait_window.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QScopeGuard>

#include <exception>

namespace {

// An error that no command caught is shown with its own message, and the
// program goes on.
class Application : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ui::prompter().error(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    Application application(argc, argv);
    // Real dialogs from here on; back to the stderr default before the
    // prompter goes, so nothing that runs later reaches a dead one.
    dialogs::QtPrompter prompter;
    ui::setPrompter(&prompter);
    const auto uninstall = qScopeGuard([] { ui::setPrompter(nullptr); });
    // Statements run off the GUI thread; a long one shows a window with Cancel.
    dialogs::InstalledWaitUi waiting;
    QApplication::setApplicationName(QStringLiteral("Tornquil"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tornquil"));

    app::TfrmMain window;
    window.show();
    return QApplication::exec();
}
