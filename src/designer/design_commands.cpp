/*
 * Runs the New and Open design commands and creates the designer windows they show in the MDI
 * area. The constructor fills in two services that every window receives: openDesign runs the Open
 * command, and captionChanged retitles a window and replaces its Window-menu entry. Both commands
 * go through createWindow, then setDesign on the window, then addEntry for its caption and menu
 * entry. New first checks the name, creates the Designs folder and writes a file with only the
 * General section; Open loads a file and restores its passwords from the password store.
 */
#include "designer/design_commands.h"

#include "designer/design_passwords.h"
#include "store/password_store.h"
#include "ui/icons.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace designer {

DesignCommands::DesignCommands(Hooks hooks) : hooks_(std::move(hooks))
{
    // These lambdas capture this, so windows that hold the services call back into this object and
    // rely on it staying alive.
    hooks_.services.openDesign = [this] { acOpenDBDesignExecute(); };
    hooks_.services.captionChanged = [this](QMdiSubWindow* window, const QString& caption) {
        if (!window)
            return;
        window->setWindowTitle(caption);
        // The old entry is removed before the new one is added, so the menu shows one entry with
        // the new caption.
        if (hooks_.removeWindowMenuEntry)
            hooks_.removeWindowMenuEntry(window);
        if (hooks_.addWindowMenuEntry)
            hooks_.addWindowMenuEntry(window, caption, WindowImage);
    };
}

void DesignCommands::acNewDBDesignExecute()
{
    if (!hooks_.askNewDesign)
        return;
    const std::optional<DesignValues> values = hooks_.askNewDesign();
    if (!values)
        return;
    // The name is checked before any path is built from it, so a rejected name never reaches the
    // file system.
    if (!IsValidDesignName(values->Name)) {
        ui::prompter().error(QStringLiteral("Empty name or illegal character in name!!"));
        return;
    }
    const QString folder = DesignsFolder();
    if (!QDir().mkpath(folder)) {
        ui::prompter().error(QStringLiteral("Error! Can't create a folder!"));
        return;
    }
    const QString path = folder + values->Name + QStringLiteral(".dbd");
    // An existing design file is never overwritten by New.
    if (QFileInfo::exists(path)) {
        ui::prompter().error(QStringLiteral("Error! File allready exists!"));
        return;
    }
    if (!WriteNewDesignFile(path, *values)) {
        ui::prompter().error(QStringLiteral("Cannot write the file %1").arg(path));
        return;
    }
    // With an empty box list only the design's own password is stored.
    StoreDesignPasswords(store::passwords(), *values, {});
    OpenNewDesign(*values);
}

void DesignCommands::acOpenDBDesignExecute()
{
    const std::optional<QString> path =
        ui::prompter().openFile(QStringLiteral("Load DB Design"), DesignsFolder(),
                                QStringLiteral("Tornquil DB Design (*.dbd *.DBD)"));
    if (path)
        OpenDesignFile(*path);
}

TfrmDBDesigner* DesignCommands::createWindow()
{
    auto* window = new TfrmDBDesigner(hooks_.services);
    const QSize size = window->size();
    QMdiSubWindow* frame = hooks_.area->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // The frame is at most the viewport size and at least 200x150: an 800x600 window in a 640x480
    // viewport opens at 640x480.
    frame->resize(size.boundedTo(hooks_.area->viewport()->size()).expandedTo(QSize(200, 150)));
    frame->setWindowIcon(ui::imageIcon(WindowImage));
    frame->show();
    return window;
}

void DesignCommands::addEntry(TfrmDBDesigner* window, const QString& caption)
{
    window->setWindowTitle(caption);
    if (hooks_.addWindowMenuEntry)
        hooks_.addWindowMenuEntry(qobject_cast<QMdiSubWindow*>(window->parentWidget()), caption, WindowImage);
}

TfrmDBDesigner* DesignCommands::OpenNewDesign(const DesignValues& values)
{
    TfrmDBDesigner* window = createWindow();
    window->setDesign(values);
    addEntry(window, TfrmDBDesigner::captionFor(values.Name));
    return window;
}

TfrmDBDesigner* DesignCommands::OpenDesignFile(const QString& path)
{
    TfrmDBDesigner* window = createWindow();
    LoadedDesign loaded = LoadDesign(path);
    // Passwords are restored before setDesign and addBox, so the window gets the filled-in values;
    // the result tells whether the design password is known.
    const bool passwordKnown = RestoreDesignPasswords(store::passwords(), loaded.values, loaded.boxes);
    window->setDesign(loaded.values, passwordKnown);
    for (const TableBoxValues& box : loaded.boxes)
        window->addBox(box);
    // The caption and the Window-menu entry come first, so that a window
    // whose loading stopped can still be found and closed.
    const QString fileName = QFileInfo(path).fileName();
    // The last four characters, the ".dbd" extension, are dropped: "Sales.dbd" gives "Sales";
    // std::max keeps the count from going negative for names shorter than four characters.
    addEntry(window, TfrmDBDesigner::captionFor(fileName.left(std::max<qsizetype>(0, fileName.size() - 4))));
    // A table-file error takes precedence, so at most one message is shown.
    if (!loaded.fileError.isEmpty())
        ui::prompter().error(loaded.fileError);
    else if (loaded.incomplete())
        ui::prompter().error(CantLoadDesignText());
    return window;
}

} // namespace designer
