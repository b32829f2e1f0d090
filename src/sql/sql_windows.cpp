/*
 * Opens SQL editor windows inside the MDI area, and every path goes through createWindow, which
 * wraps a TfrmSql in a frame that is deleted on close. Saved-SQL windows are also registered in
 * the tree's window list under their node, mark the SQL object as shown, and get a Window-menu
 * entry through the hook. New windows take their database and target "sql" folder from a given
 * node or from the tree's current node. When a tree node is about to be deleted, every window
 * bound to it is unbound.
 */
#include "sql/sql_windows.h"

#include "sql/saved_sql.h"
#include "sql/sql_editor.h"
#include "tree/node_objects.h"
#include "tree/object_tree.h"
#include "tree/tree_lookups.h"
#include "ui/icons.h"
#include "ui/mdi_placement.h"
#include "ui/prompter.h"

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <exception>

namespace sql {

namespace {

// Image number used for the "New SQL" action, each window frame's icon and the Window-menu entry.
constexpr int kSqlImage = 4;

// Null for a null node; otherwise whatever TDatabaseNode object the node carries.
tree::TDatabaseNode* databaseOf(tree::TreeNode* databaseNode)
{
    return databaseNode ? databaseNode->objectAs<tree::TDatabaseNode>() : nullptr;
}

// The "sql" folder below a database node.
tree::TSQLsNode* sqlFolderOf(tree::TreeNode* databaseNode)
{
    // The loop condition also covers a null database node, which then yields nullptr; the first
    // child carrying a TSQLsNode wins.
    for (int i = 0; databaseNode && i < databaseNode->childCount(); ++i) {
        if (auto* folder = databaseNode->child(i)->objectAs<tree::TSQLsNode>())
            return folder;
    }
    return nullptr;
}

} // namespace

// The action is a child of this object. Without a tree service, nodeAboutToBeDeleted is never
// connected, so windows keep their node pointers.
SqlWindows::SqlWindows(QMdiArea* area, SqlWindowServices services, Hooks hooks, QObject* parent)
    : QObject(parent), area_(area), services_(std::move(services)), hooks_(std::move(hooks)),
      acNewSql_(new QAction(ui::imageIcon(kSqlImage), QStringLiteral("New SQL"), this))
{
    acNewSql_->setObjectName(QStringLiteral("acNewSql"));
    connect(acNewSql_, &QAction::triggered, this, &SqlWindows::acNewSqlExecute);
    if (services_.tree)
        connect(services_.tree, &tree::ObjectTree::nodeAboutToBeDeleted, this,
                &SqlWindows::nodeAboutToBeDeleted);
}

void SqlWindows::acNewSqlExecute()
{
    OpenNewSql(QString(), QStringLiteral("SQL"), false);
}

// The window's own size is read before addSubWindow wraps it in a frame, and showInside then
// places the frame using that size. WA_DeleteOnClose makes closing the frame destroy the frame and
// the window with it.
TfrmSql* SqlWindows::createWindow(const QString& caption)
{
    auto* window = new TfrmSql(services_);
    window->setWindowTitle(caption);
    const QSize size = window->size();
    QMdiSubWindow* frame = area_->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(ui::imageIcon(kSqlImage));
    ui::showInside(area_, frame, size);
    return window;
}

// Always returns true, even when the node is null, is not a saved SQL, or opening fails.
bool SqlWindows::OpenSavedSql(tree::TreeNode* node)
{
    auto* sql = node ? node->objectAs<tree::TSQLNode>() : nullptr;
    if (!sql)
        return true;
    // A node marked as shown whose window cannot be found in the tree's window list gets a new
    // window.
    if (sql->SQLShown && services_.tree) {
        if (auto* open = qobject_cast<QMdiSubWindow*>(
                services_.tree->windows().find(node, tree::WindowKind::SavedSql))) {
            ui::bringToFront(area_, open);
            return true;
        }
    }

    try {
        // The window is registered under the node right after it is bound to it, before the text
        // is loaded, so a later failure still leaves it findable for the next double-click.
        TfrmSql* window = createWindow(sql->TreePath);
        window->setTreeNode(node);
        if (services_.tree)
            services_.tree->windows().add(window->parentWidget(), node, tree::WindowKind::SavedSql);
        // Saving goes into the node's parent only when that parent is an "sql" folder; otherwise
        // the window has no folder.
        window->setSqlFolder(node->parent() ? node->parent()->objectAs<tree::TSQLsNode>() : nullptr);
        window->setSqlObject(sql);
        window->editor()->setLines(sql->SqlList);
        // The loaded text becomes the start of the undo history, so Undo cannot empty the editor.
        window->editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        window->setDatabaseNode(databaseOf(tree::FindDatabaseNode(node)));
        // The tree images are refreshed only after SQLShown is set.
        sql->SQLShown = true;
        if (services_.tree)
            services_.tree->refreshImages();
        window->requestEditorHeight();
        // The frame is the window's parent widget, which addSubWindow created.
        if (hooks_.addWindowMenuEntry)
            hooks_.addWindowMenuEntry(qobject_cast<QMdiSubWindow*>(window->parentWidget()), sql->TreePath,
                                      kSqlImage);
    } catch (const std::exception&) {
        ui::prompter().error(QStringLiteral("Can't open sql!"));
    }
    return true;
}

TfrmSql* SqlWindows::OpenNewSql(const QString& text, const QString& caption, bool run)
{
    // Without a tree service there is no current node, so both the folder and the database come
    // out null.
    tree::TreeNode* current = services_.tree ? services_.tree->currentNode() : nullptr;
    tree::TreeNode* databaseNode = tree::FindDatabaseNode(current);
    // The caller makes the current node the target "sql" folder; from any
    // other node below a database the window saves into that database's.
    auto* folder = current ? current->objectAs<tree::TSQLsNode>() : nullptr;
    return OpenSqlText(databaseNode, folder ? folder : sqlFolderOf(databaseNode), caption, text, run);
}

TfrmSql* SqlWindows::OpenSqlText(tree::TreeNode* databaseNode, tree::TSQLsNode* folder, const QString& caption,
                                 const QString& text, bool run)
{
    // The run happens only after the text, caret and highlighting are in place, so it executes the
    // given text.
    TfrmSql* window = OpenSqlWindow(databaseNode, folder, caption);
    window->editor()->setText(text);
    window->editor()->placeCaret(0, 0);
    window->editor()->rehighlight();
    window->requestEditorHeight();
    if (run)
        window->acExecuteSqlExecute();
    return window;
}

TfrmSql* SqlWindows::OpenSqlFile(const QString& path)
{
    // nullopt when the file cannot be read; the prompt is then shown and no window is opened.
    const std::optional<QStringList> lines = ReadSqlFile(path);
    if (!lines) {
        ui::prompter().error(QStringLiteral("Can't load from file!"));
        return nullptr;
    }
    // OpenNewSql opens the window empty; the caret and highlighting are set again below because
    // they were set for that empty text.
    TfrmSql* window = OpenNewSql(QString(), QFileInfo(path).fileName(), false);
    window->editor()->setLines(*lines);
    // The file's text is where the window starts: nothing to undo.
    window->editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    window->editor()->placeCaret(0, 0);
    window->editor()->rehighlight();
    return window;
}

// Unlike OpenSavedSql, this neither registers the window in the tree's window list nor adds a
// Window-menu entry.
TfrmSql* SqlWindows::OpenSqlWindow(tree::TreeNode* databaseNode, tree::TSQLsNode* folder,
                                   const QString& caption)
{
    TfrmSql* window = createWindow(caption);
    window->setSqlFolder(folder);
    window->setDatabaseNode(databaseOf(databaseNode));
    window->requestEditorHeight();
    return window;
}

// A window whose node goes (without its window being closed) keeps working as
// one that was never saved.
void SqlWindows::nodeAboutToBeDeleted(tree::TreeNode* node)
{
    // Every frame in the area is checked, and frames whose widget is not a TfrmSql are skipped.
    for (QMdiSubWindow* frame : area_->subWindowList()) {
        auto* window = qobject_cast<TfrmSql*>(frame->widget());
        if (window && window->TreeNode() == node)
            window->setTreeNode(nullptr);
    }
}

} // namespace sql
