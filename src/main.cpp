#include "app/command_line.h"
#include "app/main_window.h"
#include "app/version.h"
#include "dialogs/qt_prompter.h"
#include "dialogs/wait_window.h"
#include "store/options.h"
#include "store/shipped_files.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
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

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tornquil"));
    QCoreApplication::setApplicationVersion(QLatin1String(app::kVersion));
}

// Prints the answer to --help, --version or a wrong line; true when the
// program ends there.
bool answered(const app::CommandLine& commandLine, int& exitCode)
{
    using Answer = app::CommandLine::Answer;
    if (commandLine.answer == Answer::Run)
        return false;
    const bool error = commandLine.answer == Answer::Error;
    std::fputs(commandLine.text.toLocal8Bit().constData(), error ? stderr : stdout);
    exitCode = error ? 1 : 0;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    // --help and --version answer without a display, before the GUI starts.
    {
        QCoreApplication early(argc, argv);
        nameApplication();
        const app::CommandLine commandLine = app::ParseCommandLine(QCoreApplication::arguments());
        if (commandLine.answer != app::CommandLine::Answer::Error && answered(commandLine, exitCode))
            return exitCode;
    }

    Application application(argc, argv);
    nameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Tornquil"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TORNQUIL_APP_ID));
    // The icon of the desktop's theme where Tornquil is installed, else the
    // same picture from the program's own resources.
    Q_INIT_RESOURCE(logo);
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(TORNQUIL_APP_ID), QIcon(QStringLiteral(":/tornquil.svg"))));
    // Read again now that the GUI has taken its own options (-platform...) out.
    const app::CommandLine commandLine = app::ParseCommandLine(QCoreApplication::arguments());
    if (answered(commandLine, exitCode))
        return exitCode;

    // Real dialogs from here on; back to the stderr default before the
    // prompter goes, so nothing that runs later reaches a dead one.
    dialogs::QtPrompter prompter;
    ui::setPrompter(&prompter);
    const auto uninstall = qScopeGuard([] { ui::setPrompter(nullptr); });
    // Statements run off the GUI thread; a long one shows a window with Cancel.
    dialogs::InstalledWaitUi waiting;

    // The report template and print logo of an installed program, copied
    // into the program folder where the user has none of their own.
    const QStringList notCopied = store::copyShippedFiles(store::shippedFolder(), store::programFolder());
    if (!notCopied.isEmpty())
        ui::prompter().error(
            QStringLiteral("Can't copy %1 into the program folder %2.")
                .arg(notCopied.join(QStringLiteral(", ")), QDir::toNativeSeparators(store::programFolder())));

    app::TfrmMain window;
    window.show();
    // After start-up, from the event loop: a layout may connect and wait.
    QTimer::singleShot(0, &window, [&window, commandLine] { app::ApplyCommandLine(window, commandLine); });
    return QApplication::exec();
}
