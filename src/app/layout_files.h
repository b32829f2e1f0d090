#pragma once

#include <QObject>
#include <QString>

class QMdiSubWindow;

namespace store {
class IniFile;
}
namespace tree {
class TreeNode;
}

namespace app {

class TfrmMain;

// One saved window of a layout file: the section "WINDOW_<position>", its
// position in the main window's list of child windows. The initial values
// are what a missing key reads as.
struct LayoutEntry
{
    QString object = QStringLiteral("ERROR");  // OBJECT: NodePath of the window's node, ending with "."
    QString caption = QStringLiteral("ERROR"); // CAPTION: the window's caption
    int left = -1;                             // LEFT, TOP, WIDTH, HEIGHT: inside the child-window area
    int top = -1;
    int width = -1;
    int height = -1;
    int state = 2;    // STATE: 1 minimised, 2 normal, 3 maximised
    int rowIndex = 1; // FROWINDEX: the grid's focused row; 0 for an SQL window

    bool operator==(const LayoutEntry&) const = default;
};

QString LayoutSectionName(int position);
// Writes the entry's section with its keys in file order. Line breaks and
// backslashes in the object and caption are written as "\n", "\r" and "\\",
// so that any table name reads back as it was.
void WriteLayoutEntry(store::IniFile& ini, int position, const LayoutEntry& entry);
LayoutEntry ReadLayoutEntry(const store::IniFile& ini, const QString& section);
// False for a section written by hand without a position or size, or with
// "ERROR" as its object or caption.
bool IsLayoutEntryValid(const LayoutEntry& entry);
// The file next to the layout file that keeps a table window's grid filter:
// the layout's full name, ".", the caption, ".filter".
QString FilterFileName(const QString& layoutPath, const QString& caption);
// `path` with ".lay" added when its file name has no extension.
QString WithLayoutExtension(const QString& path);
// 1 minimised, 3 maximised, 2 otherwise.
int LayoutWindowState(const QMdiSubWindow* window);

// "Save layout" and "Load layout" of the Window menu: which table and
// saved-SQL windows are open, where and in which state, with the grid's filter
// and focused row. Loading reopens each window by walking the tree down to its
// node, connecting and listing on the way.
class LayoutFiles : public QObject
{
    Q_OBJECT
public:
    // Connects to the Window menu's layout actions; owned by `main`.
    explicit LayoutFiles(TfrmMain& main);

    void acLayoutSaveExecute();
    void acLayoutLoadExecute();
    // Loads the layout file `path` as Load layout does once the file is
    // chosen; "Can't read the layout file ..." when it is missing or unreadable.
    void LoadLayout(const QString& path);

    // Double-clicks the nodes along `object` (a NodePath) from the root's
    // children down; false when a node on the way is missing. `reached`, when
    // given, receives the last node of a walk that went to the end.
    bool OpenNodeByPath(const QString& object, tree::TreeNode** reached = nullptr);

private:
    void restore(const LayoutEntry& entry, const QString& layoutPath);

    TfrmMain& main_;
};

} // namespace app
