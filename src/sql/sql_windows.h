#pragma once

#include "sql/sql_window.h"

#include <QObject>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;

namespace sql {

// Opens SQL windows in the main window's child-window area: a saved SQL from
// its tree node (one window per saved SQL), a new window on the "sql" folder
// that is the tree's current node ("New SQL"), or a window with a text and a
// caption that another command supplies.
class SqlWindows : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // A Window-menu entry for `window` with `caption` and image number `image`.
        std::function<void(QMdiSubWindow* window, const QString& caption, int image)> addWindowMenuEntry;
    };

    SqlWindows(QMdiArea* area, SqlWindowServices services, Hooks hooks, QObject* parent = nullptr);

    // "New SQL" on the context menu of a "sql" folder node.
    QAction* acNewSql() const { return acNewSql_; }
    void acNewSqlExecute();

    // Double-click on a saved-SQL node: brings its open window to the front
    // (restored when minimised), or opens one. "Can't open sql!" when that
    // fails part way; the window stays as far as it got.
    bool OpenSavedSql(tree::TreeNode* node);
    // A window on the database of the tree's current node, saving into that
    // "sql" folder, with `text` and `caption`; runs the text when `run`.
    TfrmSql* OpenNewSql(const QString& text, const QString& caption, bool run);
    // A window on `databaseNode` that saves into `folder`, with `text` and
    // `caption`; runs the text when `run`.
    TfrmSql* OpenSqlText(tree::TreeNode* databaseNode, tree::TSQLsNode* folder, const QString& caption,
                         const QString& text, bool run);
    // The file `path` in a new window, as Open SQL file loads it, captioned
    // with the file's name, on the database of the tree's current node (none
    // at start-up). "Can't load from file!" and no window when it can't be read.
    TfrmSql* OpenSqlFile(const QString& path);
    // A new empty window on `database` that saves into `folder` (a table
    // window's "New SQL"); no node and no Window-menu entry.
    TfrmSql* OpenSqlWindow(tree::TreeNode* databaseNode, tree::TSQLsNode* folder, const QString& caption);

private:
    TfrmSql* createWindow(const QString& caption);
    void nodeAboutToBeDeleted(tree::TreeNode* node);

    QMdiArea* area_;
    SqlWindowServices services_;
    Hooks hooks_;
    QAction* acNewSql_;
};

} // namespace sql
