#pragma once

#include "designer/design_files.h"
#include "designer/design_statements.h"

#include <QFrame>
#include <QPoint>

#include <vector>

class QLabel;
class QTableWidget;

namespace tree {
class TDatabaseNode;
class TTableNode;
} // namespace tree

namespace designer {

// A table box on the designer's canvas: a small white frame with the table's
// name in its title and its columns in a grid. It is moved by its title and
// resized by its corner grip.
class TfrmDBTable : public QFrame
{
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 215;
    static constexpr int DefaultHeight = 192;

    explicit TfrmDBTable(QWidget* canvas);

    QString caption() const;
    void setCaption(const QString& caption);

    // The six text values, the place and size, and the column list.
    TableBoxValues values() const;
    void setValues(const TableBoxValues& values);
    const std::vector<DesignColumn>& columns() const { return values_.columns; }
    void setColumns(std::vector<DesignColumn> columns);

    // Fills the column list from the server's description of `table` on the
    // connection of `database`, and reads the table's foreign keys. Throws
    // db::DbError when the description fails; the list then stays as it was.
    void DescribeTable(tree::TDatabaseNode& database, tree::TTableNode& table);

    // Where the columns came from and the foreign keys read then (not saved).
    const QString& sourceDatabase() const { return sourceDatabase_; }
    const std::vector<ForeignKeyColumn>& foreignKeys() const { return foreignKeys_; }

    QTableWidget* grid() const { return grid_; }

signals:
    // The box was moved or resized.
    void geometryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillGrid();

    QLabel* title_;
    QTableWidget* grid_;
    TableBoxValues values_;
    QString sourceDatabase_;
    std::vector<ForeignKeyColumn> foreignKeys_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace designer
