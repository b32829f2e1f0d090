#pragma once

#include "admin/table_structure.h"

#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QPoint;
class QPushButton;
class QTableView;
class QToolBar;

namespace grid {
struct PrintJob;
}
namespace tables {
struct TableWindowServices;
}
namespace tree {
class TDatabaseNode;
class TTableNode;
class TreeNode;
} // namespace tree

namespace admin {

class StructureModel;

// The table structure window: one table's fields and keys in a grid, and
// the ALTER TABLE commands offered by a menu that opens where the left mouse
// button is released over a cell or a column header. After every change the
// structure is read again.
class TfrmTableStruct : public QWidget
{
    Q_OBJECT
public:
    // The grid's fixed columns; the key columns follow, then "Extra".
    enum Column
    {
        NumberColumn,
        FieldColumn,
        TypeColumn,
        NullColumn,
        DefaultColumn,
        PrimaryColumn,
        KeyColumn,
        FirstKeyColumn
    };

    // The last click: a cell's row, column and display text, and a header's
    // column. All start over at 0 and empty with every load.
    struct ClickState
    {
        int row = 0;
        int column = 0;
        QString text;
        int headerColumn = 0;
    };

    // Both nodes belong to the tree, which keeps them for the program's life.
    TfrmTableStruct(tree::TDatabaseNode& database, tree::TTableNode& table, QWidget* parent = nullptr);
    ~TfrmTableStruct() override;

    // Reads the structure again and refills the grid.
    void LoadStructure();

    QTableView* grid() const { return grid_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The menu of the grid's cells and headers.
    QMenu* menu() const { return pmStruct_; }
    const TableStructure& structure() const;
    const ClickState& clickState() const { return click_; }

    QAction* acAddField = nullptr;
    QAction* acDropField = nullptr;
    QAction* acRenameField = nullptr;
    QAction* acChangeType = nullptr;
    QAction* acChangeDefault = nullptr;
    QAction* acAddKey = nullptr;
    QAction* acDropKey = nullptr;
    QAction* acAddUniqueKey = nullptr;
    QAction* acAddComplexKey = nullptr;
    QAction* acAddPrimaryKey = nullptr;
    QAction* acDropPrimaryKey = nullptr;
    QAction* acDropComplexKey = nullptr;
    QAction* acDropUniqueKey = nullptr;
    QAction* acPrint = nullptr;

    void acAddFieldExecute();
    void acDropFieldExecute();
    void acRenameFieldExecute();
    void acChangeTypeExecute();
    void acChangeDefaultExecute();
    void acAddKeyExecute();
    void acDropKeyExecute();
    void acAddUniqueKeyExecute();
    void acAddComplexKeyExecute();
    void acAddPrimaryKeyExecute();
    void acDropPrimaryKeyExecute();
    void acDropComplexKeyExecute();
    void acDropUniqueKeyExecute();
    // Previews the grid; the page footer names the window connection's login and host.
    void acPrintExecute();
    grid::PrintJob printJob() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createGrid();
    void applyColumnWidths();
    // Resets the click state and loads, when a command asks for it.
    void reloadIf(bool reload);
    // Picks the fields of a new key, then hands them to the command.
    void addKeyOverFields(NewKey kind);
    // The recorded row's field; an empty one when the row is gone.
    StructureField recordedField() const;
    // The key of the recorded header's column; empty when it shows none.
    QString recordedHeaderKey() const;
    void popupForCell(const QPoint& globalPos);
    void popupForHeader(const QPoint& globalPos);
    void popup(const QList<QAction*>& items, const QPoint& globalPos);
    void closeWindow();

    tree::TDatabaseNode& database_;
    tree::TTableNode& table_;
    TableStructureCommands commands_;
    ClickState click_;
    StructureModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* pmStruct_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

// Opens the structure window of a table node in the main window's area,
// captioned "Table structure - " + the node's TreePath, and loads it. The
// window is freed when it closes. nullptr when the node is no table of a
// database.
TfrmTableStruct* OpenTableStructure(const tables::TableWindowServices& services, tree::TreeNode* tableNode);

} // namespace admin
