#pragma once

#include "designer/db_designer.h"

#include <functional>
#include <optional>

class QMdiArea;
class QMdiSubWindow;

namespace designer {

// The main window's designer commands: New DB design and Open DB design, and
// the designer windows they open in the child-window area.
class DesignCommands
{
public:
    struct Hooks
    {
        QMdiArea* area = nullptr;
        std::function<void(QMdiSubWindow* window, const QString& caption, int image)> addWindowMenuEntry;
        std::function<void(QMdiSubWindow* window)> removeWindowMenuEntry;
        // The new-design dialog; nothing on Cancel.
        std::function<std::optional<DesignValues>()> askNewDesign;
        // What every designer window gets; openDesign and captionChanged are
        // filled in here.
        DesignerServices services;
    };

    explicit DesignCommands(Hooks hooks);

    // The Window-menu image of a designer window.
    static constexpr int WindowImage = 3;

    void acNewDBDesignExecute();
    void acOpenDBDesignExecute();
    // Opens a window on the design file at `path`.
    TfrmDBDesigner* OpenDesignFile(const QString& path);
    // Opens a window on a design that has no boxes yet.
    TfrmDBDesigner* OpenNewDesign(const DesignValues& values);

private:
    TfrmDBDesigner* createWindow();
    void addEntry(TfrmDBDesigner* window, const QString& caption);

    Hooks hooks_;
};

} // namespace designer
