#pragma once

#include "db/result_set.h"
#include "sql/script_executor.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QSplitter;
class QToolBar;
class QToolButton;

namespace db {
class Connection;
}
namespace grid {
enum class ExportFormat;
class GridView;
struct PrintJob;
class ResultModel;
} // namespace grid
namespace tree {
class ObjectTree;
class TreeNavigator;
class TreeNode;
class TDatabaseNode;
class TSQLNode;
class TSQLsNode;
} // namespace tree

namespace sql {

class SqlEditor;

// What an SQL window needs from the main window around it.
struct SqlWindowServices
{
    tree::ObjectTree* tree = nullptr;
    tree::TreeNavigator* navigator = nullptr; // Save adds saved-SQL nodes through it
    // Lines for the history pane; several at a time come joined by "\n".
    std::function<void(const QString& lines)> appendHistory;
    // The close notification; given the window's saved-SQL node or nullptr.
    std::function<void(tree::TreeNode* node)> onSqlWindowClose;
    std::function<int()> mainWindowHeight;
};

// The SQL editor window: an editor with breakpoints above, the result of the
// last result statement in a read-only grid below, one status panel. It runs
// its script with its own TScriptExecutor on the connection of its database
// node and carries out what the executor asks of it. The commands' text work
// lives in sql_text, saving in SqlSaver.
class TfrmSql : public QWidget, public ScriptHost
{
    Q_OBJECT
public:
    explicit TfrmSql(SqlWindowServices services, QWidget* parent = nullptr);
    ~TfrmSql() override;

    // The saved-SQL node the window edits; nullptr for one never saved.
    tree::TreeNode* TreeNode() const { return treeNode_; }
    void setTreeNode(tree::TreeNode* node) { treeNode_ = node; }
    // The "sql" folder object the window saves into (its own empty one until set).
    tree::TSQLsNode* sqlFolder() const { return folder_; }
    void setSqlFolder(tree::TSQLsNode* folder);
    // The saved SQL the window edits (its own empty one until set or saved).
    tree::TSQLNode* sqlObject() const { return sql_; }
    void setSqlObject(tree::TSQLNode* sql);
    // The database whose connection the window uses; sets DatabaseName.
    void setDatabaseNode(tree::TDatabaseNode* database);
    const QString& DatabaseName() const { return executor_.DatabaseName; }

    TScriptExecutor& executor() { return executor_; }
    SqlEditor* editor() const { return editor_; }
    grid::GridView* grid() const { return grid_; }
    grid::ResultModel* resultModel() const { return model_; }
    QLabel* statusPanel() const { return statusPanel_; }
    QComboBox* cmbFind() const { return cmbFind_; }
    QComboBox* cbFont() const { return cbFont_; }
    QSpinBox* edFontSize() const { return edFontSize_; }
    QToolButton* btnF9() const { return btnF9_; }
    QToolButton* btnStop() const { return btnStop_; }

    // Makes the editor (lines + 1) x 14 pixels high, at most the main
    // window's height less 200, when that is more than it has.
    void requestEditorHeight();
    int editorHeight() const;

    void acExecuteSqlExecute();
    void acStopSqlExecute();
    void acSaveSqlExecute();
    void acOpenSqlExecute();
    void acQuoteExecute();
    void acUnQuoteExecute();
    void acFixExecute();
    void acFindDownExecute();
    void acCtrlFExecute();
    void acBestFitExecute();
    // Print previews the grid with the SQL text as its title, or the SQL
    // text alone while the grid holds no rows; Export writes the rows to a file.
    void acPrintExecute();
    void acExportExecute(grid::ExportFormat format);
    grid::PrintJob printJob() const;
    // The result just opened into the grid: row count, key field, columns.
    void ShowData();

    // ScriptHost.
    QStringList editorLines() const override;
    bool hasBreakpoint(int line) const override;
    void setBreakpoint(int line, bool on) override;
    QString caption() const override;
    uint64_t executeStatement(const QString& statement) override;
    void openResult(const QString& statement) override;
    qsizetype resultRowCount() const override;
    void closeResult() override;
    void appendHistory(const QString& line) override;
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void repaintNow() override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    void setContinueEnabled(bool enabled) override;
    void setExecutionLine(int line) override;
    void showData() override;
    void freezeGrid(bool frozen) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class ReconnectNote;
    QAction* makeAction(const char* name, const QString& caption, QKeySequence shortcut = {});
    void createActions();
    void createLayout();
    QToolBar* createCommandBar();
    QToolBar* createFindBar();
    QWidget* createGridPane();
    QAction* action(const char* name) const;
    // The editor's part of the window, leaving the grid its least height.
    void setEditorPaneHeight(int height);
    db::Connection& connection() const;
    // Shows the status text and passes the history lines noted since the
    // last time to the pane.
    void flushOutput();

    SqlWindowServices services_;
    TScriptExecutor executor_{*this};
    std::unique_ptr<tree::TSQLsNode> ownFolder_;
    std::unique_ptr<tree::TSQLNode> ownSql_;
    tree::TSQLsNode* folder_ = nullptr;
    tree::TSQLNode* sql_ = nullptr;
    tree::TreeNode* treeNode_ = nullptr;
    tree::TDatabaseNode* database_ = nullptr;

    // The result opened by the last result statement, until ShowData takes it.
    std::optional<db::ResultSet> pending_;
    bool streamed_ = false; // openResult put the rows into the grid; ShowData finishes them
    bool stopped_ = false;  // the user stopped the last fetch
    QElapsedTimer paintClock_;
    bool flushQueued_ = false; // the output is shown at the next turn of an event loop
    QStringList historyBuffer_;
    QString status_;
    bool closed_ = false;
    bool shown_ = false;

    SqlEditor* editor_ = nullptr;
    QSplitter* splitter_ = nullptr;
    grid::GridView* grid_ = nullptr;
    grid::ResultModel* model_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QComboBox* cmbFind_ = nullptr;
    QComboBox* cbFont_ = nullptr;
    QSpinBox* edFontSize_ = nullptr;
    QToolButton* btnF9_ = nullptr;
    QToolButton* btnStop_ = nullptr;
};

} // namespace sql
