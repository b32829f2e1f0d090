#pragma once

#include "db/connection.h"
#include "designer/design_files.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMdiSubWindow;
class QMenuBar;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace tree {
class TreeNavigator;
class TreeNode;
} // namespace tree

namespace designer {

class DesignCanvas;
class TfrmDBTable;

// What a designer window needs from the main window.
struct DesignerServices
{
    // The tree's drag flag lives here.
    tree::TreeNavigator* navigator = nullptr;
    // The node selected in the tree.
    std::function<tree::TreeNode*()> selectedTreeNode;
    // The window closes (OnDesignWindowClose).
    std::function<void(QMdiSubWindow* window)> onDesignWindowClose;
    // The window's caption changed: its Window-menu entry follows.
    std::function<void(QMdiSubWindow* window, const QString& caption)> captionChanged;
    // "Open DB design" of the window's own menu.
    std::function<void()> openDesign;
    // The six design values in the new-design dialog; nothing on Cancel.
    std::function<std::optional<DesignValues>(const DesignValues& current)> editProperties;
};

// A designer window: one design's table boxes on a scrollable canvas. Tables
// come from the tree by drag and drop or by name ("New table"); "Save DB
// design" writes the design file and its table files into the Designs folder.
class TfrmDBDesigner : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 870;
    static constexpr int DefaultHeight = 640;

    TfrmDBDesigner(DesignerServices services, QWidget* parent = nullptr);
    ~TfrmDBDesigner() override;

    static QString captionFor(const QString& name);

    const DesignValues& design() const { return design_; }
    // The values of a new design or one read from a file; `passwordKnown`
    // false makes the first connection ask for the password.
    void setDesign(const DesignValues& design, bool passwordKnown = true);

    // The boxes of the design, in the order they were added.
    const std::vector<TfrmDBTable*>& boxes() const { return boxes_; }
    std::vector<TableBoxValues> boxValues() const;
    // Makes a box from saved values and adds it to the design.
    TfrmDBTable* addBox(const TableBoxValues& values);

    DesignCanvas* canvas() const { return canvas_; }
    QScrollArea* scrollBox() const { return scrollBox_; }
    QMenuBar* menuBar() const { return menuBar_; }
    QAction* acAddTable() const { return acAddTable_; }
    QAction* acSave() const { return acSave_; }
    QAction* acSaveAs() const { return acSaveAs_; }
    QAction* acOpen() const { return acOpen_; }
    QAction* acPrint() const { return acPrint_; }
    QAction* acProperties() const { return acProperties_; }
    QAction* acExit() const { return acExit_; }

    // The design's own connection, used by the new-table check.
    db::Connection& connection() { return connection_; }

    // The commands.
    void acSaveExecute();
    void acSaveAsExecute();
    void acAddTableExecute();
    void acPropertiesExecute();
    void acPrintExecute();
    // Draws the boxes and their lines on `printer`, scaled to the page.
    void printTo(QPrinter& printer);

    // A drop on the canvas at `pos` (canvas coordinates).
    void ScrollBoxDragDrop(const QPoint& pos);
    // Makes a box for the table node `node` at `pos` and describes it.
    void AddTreeTable(tree::TreeNode* node, const QPoint& pos);
    // Asks for a name, checks the design's server and makes an empty box.
    void NewTableBox();

    // Saves to the Designs folder under the design's name; false after a message.
    bool saveTo(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    TfrmDBTable* makeBox(const QString& caption, const QPoint& pos);
    TableBoxValues designTableValues(const QString& table) const;
    bool openConnection();
    QMdiSubWindow* subWindow() const;

    DesignerServices services_;
    DesignValues design_;
    bool passwordKnown_ = true;
    std::vector<TfrmDBTable*> boxes_;
    db::Connection connection_;

    QMenuBar* menuBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    DesignCanvas* canvas_ = nullptr;
    QAction* acOpen_ = nullptr;
    QAction* acSave_ = nullptr;
    QAction* acSaveAs_ = nullptr;
    QAction* acPrint_ = nullptr;
    QAction* acProperties_ = nullptr;
    QAction* acExit_ = nullptr;
    QAction* acAbout_ = nullptr;
    QAction* acAddTable_ = nullptr;
};

} // namespace designer
